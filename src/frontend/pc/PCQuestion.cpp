#include "frontend/pc/PCQuestion.h"

#include "core/DebugPrint.h"
#include "states/BaseState.h"

void AskPCQuestion(States::BaseState* asker, const char* target, const char* message, uint32_t titleText,
                   uint32_t bodyText, const PCQuestionChoice* choices, int32_t count, bool noCancel) {
    (void)asker;
    (void)titleText;
    (void)bodyText;
    (void)choices;
    (void)count;
    (void)noCancel;
    DebugPrint("PCQuestion: no confirm dialog yet for %s (to %s)\n", message, target);
}
