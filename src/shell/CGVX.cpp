/*
 * Takes the program from its start-up checks through the message loop to shut-down. InitInstance
 * refuses to start without an install record or beside a running copy, then prepares settings,
 * renderer, window and game in that order. Run handles waiting messages first and gives the game a
 * frame only when the queue is empty. Activation changes reach the game through pending flags that
 * setActive raises and Run clears. Ways out of Run pass through ExitInstance, which does its
 * teardown once.
 */
#include "shell/CGVX.h"

#include "core/DebugPrint.h"
#include "core/Maths.h"
#include "core/Text.h"
#include "frontend/ControllerConfigBackup.h"
#include "frontend/GSPCQuitConfirm.h"
#include "frontend/MusicTheme.h"
#include "frontend/PCSaveHooks.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Crt.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "shell/FatalMessage.h"
#include "shell/GamePaths.h"
#include "shell/InGame.h"
#include "shell/MainFrameWnd.h"
#include "shell/pc/PCSettings.h"
#include "shell/pc/PCSystemInfo.h"
#include "states/StateHooks.h"

#include <cstring>

namespace {
// The install language from the installer's value: 2 to 5 select languages 1 to 4,
// any other non-zero value language 0.
int32_t InstallLanguage(DWORD installed) {
    if (installed >= 2 && installed <= 5) {
        return static_cast<int32_t>(installed - 1);
    }
    return 0;
}
} // namespace

// The program counts as active from the start, so Run draws frames without waiting for an
// activation message.
CGVX::CGVX()
    : m_FrameWindow(nullptr), m_Game(nullptr), m_Quit(0), m_Active(1), m_ResumePending(0), m_PausePending(0),
      m_Mutex(nullptr), m_CommandLineLength(0), m_CommandLinePosition(0), m_Language(0), m_Exited(0) {}

// ExitInstance clears the handle when it closes it, so this closes only a mutex that is still
// held.
CGVX::~CGVX() {
    if (m_Mutex) {
        CloseHandle(m_Mutex);
        m_Mutex = nullptr;
    }
}

// A missing key or value, a wrong type or size, and a stored zero all count as not installed, and
// m_Language then keeps its earlier value. An index below zero from the text module falls back to
// language 0.
bool CGVX::readInstallLanguage() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmira\\Gravonne", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD installed = 0;
    DWORD size = sizeof(installed);
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, "Installed", nullptr, &type, reinterpret_cast<BYTE*>(&installed), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(installed) || installed == 0) {
        return false;
    }
    m_Language = text::GetLanguageIndex(InstallLanguage(installed));
    if (m_Language < 0) {
        m_Language = 0;
    }
    return true;
}

// The install record is read first, so m_Language is set before InitInstance hands it to the text
// module. On success the mutex stays open as the mark of a running copy.
bool CGVX::shouldCreateGameInstance() {
    if (!readInstallLanguage()) {
        return false;
    }
    m_Mutex = CreateMutexA(nullptr, TRUE, "GVXMutex");
    if (!m_Mutex) {
        return false;
    }
    // CreateMutexA also succeeds when the name exists, returning a handle to the other copy's
    // mutex; only the last error tells the cases apart. It must be read before any other call can
    // overwrite it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        DebugPrint("CGVX::shouldCreateGameInstance() : Mutex already exists\n");
        // Clearing the handle keeps ExitInstance from releasing a mutex this process does not own.
        CloseHandle(m_Mutex);
        m_Mutex = nullptr;
        return false;
    }
    return true;
}

bool CGVX::virtualMemoryPresent() {
    // The probe is made here, on first use. The available swap-backed commit space
    // stands for the page file; a machine without swap still has commit space.
    return PCSystemInfo::getInstance()->getAvailablePageFileMB() != 0;
}

bool CheckColourDepth() {
    HWND desktop = GetDesktopWindow();
    if (!desktop) {
        return true;
    }
    HDC dc = GetDC(desktop);
    if (!dc) {
        return true;
    }
    // The depth counts bits per pixel, so a 4-bit desktop of 16 colours fails and an 8-bit one
    // passes.
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(desktop, dc);
    return bits >= 5;
}

