/*
 * Checks the Win32-style layer from the caller's side: registry, paths, named mutexes, clocks,
 * COM, windows and shell folders. Several tests redirect process-wide settings, such as the
 * registry file, the mutex folder, the clock or the documents folder, and reset them at their end,
 * since a setting left behind would reach the tests that run later. The window tests push SDL
 * events into SDL's queue and read them back as Windows messages, either collected without
 * dispatching or sent on to a frame that records what it receives.
 */
#include "Headless.h"
#include "platform/com/Com.h"
#include "platform/mfc/Mfc.h"
#include "platform/win32/Crt.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSDL.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace win32_test {

TEST(Registry, ReadsValuesOfTheNamedKeyOnly) {
    TempDir dir;
    dir.write("registry.ini",
              "; comment\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Velmira\\Gravonne]\n"
              "Installed=3\n"
              "Name=\"Some Text\"\n"
              "[HKEY_LOCAL_MACHINE\\Other]\n"
              "Installed=9\n");
    // The file holds two keys with an Installed value, 3 and 9, so reading 3 shows that the lookup
    // stays within the opened key. The key is opened in a different letter case from the one
    // written.
    SetRegistryFile(dir.file("registry.ini").c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\VELMIRA\\gravonne", 0, KEY_READ, &key), 0);
    DWORD value = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Installed", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), 0);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 3u);
    char text[4];
    // The size goes in as the buffer's capacity and comes out as the size needed: nine characters
    // of text and the terminator make 10, which is too much for 4 bytes.
    size = sizeof(text);
    EXPECT_NE(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), 0)
        << "a value larger than the buffer is refused";
    EXPECT_EQ(size, 10u);
    EXPECT_NE(RegQueryValueExA(key, "Missing", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), 0);
    RegCloseKey(key);
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nobody", 0, KEY_READ, &key), 0);
    SetRegistryFile(dir.file("absent.ini").c_str());
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmira\\Gravonne", 0, KEY_READ, &key), 0);
    SetRegistryFile("");
}

TEST(Path, ResolvesBackslashesAndAnyCase) {
    TempDir dir;
    dir.write("Data/SubFolder/File.TXT", "x");
    // The result carries the names as they are spelled on disk, with forward slashes, whatever
    // case and separators were asked for.
    EXPECT_EQ(ResolvePath((dir.path() + "\\data\\subfolder\\file.txt").c_str()), dir.path() + "/Data/SubFolder/File.TXT");
    EXPECT_EQ(ResolvePath((dir.path() + "/DATA/SUBFOLDER/").c_str()), dir.path() + "/Data/SubFolder/");
    // A missing component keeps the rest as written.
    EXPECT_EQ(ResolvePath((dir.path() + "\\data\\none\\File.txt").c_str()), dir.path() + "/Data/none/File.txt");
    EXPECT_EQ(_access((dir.path() + "\\DATA\\subfolder\\FILE.txt").c_str(), 0), 0);
    EXPECT_EQ(_access((dir.path() + "\\data\\missing.txt").c_str(), 0), -1);
    EXPECT_EQ(_stricmp("abc", "ABC"), 0);
    EXPECT_LT(_stricmp("abc", "abd"), 0);
    // Only the first three characters count, so the differing fourth does not matter.
    EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
}

TEST(SingleInstance, SecondHolderSeesTheNameTakenUntilTheFirstCloses) {
    TempDir dir;
    SetMutexFolder(dir.path().c_str());
    HANDLE first = CreateMutexA(nullptr, TRUE, "GVXMutex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A taken name still yields a valid handle, so only the last error tells a second holder from
    // the first.
    HANDLE second = CreateMutexA(nullptr, TRUE, "GVXMutex");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The second handle must be closed as well as the first, or the name would still be held when
    // the third is made.
    CloseHandle(second);
    EXPECT_TRUE(ReleaseMutex(first));
    CloseHandle(first);
    HANDLE third = CreateMutexA(nullptr, TRUE, "GVXMutex");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a closed holder leaves no stale lock";
    CloseHandle(third);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "../escape"), nullptr);
    SetMutexFolder(nullptr);
}

