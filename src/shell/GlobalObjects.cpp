#include "shell/GlobalObjects.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/MaterialFrameTicker.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"
#include "core/ArcBank.h"
#include "core/FileList.h"
#include "core/MaterialAnimSet.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GamePaths.h"
#include "shell/pc/PCSettings.h"
#include "shell/pc/PCSystemInfo.h"
#include "shell/pc/PCTimer.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/SoundDevice.h"
#include "sound/pc/SpeechStream.h"
#include "world/World.h"

#include <new>

// In a file of its own: the input adapter's header and the sound's cannot meet.
void DestroyDirectInputAdapter();

namespace {

alignas(CGVX) unsigned char s_AppStorage[sizeof(CGVX)];
CGVX* s_App = nullptr;

void BuildApp() { s_App = new (s_AppStorage) CGVX; }

void DestroyApp() {
    if (s_App) {
        s_App->~CGVX();
        s_App = nullptr;
    }
}

void ClearMessage() { ClearPendingFatalMessage(); }
void DestroyDirect3D() { Direct3D::destroyInstance(); }
void DestroyRenderer() { GameRendererImpl::destroyInstance(); }
void DestroyPaths() { GamePaths::destroyInstance(); }
void DestroySettings() { PCSettings::DestroyInstance(); }
void DestroySystemInfo() { PCSystemInfo::destroyInstance(); }
void DestroySoundDevice() { SoundDevice::DestroyInstance(); }
void DestroyTimer() { PCTimer::destroyInstance(); }
void DestroyStreamPlayer() { StreamPlayer::DestroyInstance(); }
void DestroySpeechStream() { SpeechStream::DestroyInstance(); }
void DestroyFilterManager() { GrFilterManager::destroyInstance(); }
void DestroyProjectorPool() { ProjectorPool::DestroyInstance(); }
void BuildFrameTicker() { MaterialFrameTicker::Instance(); }
void BuildRendererPointer() { GameRendererImpl::getInstance(); }
void BuildMaterialAnimSet() { MaterialAnimSet::Instance(); }
// The text loader's file goes with the texts it loaded.
void ReleaseTexts() { text::UnloadAll(); }
void CloseFileIndex() { FileList::GetInstance()->Close(); }
void FreeTrailArena() { g_StreamerSystem.Reset(); }
void BuildHud() { GSHud::Build(); }
void DestroyHud() { GSHud::Destroy(); }
void BuildRoot() { GetGlobalTopState(); }
void DestroyRoot() { DestroyGlobalTopState(); }
void ClearBankList() { T_ARCBANK::DeleteAllBanks(); }
// A level still running at exit lets its movers and kit objects go.
void ReleaseWorld() {
    if (g_World.IsInitialised()) g_World.DeleteAllMovers();
}

// In the order of construction; exit functions run in the reverse order.
const GlobalObjectRow kRows[] = {
    {1, "theApp", &BuildApp, &DestroyApp},
    {2, "pending fatal message", &ClearMessage, &ClearMessage},
    {3, "Direct3D", nullptr, &DestroyDirect3D},
    {3, "GameRendererImpl", nullptr, &DestroyRenderer},
    {3, "GamePaths", nullptr, &DestroyPaths},
    {3, "PCSettings", nullptr, &DestroySettings},
    {3, "PCSystemInfo", nullptr, &DestroySystemInfo},
    {3, "DirectInputAdapter", nullptr, &DestroyDirectInputAdapter},
    {3, "SoundDevice", nullptr, &DestroySoundDevice},
    {3, "PCTimer", nullptr, &DestroyTimer},
    {3, "StreamPlayer", nullptr, &DestroyStreamPlayer},
    // Group 4, the controller screen's backup store, is a plain static of its own
    // file that needs no exit work.
    {5, "SpeechStream", nullptr, &DestroySpeechStream},
    {5, "GrFilterManager", nullptr, &DestroyFilterManager},
    {5, "ProjectorPool", nullptr, &DestroyProjectorPool},
    {5, "MaterialFrameTicker", &BuildFrameTicker, nullptr},
    // Group 6, the light-trail system: its arena is group 13.
    {7, "g_GrRenderer", &BuildRendererPointer, nullptr},
    {8, "MaterialAnimSet", &BuildMaterialAnimSet, nullptr},
    {9, "text loader's file", nullptr, &ReleaseTexts},
    {10, "data-file index", nullptr, &CloseFileIndex},
    {13, "light-trail arena", nullptr, &FreeTrailArena},
    // The HUD outlives the state tree, whose overlay registers dialogs on it.
    {14, "g_Hud", &BuildHud, &DestroyHud},
    {15, "GlobalTopState", &BuildRoot, &DestroyRoot},
    {16, "g_ArcBankList", nullptr, &ClearBankList},
    {27, "g_World", nullptr, &ReleaseWorld},
};
constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));

int s_Built = 0; // rows built, from the first
bool s_IsBuilt = false;
GlobalObjects::Trace s_Trace = nullptr;

} // namespace

namespace GlobalObjects {

void Build() {
    if (s_IsBuilt) {
        return;
    }
    s_IsBuilt = true;
    for (s_Built = 0; s_Built < kRowCount;) {
        const GlobalObjectRow& row = kRows[s_Built];
        if (row.build) {
            row.build();
        }
        ++s_Built;
        if (s_Trace) {
            s_Trace(row, true);
        }
    }
}

void Destroy() {
    while (s_Built > 0) {
        const GlobalObjectRow& row = kRows[--s_Built];
        if (s_Trace) {
            s_Trace(row, false);
        }
        if (row.destroy) {
            row.destroy();
        }
    }
    s_IsBuilt = false;
}

bool IsBuilt() { return s_IsBuilt; }

const GlobalObjectRow* Rows(int* count) {
    if (count) {
        *count = kRowCount;
    }
    return kRows;
}

void SetTraceForTest(Trace trace) { s_Trace = trace; }

} // namespace GlobalObjects

CGVX* GetTheApp() { return s_App; }
