#include "frontend/pc/PCQuestion.h"

#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"

void AskPCQuestion(States::BaseState* asker, const char* target, const char* message, uint32_t titleText,
                   uint32_t bodyText, const PCQuestionChoice* choices, int32_t count, bool noCancel) {
    if (asker == nullptr) return;
    auto* dialog = new GSConfirmDialogState(&text::Get(bodyText), &text::Get(titleText), target, message);
    dialog->SetNoCancel(noCancel);
    // The choices wait in the dialog until its set-up; added first, they never reach a
    // dialog that the spawn refused (and deleted).
    for (int32_t i = 0; i < count && i < GSConfirmDialogState::MaxChoices; ++i) {
        dialog->AddChoice(choices[i].textId, choices[i].answer, choices[i].focused);
    }
    asker->SpawnState(dialog, false, false);
}
