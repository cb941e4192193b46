#pragma once
// The game's only window.

#include "platform/mfc/Mfc.h"

class CGVX;

class MainFrameWnd : public CFrameWnd {
public:
    MainFrameWnd();
    // Creates the window at the renderer's display size; false when it could not be made.
    bool Create(int width, int height);

protected:
    void OnActivateApp(BOOL active, DWORD threadId) override;
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnChar(UINT character, UINT repeatCount, UINT flags) override;
    // A request to close the window (its close button, the window manager) asks the
    // player as Alt+F4 does; before the front end runs it ends the program.
    void OnClose() override;

private:
    CGVX* m_App;
    HCURSOR m_SavedCursor;
};
