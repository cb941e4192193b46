/*
 * Keeps two fixed arrays of manager pointers and passes calls on to a manager picked by pointer,
 * index, name or type id. Creating a manager fills the first null entry. DeleteManager empties an
 * entry at once for a manager that deletes at once; otherwise release only changes the manager's
 * state, and later UpdateAll calls step it until it can be deleted. The calls that take a regional
 * manager mostly hand its inner manager to the plain overload, so a regional manager without an
 * inner one gives the same result as null.
 */
#include "world/managers/ManagerBanks.h"

#include "core/DebugPrint.h"
#include "core/StringUtils.h"

#include <cstring>
#include <new>

MoverMgr* ManagerBanks::s_Managers[BANK_SIZE] = {};
RegionalMoverMgr* ManagerBanks::s_Regional[BANK_SIZE] = {};

// Only the pointers are forgotten: a manager still banked is not deleted here, so tear-down has to
// run before this for its memory to be freed.
void ManagerBanks::Reset() {
    for (MoverMgr*& m : s_Managers) m = nullptr;
    for (RegionalMoverMgr*& r : s_Regional) r = nullptr;
    MoverTypeContext::Clear();
    DebugPrint("ManagerBanks: cleared\n");
}

MoverMgr* ManagerBanks::CreateNewManager(const MoverMgrDesc& desc) {
    for (MoverMgr*& slot : s_Managers) {
        if (slot != nullptr) continue;
        slot = new (std::nothrow) MoverMgr;
        // A failed allocation leaves the entry null, so it still counts as free, and the caller
        // gets null. The message below is reached only when all 12 entries are taken.
        if (slot) slot->Init(desc);
        return slot;
    }
    DebugPrint("ManagerBanks::CreateNewManager : %s  FAILED\n", desc.name);
    return nullptr;
}

RegionalMoverMgr* ManagerBanks::CreateNewRegionalManager(const MoverMgrDesc& desc) {
    for (RegionalMoverMgr*& slot : s_Regional) {
        if (slot != nullptr) continue;
        slot = new (std::nothrow) RegionalMoverMgr;
        if (slot) slot->Init(desc, desc.noInnerManager != 0);
        return slot;
    }
    DebugPrint("ManagerBanks::CreateNewManager : %s  FAILED\n", desc.name);
    return nullptr;
}

void ManagerBanks::DeleteManager(MoverMgr* manager) {
    if (manager == nullptr) return;
    // Such a manager keeps its entry, because UpdateAll has to go on stepping it while its
    // archives leave, and deletes it afterwards.
    if (!manager->DeletesAtOnce()) {
        manager->Release();
        return;
    }
    for (MoverMgr*& slot : s_Managers) {
        if (slot == manager) slot = nullptr;
    }
    delete manager;
}

int32_t ManagerBanks::AddMoverType(MoverMgr* manager, MoverTypeDesc& desc, bool expectResident) {
    if (manager == nullptr) return -1;
    // The caller's descriptor is written to, so one descriptor can serve both this call and
    // AddMoverTypeWithParts: each sets the flag again before use.
    desc.partsFlag = 0;
    return manager->AddType(desc, expectResident);
}

int32_t ManagerBanks::AddMoverTypeWithParts(MoverMgr* manager, MoverTypeDesc& desc, bool expectResident) {
    if (manager == nullptr) return -1;
    desc.partsFlag = 1;
    return manager->AddType(desc, expectResident);
}

int32_t ManagerBanks::AddRegionalMoverType(RegionalMoverMgr* manager, MoverTypeDesc& desc, bool expectResident) {
    return manager ? AddMoverType(manager->GetInner(), desc, expectResident) : -1;
}

