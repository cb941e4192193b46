/*
 * Makes the borderless popup window and turns its Windows messages into changes of application
 * state. Activation notices are acted on only when they differ from the state the application
 * object holds, so a repeated one does nothing. Typed characters go on to the input adapter, and a
 * close request can be held back for confirmation.
 */
#include "shell/MainFrameWnd.h"

#include "shell/CGVX.h"

#include "frontend/GSPCQuitConfirm.h"
#include "frontend/GlobalTopState.h"
#include "input/DirectInputAdapter.h"

MainFrameWnd::MainFrameWnd() : m_App(static_cast<CGVX*>(AfxGetApp())), m_SavedCursor(nullptr) {}

bool MainFrameWnd::Create(int width, int height) {
    const char* windowClass =
        AfxRegisterWndClass(CS_DBLCLKS, LoadArrowCursor(), GetBlackBrush(), LoadApplicationIcon(101));
    RECT rect{0, 0, width, height};
    if (!CreateEx(WS_EX_APPWINDOW, windowClass, "Gravonne", WS_POPUP | WS_VISIBLE, rect, nullptr, 0)) {
        return false;
    }
    UpdateWindow();
    return true;
}

void MainFrameWnd::OnActivateApp(BOOL active, DWORD) {
    if (!m_App) {
        return;
    }
    if (active && !m_App->isActive()) {
        SetWindowText("Gravonne");
        ShowWindow(SW_RESTORE);
        m_App->setActive(true);
        m_SavedCursor = SetCursor(nullptr);
        while (ShowCursor(FALSE) > 0) {
        }
    } else if (!active && m_App->isActive()) {
        SetWindowText("Gravonne");
        SetCursor(m_SavedCursor);
        m_SavedCursor = nullptr;
        // Windows shows the cursor only once its display count is back to 0 or more: from -2 this
        // takes two calls, returning -1 and then 0.
        while (ShowCursor(TRUE) < 0) {
        }
        ShowWindow(SW_MINIMIZE);
        m_App->setActive(false);
        SendMessage(WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(GetDesktopWindow()));
    }
}

void MainFrameWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }

void MainFrameWnd::OnSysCommand(UINT id, LPARAM) {
    // Windows uses the low four bits of the command itself, so they are masked off before
    // comparing: 0xF143 becomes 0xF140, SC_SCREENSAVE.
    const UINT command = id & 0xFFF0;
    if (command == SC_SCREENSAVE || command == SC_KEYMENU) {
        return;
    }
    Default();
}

void MainFrameWnd::OnChar(UINT character, UINT repeatCount, UINT) {
    // Each character typed once goes to the input adapter (name entry reads it there).
    DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    if (repeatCount == 1 && adapter->IsInitialised()) {
        adapter->PutTypedChar(static_cast<uint8_t>(character));
    }
}

void MainFrameWnd::OnClose() {
    if (m_App && m_App->isActive() && RequestQuitConfirmation()) {
        return;
    }
    Default();
}
