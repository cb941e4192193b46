/*
 * Gives breakable scenery its state and its sounds. InitPools makes the entries and the type table
 * and picks the default sample archive, so it has to run before ReadScript fills the table and
 * before bodies are attached. Attaching walks an archive's bodies, gathers them into groups, hands
 * groups an entry from a land-block list or the pool and counts a use of the type; detaching gives
 * uses back and resets entries. Smash and PlayImpactSound work on one entry, find a sample and
 * pass it to PlaySound, which shares out the entry's few voices.
 */
#include "world/movers/SmashableUserData.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "sound/DefaultSampleArchives.h"
#include "sound/SampleArchive.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"
#include "world/rigidbody/RigidBody.h"

#include <cmath>
#include <cstring>
#include <vector>

SmashableType* g_SmashableTypes = nullptr;
int32_t g_SmashableTypeCount = 0;
float g_SmashableVolumeScale = 1.0f;

namespace {

// The smashables are made up front and reused; each list is an array of owned entries.
using EntryList = std::vector<SmashableUserData*>;
EntryList g_Lists[SmashableUserData::LISTS];
EntryList g_SmashablePool;
// Borrowed, not owned: InitPools copies the pointer and FreeAll only drops it. ReadType falls back
// to this archive, and PlayImpactSound takes its sample indices as indices into it.
SampleArchive* g_DefaultArchive = nullptr;

void FreeList(EntryList& list) {
    for (SmashableUserData* entry : list) delete entry;
    list.clear();
}

// Empties the list first, so a second call replaces the entries. An entry that cannot be made is
// left out, so the list can be shorter than `count` but holds no nulls; the loops over entries
// rely on that and do not test for null.
void FillList(EntryList& list, int32_t count) {
    FreeList(list);
    for (int32_t i = 0; i < count; ++i) {
        if (SmashableUserData* entry = SmashableUserData::Create()) list.push_back(entry);
    }
}

// The group of a body: its instance's parent, or the instance itself; null without one.
T_INSTANCE* GroupOf(const RigidBody* body) {
    T_INSTANCE* instance = body->GetInstance();
    if (instance == nullptr) return nullptr;
    // Goes up one level only: two bodies whose instances hang under the same parent get the same
    // group, while an instance without a parent forms a group by itself.
    T_INSTANCE* parent = instance->GetParent();
    return parent ? parent : instance;
}

template <class F> void ForEachBody(Archive* archive, F&& f) {
    if (archive == nullptr) return;
    const int32_t count = archive->CountEntriesOfType(ARCHIVE_TYPE_RIGID_BODY);
    for (int32_t i = 0; i < count; ++i) {
        if (RigidBody* body = static_cast<RigidBody*>(archive->GetNthOfType(i, ARCHIVE_TYPE_RIGID_BODY))) f(body);
    }
}

// Whether the archive has the sample (not strict).
bool HasSample(SampleArchive* archive, const char* name) {
    return archive && archive->FindSampleIndex(name, false) >= 0;
}

// Reads one type description into `type`: name, number, "{", then "SOUND sample" lines
// (other words passed over) up to "}".
void ReadType(ScriptReader& reader, SampleArchive* archive, SmashableType* type) {
    char word[SCRIPT_TOKEN_SIZE];
    reader.ReadString(word, sizeof(word));
    if (!StrCopyCut(type->name, sizeof(type->name), word)) {
        DebugPrint("WARNING: SmashableUserData::ReadScript: the name %s is longer than %d characters; it is cut\n",
                   word, SmashableType::NAME_LENGTH - 1);
    }
    const int number = reader.ReadInt();
    // 0 marks a free record, so a number outside 1 to 65535 is turned into 0, and ReadScript then
    // drops the type. 70000, for example, becomes 0 and is not cut to its low 16 bits.
    type->number = number > 0 && number <= 0xFFFF ? static_cast<uint16_t>(number) : 0;
    if (!reader.ExpectToken("{")) {
        reader.Error("Expected open scope");
        return;
    }
    // A later SOUND line replaces the sample and archive of an earlier one. The HasToken test ends
    // the loop when the text runs out before the closing brace.
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        if (!reader.TokenIs("SOUND")) continue;
        reader.ReadString(word, sizeof(word));
        StrCopyCut(type->sound, sizeof(type->sound), word);
        // The archive given by the caller wins over the default one. Null is a valid result:
        // FindSound then looks in the sound archive of the entry's land block when the sound is to
        // be played.
        type->archive = HasSample(archive, type->sound)          ? archive
                        : HasSample(g_DefaultArchive, type->sound) ? g_DefaultArchive
                                                                   : nullptr;
    }
}

} // namespace

