#pragma once
// Archive animations: a named animation of a whole node hierarchy (a character's
// skeleton, a vehicle part), entry type 41, with its tracks, the entries of types 48
// (float track: a key-frame header and arrays without parameters, always linear) and
// 49 (quantised track: 16-bit positions and rotations) that follow it in the archive.
//
//   type 41: +0 u32 length (frames)  +4 f32 frame rate  +8 u32 track count
//            +12 one 32-bit slot per track (never read)
//
// A track is named after the node or bone it drives; the root motion of a walk is the
// track named "RELATIVE" (quantised, one key per frame holding that frame's
// displacement), last among the tracks.
//
// The animation nodes evaluate tracks by index; BindToTree hands the tracks to a node
// tree through T_INSTANCE::BindAnimations. Objects live as long as their archive and
// are read-only after loading. Main thread only.

#include "core/Maths.h"
#include "scene/AnimationSet.h"
#include "scene/keyframes/Quaternion.h"

#include <cstdint>

class ArchivePC;
class T_INSTANCE;
struct ArchiveEntry;
struct KeyframeTracks;
struct QuantisedTracks;

// The object of a type-48 or type-49 entry: its name and record, checked against its
// counts at load. The arrays are read in place from the archive's record; the headers
// are decoded when the animation is first evaluated or bound (a quantised block's for
// all the animation's tracks at once, a float block on its own), their memory freed
// with the archive. A track built in code sets `floatBlock` or `quantised` itself.
struct ArchiveTrack {
    const char* name = nullptr;            // the entry's name, not owned
    KeyframeTracks* floatBlock = nullptr;  // type 48 (once decoded)
    QuantisedTracks* quantised = nullptr;  // type 49 (once decoded)
    const uint8_t* record = nullptr;       // the entry's record while not yet decoded
    uint32_t recordSize = 0;
    bool quantisedRecord = false;          // the record is a type-49 block
};

class ArchiveAnimation : public AnimationSet {
public:
    // Entry types.
    static constexpr uint8_t TYPE_ANIMATION = 41;
    static constexpr uint8_t TYPE_FLOAT_TRACK = 48;
    static constexpr uint8_t TYPE_QUANTISED_TRACK = 49;
    static constexpr uint32_t HEAD_SIZE = 12;

    ArchiveAnimation(const char* name, uint32_t length, float frameRate, uint32_t trackCount);
    ~ArchiveAnimation() override;
    ArchiveAnimation(const ArchiveAnimation&) = delete;
    ArchiveAnimation& operator=(const ArchiveAnimation&) = delete;

    // False when no memory was left for the track table.
    bool IsValid() const { return m_TrackCount == 0 || m_Tracks != nullptr; }
    // The archive's: the tracks found after the entry, in a table the archive owns,
    // which frees the headers decoded later.
    void UseTracks(ArchivePC* archive, ArchiveTrack** table, uint32_t count);

    virtual const char* GetName() { return m_Name; }
    virtual float GetLength() { return static_cast<float>(m_Length); }
    virtual float GetFrameRate() { return m_FrameRate; }
    virtual int32_t GetTrackCount() { return static_cast<int32_t>(m_TrackCount); }
    // Null for an index outside the tracks.
    virtual const char* GetTrackName(int32_t i);
    virtual KeyframeTracks* GetFloatTrack(int32_t i);
    virtual QuantisedTracks* GetQuantisedTrack(int32_t i);
    // Binds the tracks onto the tree under `node` when its name is track 0's.
    virtual void BindToTree(T_INSTANCE* node);
    // BindToTree on the bone root of a skinned instance, whose animation length becomes
    // the bone root's; nothing for other nodes.
    virtual void BindToSkin(T_INSTANCE* node);

    // AnimationSet: the entries are the tracks.
    int32_t GetEntryCount() override { return GetTrackCount(); }
    const char* GetEntryName(int32_t index) override { return GetTrackName(index); }
    KeyframeTracks* GetEntryRecord(int32_t index) override { return GetFloatTrack(index); }
    void* GetEntryObject(int32_t index) override { return GetQuantisedTrack(index); }

    // Evaluation at a time in frames. A track with a quantised block is evaluated from
    // it, else from its float block; with neither (or an index outside the tracks) the
    // output is left as it was. A block without keys for the value gives translation 0,
    // the identity rotation, scale 1.
    void GetTrackTranslation(int32_t i, float t, Vec3& out);
    // Normalised; a result of length 0 is the identity.
    void GetTrackRotation(int32_t i, float t, Quat& out);
    // Quantised tracks have no scale: (1, 1, 1) and the identity.
    void GetTrackScale(int32_t i, float t, Vec3& out);
    void GetTrackScaleAxis(int32_t i, float t, Quat& out);
    // The sum of a root-motion track's per-frame displacements over `step` frames from
    // `start`: the first frame weighted by the fraction of the start time, whole frames
    // by 1, the step's fraction taking the frame after them. 0 without a quantised block.
    void GetRootDisplacement(int32_t i, float start, float step, Vec3& out);
    // The displacement per second of a last track named "RELATIVE" (any case) along one
    // axis; 0 without one, or for an animation of length 0. Z leaves out the key at time 0.
    float GetAverageVelocityX() { return AverageVelocity(0); }
    float GetAverageVelocityY() { return AverageVelocity(1); }
    float GetAverageVelocityZ() { return AverageVelocity(2); }

    // The loader's: sets track slot i (below the stored count).
    void SetTrack(int32_t i, ArchiveTrack* track);
    // Lowers the track count to the tracks found.
    void SetTrackCount(uint32_t count) { m_TrackCount = count < m_TrackCount ? count : m_TrackCount; }

private:
    ArchiveTrack* Track(int32_t i);
    // The quantised headers of every track, decoded into one block on first use.
    void DecodeQuantisedHeaders();
    // The track's float block, decoded on first use; null for a quantised track or one
    // whose block cannot be decoded (logged once).
    KeyframeTracks* FloatBlock(ArchiveTrack* track);
    float AverageVelocity(int axis);

    const char* m_Name;
    uint32_t m_Length;
    float m_FrameRate;
    uint32_t m_TrackCount;
    ArchiveTrack** m_Tracks; // the tracks are the archive's entries
    bool m_OwnsTracks;       // the table was allocated here (an animation built in code)
    bool m_HeadersDecoded;
    ArchivePC* m_Archive;    // frees the headers decoded on first use (null: built in code)
};

// Registers the factories of types 41, 48 and 49 with the PC archive loader. Their
// objects and the track tables live in the archive's object block: nothing is freed
// one by one. The
// tracks of an animation are the type-48 and type-49 entries after it, other types
// passed over, up to its track count, the next animation or the end of the table; an
// animation that finds fewer keeps those found, its count lowered (logged).
void RegisterArchiveAnimationTypes();
