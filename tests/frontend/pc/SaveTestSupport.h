#pragma once
// A save folder in a temporary documents folder, a demo career in the global profile
// and world, hand-made save bytes, and a fault hook that counts the file-system calls
// and fails or stops one of them.

#include "Headless.h"
#include "TradeTestSupport.h"
#include "platform/win32/DurableFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A save file by hand: the 20-byte header (length, version, byte sum, not scrambled,
// seed 0) over the data.
Bytes HandSave(const Bytes& data, float version = 0.076f);
// Makes the header's length and checksum agree with the data again.
void Reseal(Bytes* save);
uint32_t ReadU32(const Bytes& bytes, size_t at);
void WriteU32(Bytes* bytes, size_t at, uint32_t value);

// Counts the calls; the `failAt`-th call (0-based, counted over the calls of `only`
// when set) fails with `error` (or DURABLE_SHORT_WRITE); with `stopAt` the process
// `_exit`s with code 99 before or after that call.
struct FaultPlan {
    int calls = 0;
    int failAt = -1;
    int error = 0;
    int stopAt = -1;
    DurablePhase stopPhase = DurablePhase::Before;
    bool filter = false;
    DurableCall only = DurableCall::Open;
    // Fails every call of `only` with `error` (a read-only folder, a full disk).
    bool always = false;
    std::vector<std::string> log; // "<call> <path>" of every call asked
};
void InstallFaults(FaultPlan* plan);
void RemoveFaults();

class SaveFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The save folder's file (by its name in the folder).
    std::string File(const std::string& name) const;
    bool Has(const std::string& name) const;
    Bytes Read(const std::string& name) const;
    void Write(const std::string& name, const Bytes& bytes) const;
    // The names of the files in the save folder, sorted.
    std::vector<std::string> Files() const;

    // The career in memory saved through the serialiser (what an auto-save writes).
    Bytes CareerBytes() const;
    // Runs an auto-save to its end, directly (no state tree); the result it gave.
    int32_t RunAutoSave(int maxUpdates = 64);

    TempDir m_Dir;
    std::unique_ptr<TradeWorld> m_World;
};
