#pragma once
// The game's folders. Each entry ends with a backslash, as the game writes paths;
// the file layer turns them into this system's paths.

#include <cstdint>

class GamePaths {
public:
    enum Entry {
        DATA = 0,     // archives, the data-file index and the packed data file
        SAVE = 1,     // settings file, save games, screenshots
        LANGUAGE = 2, // localised text tables
        SCRIPTS = 3,  // text scripts
        PROGRAM = 4,  // the program's folder
        VIDEOS = 5,   // videos
        ENTRY_COUNT = 6
    };
    static constexpr int PATH_LENGTH = 260;

    static GamePaths* getInstance();
    // Deletes the one object at exit, when it was made (the next getInstance makes a new one).
    static void destroyInstance();

    GamePaths();
    virtual ~GamePaths() = default;

    // Builds the table from the working folder and the documents folder; creates the
    // save folder when it is missing, with any missing folder above it (logged when it
    // cannot be made).
    void setUp();
    // The entry's text; "" for an entry number out of range.
    const char* getPath(int entry) const;
    const char* getWorkingFolder() const { return m_WorkingFolder; }
    bool isSetUp() const { return m_SetUp != 0; }

private:
    char m_WorkingFolder[PATH_LENGTH];
    char m_Entries[ENTRY_COUNT][PATH_LENGTH];
    uint8_t m_SetUp;
};

// Maps a path in the development tree onto the installed folders (destination holds 260 bytes).
void MapDevelopmentPath(const char* source, char* destination);
