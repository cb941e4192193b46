// The save list: built from the save folder, loading a save through the load state,
// deleting one after a question.

#include "frontend/pc/GSPCLoadSaveState.h"

#include "core/DebugPrint.h"
#include "core/LString.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/GSPCLoadGameState.h"
#include "frontend/pc/SaveFiles.h"
#include "states/menu/MenuButton.h"
#include "states/gui/MenuInput.h"
#include "states/menu/MenuButtons.h"
#include "states/menu/MenuList.h"

#include <cstring>

namespace {

// The label of a save: the label text formatted with the save's name.
std::u16string LabelFor(const std::string& name) {
    const lstring label(text::Get(GSPCLoadSaveState::kLabelText), name.c_str());
    char16_t wide[64] = {};
    label.ToWide(wide, int32_t(sizeof wide / sizeof wide[0]));
    return std::u16string(wide);
}

} // namespace

GSPCLoadSaveState::GSPCLoadSaveState(int32_t mode) : mode(mode) {
    SetName(kStateName);
    SetLogoName("MAINLOGO");
}

GSPCLoadSaveState::~GSPCLoadSaveState() { ReleaseList(); }

void GSPCLoadSaveState::Setup() {
    GSMenuState::Setup();
    AttachDialog(&strip, 0);
    strip.SetAlignment(1, 1);
    strip.SetPosition(kStripX, kStripY, true);
    strip.SetDepth(kStripDepth);
    // The strip holds the one list; the saves are the list's.
    strip.GetItemList().Resize(1);
    GetLogo().SetX(kLogoX, true);
    BuildList();
}

void GSPCLoadSaveState::BuildList() {
    // The folder is read now, so saves written since the count was last taken are listed.
    const std::vector<std::string> names = SaveFiles::List();
    SetSaveCount(int32_t(names.size()));
    list = new MenuList(int32_t(names.size()), kVisibleRows);
    entries.reserve(names.size());
    for (const std::string& name : names) {
        auto entry = std::make_unique<Entry>();
        entry->name = name;
        entry->label = LabelFor(name);
        entry->button = std::make_unique<MenuButton>(entry->label.c_str(), true);
        entry->itemId = list->AddItem(entry->button.get());
        if (entry->itemId == 0) {
            DebugPrint("GSPCLoadSaveState: no room in the list for the save %s\n", name.c_str());
            continue;
        }
        entries.push_back(std::move(entry));
    }
    strip.GetItemList().AddItem(list, false);
    strip.ActivateFocusGroup();
    strip.SetOption(0, 1);
    strip.SetOption(1, 0);
    strip.Show();
}

void GSPCLoadSaveState::ReleaseList() {
    strip.DeactivateFocusGroup();
    // The strip deletes the list, which lets go of the buttons; then the buttons go.
    strip.GetItemList().Clear(true);
    list = nullptr;
    entries.clear();
}

const GSPCLoadSaveState::Entry* GSPCLoadSaveState::FindEntry(uint32_t itemId) const {
    if (itemId == 0) return nullptr;
    for (const auto& entry : entries)
        if (entry->itemId == itemId) return entry.get();
    return nullptr;
}

int32_t GSPCLoadSaveState::Update() {
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(kDeleteButton, kDeletePromptText);
    const bool leaving = leaveFlag == 1;
    if (leaveFlag == 0 && MenuInput::ButtonPressed(MenuInput::BUTTON_BACK, false)) leaveFlag = 1;
    GSMenuState::Update();
    return leaving ? 0 : -1;
}

void GSPCLoadSaveState::OnMessage(States::GSMessage* message) {
    if (message->fromMenu && message->code == MENU_PRESSED && message->text[0] == '\0') {
        if (message->itemId == MenuPanel::ID_ALT1) {
            AskDelete();
        } else if (const Entry* entry = FindEntry(message->itemId)) {
            Choose(*entry);
        }
    } else if (std::strcmp(message->text, kDeleteYes) == 0) {
        DeleteChosen();
    } else if (std::strcmp(message->text, kCorruptSave) == 0) {
        leaveFlag = 0;
    }
    GSMenuState::OnMessage(message);
}

void GSPCLoadSaveState::AskDelete() {
    if (list == nullptr || entries.empty() || leaveFlag != 0) return;
    // The save is the one whose button is selected, known by the button's id.
    const Entry* entry = FindEntry(list->GetItemId(list->GetSelection()));
    if (entry == nullptr) {
        DebugPrint("GSPCLoadSaveState: no save is selected to delete\n");
        return;
    }
    deleteItemId = entry->itemId;
    // The question names the save; the box shows the text while it is up.
    deleteQuestion.Format(text::Get(kDeleteQuestionText), entry->name.c_str());
    auto* question = new GSConfirmDialogState(&deleteQuestion, &text::Get(kQuestionTitleText), kStateName,
                                              kDeleteMessage);
    // The choices go in before the spawn: a refused spawn (the list is leaving) deletes
    // the question.
    question->AddChoice(kYesText, 'Y', false);
    // The focus starts on "No": a hasty select keeps the save.
    question->AddChoice(kNoText, 'N', true);
    SpawnState(question, false, false);
}

void GSPCLoadSaveState::DeleteChosen() {
    const Entry* entry = FindEntry(deleteItemId);
    deleteItemId = 0;
    if (entry == nullptr) {
        DebugPrint("GSPCLoadSaveState: the save to delete is no longer listed; nothing deleted\n");
        return;
    }
    const std::string name = entry->name;
    ReleaseList();
    if (!SaveFiles::Delete(name.c_str())) {
        DebugPrint("GSPCLoadSaveState: the save %s could not be deleted\n", name.c_str());
    }
    // Counted again from the folder: a delete that failed leaves its save listed.
    if (SaveFiles::Count() > 0) {
        BuildList();
    } else {
        SetSaveCount(0);
        leaveFlag = 1;
    }
}

void GSPCLoadSaveState::Choose(const Entry& entry) {
    if (leaveFlag != 0) return;
    // The list stays still while the load runs over it.
    SetControlInhibitor(true);
    if (mode != GAMESAVEMODE_LOAD) return;
    SpawnState(new GSPCLoadGameState(entry.name.c_str()), false, false);
    leaveFlag = 1;
}

void GSPCLoadSaveState::Cleanup() {
    GSMenuState::Cleanup();
    ReleaseList();
    DetachDialog();
}
