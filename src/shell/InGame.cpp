#include "shell/InGame.h"

#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/FileList.h"
#include "core/Text.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrVideo.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "frontend/TopStates.h"
#include "gameplay/map/WorldMap.h"
#include "input/Controllers.h"
#include "scene/SceneArchiveTypes.h"
#include "scene/anim/AnimNodePool.h"
#include "scene/anim/CutSceneCameraPath.h"
#include "platform/d3d9/d3dx9.h"
#include "states/StateHooks.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"
#include "platform/com/Com.h"
#include "platform/mfc/Mfc.h"
#include "platform/win32/Crt.h"
#include "platform/win32/Path.h"
#include "platform/win32/Window.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GamePaths.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "shell/pc/PCTimer.h"
#include "sound/Music.h"
#include "trading/towns/GSBarState.h"
#include "trading/towns/GSStoreState.h"
#include "sound/Sound.h"
#include "sound/Speech.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/SoundDevice.h"

#include <cstdio>
#include <cstdlib>

uint32_t g_QuitFlag = 0;
uint32_t g_FrameCounter = 0;

namespace {
PlatformFrameHook g_FrameHook = nullptr;
void* g_FrameHookContext = nullptr;
char g_ScreenshotName[260];
int g_ScreenshotCounter = 0;
constexpr int32_t kFrontEndAnimNodes = 160;
} // namespace

namespace {
// Start-up timing (bench/): with GV_REPORT_FIRST_PRESENT in the environment, the first
// presented frame is announced on standard error.
void ReportFirstPresent() {
    if (getenv("GV_REPORT_FIRST_PRESENT") != nullptr) {
        fputs("first frame presented\n", stderr);
        fflush(stderr);
    }
}
} // namespace

void SetPlatformFrameHook(PlatformFrameHook hook, void* context) {
    g_FrameHook = hook;
    g_FrameHookContext = context;
}

namespace in_game_probe {
FramePhaseProbe g_Probe = nullptr;
void* g_Context = nullptr;
void Reach(FramePhase phase) {
    if (g_Probe) g_Probe(phase, g_Context);
}
} // namespace in_game_probe

void SetFramePhaseProbe(FramePhaseProbe probe, void* context) {
    in_game_probe::g_Probe = probe;
    in_game_probe::g_Context = context;
}

InGame::InGame()
    : m_MusicPaused(0), m_App(static_cast<CGVX*>(AfxGetApp())), m_SoundStarted(0), m_InputStarted(0),
      m_SpecularArchive(nullptr), m_Initialised(0), m_MousePointerImage(nullptr), m_MenuArchive(nullptr),
      m_ComStarted(0) {}

InGame::~InGame() = default;

bool InGame::init() {
    if (SUCCEEDED(CoInitialize(nullptr))) {
        m_ComStarted = 1;
    }
    openFileList();
    if (!startRenderer()) {
        g_QuitFlag = 1;
        return false;
    }
    if (!startSound()) {
        stopRenderer();
        g_QuitFlag = 1;
        return false;
    }
    if (!startInput()) {
        stopSound();
        stopRenderer();
        g_QuitFlag = 1;
        return false;
    }
    m_FrameLimiter.init(g_FixedStepLength, &g_FrameRate, &g_FrameTime);
    m_FrameLimiter.stopwatch().start();
    // The animation graphs' node pool for the front end's models; the game world's
    // set-up makes its own.
    AnimNodePool::Init(kFrontEndAnimNodes);
    TopStates::PreInit();
    TopStates::Init();
    InstallTownStore();
    InstallTownBar();
    m_MenuArchive = LoadArchive("PCMENUARC");
    if (m_MenuArchive) {
        m_MousePointerImage = static_cast<ArchivePC*>(m_MenuArchive)->GetImage("PCMOUSE", false);
        GrSetPointerSprite(static_cast<Sprite2D*>(m_MousePointerImage));
    } else {
        DebugPrint("WARNING: the menu archive PCMENUARC did not load\n");
    }
    SetFrontEndFlags(false, false);
    m_Initialised = 1;
    return true;
}

