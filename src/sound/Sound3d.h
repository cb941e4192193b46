#pragma once
// Sound3d: the positional sample handle. It binds to a record of a sample archive
// and, while it sounds, owns a 3D voice (Sound3dSlot), which follows the position
// and velocity given to it and is heard within the sample's maximum distance. Play,
// Stop, SetVolume, SetPitch, SetPriority and the other plain values are those of
// SampleHandle.

#include "core/Maths.h"
#include "sound/SampleHandle.h"

#include <cstdint>

class SampleArchive;
class ScriptReader;
class Sound3dSlot;
struct SampleRecord;

class Sound3d : public SampleHandle<Sound3d, Sound3dSlot> {
public:
    Sound3d();
    ~Sound3d();
    // A copy binds to the same sample (its own voice).
    Sound3d(const Sound3d& other);
    // Nothing when both name the same sample; otherwise stops and clears this binding
    // and binds to the other's record on the other's archive.
    Sound3d& operator=(const Sound3d& other);

    bool SetSampleByIndex(SampleArchive* archive, int index);
    bool SetSampleRecord(SampleArchive* archive, const SampleRecord* record);
    // Stops the voice, then unbinds from the archive.
    void ClearSample();
    void Release();
    // Reads a sample name (after "SHARED": from the shared archive) and binds it,
    // without a warning; nothing when that archive is null.
    void ReadSample(ScriptReader* reader, SampleArchive* local, SampleArchive* shared);

    bool AcquireSlot() { return AcquireFrontVoice(); }
    // A vector with a component that is not finite is taken as zero.
    void SetPosition(const Vec3& position);
    void SetVelocity(const Vec3& velocity);
    void GetPosition(Vec3* position) const;
    void SetOrientation(const Vec3& direction);
    void SetToListener();
    void SetDopplerFactor(float factor);
    void SetVolumeRamp(uint8_t flag, int32_t first, int32_t second);
    void SetCategory(int category);
    int GetCategory() const;
    void SetMaxDistance(float distance);
    void SetMinDistance(float distance);
    void Free();
};
