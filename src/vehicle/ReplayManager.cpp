// The replay recorder: channel coding, land-block visits and the saved form.

#include "vehicle/ReplayManager.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "core/RandNum.h"
#include "world/land/Land.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The list head: a sentinel whose owner slot is null.
ReplayChannel* HeadNode();

struct State {
    std::vector<uint8_t> buffer;
    uint32_t bufferSize = 0;
    int32_t position = -1;
    int32_t end = -1;
    uint32_t playCount = 0;
    bool initialised = false;
    bool overrideFlag = false;
    bool overrideActive = false;
    float overrideEndTime = -1.0f;
    float savedOverrideEndTime = -1.0f;
    std::vector<int32_t> visitTable;
    std::vector<ReplayVisit> visits;
    int32_t lastVisitNumber = -1;
    int32_t nextVisitNumber = -1;
};
State g_State;

ReplayChannel* HeadNode() {
    static ReplayChannel head;
    static bool made = false;
    if (!made) {
        head.owner = nullptr;
        made = true;
    }
    return &head;
}

bool ValidBlock(int32_t block) { return block >= 0 && block < static_cast<int32_t>(g_State.visits.size()); }

void ForEachChannel(void (*visit)(ReplayChannel*)) {
    ReplayChannel* head = HeadNode();
    for (ReplayChannel* c = head->next; c != head && c != nullptr;) {
        ReplayChannel* next = c->next;
        visit(c);
        c = next;
    }
}

void ResetChannel(ReplayChannel* c) {
    c->value = -1;
    c->valuePosition = -1;
    c->repeat = 0;
    c->repeatPosition = -1;
}

// Puts a channel coded for the first time at the front of the list.
void List(ReplayChannel* channel) {
    if (channel->IsListed()) return;
    ReplayChannel* head = HeadNode();
    channel->next = head->next;
    channel->prev = head;
    head->next->prev = channel;
    head->next = channel;
}

// The low 8 bits of v x 255 truncated toward zero (two's complement for negative values);
// 0 for a value that is not a number.
uint8_t QuantiseAnalog(float v) {
    const float scaled = v * 255.0f;
    if (!std::isfinite(scaled)) return 0;
    double low = std::fmod(std::trunc(static_cast<double>(scaled)), 256.0);
    if (low < 0.0) low += 256.0;
    return static_cast<uint8_t>(low);
}

void AdvanceVisitCounter() {
    for (;;) {
        bool open = false;
        for (int32_t entry : g_State.visitTable) {
            if (entry > -1) open = true;
            if (entry == g_State.nextVisitNumber) return;
        }
        if (!open) return;
        ++g_State.nextVisitNumber;
    }
}

void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PackVisit(const ReplayVisit& v, uint8_t* out) {
    memset(out, 0, ReplayVisit::SAVED_SIZE);
    for (int i = 0; i < ReplayVisit::MAX_VISITS; ++i) {
        uint32_t bits;
        memcpy(&bits, &v.times[i], 4);
        PutLE32(out + i * 4, bits);
        PutLE32(out + 120 + i * 4, static_cast<uint32_t>(v.values[i]));
    }
    out[240] = static_cast<uint8_t>(v.index);
}

void UnpackVisit(const uint8_t* in, ReplayVisit* v) {
    for (int i = 0; i < ReplayVisit::MAX_VISITS; ++i) {
        const uint32_t bits = GetLE32(in + i * 4);
        memcpy(&v->times[i], &bits, 4);
        v->values[i] = static_cast<int32_t>(GetLE32(in + 120 + i * 4));
    }
    v->index = static_cast<int8_t>(in[240]);
}

} // namespace

int32_t ReplayManager::s_Mode = ReplayManager::OFF;
int32_t ReplayManager::s_HoldUpCount = 0;
int32_t ReplayManager::s_LandBlockOverrides[6] = {-1, -1, -1, -1, -1, -1};

// ---- Channels ---------------------------------------------------------------------------------

ReplayChannel::ReplayChannel() : next(this), prev(this), owner(this) {}

ReplayChannel::~ReplayChannel() { Unlink(); }

void ReplayChannel::Unlink() {
    if (!IsListed()) return;
    prev->next = next;
    next->prev = prev;
    next = prev = this;
}

// ---- Control ------------------------------------------------------------------------------------

void ReplayManager::Initialise(uint32_t size) { Initialise(size, Land::GetBlockRecordCount()); }

