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
    // A request to close the window (its close button, the desktop) asks first, like
    // Alt+F4, while the game runs and the top state is there to ask. While the game is
    // inactive the state tree does not run, so nobody could answer: default processing
    // ends the message loop and the program exits normally.
    void OnClose() override;

private:
    CGVX* m_App;
    HCURSOR m_SavedCursor;
};
