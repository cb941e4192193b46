#pragma once
// The application framework: an application object with InitInstance / Run /
// ExitInstance, frame windows whose messages reach overridable handlers, message
// boxes and a string class.

#include "platform/win32/Window.h"

#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_Text(text ? text : "") {}
    CString& operator=(const char* text) {
        m_Text = text ? text : "";
        return *this;
    }
    operator const char*() const { return m_Text.c_str(); }
    const char* GetString() const { return m_Text.c_str(); }
    bool IsEmpty() const { return m_Text.empty(); }
    int GetLength() const { return static_cast<int>(m_Text.size()); }
    void Empty() { m_Text.clear(); }

private:
    std::string m_Text;
};

// A window with a handle. Messages are dispatched to the handlers below; a class
// takes a message by overriding its handler (its "message map"); the handlers of
// this base give the default processing.
class CWnd : public WindowMessageHandler {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    virtual BOOL DestroyWindow();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Default processing of the message being handled.
    LRESULT Default();

    virtual void OnActivateApp(BOOL active, DWORD threadId);
    virtual void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnChar(UINT character, UINT repeatCount, UINT flags);
    virtual void OnClose();

    HWND m_hWnd = nullptr;

private:
    UINT m_CurrentMessage = 0;
    WPARAM m_CurrentWParam = 0;
    LPARAM m_CurrentLParam = 0;
};

class CFrameWnd : public CWnd {
public:
    // Creates the window; false when it could not be made.
    BOOL CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id);
};

// Registers a window class; returns its name.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, void* background, HICON icon);
void* GetBlackBrush();
HICON LoadApplicationIcon(int resourceId);

class CWinThread {
public:
    virtual ~CWinThread() = default;
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
    CWnd* m_pMainWnd = nullptr;
};

class CWinApp : public CWinThread {
public:
    CWinApp();
    ~CWinApp() override;
    virtual BOOL InitInstance() { return TRUE; }
    // The message loop; returns the exit code.
    virtual int Run();
    virtual int ExitInstance() { return 0; }

    HINSTANCE m_hInstance = nullptr;
    // The command line after the program's name.
    const char* m_lpCmdLine = "";
    void SetCommandLine(const char* text);

private:
    std::string m_CommandLine;
};

// The application of this module (the last one constructed and not yet destroyed).
CWinApp* AfxGetApp();
CWinThread* AfxGetThread();

// The framework's start: InitInstance, then Run, or ExitInstance at once when
// InitInstance fails. The command line is built from argv[1...] (arguments holding
// blanks are quoted).
int AfxWinMain(CWinApp* app, int argc, char** argv);

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
