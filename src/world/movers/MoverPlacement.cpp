// The level script's MOVER command and its MOVER-TYPE entries: the disabled copies and
// the placement of a type's movers on the action points or the instances of the land
// blocks.

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandCell.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

#include <cstdio>
#include <cstring>

namespace {

// The next mover of a placement: the first match takes the mover itself, every later
// one a copy of it; null (and the placement ends) when no copy can be made.
Mover* NextPlaced(Mover* mover, int32_t* placed) {
    // The counter runs on across all blocks of one entry, so the original is used just once: three
    // matches give the original and two copies.
    if ((*placed)++ == 0) return mover;
    Mover* copy = mover->Clone();
    if (copy == nullptr) return nullptr;
    if (copy->m_World == nullptr) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Places the mover (and copies) on every matching action point of the block; the last
// placed, or null when none matched or a copy failed first.
Mover* PlaceOnActionPoints(Mover* mover, LandBlock* block, int32_t* placed) {
    Mover* last = nullptr;
    const int32_t variant = Land::GetActionPointVariant();
    for (size_t group = 0; group < block->m_Cells.size(); ++group) {
        const LandCell* cell = block->m_Cells[group];
        if (cell == nullptr) continue;
        for (size_t index = 0; index < cell->m_ActionPoints.size(); ++index) {
            const UserData* point = cell->m_ActionPoints[index];
            // The point's type number is cut to 16 bits before it is compared with the mover's id.
            if (point == nullptr || static_cast<uint16_t>(point->m_TypeNumber) != mover->m_Id) continue;
            // A negative value on either side fits everything. With variant 1, points of kind -1
            // and 1 are used and kind 2 is passed over.
            if (!(variant < 0 || point->m_Kind < 0 || point->m_Kind == variant)) continue;
            Mover* m = NextPlaced(mover, placed);
            if (m == nullptr) return last;
            m->m_LandBlockOwned = 1;
            m->SetIds(static_cast<uint16_t>(point->m_TypeNumber), static_cast<uint16_t>(point->m_Index),
                      block->m_BlockNumber, static_cast<int16_t>(group), static_cast<int16_t>(index));
            Vec3 at = point->GetPosition();
            // Lifts the mover so that the bottom of its shape rests on the point: a lowest y of
            // -0.5 raises it by 0.5. The physics offset is added on top.
            if (m->m_Geometry) at = at + Vec3{0.0f, -m->m_Geometry->GetBoundsMin().y, 0.0f} + m->m_PhysicsOffset;
            m->SetPosition(at);
            m->SetRotation(point->GetMatrix().m);
            // Frozen only once position and rotation are set, so it rests in its final place.
            if (m->m_StartFrozen) m->Freeze();
            last = m;
        }
    }
    return last;
}

// A land-block child on the block's own instances whose names start as the mover's
// instance's name without its last two characters.
Mover* PlaceOnInstances(Mover* mover, LandBlock* block, int32_t* placed) {
    T_INSTANCE* root = block->m_TrackInstance;
    const char* own = mover->m_Instance ? mover->m_Instance->GetName() : nullptr;
    if (root == nullptr || own == nullptr) return nullptr;
    char prefix[Mover::NAME_LENGTH * 2];
    StrCopyCut(prefix, sizeof(prefix), own);
    // Drops the last two characters: "crate01" becomes "crate". The length test keeps the unsigned
    // subtraction from wrapping on shorter names.
    const size_t length = strlen(prefix) >= 2 ? strlen(prefix) - 2 : 0;
    prefix[length] = '\0';
    Mover* last = nullptr;
    auto place = [&](T_INSTANCE* match) -> bool {
        // The match is published only while NextPlaced runs, and is cleared before the result is
        // checked, so a failed copy leaves nothing behind.
        Mover::s_PlacementInstance = match;
        Mover* m = NextPlaced(mover, placed);
        Mover::s_PlacementInstance = nullptr;
        if (m == nullptr) return false;
        m->m_LandBlockOwned = 1;
        m->m_Instance = match;
        // The block's instance is disabled as the mover takes it over; its matrix then supplies
        // both the rotation and, in elements 12 to 14, the position.
        match->Disable();
        float local[16];
        match->GetMatrix(local);
        m->SetRotation(local);
        m->SetPosition(Vec3{local[12], local[13], local[14]});
        if (m->m_StartFrozen) m->Freeze();
        last = m;
        return true;
    };
    const int32_t count = root->GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        T_INSTANCE* top = root->GetChild(i);
        const char* name = top ? top->GetName() : nullptr;
        // A result of 0 means the name begins with the prefix, not merely contains it. Children
        // are searched only below a top instance that matches.
        if (name == nullptr || StrFindNoCase(name, prefix) != 0) continue;
        if (!place(top)) return last;
        const int32_t children = top->GetChildCount();
        for (int32_t j = 0; j < children; ++j) {
            T_INSTANCE* child = top->GetChild(j);
            const char* n = child ? child->GetName() : nullptr;
            // A child's name may be at most three characters longer than the prefix: for "crate",
            // "crate_01" is taken and "crate_01a" is not.
            if (n == nullptr || StrFindNoCase(n, prefix) != 0 || strlen(n) > length + 3) continue;
            if (!place(child)) return last;
        }
    }
    return last;
}

// Skips the rest of an entry whose mover was not made: "{" ... "}".
void SkipEntry(ScriptReader* reader) {
    if (reader->ExpectToken("{")) reader->SkipScope(0);
}

} // namespace