bool InGame::openFileList() {
    char name[260];
    const int n = snprintf(name, sizeof(name), "#%scdfiles.dat", GamePaths::getInstance()->getPath(GamePaths::DATA));
    if (n < 0 || n >= static_cast<int>(sizeof(name))) {
        DebugPrint("WARNING: data folder too long for the data-file index's name\n");
        return false;
    }
    // The archive loader makes the archives' objects by entry type; each owner adds its types.
    ArchivePC::Install();
    RegisterSceneArchiveTypes();
    RegisterRendererArchiveTypes();
    RegisterMapArchiveTypes();
    // The rigid-body world's bodies map after the scene has linked their instances.
    RegisterRigidBodyArchiveTypes();
    return FileList::GetInstance()->Open(name);
}

bool InGame::startRenderer() {
    ShowCursor(FALSE);
    GrOpen(kRendererWindowed, m_App ? m_App->getMainWindowHandle() : nullptr);
    if (GrIsOpen() && !CheckDeviceErrors()) {
        m_SpecularArchive = StreamArchive("SPECULAR", -1, -1);
        return true;
    }
    CheckDeviceErrors();
    return false;
}

void InGame::stopRenderer() {
    if (GrIsOpen()) {
        GrClose();
    }
    if (m_SpecularArchive) {
        ReleaseArchive(&m_SpecularArchive);
    }
    ShowCursor(TRUE);
}

bool InGame::startSound() {
    m_SoundStarted = SoundDevice::GetInstance()->Open(m_App ? m_App->getMainWindowHandle() : nullptr) ? 1 : 0;
    if (!m_SoundStarted) {
        SetFatalMessage(FATAL_SOUND_HARDWARE);
        return false;
    }
    StreamPlayer::GetInstance();
    return true;
}

void InGame::stopSound() {
    if (m_SoundStarted) {
        SoundDevice::GetInstance()->Close();
    }
    m_SoundStarted = 0;
}

bool InGame::startInput() {
    m_InputStarted = InitInput(m_App ? m_App->getMainWindowHandle() : nullptr, m_App ? m_App->m_hInstance : nullptr)
                         ? 1
                         : 0;
    if (m_InputStarted) {
        // The cut-scene look-around reads the first player's controller.
        CutSceneAnimControl::SetControllerSource(&Controllers::GetPlayerOne);
    }
    return m_InputStarted != 0;
}

bool InGame::frame() {
    if (g_FrameHook) {
        g_FrameHook(g_FrameHookContext);
    }
    m_FrameLimiter.wait();
    in_game_probe::Reach(FramePhase::StepsBegin);
    UpdateArchives();
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    renderer->beginFrame(7);
    const uint32_t steps = GameClock::CountFixedSteps(g_FrameTime);
    for (uint32_t i = 0; i < steps; ++i) {
        GameClock::SetStepTime(g_FixedStepLength);
        Controllers::ReadAll();
        TopStates::Update();
    }
    in_game_probe::Reach(FramePhase::StepsDone);
    TopStates::DrawWithSavedSeeds();
    TopStates::Draw();
    // (The particles age and draw with the land, in the in-game update and draw.) The
    // light trails are built once the glows have reported and drawn with the 2D layer.
    g_StreamerSystem.UpdateManagers();
    g_StreamerSystem.DrawManagers();
    TopStates::EndFrame();
    in_game_probe::Reach(FramePhase::DrawQueued);
    renderer->renderFrame(true);
    in_game_probe::Reach(FramePhase::Presented);
    if (g_FrameCounter == 0) {
        ReportFirstPresent();
    }
    CheckDeviceErrors();
    // Print Screen takes one screenshot per press: only the "pressed since the last
    // query" bit counts, not the key being held.
    if (GetAsyncKeyState(VK_SNAPSHOT) & 1) {
        SaveScreenshot();
    }
    ++g_FrameCounter;
    return g_QuitFlag == 1;
}

void InGame::pause() {
    PCTimer::getInstance()->Pause();
    Direct3D::getInstance()->setGammaFromBrightness(1.0f);
    pauseMedia();
    PCArchiveFileManager::suspend();
}