TEST(Time, TickCountAndCountersFollowTheClock) {
    // Static, so that the lambda can read it without a capture. It counts nanoseconds: adding
    // 250,000,000 must show up as 250 milliseconds in both clocks.
    static uint64_t now = 5'000'000'000ull;
    SetFakeClock([] { return now; });
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    QueryPerformanceCounter(&a);
    DWORD t0 = GetTickCount();
    now += 250'000'000ull;
    QueryPerformanceCounter(&b);
    // Multiplying by 1000 before dividing keeps the fraction. The difference is a quarter of the
    // frequency, which would be 0 in whole numbers if divided first.
    EXPECT_EQ((b.QuadPart - a.QuadPart) * 1000 / f.QuadPart, 250);
    EXPECT_EQ(GetTickCount() - t0, 250u);
    SetPerformanceCounterAvailable(false);
    EXPECT_FALSE(QueryPerformanceFrequency(&f));
    SetPerformanceCounterAvailable(true);
    SetFakeClock(nullptr);
}

TEST(Com, CreatesRegisteredClassesOnlyWhileStarted) {
    static const CLSID kClass = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    static int created = 0;
    // The factory counts its calls, so a count of 1 at the end shows that the attempt made before
    // CoInitialize never reached it.
    ASSERT_TRUE(CoRegisterClassFactory(kClass, [](const IID&, void** object) -> HRESULT {
        ++created;
        *object = &created;
        return S_OK;
    }));
    // A second registration for the same class, here without a factory, is refused and leaves the
    // first in force, as the later creation shows.
    EXPECT_FALSE(CoRegisterClassFactory(kClass, nullptr));
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kClass, &object), CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A repeated start answers S_FALSE but still counts, so two CoUninitialize calls are needed to
    // return to zero.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kClass, &object), S_OK);
    EXPECT_EQ(created, 1);
    const CLSID other = {1, 1, 1, {1}};
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, other, &object), REGDB_E_CLASSNOTREG);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeCount(), 0);
}

namespace {
// A frame that notes each message before handing it to the base class, so a message is on record
// whatever the default handling then does with it.
struct Recorder : CFrameWnd {
    std::vector<MSG> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(MSG{m_hWnd, message, wParam, lParam, 0});
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

// Queues a key event addressed to the window by its SDL id. Nothing is translated until the
// message queue is next read.
void PushKey(SDL_Window* w, Uint32 type, SDL_Keycode key, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(w);
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

// Empties the queue and returns the messages in order, without dispatching them, so the window
// procedure is not called from here. Translating inside the loop lets a character message made
// from a key be picked up by a later turn. WM_QUIT is kept as the last entry and stops the loop.
std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            out.push_back(msg);
            break;
        }
        TranslateMessage(&msg);
        out.push_back(msg);
    }
    return out;
}
} // namespace