namespace {
// The manager holding the id in its type slots or queue: the plain bank in slot order
// first, then the regional managers' inner ones.
MoverMgr* Holder(int32_t id, MoverMgr* const* managers, RegionalMoverMgr* const* regional, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        MoverMgr* m = managers[i];
        // Queued ids count too, so a type can be found before it has a type slot. A negative id
        // matches nothing, since both searches return -1 for it.
        if (m && (m->FindType(id) >= 0 || m->FindQueued(id) >= 0)) return m;
    }
    for (int32_t i = 0; i < n; ++i) {
        MoverMgr* m = regional[i] ? regional[i]->GetInner() : nullptr;
        if (m && (m->FindType(id) >= 0 || m->FindQueued(id) >= 0)) return m;
    }
    return nullptr;
}
} // namespace

void ManagerBanks::ReleaseById(int32_t id, bool soft, bool letGo) {
    if (MoverMgr* m = Holder(id, s_Managers, s_Regional, BANK_SIZE)) m->ReleaseById(id, soft, letGo);
}

bool ManagerBanks::ReplaceTypeScripts(Mover* mover, int32_t id, const char* script, const char* animation,
                                      const char* secondAnimation, const char* secondScript, bool thisMoverOnly) {
    MoverMgr* m = Holder(id, s_Managers, s_Regional, BANK_SIZE);
    if (m == nullptr) {
        DebugPrint("ManagerBanks::ReplaceTypeScripts: no manager holds type %d (%s)\n", id, script ? script : "");
        return false;
    }
    return m->ReplaceTypeScripts(mover, id, script, animation, secondAnimation, secondScript, thisMoverOnly);
}

MoverMgr* ManagerBanks::FindManager(const char* name) {
    for (MoverMgr* m : s_Managers) {
        if (m && name && StrEqualNoCase(m->GetName(), name)) return m;
    }
    return nullptr;
}

int32_t ManagerBanks::FindRegionalManager(const char* name) {
    for (int32_t i = 0; i < BANK_SIZE; ++i) {
        // Case matters here, while FindManager ignores it. The result can go straight to
        // GetRegionalManager, which turns -1 into null.
        if (s_Regional[i] && name && strcmp(s_Regional[i]->GetName(), name) == 0) return i;
    }
    return -1;
}

RegionalMoverMgr* ManagerBanks::GetRegionalManager(int32_t index) {
    return index >= 0 && index < BANK_SIZE ? s_Regional[index] : nullptr;
}
MoverMgr* ManagerBanks::GetManager(int32_t index) { return index >= 0 && index < BANK_SIZE ? s_Managers[index] : nullptr; }

void ManagerBanks::ReadGroupData(RegionalMoverMgr* manager, ScriptReader& reader) {
    if (manager) manager->ReadGroupData(reader);
}

void ManagerBanks::ReleaseRegion(RegionalMoverMgr* manager) {
    // Only the state changes here; the release itself is carried out by the updates that follow.
    if (manager) manager->SetState(RegionalMoverMgr::STATE_RELEASE);
}

void ManagerBanks::SetRegionGroup(RegionalMoverMgr* manager, int32_t group, int32_t flag) {
    if (manager) manager->SetGroup(group, flag);
}

int32_t ManagerBanks::GetRegionGroup(RegionalMoverMgr* manager) { return manager ? manager->GetCurrentGroup() : -1; }

// The state is tested before the update, so a manager that becomes released during one call is
// deleted in the next. Until then its pointer stays valid. The references into the arrays let the
// entry be nulled along with the delete.
void ManagerBanks::UpdateAll() {
    for (int32_t i = 0; i < BANK_SIZE; ++i) {
        if (RegionalMoverMgr*& r = s_Regional[i]) {
            if (r->GetState() == RegionalMoverMgr::STATE_RELEASED) {
                delete r;
                r = nullptr;
            } else {
                r->Update();
            }
        }
        if (MoverMgr*& m = s_Managers[i]) {
            // Managers that delete at once are left to DeleteManager, even when released.
            if (!m->DeletesAtOnce() && m->GetState() == MoverMgr::STATE_RELEASED) {
                delete m;
                m = nullptr;
            } else {
                m->Update();
            }
        }
    }
}