// Reads MOVER-TYPE entries until another token turns up, which should be the closing brace. The
// result is that of the last entry alone: null if that one placed nothing, even when earlier ones
// did.
Mover* Mover::AddMover(World* world, ScriptReader* reader) {
    reader->NextToken();
    if (!reader->TokenIs("{")) {
        reader->Error("Mover::AddMover(ERROR): Expected openscope in MOVER scope");
        DebugPrint("Mover::AddMover(ERROR): ** %s ** Expected openscope in MOVER scope\n", reader->GetToken());
    }
    Mover* last = nullptr;
    for (;;) {
        reader->NextToken();
        if (!reader->HasToken()) {
            reader->Error("Mover::AddMover(ERROR): end of the script inside a MOVER scope");
            return last;
        }
        if (!reader->TokenIs("MOVER-TYPE")) break;
        char type[SCRIPT_TOKEN_SIZE];
        reader->ReadString(type, sizeof(type));
        last = AddMoverType(world, reader, type);
    }
    if (!reader->TokenIs("}")) {
        reader->Error("Mover::AddMover(ERROR): Unknown command");
        DebugPrint("Mover::AddMover(ERROR): Unknown command : '%s'\n", reader->GetToken());
    }
    return last;
}

// Makes one mover, registers it with the world and reads its script, then uses it as the first of
// the placed movers and as the source of all copies. Reading comes before any Clone, so copies are
// taken from a mover that has its settings.
Mover* Mover::AddMoverType(World* world, ScriptReader* reader, const char* typeName) {
    Object* made = world && world->characterFactory ? world->characterFactory(typeName, 0, 0) : nullptr;
    Mover* mover = ObjectCast<Mover>(made);
    if (mover == nullptr) {
        // The factory may have made an object that is not a mover; it is deleted here, and
        // deleting null is harmless.
        delete made;
        DebugPrint("WARNING: Mover::AddMoverType: no mover is made for the type %s; its entry is skipped\n", typeName);
        // Skipping the braces leaves the reader at the next entry, so AddMover can go on with the
        // rest.
        SkipEntry(reader);
        return nullptr;
    }
    if (!world->AddMover(mover)) {
        delete mover;
        DebugPrint("WARNING: Mover::AddMoverType: the world has no free slot for a %s; its entry is skipped\n",
                   typeName);
        SkipEntry(reader);
        return nullptr;
    }
    reader->NextToken();
    if (!reader->TokenIs("{")) {
        reader->Error("Mover::AddMoverType(Error): Expected openscope in MOVER-TYPE scope");
        DebugPrint("Mover::AddMoverType(Error): ** %s ** Expected openscope in MOVER-TYPE scope\n", reader->GetToken());
    }
    // ReadScript starts with the first token of the scope already read, and must stop so that the
    // next token is the closing brace.
    reader->NextToken();
    mover->ReadScript(*reader);
    reader->NextToken();
    if (!reader->TokenIs("}")) {
        reader->Error("Mover::AddMoverType(Error): Expected closescope in MOVER-TYPE scope");
        DebugPrint("Mover::AddMoverType(Error): ** %s ** Expected closescope in MOVER-TYPE scope\n",
                   reader->GetToken());
    }
    // Disabled copies wait for the gameplay to take them; nothing is placed.
    int32_t& copies = GameLoadScript::g_DisabledCopies;
    // The count includes the original: 3 means the mover itself and two copies, all disabled.
    if (copies >= 1) {
        Mover* last = mover;
        for (int32_t i = 0; i < copies; ++i) {
            Mover* m = i == 0 ? mover : mover->Clone();
            if (m == nullptr) break;
            if (m->m_World == nullptr) {
                delete m;
                break;
            }
            m->Disable();
            last = m;
        }
        // This is a reference to the script's setting, so clearing it keeps the next entry from
        // making disabled copies too.
        copies = 0;
        return last;
    }
    int32_t placed = 0;
    Mover* last = nullptr;
    for (int32_t entry = 0; entry < Land::LOADED_ENTRIES; ++entry) {
        LandBlock* block = Land::GetLoadedBlock(entry);
        // While one land block is being loaded only that block is filled, so movers are not placed
        // a second time on the others.
        if (block == nullptr || (g_LoadingLandBlock && block != g_LoadingLandBlock)) continue;
        Mover* m = mover->m_LandBlockChild ? PlaceOnInstances(mover, block, &placed)
                                           : PlaceOnActionPoints(mover, block, &placed);
        if (m) last = m;
    }
    // Zero means no match took the original, so it stands nowhere and is removed. Any other count
    // means the original is in use, because the first match always takes it.
    if (placed == 0) {
        delete mover;
        return nullptr;
    }
    return last;
}
