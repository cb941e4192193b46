// libFuzzer target for the shape-file loader: the input is a shape file read through a
// memory file into a world's framework. A geometry it gives becomes a mover's collision
// model (so that the kit places and steps every shape), then the mover and the geometry
// go; nothing may be read past the input or left behind.

#include "core/Cmemfile.h"
#include "shell/GameClock.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
World* g_FuzzWorld = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_FuzzWorld == nullptr) {
        GameClock::SetStepTime(1.0f / 60.0f);
        g_FuzzWorld = new World;
        g_FuzzWorld->Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    }
    std::vector<uint8_t> copy(data, data + size);
    Cmemfile file;
    file.AttachBuffer(copy.data(), static_cast<int32_t>(copy.size()));
    CollisionGeometry* g = CollisionGeometry::LoadShapeFile("FUZZ\\SHAPE", file, g_FuzzWorld);
    file.Close();
    if (g == nullptr) return 0;
    Mover* m = new Mover;
    if (g_FuzzWorld->AddMover(m)) {
        m->CreateBody();
        m->SetCollisionGeometry(g);
        m->SelectCollisionGeometry(1);
        g_FuzzWorld->StepPhysics();
    } else {
        g->RemoveRef();
    }
    delete m;
    if (McdFrameworkGetGeometryCount(g_FuzzWorld->GetFramework()) != 0) abort(); // a geometry was left behind
    return 0;
}