void ManagerBanks::ReleaseAll() {
    for (RegionalMoverMgr* r : s_Regional) {
        if (r) r->SetState(RegionalMoverMgr::STATE_RELEASE);
    }
    for (MoverMgr* m : s_Managers) {
        // Calling Release again would set a released manager back to STATE_RELEASE, so those
        // already on their way are skipped.
        if (m && m->GetState() < MoverMgr::STATE_RELEASE) m->Release();
    }
    // Two passes are the least a plain manager needs: the first finds its banks empty and marks it
    // released, the second deletes it. One whose archives are still leaving stays banked for later
    // updates.
    UpdateAll();
    UpdateAll();
    MoverTypeContext::Clear();
    DebugPrint("ManagerBanks: released\n");
}

// Null counts as loaded, so code waiting on a manager that was never made does not wait for ever.
// IsManagerIdle answers false for null instead.
bool ManagerBanks::AllTypesLoaded(MoverMgr* manager) { return manager == nullptr || manager->AllTypesLoaded(); }
bool ManagerBanks::AllTypesLoaded(RegionalMoverMgr* manager) {
    // The conditional has type MoverMgr* even when it yields null, which selects the plain
    // overload and avoids endless recursion.
    return AllTypesLoaded(manager ? manager->GetInner() : nullptr);
}
void ManagerBanks::UnloadAllTypes(MoverMgr* manager) {
    if (manager) manager->UnloadAll();
}
void ManagerBanks::UnloadAllTypes(RegionalMoverMgr* manager) { UnloadAllTypes(manager ? manager->GetInner() : nullptr); }
int32_t ManagerBanks::GetArchiveCount(MoverMgr* manager) { return manager ? manager->GetGraphicsArchiveCount() : -1; }
int32_t ManagerBanks::GetArchiveCount(RegionalMoverMgr* manager) {
    return GetArchiveCount(manager ? manager->GetInner() : nullptr);
}
T_ARCBANK* ManagerBanks::GetGraphicsBank(MoverMgr* manager) {
    return manager ? manager->GetBank(MoverMgr::BANK_GRAPHICS) : nullptr;
}
T_ARCBANK* ManagerBanks::GetGraphicsBank(RegionalMoverMgr* manager) {
    return GetGraphicsBank(manager ? manager->GetInner() : nullptr);
}
int32_t ManagerBanks::GetTypeId(MoverMgr* manager, int32_t n) { return manager ? manager->GetTypeId(n) : -1; }
int32_t ManagerBanks::GetTypeId(RegionalMoverMgr* manager, int32_t n) {
    return GetTypeId(manager ? manager->GetInner() : nullptr, n);
}
void ManagerBanks::AddInstances(MoverMgr* manager, int32_t id, int32_t n) {
    if (manager) manager->AddInstances(id, n);
}
void ManagerBanks::AddInstances(RegionalMoverMgr* manager, int32_t id, int32_t n) {
    AddInstances(manager ? manager->GetInner() : nullptr, id, n);
}
MoverMgr* ManagerBanks::GetInnerManager(RegionalMoverMgr* manager) { return manager ? manager->GetInner() : nullptr; }
bool ManagerBanks::IsManagerIdle(MoverMgr* manager) { return manager && manager->IsIdle(); }
// Looks at the plain bank only, as IsBankEmpty does; regional managers have no say in the answer.
bool ManagerBanks::AllManagersIdle() {
    for (MoverMgr* m : s_Managers) {
        if (m && !m->IsIdle()) return false;
    }
    return true;
}
bool ManagerBanks::IsNotBanked(MoverMgr* manager) {
    for (MoverMgr* m : s_Managers) {
        // Null entries are skipped, so a null argument is reported as not banked.
        if (m && m == manager) return false;
    }
    return true;
}
bool ManagerBanks::IsBankEmpty() {
    for (MoverMgr* m : s_Managers) {
        if (m) return false;
    }
    return true;
}
void ManagerBanks::ReleaseManagers() {
    for (MoverMgr* m : s_Managers) {
        // Entries stay filled until UpdateAll deletes the managers, so IsBankEmpty does not turn
        // true straight after this call.
        if (m) m->Release();
    }
}