void InGame::resume() {
    PCTimer* timer = PCTimer::getInstance();
    const bool wasPaused = timer->IsPaused();
    if (wasPaused) {
        timer->Resume();
        // The wait returns at once (the pause lasted longer than a frame) and restarts
        // the stopwatch, so the next frame measures only the time since now.
        m_FrameLimiter.wait();
        g_FrameTime = 0.0f;
    }
    PCArchiveFileManager::resume();
    GameRendererImpl::getInstance()->reset();
    GameRendererImpl::getInstance()->requestEnvMapRefresh(1);
    if (wasPaused) {
        // Remaking the device's resources is not game time either.
        m_FrameLimiter.stopwatch().start();
    }
    resumeMedia();
}

void InGame::pauseMedia() {
    m_MusicPaused = Music::PauseIfPlaying() ? 1 : 0;
    speech::Stop(false);
    Sound::StopAllVoices();
    GrVideoStop();
}

void InGame::resumeMedia() {
    if (m_MusicPaused) {
        Music::Resume();
    }
    speech::Resume();
    Sound::ResumeAllVoices();
}

void InGame::exit() {
    // A music stream may be waiting for a packed-file read: the streaming worker runs
    // again so that the stream can end (a suspended worker is resumed by its close too).
    PCArchiveFileManager::resume();
    if (m_Initialised) {
        // What start-up took is given back first; the top states' exit then unloads
        // every archive while the renderer that owns their buffers is still open.
        m_MousePointerImage = nullptr;
        GrSetPointerSprite(nullptr);
        if (m_MenuArchive) {
            ReleaseArchive(&m_MenuArchive);
        }
        if (m_SpecularArchive) {
            ReleaseArchive(&m_SpecularArchive);
        }
        TopStates::Exit();
        AnimNodePool::FreeAll();
    }
    text::UnloadAll();
    if (m_Initialised) {
        if (m_InputStarted) {
            CutSceneAnimControl::SetControllerSource(nullptr);
            ExitInput();
            m_InputStarted = 0;
        }
        // A clip still open goes before the sound device and the renderer it plays through.
        GrVideoStop();
        stopSound();
        stopRenderer();
    }
    PCArchiveFileManager::closeManager();
    // The index goes with the packed file it opened: a later start reads both again.
    FileList::GetInstance()->Close();
    if (m_ComStarted) {
        CoUninitialize();
        m_ComStarted = 0;
    }
}

bool CheckDeviceErrors() {
    const int32_t state = Direct3D::getInstance()->errorState();
    switch (state) {
    case 0: return false;
    case 1: SetFatalMessage(FATAL_NO_VIDEO_MEMORY); break;
    case 2: SetFatalMessage(FATAL_NO_DIRECTX9_CARD); break;
    default: SetFatalMessage(FATAL_UNSPECIFIED_DIRECT3D); break;
    }
    g_QuitFlag = 1;
    return true;
}

const char* NextScreenshotName() {
    const char* folder = GamePaths::getInstance()->getPath(GamePaths::SAVE);
    for (;;) {
        int n = snprintf(g_ScreenshotName, sizeof(g_ScreenshotName), "%sscreenshot%.3d.jpg", folder,
                         g_ScreenshotCounter);
        if (n < 0 || n >= static_cast<int>(sizeof(g_ScreenshotName))) {
            DebugPrint("WARNING: save folder too long for a screenshot name\n");
            g_ScreenshotName[0] = '\0';
            return g_ScreenshotName;
        }
        if (_access(g_ScreenshotName, 0) != 0) {
            return g_ScreenshotName;
        }
        ++g_ScreenshotCounter;
    }
}

void ResetScreenshotCounter() { g_ScreenshotCounter = 0; }

void SaveScreenshot() {
    const char* name = NextScreenshotName();
    Direct3D* d3d = Direct3D::getInstance();
    // Only in full screen; in a window nothing is saved.
    if (name[0] == '\0' || d3d->fullScreen() != 1 || !d3d->device()) {
        return;
    }
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(d3d->createOffscreenSurface(d3d->currentMode().width, d3d->currentMode().height, D3DFMT_A8R8G8B8,
                                           D3DPOOL_SCRATCH, &surface, nullptr)) ||
        !surface) {
        return;
    }
    if (SUCCEEDED(d3d->device()->GetFrontBufferData(0, surface))) {
        D3DXSaveSurfaceToFileA(ResolvePath(name).c_str(), D3DXIFF_JPG, surface, nullptr, nullptr);
    }
    surface->Release();
}
