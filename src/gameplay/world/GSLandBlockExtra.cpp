/*
 * Reads the game part of a land block's script and acts on it while the block is in the world.
 * ReadScript fills the names and the hidden-object indices, Update activates the extra once its
 * owner block is enabled, PostUpdate tests the triggers while it is active, and Release
 * deactivates it before the base class lets go. The indices point into the shared table
 * g_HiddenObjects, so an object taken once stays hidden when the block is activated again. The
 * park's visibility is a flag that may be set before its instance has been found; Activate then
 * applies it.
 */
#include "gameplay/world/GSLandBlockExtra.h"
#include "gameplay/world/GSTransporter.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSCollectable.h"
#include "trading/world/PlayerProfile.h"
#include "world/movers/UserData.h"
#include "scene/T_INSTANCE.h"
#include "trading/world/HiddenObjects.h"
#include "world/Events.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <cstdio>
#include <cstring>

namespace {

// The action point the quad-damage pickup stands on (raised by 1).
constexpr int32_t kQuadDamagePoint = 704;

const char* BlockName(const LandBlock* block) { return block ? block->m_Name : "?"; }

// Reads one name between "{" and "}" into the buffer; false (reported) when cut or
// without its braces.
bool ReadBracedName(ScriptReader& reader, char* out, size_t size, const char* what, const LandBlock* block) {
    if (!reader.ExpectToken("{")) {
        DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: %s has no opening brace\n", BlockName(block), what);
        return false;
    }
    const char* name = reader.NextToken();
    // For "{ }" this token is the closing brace, already consumed, so the caller can go on with
    // the next word of the scope.
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, "}") == 0) {
        DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: %s has no name\n", BlockName(block), what);
        return false;
    }
    bool fits = true;
    // The terminator needs a byte too: a 32-byte buffer takes at most 31 characters. A longer name
    // leaves the buffer empty, which later counts as no name, and reading still goes on to the
    // closing brace so that the next word is found in the right place.
    if (std::strlen(name) >= size) {
        DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: the %s name %s is longer than %d characters; it is not used\n",
                   BlockName(block), what, name, static_cast<int>(size) - 1);
        out[0] = '\0';
        fits = false;
    } else {
        std::memcpy(out, name, std::strlen(name) + 1);
    }
    if (!reader.ExpectToken("}")) {
        DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: %s has no closing brace\n", BlockName(block), what);
        return false;
    }
    return fits;
}

} // namespace

LandBlockExtra* GSLandBlockExtra::Create(int32_t kind) {
    if (kind == 0) return new GSLandBlockExtra;
    if (kind == 1) return new GSTransporter;
    return nullptr;
}

// False does not always mean an error: a block that carries only the plain part also ends here
// with false, without a message.
bool GSLandBlockExtra::ReadScript(ScriptReader& reader) {
    if (!LandBlockExtra::ReadScript(reader)) return false;
    const char* next = reader.NextToken();
    // A foreign word belongs to the caller and is put back for it; at the end of the input there
    // is nothing to put back.
    if (next == nullptr || std::strcmp(next, "GSLANDBLOCKEXTRA") != 0) {
        // A block with only the plain part: the caller's closing brace follows.
        if (next != nullptr && next[0] != '\0') reader.UngetToken();
        return false;
    }
    return ReadGameScope(reader);
}

bool GSLandBlockExtra::ReadGameScope(ScriptReader& reader) {
    if (!reader.ExpectToken("{")) {
        DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: no opening brace\n", BlockName(m_Owner));
        return false;
    }
    bool ok = true;
    for (;;) {
        const char* token = reader.NextToken();
        if (token == nullptr || token[0] == '\0') {
            DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: the scope has no closing brace\n", BlockName(m_Owner));
            return false;
        }
        if (std::strcmp(token, "}") == 0) return ok;
        if (reader.TokenIs("HST")) {
            // The read stands to the left of && so that it runs even after an earlier error. The
            // other way round, its tokens would stay in the reader and be taken for unknown words.
            ok = ReadHidden(reader) && ok;
        } else if (reader.TokenIs("PARK_INST")) {
            ok = ReadBracedName(reader, m_ParkName, sizeof m_ParkName, "PARK_INST", m_Owner) && ok;
        } else if (reader.TokenIs("QUADDAMAGE")) {
            ok = ReadBracedName(reader, m_QuadDamageName, sizeof m_QuadDamageName, "QUADDAMAGE", m_Owner) && ok;
        } else {
            DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: unknown word %s\n", BlockName(m_Owner), token);
            ok = false;
        }
    }
}

