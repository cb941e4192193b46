// libFuzzer target for the level-script reader with the mover script: the input is a
// level script run through GameLoadScript::ParseAll over a set-up world and land (with
// the smashables' tables), with block 0 loaded and current so that the block commands
// act, and a regional manager "TRAFFIC" for GROUP-DATA. Every mover the script made goes
// afterwards; nothing may be read past the input, loop for ever or be left behind.

#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/managers/ManagerBanks.h"
#include "world/movers/Character.h"
#include "world/movers/Mover.h"
#include "world/movers/PathMover.h"
#include "world/movers/SmashableUserData.h"
#include "world/rigidbody/Physics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

World* g_FuzzWorld = nullptr;

// Plain movers, path movers and characters (with their move networks and emotions).
Object* MakeGeneric(const char* type, int32_t, int32_t) {
    if (strcmp(type, "GENERIC") == 0) return new Mover;
    if (strcmp(type, "PATHMOVER") == 0) return new PathMover;
    if (strcmp(type, "CHARACTER") == 0) return new Character;
    return nullptr;
}

void SetUp() {
    GameClock::SetStepTime(1.0f / 60.0f);
    g_FuzzWorld = new World;
    g_FuzzWorld->Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    g_FuzzWorld->characterFactory = &MakeGeneric;
    Events::Init(4096);
    // A regional manager for GROUP-DATA scopes to fill (its tables are small on purpose).
    ManagerBanks::Reset();
    MoverMgrDesc traffic;
    traffic.SetName("TRAFFIC");
    traffic.typeSlotCount = 2;
    traffic.groupCount = 2;
    traffic.entryCount = 3;
    ManagerBanks::CreateNewRegionalManager(traffic);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_FuzzWorld == nullptr) SetUp();
    Land::Init(57, 10);
    Land::SetupCollision(g_FuzzWorld);
    SmashableUserData::InitPools(4, 2, 8);
    GameLoadScript::Reset();
    GameLoadScript::g_DisabledCopies = -1;
    LandBlock* block = Land::GetBlockRecord(0);
    block->m_BlockNumber = 0;
    Land::AssignBlockSlot(0);
    g_LoadingLandBlock = block;
    const int32_t bodies = g_PhysicsWorld.GetRigidBodyCount();

    std::vector<char> copy(data, data + size);
    ScriptReader reader;
    reader.OpenBuffer(copy.data(), static_cast<int>(copy.size()), "fuzz.ls");
    GameLoadScript::ParseAll(reader);
    reader.CloseAll();

    g_LoadingLandBlock = nullptr;
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) delete g_FuzzWorld->GetMover(s);
    if (g_FuzzWorld->GetMoverCount() != 0) abort();
    if (g_PhysicsWorld.GetRigidBodyCount() != bodies) abort(); // a bridge body was left behind
    Land::Release();
    SmashableUserData::FreeAll();
    if (Land::GetMaterialCount() != 0) abort(); // the material tables went with the land
    return 0;
}
