/*
 * Stores button bindings and controller type names in fixed arrays, and gives the base controller
 * its neutral answers. Bindings are pairs of words in which -1 means unbound; single pairs go
 * through index checks, while whole tables are copied as raw memory.
 */
#include "input/Controller.h"

#include "core/DebugPrint.h"

#include <cstring>

ControllerBindings::ControllerBindings() : m_Count(0) { Clear(); }

// The count is not touched, which is why the constructor sets it separately.
void ControllerBindings::Clear() {
    for (auto& pair : m_Pairs) {
        pair[0] = -1;
        pair[1] = -1;
    }
}

void ControllerBindings::CopyFrom(const ControllerBindings& other) {
    memcpy(m_Pairs, other.m_Pairs, sizeof(m_Pairs));
    m_Count = other.m_Count;
}

// The buffer must hold 220 words, as must the one given to Import. The count does not travel with
// the pairs.
int ControllerBindings::Export(int32_t* pairs) const {
    memcpy(pairs, m_Pairs, sizeof(m_Pairs));
    return PAIR_COUNT;
}

void ControllerBindings::Import(const int32_t* pairs) { memcpy(m_Pairs, pairs, sizeof(m_Pairs)); }

bool ControllerBindings::HasEssentialBindings() const {
    static const int kEssential[] = {1, 7, 8, 9, 11, 13, 15, 16, 17};
    for (int i : kEssential) {
        // Only the first word counts: a pair bound solely through its second word is treated as
        // missing.
        if (m_Pairs[i][0] == -1) {
            return false;
        }
    }
    return true;
}

void EmbeddedControllerBindings::SetPair(int index, int32_t first, int32_t second) {
    if (index >= 0 && index < PAIR_COUNT) {
        m_Pairs[index][0] = first;
        m_Pairs[index][1] = second;
    }
}

// The lowest matching index wins. The no-match answer, 73, is itself a valid pair index, so
// callers must compare with SEARCHED_PAIRS.
int EmbeddedControllerBindings::FindFirst(int32_t value) const {
    for (int i = 0; i < SEARCHED_PAIRS; ++i) {
        if (m_Pairs[i][0] == value) {
            return i;
        }
    }
    return SEARCHED_PAIRS;
}

// An index out of range reads the same as an unbound pair.
int32_t EmbeddedControllerBindings::GetFirst(int index) const {
    return index >= 0 && index < PAIR_COUNT ? m_Pairs[index][0] : -1;
}

int32_t EmbeddedControllerBindings::GetSecond(int index) const {
    return index >= 0 && index < PAIR_COUNT ? m_Pairs[index][1] : -1;
}

void ControllerNameTable::Clear() {
    for (Entry& e : m_Entries) {
        e.name = nullptr;
        e.type = -1;
    }
}

// Keeps the pointer, so the string must outlive the table. Types are not checked for duplicates;
// Find answers the earliest entry.
bool ControllerNameTable::Add(const char* name, int32_t type) {
    for (Entry& e : m_Entries) {
        if (!e.name) {
            e.name = name;
            e.type = type;
            return true;
        }
    }
    DebugPrint("Error: Unable to add a new controller type to ControllerNameTable, increase MAXCONTROLLERTYPES");
    return false;
}

const char* ControllerNameTable::Find(int32_t type) const {
    for (const Entry& e : m_Entries) {
        // The name test keeps free entries, whose type is -1, from matching a search for -1.
        if (e.name && e.type == type) {
            return e.name;
        }
    }
    return nullptr;
}

// The binding pointer stays null until a derived controller sets it to its own table.
Controller::Controller() : m_Bindings(nullptr), m_InputGate(0) {}

Controller::~Controller() = default;

void Controller::GetPointer(POINT* point, bool) {
    if (point) {
        point->x = 0;
        point->y = 0;
    }
}

void Controller::SetConstantForce(float, float, float, float, int32_t) {}
void Controller::SetSurfaceEffect(int32_t, float, int32_t) {}
void Controller::SetCentringForce(float, float, float, int32_t) {}
void Controller::SetDamper(float) {}
void Controller::SetRumble(float, float) {}
void Controller::PlayJolt(int32_t) {}
void Controller::SetRumble(float) {}
uint32_t Controller::GetTextCode(int) { return 32; }
