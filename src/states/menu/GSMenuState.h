#pragma once
// GSMenuState: the base of the game's menu screens. A dialog state (its panel is the
// attached dialog) that adds the screen's logo, a picture at the top streamed from an
// archive of its own ("<logo name>_<language>", material "logo") that pops in when the
// screen starts; the "select" and "back" button prompts, posted every frame; and the
// answer to "ShowedMenuInstantly", with which a strip that skipped its opening has the
// logo finish at once.
//
// A derived screen sets its logo name and calls GSMenuState::Setup from its own Setup,
// overrides AddDefaultButtons for other prompts and OnMessage for its menu messages
// (calling GSMenuState::OnMessage for the rest).
//
// A logo archive that is missing or fails to load leaves the screen without a logo.
// Leaving, the screen waits for the archive to leave the list only while it is the last
// holder (the load/save screen over the main menu holds the same logo).

#include "states/gui/DialogState.h"
#include "states/widgets/MenuImage.h"

#include <cstdint>

class Archive;
class GUIElement;

class GSMenuState : public GSDialogState {
public:
    enum { LogoArchiveNameCapacity = 64 };
    static constexpr uint32_t kLogoDepth = 65383;
    static constexpr const char* kShowedInstantly = "ShowedMenuInstantly";
    // The default prompts: select (button 28, text 59) and back (button 29, text 56).
    static constexpr uint32_t kSelectTextId = 59;
    static constexpr uint32_t kBackTextId = 56;

    explicit GSMenuState(Controller** controllerRef = nullptr);
    // Lets go of a logo archive still held.
    ~GSMenuState() override;

    void Draw() override;
    void DrawUnload() override {}
    // Streams the logo archive.
    void Setup() override;
    // -1 while the logo archive loads; the logo then takes its picture.
    int32_t Load() override;
    // The logo's pop (after logoDelay seconds).
    void Start() override;
    // The prompts, then the dialog's update (-1).
    int32_t Update() override;
    // Releases the logo archive; -1 until it is gone (or others still hold it).
    int32_t Unload() override;
    // The dialog's layout pass, then the logo's animation.
    void Control() override;
    // The logo of the new language after a language change; -1 until done.
    int32_t Reload() override;
    // "ShowedMenuInstantly" finishes the logo; the rest goes to the base.
    void OnMessage(States::GSMessage* message) override;

    // Ends the logo's animations at full scale.
    virtual void ShowInstantly();
    // This frame's prompts through the top state.
    virtual void AddDefaultButtons();

    // Null: no logo.
    void SetLogoName(const char* name) { logoName = name; }
    void SetLogoEnabled(bool on) { logoEnabled = on; }
    void SetLogoDelay(float seconds) { logoDelay = seconds; }
    // Beside another element: right-aligned to its left edge plus the offset, at its
    // vertical position, never closer than 25 pixels to the left screen edge.
    void PlaceLogo(const GUIElement& element, int32_t offset);

    MenuAnimImage& GetLogo() { return logo; }
    Archive* GetLogoArchive() const { return logoArchive; }
    const char* GetLogoArchiveName() const { return logoArchiveName; }
    bool LogoImageSet() const { return logoImageSet; }
    int32_t GetReloadStep() const { return reloadStep; }

private:
    void StreamLogo();
    // The logo takes the archive's "logo" picture; false (the archive let go) when it
    // failed to load.
    bool TakeLogoPicture();
    // Releases the archive, noting whether another holder keeps it listed.
    void ReleaseLogo();
    bool LogoStillListed() const;

    MenuAnimImage logo;
    const char* logoName = nullptr;
    char logoArchiveName[LogoArchiveNameCapacity] = {};
    Archive* logoArchive = nullptr;
    bool logoImageSet = false;
    float logoDelay = 0.6f;
    bool logoEnabled = true;
    int32_t reloadStep = 0;
    bool othersHoldLogo = false;
};
