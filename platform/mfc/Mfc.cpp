/*
 * Provides a small MFC-style application and window layer over Win32-style calls. AfxWinMain joins
 * the arguments into a command line, calls InitInstance and, if that succeeds, enters the message
 * loop in Run. WindowProc turns a window's messages into handler calls, and the base handlers fall
 * back on Default, which passes on the message recorded in the window. The application object
 * registers itself in g_App when constructed, and the Afx lookups return null without one.
 */
#include "platform/mfc/Mfc.h"

#include <cstring>

namespace {
CWinApp* g_App = nullptr;
// Only the addresses of these tokens matter: they serve as non-null handles.
int g_BlackBrushToken = 0;
int g_IconToken = 0;
} // namespace

CWnd::~CWnd() {
    if (m_hWnd) {
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) {
        return FALSE;
    }
    BOOL ok = ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return ok;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler can trigger another message before it returns. Without saving and restoring these
    // fields, a later Default call in the outer handler would pass on the inner message.
    const UINT savedMessage = m_CurrentMessage;
    const WPARAM savedW = m_CurrentWParam;
    const LPARAM savedL = m_CurrentLParam;
    m_CurrentMessage = message;
    m_CurrentWParam = wParam;
    m_CurrentLParam = lParam;
    LRESULT result = 0;
    const UINT repeat = static_cast<UINT>(lParam & 0xFFFF);
    // The high 16 bits hold the key flags and the low 16 the repeat count: 0x00390001 gives flags
    // 0x39 and repeat 1.
    const UINT flags = static_cast<UINT>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF);
    switch (message) {
    case WM_ACTIVATEAPP: OnActivateApp(wParam != 0, 0); break;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), repeat, flags); break;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); break;
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), repeat, flags); break;
    case WM_CLOSE: OnClose(); break;
    // Only messages without a handler return Default's result; the handled ones return 0.
    default: result = Default(); break;
    }
    m_CurrentMessage = savedMessage;
    m_CurrentWParam = savedW;
    m_CurrentLParam = savedL;
    return result;
}

LRESULT CWnd::Default() { return DefWindowProcA(m_hWnd, m_CurrentMessage, m_CurrentWParam, m_CurrentLParam); }

void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnClose() { Default(); }

BOOL CFrameWnd::CreateEx(DWORD exStyle, const char*, const char* title, DWORD style, const RECT& rect, CWnd*,
                         UINT) {
    if (m_hWnd) {
        return FALSE;
    }
    // The rectangle holds edges but the call takes a size: left 100 and right 740 give width 640.
    m_hWnd = CreateGameWindow(title, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, style,
                              exStyle, this);
    return m_hWnd != nullptr;
}

const char* AfxRegisterWndClass(UINT, HCURSOR, void*, HICON) { return "GravonneWindowClass"; }
void* GetBlackBrush() { return &g_BlackBrushToken; }
HICON LoadApplicationIcon(int) { return &g_IconToken; }

CWinApp::CWinApp() { g_App = this; }

CWinApp::~CWinApp() {
    // A later application object may have replaced this one, and its registration must survive.
    if (g_App == this) {
        g_App = nullptr;
    }
}

void CWinApp::SetCommandLine(const char* text) {
    m_CommandLine = text ? text : "";
    // Points into m_CommandLine, so it has to be set again whenever that string changes.
    m_lpCmdLine = m_CommandLine.c_str();
}

int CWinApp::Run() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ExitInstance();
    // The loop ends on WM_QUIT, whose wParam carries the exit code.
    return static_cast<int>(msg.wParam);
}

CWinApp* AfxGetApp() { return g_App; }
CWinThread* AfxGetThread() { return g_App; }

int AfxWinMain(CWinApp* app, int argc, char** argv) {
    if (!app) {
        return 1;
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        // Quotes keep an argument with blanks in one piece: a and b c become a "b c".
        const bool quote = strchr(argv[i], ' ') != nullptr || strchr(argv[i], '\t') != nullptr;
        if (quote) {
            commandLine += '"';
        }
        commandLine += argv[i];
        if (quote) {
            commandLine += '"';
        }
    }
    app->SetCommandLine(commandLine.c_str());
    if (!app->InitInstance()) {
        return app->ExitInstance();
    }
    return app->Run();
}

int AfxMessageBox(const char* text, UINT type, UINT) {
    HWND owner = nullptr;
    if (CWinThread* thread = AfxGetThread()) {
        if (CWnd* main = thread->GetMainWnd()) {
            owner = main->GetSafeHwnd();
        }
    }
    return MessageBoxA(owner, text, "Gravonne", type);
}
