#pragma once
// The application object: start-up checks, the message loop and shut-down.

#include "platform/mfc/Mfc.h"

#include <cstdint>

class InGame;
class MainFrameWnd;

class CGVX : public CWinApp {
public:
    static constexpr int ARGUMENT_LENGTH = 260;

    CGVX();
    ~CGVX() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    void setActive(bool active);
    HWND getMainWindowHandle() const;

    bool isActive() const { return m_Active != 0; }
    bool isQuitting() const { return m_Quit != 0; }
    bool isPausePending() const { return m_PausePending != 0; }
    bool isResumePending() const { return m_ResumePending != 0; }
    int32_t getLanguage() const { return m_Language; }
    InGame* getGame() const { return m_Game; }
    MainFrameWnd* getFrameWindow() const { return m_FrameWindow; }

    // Start-up steps, public for tests.
    bool shouldCreateGameInstance();
    bool readInstallLanguage();
    bool virtualMemoryPresent();
    void parseCommandLine();
    // Measures the command line and starts reading it from its beginning.
    void beginCommandLine();
    // The next argument of the command line into `argument` (ARGUMENT_LENGTH bytes);
    // false when none is left. An argument too long for the buffer is skipped with a log.
    bool nextArgument(char* argument);

private:
    MainFrameWnd* m_FrameWindow;
    InGame* m_Game;
    uint8_t m_Quit;
    uint8_t m_Active;
    uint8_t m_ResumePending;
    uint8_t m_PausePending;
    HANDLE m_Mutex;
    uint32_t m_CommandLineLength;
    uint32_t m_CommandLinePosition;
    int32_t m_Language;
    uint8_t m_Exited;
};

// Fails (false) when the desktop reports fewer than 5 bits per pixel; no desktop passes.
bool CheckColourDepth();

// Acts on Alt+F4 and Alt+Space before a message is dispatched; true when it swallows the message.
bool FilterSysKeys(const MSG* msg);