// FALSE means the program must not run. A game that fails to initialise still returns TRUE, with
// m_Quit set, so that Run goes straight to the shut-down.
BOOL CGVX::InitInstance() {
    if (!shouldCreateGameInstance()) {
        return FALSE;
    }
    if (!virtualMemoryPresent()) {
        DebugPrint("CGVX::virtualMemoryPresent() : No virtual memory present\n");
        // The message is only stored here; ExitInstance shows it.
        SetFatalMessage(FATAL_NO_VIRTUAL_MEMORY);
        return FALSE;
    }
    if (!CheckColourDepth()) {
        SetFatalMessage(FATAL_TOO_FEW_COLOURS);
        return FALSE;
    }
    // Error-mode flags have no meaning here: a crash is reported by the system anyway.
    const uint32_t flags = PCSystemInfo::getInstance()->getFlags();
    if (flags & PCSystemInfo::FLAG_DAZ) {
        PCSystemInfo::getInstance()->enableFlushToZero();
    }
    if (flags & PCSystemInfo::FLAG_SSE) {
        UseSSEMatrixMultiply();
    }
    GamePaths::getInstance()->setUp();
    ResetSaveValues();
    SetLoadSaveLauncherHook(GSPCLoadSaveState::Launcher);
    SetVerifySpaceHook(GSPCAutoCheckState::verifySpaceFunction);
    SetVerifyNameHook(GSPCAutoCheckState::verifyName);
    // Settings are loaded before the command line is read, because -safe clears them. In the
    // reverse order the load would follow the clearing and could bring the stored values back.
    PCSettings::GetInstance()->LoadSettings();
    parseCommandLine();
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    renderer->setup(true);
    g_ControllerConfigBackup = &g_ControllerConfigBackupStore;
    // The settings in force carry the controller configuration into every save.
    MusicTheme::Current().SetControllerConfig(g_ControllerConfigBackup);
    // No text is loaded yet, so the language is in force when this returns.
    text::SetLanguage(m_Language);

    m_FrameWindow = new MainFrameWnd;
    if (!m_FrameWindow) {
        return FALSE;
    }
    // The window is made at the size the device will show it at, so that opening the
    // device does not resize it.
    int32_t width = 0, height = 0;
    renderer->windowSize(kRendererWindowed != 0, &width, &height);
    if (!m_FrameWindow->Create(width, height)) {
        // Cleared along with the deletion, so that neither getMainWindowHandle nor ExitInstance
        // touches a dead window.
        delete m_FrameWindow;
        m_FrameWindow = nullptr;
        return FALSE;
    }
    m_pMainWnd = m_FrameWindow;

    m_Game = new InGame;
    if (!m_Game || !m_Game->init()) {
        // The game object is kept even when init fails. ExitInstance then calls exit() on it
        // before deleting it, so exit() has to cope with a partly initialised game.
        m_Quit = 1;
    }
    return TRUE;
}

// Must run before nextArgument: the constructor leaves the length at 0, and with that no argument
// would be found.
void CGVX::beginCommandLine() {
    m_CommandLineLength = static_cast<uint32_t>(strlen(m_lpCmdLine));
    m_CommandLinePosition = 0;
}

void CGVX::parseCommandLine() {
    DebugPrint("Parsing Command Line....%s\n", m_lpCmdLine);
    beginCommandLine();
    char argument[ARGUMENT_LENGTH];
    while (nextArgument(argument)) {
        // The comparison ignores case, and any other argument is passed over in silence.
        if (_stricmp(argument, "-safe") == 0) {
            PCSettings::GetInstance()->ClearSettings();
        }
    }
}

// Splits at blanks outside quotes and drops the quote characters: -safe "a b" gives -safe, then a
// b. A quote left open runs to the end of the line. The position is kept in the object, so
// successive calls walk along the line.
bool CGVX::nextArgument(char* argument) {
    const char* line = m_lpCmdLine;
    uint32_t pos = m_CommandLinePosition;
    for (;;) {
        while (pos < m_CommandLineLength && (line[pos] == ' ' || line[pos] == '\t')) {
            ++pos;
        }
        uint32_t length = 0;
        bool quoted = false;
        bool overflow = false;
        while (pos < m_CommandLineLength) {
            const char c = line[pos];
            if (!quoted && (c == ' ' || c == '\t')) {
                break;
            }
            ++pos;
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            // One byte is kept back for the terminator, so at most 259 characters fit.
            if (length + 1 < static_cast<uint32_t>(ARGUMENT_LENGTH)) {
                argument[length++] = c;
            } else {
                // The rest of a long argument is still read past, so that the next one starts at a
                // real boundary and not in the middle of this one.
                overflow = true;
            }
        }
        if (pos < m_CommandLineLength) {
            ++pos; // past the terminating blank
        }
        m_CommandLinePosition = pos;
        argument[length] = '\0';
        if (overflow) {
            DebugPrint("WARNING: command-line argument longer than %d characters ignored\n", ARGUMENT_LENGTH - 1);
            continue;
        }
        return length > 0;
    }
}

