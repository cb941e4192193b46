#include "shell/AppMain.h"

#include "core/DebugPrint.h"
#include "platform/mfc/Mfc.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Window.h"
#include "shell/CGVX.h"
#include "shell/GlobalObjects.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int GravonneMain(int argc, char** argv) {
    // The program's own folder is its working folder, so that it finds its data
    // wherever it is started from; the installer's values sit at the top of the tree.
    char folder[4096];
    if (GetProgramFolder(folder, sizeof(folder)) && chdir(folder) == 0) {
        std::string registry = std::string(folder) + "/../../registry.ini";
        SetRegistryFile(registry.c_str());
    } else {
        DebugPrint("WARNING: cannot enter the program's folder\n");
    }
    // Without a display, message boxes go to standard error and nothing waits.
    if (const char* driver = getenv("SDL_VIDEODRIVER"); driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))) {
        SetMessageBoxHeadless(true);
    }
    return RunApplication(argc, argv);
}

int RunApplication(int argc, char** argv) {
    GlobalObjects::Build();
    const int result = AfxWinMain(GetTheApp(), argc, argv);
    GlobalObjects::Destroy();
    return result;
}