// Takes the count and then three tokens for each object, so a count of 2 consumes six tokens
// before the closing brace is expected. Each object goes into g_HiddenObjects and only its index
// is kept here.
bool GSLandBlockExtra::ReadHidden(ScriptReader& reader) {
    if (!reader.ExpectToken("{")) {
        DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: HST has no opening brace\n", BlockName(m_Owner));
        return false;
    }
    int found = 0;
    const int32_t count = reader.ReadInt(&found);
    bool ok = found != 0 && count >= 0 && count <= MAX_HIDDEN;
    if (!ok) {
        DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: HST count %d is outside 0 to %d; the hidden objects are not "
                   "read\n",
                   BlockName(m_Owner), count, MAX_HIDDEN);
        reader.SkipScope(0);
        return false;
    }
    const int32_t block = m_Owner ? m_Owner->m_BlockNumber : -1;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = reader.NextToken();
        if (name == nullptr || name[0] == '\0' || std::strcmp(name, "}") == 0) {
            DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: HST lists fewer objects than its count %d\n",
                       BlockName(m_Owner), count);
            return false;
        }
        // The name is copied before the two numbers are read, because the token belongs to the
        // reader and reading on may replace it. A name longer than HIDDEN_OBJECT_NAME_BYTES is
        // cut.
        char kept[HIDDEN_OBJECT_NAME_BYTES + 1];
        std::snprintf(kept, sizeof kept, "%s", name);
        const int32_t type = reader.ReadInt();
        const int32_t number = reader.ReadInt();
        bool existed = false;
        const int32_t index = g_HiddenObjects.Add(block, kept, type, number, &existed);
        // An object the table refuses makes the result false, but the loop goes on so that the
        // remaining objects and the brace are still consumed.
        if (index < 0) {
            ok = false;
            continue;
        }
        // The count was checked for this HST scope alone, while m_HiddenCount runs on over several
        // scopes. With two scopes of two objects, this test keeps the fourth index from being
        // written past the array.
        if (m_HiddenCount < MAX_HIDDEN) m_Hidden[m_HiddenCount++] = index;
    }
    if (!reader.ExpectToken("}")) {
        DebugPrint("ERROR: GSLANDBLOCKEXTRA of %s: HST has no closing brace\n", BlockName(m_Owner));
        return false;
    }
    return ok;
}

T_INSTANCE* GSLandBlockExtra::FindNode(const char* name) const {
    if (m_Owner == nullptr || m_Owner->m_TrackInstance == nullptr || name == nullptr || name[0] == '\0') return nullptr;
    return m_Owner->m_TrackInstance->FindChild(name);
}

void GSLandBlockExtra::Update() {
    LandBlockExtra::Update();
    if (!m_Active && m_Owner != nullptr && m_Owner->IsEnabled()) Activate();
}

void GSLandBlockExtra::Release() {
    Deactivate();
    LandBlockExtra::Release();
}

void GSLandBlockExtra::PostUpdate() {
    if (m_Active) UpdateTriggers();
}

void GSLandBlockExtra::Activate() {
    m_Active = true;
    for (int32_t i = 0; i < m_HiddenCount; ++i) {
        const int32_t index = m_Hidden[i];
        // The table is shared, so the stored index is checked against its present count before
        // use.
        if (index < 0 || index >= g_HiddenObjects.m_Count) continue;
        const HiddenObject& entry = g_HiddenObjects.m_Entries[index];
        // An object still present keeps its node as it is; one taken earlier has to be disabled
        // again on each activation.
        if (entry.present) continue;
        if (T_INSTANCE* node = FindNode(entry.name)) node->Disable();
    }
    if (m_ParkName[0] != '\0') {
        m_ParkInstance = FindNode(m_ParkName);
        if (m_ParkInstance != nullptr) {
            if (m_ParkShown) {
                m_ParkInstance->Enable();
            } else {
                m_ParkInstance->Disable();
            }
        }
    }
    if (m_QuadDamageName[0] != '\0') PlaceQuadDamage();
}