void ReplayManager::Initialise(uint32_t size, int32_t blocks) {
    DebugPrint("ReplayManager::Initialise()\n");
    State& s = g_State;
    s.buffer.clear();
    s.buffer.shrink_to_fit();
    s.bufferSize = 0;
    if (size > 0) {
        try {
            s.buffer.assign(size, 0);
            s.bufferSize = size;
        } catch (const std::bad_alloc&) {
            DebugPrint("ReplayManager::Initialise: no memory for %u bytes\n", size);
        }
    }
    const size_t count = blocks > 0 ? static_cast<size_t>(blocks) : 0;
    s.visits.assign(count, ReplayVisit{});
    s.visitTable.assign(count, -1);
    s_Mode = OFF;
    s.playCount = 0;
    s.position = s.end = -1;
    s.initialised = true;
}

void ReplayManager::Release() {
    DebugPrint("ReplayManager::Release()\n");
    State& s = g_State;
    s.buffer.clear();
    s.buffer.shrink_to_fit();
    s.bufferSize = 0;
    s.visitTable.clear();
    s.playCount = 0;
    s.initialised = false;
    s.position = s.end = -1;
    s_Mode = OFF;
}

void ReplayManager::StartRecording() {
    DebugPrint("ReplayManager::StartRecording()\n");
    State& s = g_State;
    if (s.bufferSize < 8) {
        DebugPrint("ReplayManager::StartRecording: no buffer to record into; the recorder stays off\n");
        return;
    }
    s_Mode = RECORD;
    s.playCount = 0;
    uint32_t a = 0, b = 0;
    RandNum::GetSeeds(&a, &b);
    PutLE32(&s.buffer[0], a);
    PutLE32(&s.buffer[4], b);
    s.position = 8;
    s.end = -1;
    ForEachChannel(&ResetChannel);
    for (ReplayVisit& v : s.visits) v.index = -1;
    s_HoldUpCount = 0;
}

void ReplayManager::End() {
    DebugPrint("ReplayManager::End()\n");
    State& s = g_State;
    s.overrideActive = false;
    s_HoldUpCount = 0;
    s_Mode = ENDED;
    s.end = s.position;
    DebugPrint("ReplayManager, record used %d slots of %d \n", s.position, static_cast<int32_t>(s.bufferSize));
}

void ReplayManager::Play() {
    DebugPrint("ReplayManager::Play()\n");
    State& s = g_State;
    if (s.bufferSize < 8) {
        DebugPrint("ReplayManager::Play: nothing recorded; the recorder stays off\n");
        return;
    }
    ++s.playCount;
    s_Mode = PLAY;
    RandNum::SetSeeds(GetLE32(&s.buffer[0]), GetLE32(&s.buffer[4]));
    // The data end where the recording (or the last playback, or the loaded save)
    // stopped.
    s.end = s.position;
    s.position = 8;
    ForEachChannel([](ReplayChannel* c) { c->repeat = 0; });
    for (ReplayVisit& v : s.visits) v.index = -1;
    s_HoldUpCount = 0;
}

void ReplayManager::Off() {
    State& s = g_State;
    if (s_Mode != OFF) {
        DebugPrint("ReplayManager::Off(), used %d slots of %d \n", s.position, static_cast<int32_t>(s.bufferSize));
    }
    s_Mode = OFF;
    s.overrideActive = false;
    s.end = s.position;
}

