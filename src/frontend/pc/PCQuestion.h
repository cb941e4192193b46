#pragma once
// The PC screens' yes/no questions: a confirm dialog spawned as the asker's child that
// answers to the target state with the message word and the chosen answer character
// ("EXIT:WINDOWS:Y").

#include <cstdint>

namespace States {
class BaseState;
}

struct PCQuestionChoice {
    uint32_t textId;
    char answer;
    bool focused; // the choice that has the focus first
};

// Spawns the question on `asker`; `noCancel` ignores back presses (only a choice closes
// it). At most three choices.
void AskPCQuestion(States::BaseState* asker, const char* target, const char* message, uint32_t titleText,
                   uint32_t bodyText, const PCQuestionChoice* choices, int32_t count, bool noCancel);
