#pragma once
// The journey's map archive as the land keeps it: one archive at a time, named by the
// level's "MAPFILE" line (at most 31 characters), streamed into a bank and released once
// the map is done with it, with the map's overlay colour. The HUD's default links use it
// until the land holds the archive itself.
//
// Load (polled) returns true once the archive of that name is loaded; an archive of
// another name is released first (false that call). Release (polled) releases a held
// archive, then waits until no archive of the remembered name is listed and forgets
// the name.

#include <cstdint>

class Archive;
class T_ARCBANK;

class MapArchiveLink {
public:
    static constexpr int kNameLength = 32;

    bool Load(const char* name, T_ARCBANK* bank);
    bool Release();
    // Loaded, or null.
    Archive* GetArchive() const;
    const char* GetName() const { return m_Name; }
    void SetColour(uint8_t r, uint8_t g, uint8_t b);
    void GetColour(uint8_t* r, uint8_t* g, uint8_t* b) const;

private:
    Archive* m_Archive = nullptr;
    char m_Name[kNameLength] = {};
    uint8_t m_Colour[3] = {255, 255, 255};
    bool m_Failed = false;
};

// The one map archive of the running game.
MapArchiveLink& GetMapArchiveLink();
