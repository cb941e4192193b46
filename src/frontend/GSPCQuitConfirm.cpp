#include "frontend/GSPCQuitConfirm.h"

#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "shell/InGame.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include <new>

GSPCQuitConfirm::GSPCQuitConfirm(bool fromMenu) : m_FromMenu(fromMenu ? 1 : 0) {
    SetName(kStateName);
    // The control inhibitor stays on: the update runs only once the question has ended.
}

int32_t GSPCQuitConfirm::Load() {
    if (m_Asked) {
        return 0;
    }
    m_Asked = true;
    ConfirmDialogDesc desc;
    desc.title = &text::Get(kTitleTextId);
    desc.body = &text::Get(BodyTextId());
    GSConfirmDialogState* dialog = new (std::nothrow) GSConfirmDialogState(desc, kStateName, kMessageWord);
    if (dialog == nullptr) {
        // Without a question the state ends at its first update and the game goes on.
        DebugPrint("ERROR: GSPCQuitConfirm: no memory for the question\n");
        return 0;
    }
    dialog->AddChoice(kYesTextId, 'Y', false);
    dialog->AddChoice(kNoTextId, 'N', true);
    dialog->GetWindow().SetDepth(kDialogDepth);
    SpawnState(dialog, false, true);
    return 0;
}

void GSPCQuitConfirm::Draw() { GrDrawFilledRect(0, 0, kDarkeningDepth, 640, 480, kDarkeningColour); }

int32_t GSPCQuitConfirm::Update() {
    return 0; // the question has ended: so does the state
}

void GSPCQuitConfirm::OnMessage(States::GSMessage* message) {
    if (message != nullptr && StrEqual(message->text, "PCQUIT:Y")) {
        DebugPrint("GSPCQuitConfirm: quitting\n");
        g_QuitFlag = 1;
        return;
    }
    BaseState::OnMessage(message);
}

GSConfirmDialogState* GSPCQuitConfirm::GetDialog() const {
    for (States::BaseState* s : {child, cascadeChild}) {
        if (s != nullptr && StrEqual(s->GetName(), GSConfirmDialogState::kStateName)) {
            return static_cast<GSConfirmDialogState*>(s);
        }
    }
    return nullptr;
}

namespace {

bool IsQuestion(const States::BaseState* state) {
    return StrEqual(state->GetName(), GSPCQuitConfirm::kStateName) ||
           StrEqual(state->GetName(), GSConfirmDialogState::kStateName);
}

// A question that is up or about to come up anywhere below `state`: along its child,
// queued and cascade children and its sub-states (the screens run as sub-states of the
// top state, and a menu asks as its own child).
bool QuestionBelow(const States::BaseState* state, int depth) {
    if (state == nullptr || depth > 64) {
        return false;
    }
    for (const States::BaseState* next : {state->GetChild(), state->GetQueuedChild(), state->GetCascadeChild()}) {
        if (next != nullptr && (IsQuestion(next) || QuestionBelow(next, depth + 1))) {
            return true;
        }
    }
    for (int slot = 0; slot < States::BaseState::SubStateSlots; ++slot) {
        const States::BaseState* sub = state->GetSubStateSlot(slot);
        if (sub != nullptr && (IsQuestion(sub) || QuestionBelow(sub, depth + 1))) {
            return true;
        }
    }
    return false;
}

} // namespace

bool RequestQuitConfirmation() {
    GSTopState* top = GSTopState::Instance();
    if (!top) {
        return false;
    }
    if (QuestionBelow(top, 0)) {
        return true;
    }
    GSPCQuitConfirm* confirm = new (std::nothrow) GSPCQuitConfirm(false);
    if (confirm == nullptr) {
        DebugPrint("ERROR: GSPCQuitConfirm: no memory for the quit question\n");
        return false;
    }
    top->SpawnState(confirm, false, false);
    return true;
}
