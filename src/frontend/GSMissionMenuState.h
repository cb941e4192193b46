#pragma once
// The mission menu: mission mode lets the player replay the missions one by one. The
// listed missions (the enabled records of the trading world, in record order) stand in a
// sideways carousel of pictures ("IMG_<record index>" of "MISSMENU_GRA") with a title bar
// below; a locked mission shows "LOCKED" and cannot be chosen, a mission completed in
// mission mode shows "COMPLETE". Choosing an open mission opens its intro page
// (GSMissionIntroState), from which the mission is launched. Back leaves, and the next
// opening starts at the first mission again; g_LastMissionIndex keeps the carousel on
// the last mission chosen, so that the menu reopens there after the mission's game.

#include "frontend/CarouselMenuState.h"
#include "frontend/GalleryWidgets.h"

#include <cstdint>

class GSMissionMenuState;
class MissionDef;
class PCMaterial;
class Sprite2D;

// The carousel index of the last mission opened (0 after backing out).
extern int32_t g_LastMissionIndex;

class MissionCarousel : public MenuButton {
public:
    static constexpr int32_t WIDTH = 440;
    static constexpr int32_t HEIGHT = 120;
    static constexpr int32_t MAX_MISSIONS = 12;
    static constexpr uint32_t CURRENT_TINT = 0xFFFAE728u;
    static constexpr uint32_t OTHER_TINT = 0xFF7F1D0Bu;

    MissionCarousel(GSMissionMenuState* owner, int32_t count);

    void Update() override;
    void Draw() override;
    void GetPreferredSize(int32_t* width, int32_t* height) const override;

    // One frame of input (buttons 28, 29, 26 and 27 pressed this frame); tests drive it.
    void Step(bool select, bool back, bool left, bool right);
    void SetArchive(Archive* archive);
    void SetMission(int32_t i, Sprite2D* image, bool locked, bool completed);
    int32_t GetIndex() const { return index; }
    void SetIndex(int32_t i);
    int32_t GetCount() const { return count; }
    float GetScroll() const { return scroll; }
    bool GetBack() const { return back; }
    bool IsLocked(int32_t i) const { return i >= 0 && i < count && locked[i]; }
    bool IsCompleted(int32_t i) const { return i >= 0 && i < count && completed[i]; }
    // The missions drawn: the first of the window and how many.
    void GetWindow(int32_t* first, int32_t* shown) const;

private:
    GSMissionMenuState* owner;
    int32_t count;
    int32_t index = 0;
    bool back = false;
    float pulseTime = 0.0f;
    float scroll = 0.0f;
    Archive* archive = nullptr;
    PCMaterial* arrow = nullptr;
    Sprite2D* select = nullptr;
    Sprite2D* lockedImage = nullptr;
    Sprite2D* completeImage = nullptr;
    Sprite2D* images[MAX_MISSIONS] = {};
    bool locked[MAX_MISSIONS] = {};
    bool completed[MAX_MISSIONS] = {};
};

// The mission's name in a bar under the carousel.
class MissionTitleButton : public GalleryTitleButton {
public:
    void GetPreferredSize(int32_t* width, int32_t* height) const override;
};

class GSMissionMenuState : public CarouselMenuState {
public:
    static constexpr const char* kStateName = "GSMissionMenuState";
    static constexpr const char* kArchiveName = "MISSMENU_GRA";
    static constexpr const char* kLogoName = "MISSIONMODELOGO";
    static constexpr uint32_t LOCKED_TITLE_TEXT = 530;

    GSMissionMenuState();
    ~GSMissionMenuState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Control() override;
    void Draw() override;
    void Cleanup() override;

    // Set by the carousel when the player accepts an open mission.
    void SetStart() { start = 1; }
    bool IsStartSet() const { return start != 0; }
    MissionCarousel* GetCarousel() const { return carousel; }
    MissionTitleButton* GetTitle() const { return title; }
    // The record shown at a carousel index (null outside the list).
    MissionDef* MissionAt(int32_t i) const;
    int32_t GetListedCount() const { return listed; }

private:
    MissionCarousel* carousel = nullptr;
    MissionTitleButton* title = nullptr;
    MissionDef* missions[MissionCarousel::MAX_MISSIONS] = {};
    int32_t listed = 0;
    uint8_t start = 0;
    bool imagesTaken = false;
};
