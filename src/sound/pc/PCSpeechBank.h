#pragma once
// The PC speech bank: loads its ".hdr" a step per update and plays a line's take
// through the speech player.

#include "sound/SpeechBank.h"

class PCSpeechBank : public SpeechBank {
public:
    // A new bank (aligned allocator) or null.
    static PCSpeechBank* Create();

    PCSpeechBank();
    ~PCSpeechBank() override;

    bool Update(float stepTime) override;
    void PlayEntry(SpeechLine* line) override;

private:
    void Fail();
};