// ---- Types ----------------------------------------------------------------------------------------

SmashableType* SmashableType::Find(int32_t number) {
    if (number < 1) return nullptr;
    for (int32_t i = 0; i < g_SmashableTypeCount; ++i) {
        if (g_SmashableTypes[i].number == number) return &g_SmashableTypes[i];
    }
    return nullptr;
}

int16_t SmashableType::AddUse(int32_t number) {
    SmashableType* type = Find(number);
    // The count is stored unsigned but compared as signed, so it stops at 32767: the use after
    // that is refused with -1 and the count stays as it is.
    if (type == nullptr || static_cast<int16_t>(type->useCount) >= INT16_MAX) return -1;
    ++type->useCount;
    return static_cast<int16_t>(type->useCount);
}

void SmashableType::ReleaseUse(int32_t number) {
    if (number < 1) return;
    for (int32_t i = 0; i < g_SmashableTypeCount; ++i) {
        SmashableType& type = g_SmashableTypes[i];
        // The test above 0 keeps an extra release from wrapping the unsigned count round to 65535.
        if (type.number == number && static_cast<int16_t>(type.useCount) > 0) --type.useCount;
    }
}

// ---- Life cycle -----------------------------------------------------------------------------------

SmashableUserData::SmashableUserData() : BodyUserObject(1) {}

SmashableUserData::~SmashableUserData() {
    for (Voice& v : m_Voices) v.sound.Release();
}

SmashableUserData* SmashableUserData::Create() { return new (std::nothrow) SmashableUserData; }

// Does not give back the type's use. Since m_Type is cleared here, a caller holding a counted type
// must call ReleaseUse first, as both detach methods do.
void SmashableUserData::Reset() {
    m_Smashed = 0;
    m_Type = 0;
    m_Group = nullptr;
    m_Owner = nullptr;
    for (Voice& v : m_Voices) {
        v.startTime = 0.0f;
        v.ownerKey = nullptr;
        v.sound.Stop();
        v.sound.ClearSample();
    }
}

void SmashableUserData::TakeBody(const RigidBody* body) {
    uint16_t number = 0;
    uint8_t a = 0, b = 0;
    body->GetUserFields(&number, &a, &b);
    // The stored word becomes a signed 16-bit number. The rest of the class treats values below 1
    // as having no type.
    m_Type = static_cast<int16_t>(number);
    m_FlagA = a;
    m_FlagB = b;
}

void SmashableUserData::InitPools(int32_t perList, int32_t poolSize, int32_t types) {
    for (int32_t k = 0; k < LISTS; ++k) {
        FillList(g_Lists[k], perList);
        // Land-block entries carry their list number because FindSound uses it to pick the loaded
        // block; pool entries keep -1, which names no block.
        for (SmashableUserData* entry : g_Lists[k]) entry->m_List = k;
    }
    FillList(g_SmashablePool, poolSize);
    delete[] g_SmashableTypes;
    g_SmashableTypes = types > 0 ? new SmashableType[static_cast<size_t>(types)] : nullptr;
    g_SmashableTypeCount = g_SmashableTypes ? types : 0;
    // ReadType looks samples up in this archive, so the materials archive has to be in place
    // before this call, and this call before the script is read.
    g_DefaultArchive = g_MaterialsSampleArchive;
    g_SmashableVolumeScale = 1.0f;
}

void SmashableUserData::FreeAll() {
    for (EntryList& list : g_Lists) FreeList(list);
    FreeList(g_SmashablePool);
    delete[] g_SmashableTypes;
    g_SmashableTypes = nullptr;
    g_SmashableTypeCount = 0;
    g_DefaultArchive = nullptr;
}

int32_t SmashableUserData::GetListSize() { return static_cast<int32_t>(g_Lists[0].size()); }

int32_t SmashableUserData::GetPoolSize() { return static_cast<int32_t>(g_SmashablePool.size()); }

SmashableUserData* SmashableUserData::GetEntry(int32_t list, int32_t i) {
    // -1 selects the pool, the same value AttachToObject writes to m_List, so an entry's own
    // m_List can be passed back in here.
    const EntryList* entries = list == -1 ? &g_SmashablePool : (list >= 0 && list < LISTS ? &g_Lists[list] : nullptr);
    return entries && i >= 0 && static_cast<size_t>(i) < entries->size() ? (*entries)[static_cast<size_t>(i)] : nullptr;
}