// Does nothing during a mission, without a game state or archive, or while an archive is already
// registered, so the registration is never doubled.
void GSLandBlockExtra::PlaceQuadDamage() {
    GSGameState* game = GSGameState::GetInstance();
    Archive* archive = m_Owner != nullptr ? m_Owner->m_GraphicsArchive : nullptr;
    const bool mission = g_PlayerProfile != nullptr && g_PlayerProfile->m_LaunchInfo.m_Mission.missionGame != 0;
    if (game == nullptr || archive == nullptr || mission || m_QuadArchive != nullptr) return;
    GSCollectableManager& collectables = game->GetCollectables();
    if (!collectables.RegisterArchive(archive, 1, m_QuadDamageName)) return;
    // Noted right after the registration, ahead of the early returns below, so that Deactivate
    // undoes it even when no pickup was placed.
    m_QuadArchive = archive;
    UserData* point = Land::FindFirstActionPoint(kQuadDamagePoint, -1, -1);
    if (point == nullptr) {
        DebugPrint("WARNING: GSLandBlockExtra: %s names the quad-damage pickup %s but the land has no point of kind "
                   "%d\n",
                   BlockName(m_Owner), m_QuadDamageName, kQuadDamagePoint);
        return;
    }
    auto* pickup = new GSQuadDamagePickup;
    // A negative result means the manager refused the pickup, which then still belongs to this
    // method and is deleted here.
    if (collectables.AddCollectable(pickup, archive) < 0) {
        delete pickup;
        return;
    }
    Matrix4 at = point->GetMatrix();
    at.m[13] += 1.0f;
    pickup->SetMatrix(at);
    pickup->SetTargetState("GSDrivingState");
}

// The game state may already be gone, in which case only the pointer is dropped. The names, the
// hidden indices and m_ParkShown stay, so a later Activate restores the same picture.
void GSLandBlockExtra::Deactivate() {
    if (m_QuadArchive != nullptr) {
        if (GSGameState* game = GSGameState::GetInstance()) game->GetCollectables().UnRegisterArchive(m_QuadArchive);
    }
    m_QuadArchive = nullptr;
    m_Active = false;
    m_ParkInstance = nullptr;
}

void GSLandBlockExtra::UpdateTriggers() {
    if (g_PlayerMover == nullptr) return;
    for (int32_t i = 0; i < m_HiddenCount; ++i) {
        const int32_t index = m_Hidden[i];
        if (index < 0 || index >= g_HiddenObjects.m_Count) continue;
        HiddenObject& entry = g_HiddenObjects.m_Entries[index];
        if (!entry.present) continue;
        // The search is restarted for each object, since each one looks for its own trigger type
        // and number.
        Events::ResetSearch();
        const TriggerEvent filter = TriggerEvent::InitFilter(g_PlayerMover, entry.triggerType, entry.triggerNumber, 0);
        if (Events::FindNextTrigger(filter) == nullptr) continue;
        // The flag is cleared whether or not the node is found, so the object counts as taken in
        // either case.
        entry.present = 0;
        if (T_INSTANCE* node = FindNode(entry.name)) node->Disable();
    }
}

void GSLandBlockExtra::ShowPark() {
    if (m_ParkInstance != nullptr) m_ParkInstance->Enable();
    m_ParkShown = 1;
}

void GSLandBlockExtra::HidePark() {
    if (m_ParkInstance != nullptr) m_ParkInstance->Disable();
    m_ParkShown = 0;
}

// Walks only the loaded entries and skips inactive extras, whose m_ParkShown stays as it was.
// ShowOnlyPark instead walks all block records and sets the flag on inactive extras as well.
void GSLandBlockExtra::HideAllParks() {
    for (int32_t entry = 0; entry < Land::LOADED_ENTRIES; ++entry) {
        LandBlock* block = Land::GetLoadedBlock(entry);
        auto* extra = block ? dynamic_cast<GSLandBlockExtra*>(block->m_Extra) : nullptr;
        if (extra != nullptr && extra->m_Active) extra->HidePark();
    }
}

void GSLandBlockExtra::ShowOnlyPark(int32_t blockId) {
    for (int32_t number = 0; number < Land::GetBlockRecordCount(); ++number) {
        LandBlock* block = Land::GetBlockRecord(number);
        auto* extra = block ? dynamic_cast<GSLandBlockExtra*>(block->m_Extra) : nullptr;
        if (extra == nullptr) continue;
        // The record number is the block's id here. With blockId 2 and four records, 0, 1 and 3
        // are hidden and 2 is shown; -1 matches none.
        if (number == blockId) {
            extra->ShowPark();
        } else {
            extra->HidePark();
        }
    }
}
