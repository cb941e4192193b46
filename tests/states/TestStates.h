#pragma once
// Scripted states for the engine tests: each records its calls into a shared journal
// as "<name>.<Operation>" and answers the polls from fields the test sets.

#include <functional>
#include <string>
#include <vector>

#include "states/BaseState.h"

namespace StatesTest {

struct Journal {
    std::vector<std::string> entries;
    int deleted = 0;
    void Add(const std::string& entry) { entries.push_back(entry); }
    // Entries that start with the prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const {
        // Searching backwards from position 0 can match only at the start, so "A." finds
        // "A.Update" but not "BA.Update". Keep the dot in the prefix: a bare "A" would also match
        // "AB.Update".
        std::vector<std::string> out;
        for (const std::string& e : entries) {
            if (e.rfind(prefix, 0) == 0) {
                out.push_back(e);
            }
        }
        return out;
    }
    bool Has(const std::string& entry) const {
        for (const std::string& e : entries) {
            if (e == entry) {
                return true;
            }
        }
        return false;
    }
    // Gives the first match, or -1 when absent. An order check needs Has as well, because -1
    // compares as earlier than every real index.
    int IndexOf(const std::string& entry) const {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == entry) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The deleted count is kept, so it spans the whole life of the journal.
    void Clear() { entries.clear(); }
};

class ScriptedState : public States::BaseState {
public:
    // The journal is borrowed and must outlive the state, whose destructor still writes to it.
    ScriptedState(Journal* journal, const char* stateName) : m_Journal(journal) { SetName(stateName); }
    ~ScriptedState() override {
        if (m_Journal) {
            ++m_Journal->deleted;
            m_Journal->Add(Tag("Deleted"));
        }
    }

    // Poll answers.
    int32_t loadResult = 0;
    int32_t updateResult = -1;
    int32_t unloadResult = 0; // only used when overrideUnload is set
    bool overrideUnload = false;
    bool canStart = true;
    bool canLeave = true;
    bool recordControl = false;
    // Runs inside Update (before the result is returned).
    std::function<void(ScriptedState*)> onUpdate;
    // Runs after the message is recorded and before the base class handles it, so changes made
    // here reach the base handler.
    std::function<void(ScriptedState*, States::GSMessage*)> onMessage;
    std::function<void(States::GSMessage*)> priorityOf;

    // Access to protected fields for the tests.
    using BaseState::drawAfterChild;
    using BaseState::drawWhenMinimised;
    using BaseState::flags;
    using BaseState::freezeWhenMinimised;
    using BaseState::keepChildOnSpawn;
    using BaseState::startFlags;
    using BaseState::subStateId;

    void DrawLoad() override { Add("DrawLoad"); }
    void PreDraw() override { Add("PreDraw"); }
    void Draw() override { Add("Draw"); }
    void DrawReload() override { Add("DrawReload"); }
    void DrawUnload() override { Add("DrawUnload"); }
    void Setup() override { Add("Setup"); }
    int32_t Load() override {
        Add("Load");
        return loadResult;
    }
    void Start() override { Add("Start"); }
    int32_t Update() override {
        Add("Update");
        if (onUpdate) {
            onUpdate(this);
        }
        // Read after onUpdate, so a callback that sets updateResult decides the answer of the same
        // call.
        return updateResult;
    }
    void Stop() override { Add("Stop"); }
    int32_t Unload() override {
        Add("Unload");
        // With overrideUnload set, the base unload is not run at all.
        return overrideUnload ? unloadResult : BaseState::Unload();
    }
    void Cleanup() override { Add("Cleanup"); }
    void Control() override {
        if (recordControl) {
            Add("Control");
        }
    }
    void OnMinimize() override { Add("OnMinimize"); }
    void OnMinimized() override { Add("OnMinimized"); }
    void OnMaximize() override { Add("OnMaximize"); }
    void OnMaximized() override { Add("OnMaximized"); }
    void OnLeaveRequested() override { Add("OnLeaveRequested"); }
    void OnChildSetup() override { Add("OnChildSetup"); }
    void OnChildCleanup() override { Add("OnChildCleanup"); }
    void OnChildEnded(BaseState* state, bool isSubState) override {
        // The ended state must still be alive here, as its name is read. A parent "P" losing
        // sub-state "S" records "P.OnChildEnded:S:sub".
        Add(std::string("OnChildEnded:") + state->GetName() + (isSubState ? ":sub" : ":child"));
    }
    // The uint8_t is promoted to int, so stage 3 is written as the digit "3", not as a character.
    void OnStageChanged(uint8_t stage) override { Add("OnStageChanged:" + std::to_string(stage)); }
    void OnMessage(States::GSMessage* message) override {
        Add(std::string("Message:") + message->text + ":" + std::to_string(message->value));
        if (onMessage) {
            onMessage(this, message);
        }
        BaseState::OnMessage(message);
    }
    void SetMessagePriority(States::GSMessage* message) override {
        if (priorityOf) {
            priorityOf(message);
        } else {
            BaseState::SetMessagePriority(message);
        }
    }
    bool CanStart() override { return canStart; }
    bool CanLeave() override { return canLeave; }

    // Builds the same text that Add records, for expected entries: on a state named "A",
    // Tag("Load") gives "A.Load".
    std::string Tag(const char* what) const { return std::string(GetName()) + "." + what; }

private:
    void Add(const std::string& what) { m_Journal->Add(std::string(GetName()) + "." + what); }
    Journal* m_Journal;
};

// A root that is started: ticked until it runs.
inline void StartRoot(States::BaseState& root) {
    // Bounded at four ticks so that a root which never gets to run cannot hang the test; a caller
    // that depends on the running phase should check it afterwards.
    for (int i = 0; i < 4 && root.GetPhase() != States::BaseState::PhaseRunning; ++i) {
        root.Tick();
    }
}

} // namespace StatesTest