// ---- The script ------------------------------------------------------------------------------------

void SmashableUserData::ReadScript(ScriptReader* reader, SampleArchive* archive) {
    if (reader == nullptr) return;
    if (!reader->ExpectToken("{")) {
        reader->Error("Expected open scope");
        return;
    }
    for (reader->NextToken(); reader->HasToken() && !reader->TokenIs("}"); reader->NextToken()) {
        // The token was read only to see whether the block ends here. It is the type's name, so it
        // goes back for ReadType to read.
        reader->UngetToken();
        SmashableType type;
        ReadType(*reader, archive, &type);
        // Storing a type with number 0 would leave its record looking free, and the next type
        // would overwrite it.
        if (type.number == 0) continue;
        if (g_SmashableTypes == nullptr) {
            DebugPrint("[SmashableUserData::ReadScript] No room for smashable %s - ignoring it\n", type.name);
            continue;
        }
        // Records outlive the blocks that use them, so reading the same description again lands
        // here and leaves the record and its use count untouched.
        if (SmashableType::Find(type.number)) continue; // the first definition stays
        SmashableType* free = nullptr;
        for (int32_t i = 0; i < g_SmashableTypeCount && free == nullptr; ++i) {
            if (g_SmashableTypes[i].number == 0) free = &g_SmashableTypes[i];
        }
        if (free == nullptr) {
            DebugPrint("[SmashableUserData::ReadScript] No room for smashable %s - ignoring it\n", type.name);
            continue;
        }
        *free = type;
    }
}

// ---- Attaching ---------------------------------------------------------------------------------------

void SmashableUserData::AttachToLandBlock(Archive* archive, int32_t list) {
    if (g_SmashableTypes == nullptr || archive == nullptr) return;
    if (list < 0 || list >= LISTS) {
        DebugPrint("WARNING: SmashableUserData::AttachToLandBlock: list %d is not one of 0 to %d; nothing is "
                   "attached\n",
                   list, LISTS - 1);
        return;
    }
    // seen[j] and entries[j] belong to the same group throughout the walk, so the index found in
    // one is used directly in the other. The limit check before a new group is added keeps both in
    // range.
    EntryList& entries = g_Lists[list];
    T_INSTANCE* seen[MAX_GROUPS_SEEN];
    int32_t groups = 0;
    bool refused = false;
    ForEachBody(archive, [&](RigidBody* body) {
        T_INSTANCE* group = GroupOf(body);
        if (group == nullptr) return;
        int32_t j = 0;
        while (j < groups && seen[j] != group) ++j;
        if (j < groups) {
            SmashableUserData* entry = entries[static_cast<size_t>(j)];
            SetBodyUserObject(body, entry);
            // The first body with a usable type decides for the whole group, and the use is
            // counted once. With stored types 0, 7 and 9, the second body sets type 7 and the
            // third is only attached.
            if (entry->m_Type == 0) {
                entry->TakeBody(body);
                entry->m_List = list;
                entry->m_Owner = archive;
                // When the type has no record or its count is full, the entry falls back to type
                // 0. It then has no sound of its own, and a later body of the group may still
                // supply a type.
                if (entry->m_Type != 0 && SmashableType::AddUse(entry->m_Type) < 0) entry->m_Type = 0;
            }
            return;
        }
        // The smaller of the two limits applies: with 100 entries in the list, the 101st group is
        // refused although `seen` has room for 196. Bodies of groups already seen are still
        // attached after a refusal.
        if (groups >= MAX_GROUPS_SEEN || static_cast<size_t>(groups) >= entries.size()) {
            if (!refused) {
                DebugPrint("WARNING: SmashableUserData::AttachToLandBlock: more than %d groups in %s; the bodies of "
                           "the further groups are not smashable\n",
                           groups, archive->GetFileName());
            }
            refused = true;
            return;
        }
        SmashableUserData* entry = entries[static_cast<size_t>(groups)];
        // Must come before TakeBody, because it clears the type and the group left from the
        // entry's last use along with the smashed flag and voices.
        entry->Reset();
        entry->TakeBody(body);
        SetBodyUserObject(body, entry);
        entry->m_Group = group;
        entry->m_Owner = archive;
        entry->m_List = list;
        if (entry->m_Type != 0 && SmashableType::AddUse(entry->m_Type) < 0) entry->m_Type = 0;
        seen[groups++] = group;
    });
}

