#pragma once
// A stand-in for a game state that the run does not start: it takes the state's name,
// records the text of every message that reaches that name and does nothing else. It
// stays when the game sends every state of its name "ST_LeaveState", so that it hears
// the whole run.

#include "states/BaseState.h"
#include "states/GSMessage.h"

#include <cstring>
#include <string>
#include <vector>

class StandInState : public States::BaseState {
public:
    StandInState(const char* name, std::vector<std::string>* texts) : m_Texts(texts) { SetName(name); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        m_Texts->push_back(message->text);
        if (std::strcmp(message->text, "ST_LeaveState") != 0) BaseState::OnMessage(message);
    }

private:
    std::vector<std::string>* m_Texts;
};
