#include "gameplay/ingame/GameWorldSetup.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/ingame/BlockCounters.h"
#include "scene/anim/AnimNodePool.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "sound/Sound.h"

namespace {
SoundListener* g_Listener = nullptr;
SampleArchive* g_ImpactSounds = nullptr;
constexpr int32_t kAnimNodes = 160;
} // namespace

SoundListener* GetGameWorldListener() { return g_Listener; }
SampleArchive* GetImpactSounds() { return g_ImpactSounds; }

void SetupGameWorld() {
    g_BlockPause = 0;
    // The animation node pool (made again when it exists).
    AnimationManager::Shutdown();
    AnimationManager::Init(kAnimNodes);
    if (g_Listener == nullptr) {
        g_Listener = Sound::AllocListener();
    }
    Sound::SetEffectsVolume(16383);
    // Until a sky sets its own.
    GrSetLightColour(0, 225, 0);
    GrSetAmbientColour(225, 0, 0);
    if (g_ImpactSounds == nullptr) {
        g_ImpactSounds = SoundArcBank_c::StreamArchive(g_StaticSoundBank, "materials", 1, -1);
        if (g_ImpactSounds == nullptr) {
            DebugPrint("WARNING: SetupGameWorld: the impact sounds \"materials\" did not stream\n");
        }
    }
}

void ReleaseGameWorld() {
    SoundArchive::Release(&g_ImpactSounds);
    Sound::FreeListener(&g_Listener);
    AnimationManager::Shutdown();
}