bool ReplayManager::Serialise() {
    State& s = g_State;
    // The sizes the save was made with, so that a load can refuse another recorder's.
    uint8_t sizes[8];
    PutLE32(sizes, s.bufferSize);
    PutLE32(sizes + 4, static_cast<uint32_t>(s.visits.size()));
    const bool loading = GFS::IsLoading();
    if (GFS::Serialize(sizes, 8, 16, 0.0f, nullptr) < 0) return false;
    const uint32_t savedSize = GetLE32(sizes);
    const uint32_t savedBlocks = GetLE32(sizes + 4);
    if (loading && (savedSize != s.bufferSize || savedBlocks != s.visits.size())) {
        DebugPrint("ReplayManager::Serialise: the save holds a recorder of %u bytes and %u blocks, this one has %u "
                   "and %u; it is not loaded\n",
                   savedSize, savedBlocks, s.bufferSize, static_cast<uint32_t>(s.visits.size()));
        Off();
        return false;
    }
    // Loads go into scratch first: nothing is taken before every check has passed.
    int32_t position = s.position;
    std::vector<uint8_t> buffer = s.buffer;
    uint8_t overrideFlag = s.overrideFlag ? 1 : 0;
    float overrideEndTime = s.overrideEndTime;
    std::vector<uint8_t> visits(s.visits.size() * ReplayVisit::SAVED_SIZE);
    for (size_t i = 0; i < s.visits.size(); ++i) PackVisit(s.visits[i], &visits[i * ReplayVisit::SAVED_SIZE]);
    if (GFS::Serialize(&position, 4, 14, 0.0f, nullptr) < 0 ||
        GFS::Serialize(buffer.data(), static_cast<int32_t>(buffer.size()), 10, 0.0f, nullptr) < 0 ||
        GFS::Serialize(&overrideFlag, 1, 11, 0.0f, nullptr) < 0 ||
        GFS::Serialize(&overrideEndTime, 4, 15, 0.0f, nullptr) < 0 ||
        GFS::Serialize(visits.data(), static_cast<int32_t>(visits.size()), 10, 0.0f, nullptr) < 0) {
        return false;
    }
    if (!loading) {
        s.savedOverrideEndTime = s.overrideEndTime;
        return true;
    }
    const bool positionOk = position == -1 || (position >= 8 && static_cast<uint32_t>(position) <= s.bufferSize);
    std::vector<ReplayVisit> loaded(s.visits.size());
    bool visitsOk = true;
    for (size_t i = 0; i < loaded.size(); ++i) {
        UnpackVisit(&visits[i * ReplayVisit::SAVED_SIZE], &loaded[i]);
        if (loaded[i].index < -1 || loaded[i].index >= ReplayVisit::MAX_VISITS) visitsOk = false;
    }
    if (!positionOk || !visitsOk || overrideFlag > 1) {
        DebugPrint("ReplayManager::Serialise: the saved recorder is damaged (position %d, visit indices %s); it is "
                   "not loaded\n",
                   position, visitsOk ? "in range" : "out of range");
        Off();
        return false;
    }
    s.position = position;
    s.buffer.swap(buffer);
    s.overrideFlag = overrideFlag != 0;
    s.overrideEndTime = overrideEndTime;
    s.savedOverrideEndTime = overrideEndTime;
    s.visits.swap(loaded);
    return true;
}

void ReplayManager::Update(float gameTime) {
    State& s = g_State;
    if (s.overrideFlag && s.overrideActive && s.overrideEndTime >= 0.0f && gameTime >= s.overrideEndTime) {
        for (int32_t& o : s_LandBlockOverrides) o = -1;
        s.overrideActive = false;
    }
}

void ReplayManager::StartOverride() {
    State& s = g_State;
    if (!s.overrideFlag) return;
    s.overrideActive = true;
    s.overrideEndTime = -1.0f;
}

void ReplayManager::ClearOverrides(float gameTime) {
    DebugPrint(" REPLAYMAN  CLEAR OVER RIDES  %f \n", static_cast<double>(gameTime));
    State& s = g_State;
    if (!s.overrideFlag) return;
    if (s_Mode == RECORD) {
        s.overrideEndTime = s.savedOverrideEndTime = gameTime + 1.0f;
    } else if (s_Mode == PLAY) {
        s.overrideEndTime = s.savedOverrideEndTime;
    }
}

// ---- Channels ------------------------------------------------------------------------------------

void ReplayManager::CodeByte(uint8_t* byte, ReplayChannel* c) {
    State& s = g_State;
    if (s_Mode == RECORD) {
        if (s.position < 0 || static_cast<int64_t>(s.position) >= static_cast<int64_t>(s.bufferSize) - 4) {
            End();
            return;
        }
        if (*byte == c->value && c->repeat < 255 && c->repeatPosition >= 0) {
            ++c->repeat;
            ++s.buffer[static_cast<size_t>(c->repeatPosition)];
            return;
        }
        c->valuePosition = s.position;
        c->repeatPosition = s.position + 1;
        s.position += 2;
        c->value = *byte;
        c->repeat = 0;
        s.buffer[static_cast<size_t>(c->valuePosition)] = *byte;
        s.buffer[static_cast<size_t>(c->repeatPosition)] = 0;
    } else if (s_Mode == PLAY) {
        --c->repeat;
        if (c->repeat >= 0) {
            *byte = static_cast<uint8_t>(c->value);
            return;
        }
        if (s.position >= s.end || s.position < 0 || static_cast<uint32_t>(s.position) + 2 > s.bufferSize) {
            End();
            return;
        }
        c->valuePosition = s.position;
        c->repeatPosition = s.position + 1;
        s.position += 2;
        c->value = s.buffer[static_cast<size_t>(c->valuePosition)];
        c->repeat = s.buffer[static_cast<size_t>(c->repeatPosition)];
        *byte = static_cast<uint8_t>(c->value);
    }
}

