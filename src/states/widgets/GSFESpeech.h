#pragma once
// The front end's spoken lines: the host state holds one GSFESpeech, polls Load in its
// own load step, says a line by name when one of its menus asks for it, and polls
// Release in its unload step. The lines come from one speech bank, "FESpeech_IN".
//
// Loading never holds the front end up: a bank that cannot be had, or one that failed
// to load (a missing or damaged file), ends the load at once and the front end runs
// silent. Releasing waits for the bank to leave the bank list only while it was ours
// alone; a bank that another holder still references (or one that failed, which is
// never deleted) is not waited for.
//
// Main thread only; both polls do one step per call.

#include <cstdint>

class SpeechBank;

class GSFESpeech {
public:
    // The bank's name.
    static const char* s_BankName;

    GSFESpeech() = default;
    // Drops a reference still held.
    ~GSFESpeech();
    GSFESpeech(const GSFESpeech&) = delete;
    GSFESpeech& operator=(const GSFESpeech&) = delete;

    // Polled: 0 when done (with or without speech), -1 while the bank loads. Once it has
    // returned 0 it returns 0 at once until the next Release.
    int32_t Load();
    // Queues the named line (no lip-sync target, no emotion, always when the bank's own
    // limits allow); nothing without a loaded bank.
    void Say(const char* lineName);
    // Polled: stops the speech, drops the bank, then -1 while the bank still has to
    // leave the list, 0 when done.
    int32_t Release();

    SpeechBank* GetBank() const { return m_Bank; }
    // The load ended without a bank to speak from.
    bool IsSilent() const { return m_LoadEnded && m_Bank == nullptr; }

private:
    SpeechBank* m_Bank = nullptr;
    bool m_LoadEnded = false;
};
