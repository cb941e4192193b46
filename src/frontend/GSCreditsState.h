#pragma once
// GSCreditsState: the credits. The lines of the language's credits file ("CreditFile"
// in the archive "Credits_<language>") scroll up the screen one pixel per step (at most
// one per 0.006 s), fading in over the bottom edge and out over the top one, each in its
// font (three slots, all the front end's default font), colour and scale; when the last
// line has gone the roll starts again from the bottom. Back ends it. The options menu
// opens it, and so will the game's outro.
//
// A credits archive or file that is missing or damaged gives an empty roll (logged)
// once the load's bounded wait has ended; a damaged file keeps the lines read before the
// fault (see CreditFile.h).

#include "frontend/CreditFile.h"
#include "frontend/LoadWait.h"
#include "states/BaseState.h"

#include <cstdint>
#include <vector>

class Archive;
class Font;

class GSCreditsState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSCreditsState";
    static constexpr const char* kArchiveBase = "Credits";
    static constexpr const char* kFileName = "CreditFile";
    static constexpr int32_t TEXT_SECTION = 3;
    static constexpr int32_t START_SCROLL = 480;
    static constexpr float STEP_SECONDS = 0.006f;
    static constexpr uint32_t LINE_DEPTH = 65423;
    static constexpr int32_t FONT_SLOTS = 3;

    // scrolling: the roll moves (both callers ask for it).
    explicit GSCreditsState(bool scrolling);
    ~GSCreditsState() override;

    // Text section 3, the credits archive, the font slots.
    void Setup() override;
    // Polled: the text section and the archive, then the file's lines.
    int32_t Load() override;
    // Back (button 29) ends it; else the roll moves on.
    int32_t Update() override;
    void Draw() override;
    void Stop() override;
    // -1 while the archive is still listed (bounded).
    int32_t Unload() override;
    void Cleanup() override;

    // The lines of a credits file; false when it stopped at a fault (the lines read
    // before it are kept).
    bool ParseCredits(const uint8_t* data, size_t size);

    // Where one line stands this frame (for the tests): its top and its alpha.
    struct Placed {
        int32_t index;
        int32_t y;
        int32_t alpha;
    };
    const std::vector<Placed>& GetPlaced() const { return placed; }
    const CreditRoll& GetRoll() const { return roll; }
    int32_t GetScroll() const { return scroll; }
    bool GetRestart() const { return restart; }
    bool IsLoaded() const { return loaded; }
    const std::vector<int32_t>& GetSectionOffsets() const { return sectionOffsets; }
    // The alpha of a line whose top is at y, h high (0..255).
    static int32_t EdgeAlpha(int32_t y, int32_t h);

private:
    Font* FontOf(const CreditLine& line) const;
    int32_t LineHeight(const CreditLine& line) const;

    bool scrolling;
    Archive* archive = nullptr;
    char archiveName[64] = {};
    CreditRoll roll;
    std::vector<int32_t> sectionOffsets;
    std::vector<Placed> placed;
    int32_t scroll = START_SCROLL;
    float timer = STEP_SECONDS;
    bool restart = false;
    bool loaded = false;
    bool textWaited = false;
    bool textLoaded = false;
    Font* fonts[FONT_SLOTS] = {};
    LoadWait wait;
};