void ReplayManager::CodeAnalog(ReplayChannel* channel, float* value) {
    if (s_Mode == OFF || channel == nullptr || value == nullptr) return;
    if (!channel->IsListed()) {
        List(channel);
        if (s_Mode == RECORD) ResetChannel(channel);
    }
    uint8_t byte = QuantiseAnalog(*value);
    CodeByte(&byte, channel);
    *value = static_cast<float>(byte) * 0.003921568859368563f;
}

void ReplayManager::CodeBool(ReplayChannel* channel, bool* flag) {
    if (s_Mode == OFF || channel == nullptr || flag == nullptr) return;
    if (!channel->IsListed()) {
        List(channel);
        if (s_Mode == RECORD) ResetChannel(channel);
    }
    uint8_t byte = *flag ? 1 : 0;
    CodeByte(&byte, channel);
    *flag = byte != 0;
}

// ---- Visits ----------------------------------------------------------------------------------------

float ReplayManager::BeginVisit(int32_t block, int32_t* visitNumber, int32_t* value) {
    State& s = g_State;
    if (!s.initialised) return 0.0f;
    if (visitNumber) {
        ++s.lastVisitNumber;
        *visitNumber = s.lastVisitNumber;
        if (ValidBlock(block)) s.visitTable[static_cast<size_t>(block)] = s.lastVisitNumber;
        AdvanceVisitCounter();
    }
    if (!ValidBlock(block)) return 0.0f;
    ReplayVisit& v = s.visits[static_cast<size_t>(block)];
    if (s_Mode == PLAY) {
        // The index stops at 30: a block visited more often than that is an error.
        if (v.index < ReplayVisit::MAX_VISITS) ++v.index;
        if (v.index >= ReplayVisit::MAX_VISITS) {
            for (int i = 0; i < 3; ++i) DebugPrint(" THERE WAS A REPLAY ERROR DUE TO TOO MANY VISITS \n");
            End();
            return 6666.0f;
        }
        if (value) *value = v.values[v.index];
        return v.times[v.index];
    }
    if (s_Mode == RECORD) {
        if (v.index < ReplayVisit::MAX_VISITS) ++v.index;
        if (v.index >= ReplayVisit::MAX_VISITS) {
            for (int i = 0; i < 3; ++i) DebugPrint(" THIS REPLAY WILL NOT WORK DUE TO TOO MANY VISITS \n");
            return 0.0f;
        }
        v.times[v.index] = 666666.0f;
        v.values[v.index] = 666;
    }
    return 0.0f;
}

void ReplayManager::EndVisit(int32_t block, float time, int32_t value) {
    State& s = g_State;
    if (!s.initialised) return;
    if (ValidBlock(block)) {
        ReplayVisit& v = s.visits[static_cast<size_t>(block)];
        if (s_Mode == RECORD && v.index >= 0 && v.index < ReplayVisit::MAX_VISITS) {
            v.times[v.index] = time;
            v.values[v.index] = value;
        }
        s.visitTable[static_cast<size_t>(block)] = -1;
    }
    ++s.nextVisitNumber;
    AdvanceVisitCounter();
}

void ReplayManager::CancelVisit(int32_t block, int32_t visitNumber) {
    State& s = g_State;
    if (!s.initialised) return;
    DebugPrint(" De Activate non Activated block so invalidating that number %d \n", visitNumber);
    if (ValidBlock(block)) {
        s.visitTable[static_cast<size_t>(block)] = -1;
        AdvanceVisitCounter();
    }
}

int32_t ReplayManager::GetVisitCounter() { return g_State.initialised ? g_State.nextVisitNumber : -1; }

void ReplayManager::ResetVisits() {
    State& s = g_State;
    s.lastVisitNumber = -1;
    s.nextVisitNumber = 0;
    for (int32_t& entry : s.visitTable) entry = -1;
}

// ---- State ---------------------------------------------------------------------------------------

int32_t ReplayManager::GetPosition() { return g_State.position; }
int32_t ReplayManager::GetEnd() { return g_State.end; }
uint32_t ReplayManager::GetBufferSize() { return g_State.bufferSize; }
const uint8_t* ReplayManager::GetBuffer() { return g_State.buffer.empty() ? nullptr : g_State.buffer.data(); }
bool ReplayManager::IsInitialised() { return g_State.initialised; }
const ReplayVisit* ReplayManager::GetVisit(int32_t block) {
    return ValidBlock(block) ? &g_State.visits[static_cast<size_t>(block)] : nullptr;
}
int32_t ReplayManager::GetBlockCount() { return static_cast<int32_t>(g_State.visits.size()); }
uint32_t ReplayManager::GetPlayCount() { return g_State.playCount; }
bool ReplayManager::IsOverrideActive() { return g_State.overrideActive; }