TEST(Window, KeysBecomeWindowMessagesAndCloseEndsTheLoop) {
    Recorder frame;
    RECT rect{0, 0, 320, 200};
    ASSERT_TRUE(frame.CreateEx(WS_EX_APPWINDOW, "c", "Test", WS_POPUP | WS_VISIBLE, rect, nullptr, 0));
    SDL_Window* sdl = Win32GetSDLWindow(frame.GetSafeHwnd());
    ASSERT_NE(sdl, nullptr);
    // Discards whatever creating the window queued, so that the indexes below start at the first
    // pushed key.
    Drain();

    PushKey(sdl, SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    PushKey(sdl, SDL_KEYUP, SDLK_F4, KMOD_LALT);
    // No text event accompanies this key, so it gives only a key message, with the upper-case
    // letter as its code. Backspace gets its character from the translation instead.
    PushKey(sdl, SDL_KEYDOWN, SDLK_a, 0);
    PushKey(sdl, SDL_KEYDOWN, SDLK_BACKSPACE, 0);
    std::vector<MSG> got = Drain();
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_EQ(got[1].message, WM_SYSKEYUP);
    EXPECT_EQ(got[2].message, WM_KEYDOWN);
    EXPECT_EQ(got[2].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(got[3].message, WM_KEYDOWN);
    EXPECT_EQ(got[4].message, WM_CHAR) << "Backspace types a character";
    EXPECT_EQ(got[4].wParam, static_cast<WPARAM>(VK_BACK));

    // Print Screen: reported pressed once per press, however long it is held.
    PushKey(sdl, SDL_KEYDOWN, SDLK_PRINTSCREEN, 0);
    PushKey(sdl, SDL_KEYDOWN, SDLK_PRINTSCREEN, 0, true);
    Drain();
    // Bit 0 means pressed since the last query and is cleared by reading it, while 0x8000 means
    // held down now. A further repeat must therefore leave bit 0 clear but 0x8000 set, and the
    // release clears both.
    EXPECT_EQ(GetAsyncKeyState(VK_SNAPSHOT) & 1, 1);
    PushKey(sdl, SDL_KEYDOWN, SDLK_PRINTSCREEN, 0, true);
    Drain();
    EXPECT_EQ(GetAsyncKeyState(VK_SNAPSHOT) & 1, 0);
    EXPECT_NE(GetAsyncKeyState(VK_SNAPSHOT) & 0x8000, 0);
    PushKey(sdl, SDL_KEYUP, SDLK_PRINTSCREEN, 0);
    Drain();
    EXPECT_EQ(GetAsyncKeyState(VK_SNAPSHOT), 0);

    // Typed text arrives as Windows-1252 characters.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(sdl);
    // Five bytes of UTF-8 that make two characters, one of two bytes and one of three, so two
    // messages with one single-byte code each are expected.
    strcpy(text.text.text, "\xC3\xA9\xE2\x82\xAC");
    SDL_PushEvent(&text);
    got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, 0xE9u);
    EXPECT_EQ(got[1].wParam, 0x80u);

    // The window's close button reaches the window, whose default ends the loop.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(sdl);
    SDL_PushEvent(&close);
    MSG msg;
    int dispatched = 0;
    // GetMessageA returns zero for WM_QUIT but still fills in the message, which is checked after
    // the loop. Dispatching is what brings the close to the recorder, and the limit of 20 stops
    // the test if the quit never comes.
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        DispatchMessageA(&msg);
        ASSERT_LT(++dispatched, 20);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    bool sawClose = false;
    for (const MSG& m : frame.seen) {
        sawClose = sawClose || m.message == WM_CLOSE;
    }
    EXPECT_TRUE(sawClose);

    // A request from outside the program (a signal) ends the loop without asking the window.
    frame.seen.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The very first call has to report the end. The record was emptied beforehand, so its staying
    // empty shows that the window was not called on the way.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_TRUE(frame.seen.empty());
}

TEST(Window, CursorCountAndHeadlessMessageBox) {
    // ShowCursor returns the count after its change. From 0 the calls give 1, 0, -1 and 0 again,
    // so the test leaves the count as it found it.
    int start = ShowCursor(TRUE);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(FALSE), start - 2);
    ShowCursor(TRUE);
    // Cleared first so that the text found afterwards can only come from this call, which has to
    // return IDOK without anyone to press the button.
    ClearLastMessageBoxText();
    testing::internal::CaptureStderr();
    EXPECT_EQ(AfxMessageBox("Something went wrong", MB_OK, 0), IDOK);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(GetLastMessageBoxText(), "Something went wrong");
    EXPECT_NE(err.find("Something went wrong"), std::string::npos);
}

TEST(Shell, DocumentsAndProgramFolders) {
    char path[260];
    SetDocumentsFolderOverride("/some/where/");
    ASSERT_TRUE(GetDocumentsFolder(path, sizeof(path)));
    EXPECT_STREQ(path, "/some/where");
    // The path takes 11 characters and a terminator, so 5 bytes cannot hold it and the call fails.
    EXPECT_FALSE(GetDocumentsFolder(path, 5)) << "too small a buffer";
    SetDocumentsFolderOverride("");
    EXPECT_FALSE(GetDocumentsFolder(path, sizeof(path)));
    SetDocumentsFolderOverride(nullptr);
    ASSERT_TRUE(GetProgramFolder(path, sizeof(path)));
    // Holds only while an entry named win32_tests lies in the reported folder, so renaming the
    // test binary would break this check.
    EXPECT_TRUE(std::filesystem::exists(std::string(path) + "/win32_tests"));
}

} // namespace win32_test
