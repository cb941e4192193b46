#pragma once
// Sounds fixed to places in the land, played as positioned voices while the land's
// focus is near them:
//  - PointSound, the user data of type numbers 500 to 599 that a land block's physics
//    file places: one looping sample, or a random one of up to four at random
//    intervals, while the focus is inside its radius (the record's last word, an f32);
//    set up by the POINTSOUND scope of the block's land script.
//  - the block sound list: the sound nodes of every active block's graphics archive,
//    each with its own volume, radii and intervals, played once per world step with a
//    cubic falloff between its radii and random draws from a private seed pair.

#include "sound/Sound3d.h"
#include "world/movers/UserData.h"

#include <cstdint>

class Archive;
class SampleArchive;
class ScriptReader;
class SoundNode;

class PointSound : public UserData {
public:
    GV_OBJECT_CLASS(PointSound, UserData)

    static constexpr int32_t MAX_SAMPLES = 4;
    static constexpr int16_t FIRST_TYPE = 500;
    static constexpr int16_t LAST_TYPE = 599;
    static constexpr int32_t FULL_VOLUME = 16000;

    PointSound();
    ~PointSound() override;
    PointSound(const PointSound&) = delete;
    PointSound& operator=(const PointSound&) = delete;

    // A point sound for a record of type 500..599, in the storage when it fits there,
    // else allocated; null for a record it cannot read.
    static UserData* Create(const uint8_t* record, int32_t size, void* storage, int32_t storageSize);
    static bool IsPointSoundType(int16_t type) { return type >= FIRST_TYPE && type <= LAST_TYPE; }

    // The level script's POINTSOUND command (the reader stands on the keyword): the
    // type number, the index and the scope, for the block being loaded.
    static void ReadScript(ScriptReader& reader);
    // The scope itself ("{" ...), read into this point sound; samples bind from the
    // archive given (none: nothing is bound).
    void ReadScope(ScriptReader& reader, SampleArchive* samples);

    void Reset() override;
    void Update() override;
    float GetRadius() const;

    // ---- The block sound list ----------------------------------------------------------------
    static void StartBlockSounds(Archive* graphics, SampleArchive* samples);
    static void StopBlockSounds(Archive* graphics);
    // Appends one node at the tail, its sound bound to the sample named as the node.
    static void AppendBlockSound(SoundNode* node, SampleArchive* samples);
    // Cuts the run from first to last (one block's) out of the list, silencing it.
    static void CutBlockSounds(SoundNode* first, SoundNode* last);
    static void UpdateBlockSounds();
    static void PlayBlockSound(SoundNode* node, float distance);
    // The volume of a node at a distance: full (v% of 16383) within r1, none from r2,
    // f cubed between (f = (r2 - D) / (r2 - r1)).
    static int32_t BlockSoundVolume(float distance, uint16_t inner, uint16_t outer, uint16_t percent);
    static SoundNode* GetListHead();
    static SoundNode* GetListTail();
    // Empties the list without touching the nodes (a world set-up).
    static void ForgetBlockSounds();

    Sound3d m_Samples[MAX_SAMPLES];
    uint8_t m_Looping = 0;
    int8_t m_Current = 0;
    int8_t m_Count = 0;
    uint8_t m_Started = 0;
    int8_t m_Chosen = -1;
    uint8_t m_Doppler = 1;
    float m_MinTime = 0.0f;
    float m_MaxTime = 0.0f;
    float m_Timer = 0.0f;
    int32_t m_Volume = 100;

private:
    void Sound(Sound3d& sample);
    void DrawTimer();
};