// Only a real change counts; repeated calls with the same state do nothing. The flags put off the
// work until Run finds the queue empty, so the game is not paused or resumed from inside a message
// handler.
void CGVX::setActive(bool active) {
    const uint8_t value = active ? 1 : 0;
    if (value != m_Active) {
        m_Active = value;
        // Losing focus also cancels a resume that has not happened yet. If focus goes and returns
        // before Run is idle, both flags are set and Run pauses first, then resumes.
        m_ResumePending = value;
        if (!active && m_Game) {
            m_PausePending = 1;
        }
    }
}

HWND CGVX::getMainWindowHandle() const { return m_FrameWindow ? m_FrameWindow->GetSafeHwnd() : nullptr; }

bool FilterSysKeys(const MSG* msg) {
    // F4 or space without Alt normally arrives as an ordinary key message and passes through
    // untouched.
    if (msg->message != WM_SYSKEYDOWN && msg->message != WM_SYSKEYUP) {
        return false;
    }
    if (msg->wParam == static_cast<WPARAM>(VK_F4)) {
        // Alt+F4 acts on the key going down only; its release is swallowed too, so that
        // one press opens one quit confirmation.
        if (msg->message == WM_SYSKEYDOWN) {
            RequestQuitConfirmation();
        }
        return true;
    }
    if (msg->wParam == static_cast<WPARAM>(VK_SPACE)) {
        return true; // no system menu
    }
    return false;
}

int CGVX::Run() {
    // Reached when the game failed to initialise: the teardown and any stored message still
    // happen, but no frame runs.
    if (m_Quit) {
        ExitInstance();
        return 0;
    }
    for (;;) {
        MSG msg;
        // Peeking without removal keeps GetMessageA from blocking and leaves WM_QUIT for it to
        // report, which it does by returning zero.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                ExitInstance();
                return static_cast<int>(msg.wParam);
            }
            if (!FilterSysKeys(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else {
            // Handled before the active test, since a program that has just lost focus must pause
            // its game before it goes to sleep below.
            if (m_PausePending) {
                if (m_Game) {
                    m_Game->pause();
                }
                m_PausePending = 0;
            }
            if (m_Active) {
                ShowCursor(FALSE);
                if (m_ResumePending) {
                    if (m_Game) {
                        m_Game->resume();
                    }
                    m_ResumePending = 0;
                }
                if (m_Game && m_Game->frame()) {
                    if (CWinThread* thread = AfxGetThread()) {
                        if (CWnd* main = thread->GetMainWnd()) {
                            main->PostMessage(WM_CLOSE);
                        }
                    }
                    ExitInstance();
                    return 0;
                }
            } else {
                // While inactive the loop sleeps until a message arrives instead of spinning.
                WaitMessage();
            }
        }
        if (m_Quit) {
            ExitInstance();
            return 0;
        }
    }
}

// A second call goes straight to the base class, so the game, window and mutex are torn down once
// however often shut-down is requested.
int CGVX::ExitInstance() {
    if (m_Exited) {
        return CWinApp::ExitInstance();
    }
    m_Exited = 1;
    if (m_Game) {
        m_Game->exit();
        delete m_Game;
        m_Game = nullptr;
    }
    // Shown after the game is gone but while the main window still exists.
    const char* pending = GetPendingFatalMessage();
    if (pending[0] != '\0') {
        AfxMessageBox(pending, MB_OK, 0);
    }
    if (m_pMainWnd && m_FrameWindow) {
        delete m_FrameWindow;
        m_FrameWindow = nullptr;
        m_pMainWnd = nullptr;
    }
    // The mutex goes last, so another copy cannot pass the start-up check while this one is still
    // tearing down. Releasing it is valid because only a mutex created and owned here is kept.
    if (m_Mutex) {
        ReleaseMutex(m_Mutex);
        CloseHandle(m_Mutex);
        m_Mutex = nullptr;
    }
    return CWinApp::ExitInstance();
}