void SmashableUserData::AttachToObject(Archive* archive) {
    if (archive == nullptr) return;
    bool refused = false;
    ForEachBody(archive, [&](RigidBody* body) {
        T_INSTANCE* group = GroupOf(body);
        if (group == nullptr) return;
        SmashableUserData* entry = nullptr;
        // The whole pool is searched, not just this call's entries, so a group that already holds
        // an entry keeps it. A null m_Group marks an entry as free, which is why Reset clears it.
        for (SmashableUserData* e : g_SmashablePool) {
            if (e->m_Group == group) {
                entry = e;
                break;
            }
        }
        if (entry) {
            SetBodyUserObject(body, entry);
            // The body is already attached at this point; only its type is passed over. This
            // branch is also taken when the body's type equals the entry's, as the two are not
            // compared.
            if (entry->m_Type != 0) {
                DebugPrint("WARNING: Multiple smashable types in same group\n");
                return;
            }
            entry->TakeBody(body);
        } else {
            for (SmashableUserData* e : g_SmashablePool) {
                if (e->m_Group == nullptr) {
                    entry = e;
                    break;
                }
            }
            if (entry == nullptr) {
                if (!refused) {
                    DebugPrint("WARNING: SmashableUserData::AttachToObject: the pool of %d smashables is full; "
                               "further groups of %s are not smashable\n",
                               static_cast<int>(g_SmashablePool.size()), archive->GetFileName());
                }
                refused = true;
                return;
            }
            entry->Reset();
            entry->TakeBody(body);
            SetBodyUserObject(body, entry);
            entry->m_Group = group;
            entry->m_Owner = archive;
        }
        entry->m_List = -1;
        // Reached only when the entry has just taken a body's values, so a typed group is counted
        // once. For type 0 this does nothing, since Find rejects numbers below 1.
        SmashableType::AddUse(entry->m_Type);
    });
}

void SmashableUserData::DetachFromLandBlock(Archive* archive) {
    if (archive == nullptr) return;
    for (EntryList& entries : g_Lists) {
        // The first entry stands for the whole list, because AttachToLandBlock gives entry 0 to
        // the first group it meets. The search stops at the first list owned by the archive.
        if (entries.empty() || entries[0]->m_Owner != archive) continue;
        for (SmashableUserData* entry : entries) {
            if (entry->m_Type <= 0) continue;
            SmashableType::ReleaseUse(entry->m_Type);
            entry->Reset();
        }
        return;
    }
}

void SmashableUserData::DetachFromObject(Archive* archive) {
    if (archive == nullptr) return;
    for (SmashableUserData* entry : g_SmashablePool) {
        if (entry->m_Owner != archive) continue;
        // The release has to come before Reset, which clears the number it needs.
        if (entry->m_Type > 0) SmashableType::ReleaseUse(entry->m_Type);
        entry->Reset();
    }
}

// ---- One smashable -------------------------------------------------------------------------------------

bool SmashableUserData::FindSound(int32_t type, int32_t list, SampleArchive** archive, int32_t* index) {
    const SmashableType* record = SmashableType::Find(type);
    if (record == nullptr) return false;
    SampleArchive* from = record->archive;
    // Only entries in a land-block list have a block to fall back on. For a pool entry (list -1) a
    // type without an archive of its own has no sound.
    if (from == nullptr && list >= 0 && list < LISTS) {
        LandBlock* block = Land::GetLoadedBlock(list);
        from = block ? block->m_SoundArchive : nullptr;
    }
    if (from == nullptr) return false;
    // The index is looked up at each call because the block in a list slot, and its sound archive
    // with it, can change. The outputs are written only on success.
    const int32_t found = from->FindSampleIndex(record->sound, false);
    if (found < 0) return false;
    *archive = from;
    *index = found;
    return true;
}

