#pragma once
// The save list and the load/save launcher.
//
// GSPCLoadSaveState::Launcher is the one entry point through which screens load, check
// or save a career (installed as the state machine's load/save launcher hook):
//   mode 0   the save list, to load a save;
//   mode 4   the save check before play (GSPCAutoCheckState);
//   mode 10  the auto-save (AutoSaveState);
//   other    the save list in that mode (it acts on a choice only in mode 0).
//
// The list (state "GSPCLoadSaveState", logo "MAINLOGO") is a strip holding one scrolling
// list with a button per save in the save folder, labelled with the save's name. Select
// loads the save through a GSPCLoadGameState child and leaves once that ends; a failed
// load ("CORRUPT_SAVE") keeps the list open. Button 30 asks whether to delete the
// selected save ("DELETE:Save"); yes deletes the save with its backup and lock, then
// the list is built again from the folder, or closes when no save is left. Back leaves.
//
// The saves are read from the folder whenever the list is built, so a save added since
// the count was last taken is listed; each button is tied to its save by the button's
// item id, never by a position in the list.

#include "core/LString.h"
#include "states/StateHooks.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MenuButton;
class MenuList;

class GSPCLoadSaveState : public GSMenuState {
public:
    static constexpr const char* kStateName = "GSPCLoadSaveState";
    static constexpr const char* kDeleteMessage = "DELETE:Save";
    static constexpr const char* kDeleteYes = "DELETE:Save:Y";
    static constexpr const char* kCorruptSave = "CORRUPT_SAVE";
    static constexpr uint32_t kStripDepth = 65336;
    static constexpr int32_t kStripX = 415, kStripY = 237, kLogoX = 198;
    static constexpr int32_t kVisibleRows = 10;
    static constexpr int32_t kDeleteButton = 30;
    // Texts: the save's label ("%s"), the delete prompt, the question's title and body,
    // and its two answers.
    static constexpr uint32_t kLabelText = 25;
    static constexpr uint32_t kDeletePromptText = 0x0500002C;
    static constexpr uint32_t kQuestionTitleText = 665;
    static constexpr uint32_t kDeleteQuestionText = 0x0500004C;
    static constexpr uint32_t kYesText = 21;
    static constexpr uint32_t kNoText = 22;

    // The launcher hook: starts the state the mode asks for under the calling state.
    // The callback is not used.
    static void Launcher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback callback);

    explicit GSPCLoadSaveState(int32_t mode);
    ~GSPCLoadSaveState() override;

    // The logo, the strip and the list of saves.
    void Setup() override;
    // The delete prompt; back asks to leave, which happens at the next update.
    int32_t Update() override;
    // The list's presses, the delete answer and a failed load; then the menu's own.
    void OnMessage(States::GSMessage* message) override;
    // The list goes with the state.
    void Cleanup() override;

    // What the list shows: one entry per save, in the order of the buttons.
    // Each entry stays at its address while the list stands: its button points at the
    // label's characters.
    struct Entry {
        uint32_t itemId = 0;
        std::string name;
        std::u16string label;
        std::unique_ptr<MenuButton> button;
    };
    const std::vector<std::unique_ptr<Entry>>& GetEntries() const { return entries; }
    // The entry whose button has this item id; null when none.
    const Entry* FindEntry(uint32_t itemId) const;
    int32_t GetMode() const { return mode; }
    int32_t GetLeaveFlag() const { return leaveFlag; }
    // The item id of the save the delete question is about (0: none).
    uint32_t GetDeleteItemId() const { return deleteItemId; }
    MenuStrip& GetStrip() { return strip; }
    MenuList* GetList() const { return list; }

private:
    // Reads the folder's saves and fills the strip with a list of their buttons.
    void BuildList();
    // The strip's focus group off, the list and its buttons gone.
    void ReleaseList();
    // The selected button's save: asks whether to delete it.
    void AskDelete();
    // The answer yes: deletes the save asked about and lists the folder again.
    void DeleteChosen();
    // A save's button pressed: loads it (in mode 0).
    void Choose(const Entry& entry);

    MenuStrip strip;
    MenuList* list = nullptr; // held by the strip's item list
    std::vector<std::unique_ptr<Entry>> entries;
    int32_t mode;
    int32_t leaveFlag = 0; // 0 open, 1 leave at the next update
    uint32_t deleteItemId = 0;
    lstring deleteQuestion{false}; // the delete question's body, naming the save
};
