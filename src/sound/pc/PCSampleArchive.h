#pragma once
// The PC sample archive: loads its ".hdr" and ".raw" files a step per update (the
// ".raw" asynchronously into its bank slot or aligned memory) and hands each
// record's PCM to the sound device once, as a sample that all its voices share.

#include "platform/dsound/dsound.h"
#include "sound/SampleArchive.h"

#include <cstdint>

class PCSampleArchive : public SampleArchive {
public:
    // A new archive (aligned allocator) or null.
    static PCSampleArchive* Create();

    PCSampleArchive();
    ~PCSampleArchive() override;

    bool Update(float frameTime) override;
    bool IsLoaded() override;
    int GetType() override;
    virtual const uint8_t* GetData() const { return m_Data; }

    int64_t GetDataSize() const { return m_DataSize; }
    // The shared sample of a usable record of a ready archive, made on first use;
    // null without a sound device or for an unusable record.
    IDirectSoundSample* GetSampleBuffer(int index);

private:
    void Fail();
    void FreeData();

    uint8_t* m_Data;
    int64_t m_DataSize; // the ".raw" file's size
    uint8_t m_DataInSlot;
    IDirectSoundSample** m_Samples;
};