void SmashableUserData::Smash(bool unfreeze) {
    // Keeps a second strike from waking the bodies and playing the sound again; Reset or
    // ClearSmashed makes the entry breakable once more.
    if (m_Smashed) return;
    if (unfreeze && m_Owner) {
        // A group without a parent is the top of its scene tree and may hold far more than one
        // breakable thing, so its bodies are left asleep. The sound still plays and the entry
        // still counts as smashed.
        if (m_Group == nullptr || m_Group->GetParent() == nullptr) {
            DebugPrint("no parent smashable, dont unfreeze all on landblock\n");
        } else {
            ForEachBody(m_Owner, [&](RigidBody* body) {
                // The archive holds the bodies of other groups too, so only those attached to this
                // entry are woken. The flags are added to those already set.
                if (GetBodySmashable(body) == this) body->SetFlags(body->GetFlags() | UNFREEZE_FLAGS);
            });
        }
    }
    SampleArchive* archive = nullptr;
    int32_t index = -1;
    if (m_Type > 0 && FindSound(m_Type, m_List, &archive, &index)) {
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (m_Group) m_Group->GetWorldMatrix(world);
        // Elements 12 to 14 of the matrix are the group's position and 4 to 6 its second axis,
        // used as the sound's direction. Without a group the identity matrix puts the sound at the
        // origin.
        PlaySound(archive, index, Vec3{world[12], world[13], world[14]}, Vec3{world[4], world[5], world[6]}, 16383.0f,
                  this);
    }
    m_Smashed = 1;
}

bool SmashableUserData::PlayImpactSound(RigidBody* body, const Vec3& position, const Vec3& direction,
                                        float strength) {
    // Written as a negated test so that a strength that is not a number also ends up as 1.0.
    // Values of 0 or less become 0 and leave through the 0.05 test.
    if (!(strength < 1.0f)) {
        strength = 1.0f;
    } else {
        if (!(strength > 0.0f)) strength = 0.0f;
        if (strength <= 0.05f) return false;
    }
    // True does not mean that a sound was played: a missing body, an entry without a type and a
    // material without a sound also return true.
    if (body == nullptr || m_Type < 1) return true;
    CollisionBody* first = body->GetFirstCollisionBody();
    if (first == nullptr) return false;
    const ContactMaterial* contact = first->GetDesc() ? first->GetDesc()->material : nullptr;
    if (contact == nullptr) return true;
    const int32_t id = static_cast<int32_t>(contact->id);
    const PhysicsMaterial* material =
        id >= 0 && id < physics_limits::MATERIALS ? g_PhysicsWorld.GetPhysicsMaterial(id) : nullptr;
    if (material == nullptr || material->groundSoundIndex < 0) return true;
    // The body is the owner key, so repeated hits on one body restart its own voice while other
    // bodies of the group take free ones. Strength 0.5 gives volume 8191.5, cut to 8191 at scale
    // 1.0.
    PlaySound(g_DefaultArchive, material->groundSoundIndex, position, direction, strength * 16383.0f, body);
    return true;
}

void SmashableUserData::PlaySound(SampleArchive* archive, int32_t index, const Vec3& position, const Vec3& direction,
                                  float volume, const void* ownerKey) {
    const int32_t level = static_cast<int32_t>(volume * g_SmashableVolumeScale);
    const float now = g_GameTimeSeconds;
    if (ownerKey) {
        for (Voice& v : m_Voices) {
            // A voice counts as sounding while it holds a slot. If the key's voice started only
            // 0.1 s ago it is passed over, and the sound may start on a free voice beside it.
            if (v.sound.GetSlot() == nullptr || v.ownerKey != ownerKey || !(now - v.startTime > RESTART_SECONDS)) {
                continue;
            }
            v.startTime = now;
            v.sound.Stop();
            // Stop comes first and the slot is then asked for again. If none is granted the sound
            // is dropped, and no other voice is tried.
            if (v.sound.AcquireSlot()) {
                v.sound.SetPosition(position);
                v.sound.SetOrientation(direction);
                v.sound.SetVolume(level);
                v.sound.Play();
            }
            return;
        }
    }
    if (archive == nullptr || index < 0) return;
    // With every voice holding a slot the loop finds nothing and the new sound is dropped; a
    // sounding voice is not cut off for it.
    for (Voice& v : m_Voices) {
        if (v.sound.GetSlot() != nullptr) continue;
        // The first free voice only: one copy of the sound at a time.
        v.startTime = now;
        v.ownerKey = ownerKey;
        v.sound.ClearSample();
        // If the sample or the slot cannot be had, the voice is left without playing, despite the
        // start time and key just written.
        if (v.sound.SetSampleByIndex(archive, index) && v.sound.AcquireSlot()) {
            v.sound.SetPosition(position);
            v.sound.SetOrientation(direction);
            v.sound.SetVolume(level);
            v.sound.Play();
        }
        return;
    }
}
