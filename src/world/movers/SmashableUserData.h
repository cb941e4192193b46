#pragma once
// Smashables: breakable land-block scenery. The rigid bodies of an archive that share a
// scene group (their instances' parent, or the instance itself) break together; each
// group gets a SmashableUserData, attached to its bodies through their user objects. The
// level script describes the smashable types (SMASHABLE_DATA: a name, a number and a
// break sound); a body's stored user word names its type. The gameplay code smashes a
// group when a mover strikes it, and plays impact sounds when bodies hit things.
//
// Tables: six land-block lists (one per loaded-block entry, 100 entries each in the
// game), a general pool for objects outside the land blocks (20), and the table of types
// (50); all made up front by InitPools and kept until FreeAll. A type record is kept
// until FreeAll (its use count only counts the smashables using it), so that a block
// that goes and comes back keeps its types. Full tables refuse the extra with a log.
//
// Game thread only.

#include "core/Maths.h"
#include "sound/Sound3d.h"
#include "world/movers/MoverBodyLinks.h"

#include <cstdint>

class Archive;
class RigidBody;
class SampleArchive;
class ScriptReader;
class T_INSTANCE;

struct SmashableType {
    static constexpr int32_t NAME_LENGTH = 32; // 31 characters

    uint16_t number = 0;   // 0: a free record
    uint16_t useCount = 0; // smashables attached with this number (compared as signed)
    SampleArchive* archive = nullptr; // where the sound was found when read; null: the block's
    char name[NAME_LENGTH] = {};
    char sound[NAME_LENGTH] = {};

    // The new use count of the record with that number; -1 when there is none (or the
    // number is below 1, or the count would leave the i16 range).
    static int16_t AddUse(int32_t number);
    // Lowers the use count of every record with that number (above 0); records stay.
    static void ReleaseUse(int32_t number);
    // The record with that number (above 0); null when none.
    static SmashableType* Find(int32_t number);
};

// The type table InitPools made (null before), and its size.
extern SmashableType* g_SmashableTypes;
extern int32_t g_SmashableTypeCount;
// Scales every smashable sound's volume (1.0 at start; the menus silence them with 0).
extern float g_SmashableVolumeScale;

class SmashableUserData : public BodyUserObject {
public:
    static constexpr int32_t LISTS = 6;
    static constexpr int32_t VOICES = 3;
    static constexpr int32_t MAX_GROUPS_SEEN = 196;
    static constexpr float RESTART_SECONDS = 0.15f;
    static constexpr uint32_t UNFREEZE_FLAGS = 0x242; // moving, timed, in contact

    SmashableUserData();
    ~SmashableUserData();
    SmashableUserData(const SmashableUserData&) = delete;
    SmashableUserData& operator=(const SmashableUserData&) = delete;

    // The factory entry: one new smashable; null when it cannot be made.
    static SmashableUserData* Create();

    // Clears the smashed flag, type, group and owner, and stops and unbinds the voices;
    // the list and the two flag bytes stay.
    void Reset();
    void ClearSmashed() { m_Smashed = 0; }

    // ---- The tables ------------------------------------------------------------------
    // Every list and the pool made again (`perList` entries each, `poolSize` in the pool)
    // and a cleared type table of `types` records; the materials sample archive becomes
    // the default archive of the sounds and the volume scale 1.0.
    static void InitPools(int32_t perList, int32_t poolSize, int32_t types);
    static void FreeAll();
    static int32_t GetListSize();
    static int32_t GetPoolSize();
    // Entry i of list k (0..5), or of the pool with k = -1; null outside the tables.
    static SmashableUserData* GetEntry(int32_t list, int32_t i);

    // ---- The script ------------------------------------------------------------------
    // The smashable block: "{", then per type its name, number and "{ SOUND sample ...
    // }", then "}". Sounds are looked up in `archive`, then in the default archive.
    static void ReadScript(ScriptReader* reader, SampleArchive* archive);

    // ---- Attaching -------------------------------------------------------------------
    // The bodies of a land block's archive to list k (0..5; any other list is skipped,
    // logged); groups take the list's entries in the order their first bodies come.
    static void AttachToLandBlock(Archive* archive, int32_t list);
    // The bodies of an object's archive to pool entries.
    static void AttachToObject(Archive* archive);
    static void DetachFromLandBlock(Archive* archive);
    static void DetachFromObject(Archive* archive);

    // ---- One smashable ------------------------------------------------------------------
    // Once only: with `unfreeze` every body of the group is woken; the break sound plays.
    void Smash(bool unfreeze);
    // An impact of `strength` (clamped to 0..1) on one of the group's bodies: the sound
    // of the body's physics material; false for a strength of 0.05 or less, or a body
    // without a collision body.
    bool PlayImpactSound(RigidBody* body, const Vec3& position, const Vec3& direction, float strength);
    // A sample on the first free voice, or, for an owner key that a voice started more
    // than 0.15 s ago and still sounds, that voice again.
    void PlaySound(SampleArchive* archive, int32_t index, const Vec3& position, const Vec3& direction, float volume,
                   const void* ownerKey);
    static void SetSoundVolumeScale(float scale) { g_SmashableVolumeScale = scale; }
    // The type's sound: its archive and sample index; false when there is none.
    static bool FindSound(int32_t type, int32_t list, SampleArchive** archive, int32_t* index);

    struct Voice {
        float startTime = 0.0f;
        const void* ownerKey = nullptr;
        Sound3d sound;
    };
    Voice m_Voices[VOICES];
    uint8_t m_Smashed = 0;
    T_INSTANCE* m_Group = nullptr;
    Archive* m_Owner = nullptr;
    int32_t m_List = -1;
    int16_t m_Type = 0;
    uint8_t m_FlagA = 0;
    uint8_t m_FlagB = 0;

private:
    // Takes the body's stored type and bytes.
    void TakeBody(const RigidBody* body);
};
