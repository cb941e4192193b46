#pragma once
// The two banks of 12 mover managers (plain and regional) through which gameplay code
// creates, queries and deletes them; UpdateAll steps every banked manager once per
// fixed step of the top states' update, so loading and releasing go on in every state.
// Operations given a null manager do nothing and return the value they name.

#include "world/managers/MoverMgr.h"
#include "world/managers/MoverTypeDesc.h"
#include "world/managers/RegionalMoverMgr.h"

#include <cstdint>

class Mover;
class ScriptReader;
class T_ARCBANK;

class ManagerBanks {
public:
    static constexpr int32_t BANK_SIZE = 12;

    // Empties both banks (without releasing: world set-up) and the type context.
    static void Reset();
    static MoverMgr* CreateNewManager(const MoverMgrDesc& desc);
    static RegionalMoverMgr* CreateNewRegionalManager(const MoverMgrDesc& desc);
    static void DeleteManager(MoverMgr* manager);
    static int32_t AddMoverType(MoverMgr* manager, MoverTypeDesc& desc, bool expectResident);
    static int32_t AddMoverTypeWithParts(MoverMgr* manager, MoverTypeDesc& desc, bool expectResident);
    static int32_t AddRegionalMoverType(RegionalMoverMgr* manager, MoverTypeDesc& desc, bool expectResident);
    static void ReleaseById(int32_t id, bool soft, bool letGo);
    // False when no manager holds the id in a type slot.
    static bool ReplaceTypeScripts(Mover* mover, int32_t id, const char* script, const char* animation,
                                   const char* secondAnimation, const char* secondScript, bool thisMoverOnly);
    static MoverMgr* FindManager(const char* name);
    static int32_t FindRegionalManager(const char* name);
    static RegionalMoverMgr* GetRegionalManager(int32_t index);
    static void ReadGroupData(RegionalMoverMgr* manager, ScriptReader& reader);
    static void ReleaseRegion(RegionalMoverMgr* manager);
    static void SetRegionGroup(RegionalMoverMgr* manager, int32_t group, int32_t flag);
    static int32_t GetRegionGroup(RegionalMoverMgr* manager);
    static void UpdateAll();
    // World tear-down: every manager released, two updates, the context emptied.
    static void ReleaseAll();

    static bool AllTypesLoaded(MoverMgr* manager);
    static bool AllTypesLoaded(RegionalMoverMgr* manager);
    static void UnloadAllTypes(MoverMgr* manager);
    static void UnloadAllTypes(RegionalMoverMgr* manager);
    static int32_t GetArchiveCount(MoverMgr* manager);
    static int32_t GetArchiveCount(RegionalMoverMgr* manager);
    static T_ARCBANK* GetGraphicsBank(MoverMgr* manager);
    static T_ARCBANK* GetGraphicsBank(RegionalMoverMgr* manager);
    static int32_t GetTypeId(MoverMgr* manager, int32_t n);
    static int32_t GetTypeId(RegionalMoverMgr* manager, int32_t n);
    static void AddInstances(MoverMgr* manager, int32_t id, int32_t n);
    static void AddInstances(RegionalMoverMgr* manager, int32_t id, int32_t n);
    static MoverMgr* GetInnerManager(RegionalMoverMgr* manager);
    static bool IsManagerIdle(MoverMgr* manager);
    static bool AllManagersIdle();
    static bool IsNotBanked(MoverMgr* manager);
    static bool IsBankEmpty();
    static void ReleaseManagers();
    static MoverMgr* GetManager(int32_t index);

private:
    static MoverMgr* s_Managers[BANK_SIZE];
    static RegionalMoverMgr* s_Regional[BANK_SIZE];
};
