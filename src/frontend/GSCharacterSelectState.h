#pragma once
// GSCharacterSelectState: the player chooses one of the four drivers (name text ids 29
// to 32) before a new career, or before a restarted one. Left and right turn a ring of
// drivers (right: 29 -> 32 -> 30 -> 31 -> 29); each shows its portrait, name and truck
// from "CHARSELECT.ARC" and four facts in the driver panel's stats box; Tornik (32) has
// twinkling stars once his picture has settled. Select confirms: the career starts in
// the profile with that driver, the front end says the driver's line and switches its
// sounds to the driver's bank, and the name entry follows (the main menu, with the
// trading world reloaded, in restart mode). Cancel goes back to the profile menu.
//
// Opened by the profile menu for a new profile (its child) and by the main menu's
// restart question (restart mode, on the front end).

#include "frontend/LoadWait.h"
#include "states/menu/GSMenuState.h"
#include "states/widgets/HelpIcon.h"
#include "states/widgets/MenuBackdrop.h"
#include "states/widgets/MenuImage.h"
#include "states/widgets/MenuStripPanel.h"

#include <cstdint>

class Archive;
class T_ARCBANK;

// The picture effect beside a driver: nothing, or (Tornik's) a spinning pop of the
// twinkle picture.
class CharacterEffect : public GUIElement {
public:
    virtual void Start(float /*delay*/) {}
    virtual void Stop() {}
    void Update() override {}
    void Draw() override {}
};

class TwinkleEffect : public CharacterEffect {
public:
    TwinkleEffect();
    void Start(float delay) override;
    void Stop() override;
    void Update() override { image.Update(); }
    void Draw() override { image.Draw(); }
    MenuAnimImage& Image() { return image; }

private:
    MenuAnimImage image;
};

class GSCharacterSelectState : public GSMenuState {
public:
    static constexpr const char* ARCHIVE_NAME = "CHARSELECT.ARC";
    static constexpr const char* BANK_NAME = "CharacterSelect";
    static constexpr int32_t FIRST_CHARACTER = 29;
    static constexpr int32_t TWINKLE_CHARACTER = 32;
    static constexpr int32_t TWINKLE_STARS = 10;
    static constexpr float RESHOW_DELAY = 0.4f;
    static constexpr float CONFIRM_LEAVE_TIME = 0.5f;
    static constexpr float HIDE_LEAVE_TIME = 0.3f;
    static constexpr float SETTLED_SCALE = 0.95f;
    static constexpr int32_t LAST_LOAD_STEP = 5;
    static constexpr int32_t LAST_UNLOAD_STEP = 3;

    // One driver's pictures, places, facts and line.
    struct Character {
        int32_t id;
        const char* portrait;
        int32_t portraitX, portraitY;
        const char* name;
        int32_t nameX, nameY;
        const char* truck;
        int32_t truckX, truckY;
        uint32_t texts[4];
        const char* line;
        bool twinkle;
    };
    // Null for an id outside 29..32.
    static const Character* FindCharacter(int32_t id);
    // The ring: the next driver to the right (button 27) or to the left (26).
    static int32_t NextRight(int32_t id);
    static int32_t NextLeft(int32_t id);
    // The nearest ancestor of the state with that name, else null.
    static States::BaseState* FindAncestor(const States::BaseState* state, const char* name);

    explicit GSCharacterSelectState(bool restartMode);
    ~GSCharacterSelectState() override;

    void Setup() override;
    // The load steps 0 to 5, one per call.
    int32_t Load() override;
    // The pictures, input, the re-show timer, the confirm sequence, then the menu's update.
    int32_t Update() override;
    void Draw() override;
    // The unload steps 0 to 3, one per call.
    int32_t Unload() override;
    void Cleanup() override;
    // The menu's reload, then the facts of the new language.
    int32_t Reload() override;
    // Only the back prompt beside select.
    void AddDefaultButtons() override;

    // Turns the ring one place (button 27 right, 26 left).
    void ChangeCharacter(bool right);
    void Confirm();

    int32_t GetCurrent() const { return current; }
    int32_t GetLoadStep() const { return loadStep; }
    int32_t GetUnloadStep() const { return unloadStep; }
    float GetReshowTimer() const { return reshowTimer; }
    float GetLeaveTimer() const { return leaveTimer; }
    bool IsConfirmed() const { return confirmed; }
    bool IsLeaving() const { return leaving; }
    bool IsRestartMode() const { return restartMode; }
    bool IsCharacterChosen() const { return characterChosen; }
    const char* GetLine() const { return line; }
    // The display has fully appeared: the name at full size and no scale stage running.
    bool IsSettled() const;
    // The twinkle is drawn this frame.
    bool ShowsTwinkle() const { return current == TWINKLE_CHARACTER && IsSettled(); }
    MenuStripPanel& GetPanel() { return panel; }
    MenuGlowImage& GetPortrait() { return portrait; }
    MenuAnimImage& GetNameImage() { return nameImage; }
    MenuGlowImage& GetTruck() { return truck; }
    TwinklyStars& GetStars() { return stars; }
    CharacterEffect* GetEffect() const { return effect; }
    Archive* GetArchive() const { return archive; }
    T_ARCBANK* GetBank() const { return bank; }

private:
    // The driver's effect, facts, pictures and places, and line.
    void SetupCharacter(int32_t id);
    // The first driver at load: portrait and truck glowing in, the name popping.
    void FirstShow();
    // After a change: the portrait slides in from the right, the name pops, the truck
    // glows, the effect starts and the facts are revealed.
    void Reveal();
    void Hide();
    // Everything of the display gone at once.
    void ResetDisplay();
    // The display at its end state, without animation.
    void FinishDisplay();
    void HandleInput();
    void StepConfirm();
    void StartCareer();
    void GoBack();
    PCMaterial* Picture(const char* name) const;
    // The bank the archive streams into: a sub-bank of the front end's, else the
    // graphics bank.
    void MakeBank();

    MenuStripPanel panel;
    MenuGlowImage portrait;
    MenuAnimImage nameImage;
    MenuGlowImage truck;
    TwinklyStars stars;
    TwinkleEffect twinkle;
    CharacterEffect plainEffect;
    CharacterEffect* effect = &plainEffect;
    HelpIcon help;
    T_ARCBANK* bank = nullptr;
    Archive* archive = nullptr;
    LoadWait wait;
    int32_t current = -1;
    const char* line = "";
    int32_t portraitX = 0;
    float reshowTimer = -1.0f;
    float leaveTimer = 0.0f;
    bool confirmed = false;
    bool leaving = false;
    bool restartMode;
    bool characterChosen = false;
    bool backedOut = false;
    int32_t loadStep = 0;
    int32_t unloadStep = 0;
};
