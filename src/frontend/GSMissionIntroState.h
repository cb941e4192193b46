#pragma once
// The intro page of a mission in mission mode: the mission's pictures ("text", "splash"
// and "title" of its logo archive "SPECIALMISSION<nnn>_<language>") and its briefing,
// faded in over the front end. The briefing is the mission's description in a scrolling
// text box of five lines over the "text" picture, which up and down scroll line by line
// (with arrows where there is more). Select launches a game in mission mode for the
// mission (the game replaces the front end); back returns to the mission menu.
// While the page is up the game clock is held, force feedback is off and the pause is
// blocked.

#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"
#include "states/widgets/MenuBackdrop.h"

#include <cstdint>

class GameLaunchInfo;
class MenuArrowValueButton;
class MissionDef;
class Sprite2D;

class GSMissionIntroState : public GSMenuState {
public:
    static constexpr const char* kStateName = "GSMissionIntroState";
    static constexpr uint32_t kStartText = 55;
    static constexpr uint32_t kDescriptionColour = 0xFFF9D40Bu;
    static constexpr int32_t kNameLength = 32;
    static constexpr int32_t kBriefingLines = 5;
    static constexpr int32_t kBriefingLength = 1024;
    static constexpr uint32_t kPanelDepth = 0xFF53;

    GSMissionIntroState();

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Draw() override;
    void Cleanup() override;
    // Only the start prompt.
    void AddDefaultButtons() override {}

    // Set by the mission menu before it spawns the page.
    void SetMissionNumber(int32_t number) { missionNumber = number; }
    int32_t GetMissionNumber() const { return missionNumber; }
    MissionDef* GetRecord() const { return record; }
    bool IsShown() const { return shown != 0; }
    float GetAlpha() const { return alpha; }
    // The briefing box, the panel's one item (null before the set-up).
    MenuArrowValueButton* GetBriefing() const { return briefing; }
    // "SPECIALMISSION" and the number in three digits ("00%d" below 10, else "0%d").
    static void BuildLogoName(int32_t number, char* out, int32_t capacity);
    // The launch block of a mission-mode game of the mission (the profile's game mode
    // set to missions on the way).
    static void BuildLaunch(int32_t number, GameLaunchInfo* launch);

private:
    void Launch();
    // Places the briefing's panel over a text picture of that size at (textX, textY).
    void LayOut(int32_t textWidth, int32_t textHeight);

    MenuBackdrop backdrop;
    MenuPanel panel;
    MenuArrowValueButton* briefing = nullptr;
    char16_t briefingText[kBriefingLength] = {};
    int32_t missionNumber = 2;
    MissionDef* record = nullptr;
    Sprite2D* textImage = nullptr;
    Sprite2D* splashImage = nullptr;
    Sprite2D* titleImage = nullptr;
    float alpha = 0.0f;
    uint8_t savedHud = 0;
    uint8_t shown = 0;
    int32_t textX = 0;
    int32_t textY = 0;
    char logoName[kNameLength] = {};
    bool promptsEnabled = false;
    bool imagesTaken = false;
    bool launched = false;
};
