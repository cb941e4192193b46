#pragma once
// A ring of N waiting commands (small integers) for the players that carry out one
// command per update: posted at the write index, taken oldest first; a command posted
// to a full ring is dropped.

#include <cstdint>

template <int N> class CommandRing {
public:
    // False when N commands wait already (the command is dropped).
    bool Post(int32_t command) {
        if (m_Count >= N) {
            return false;
        }
        m_Ring[m_WriteIndex] = command;
        m_WriteIndex = m_WriteIndex == N - 1 ? 0 : m_WriteIndex + 1;
        ++m_Count;
        return true;
    }
    // The oldest waiting command, taken off the ring; 0 when none waits.
    int32_t Take() {
        if (m_Count == 0) {
            return 0;
        }
        int32_t oldest = m_WriteIndex - m_Count;
        if (oldest < 0) {
            oldest += N;
        }
        --m_Count;
        return m_Ring[oldest];
    }
    void Clear() {
        m_Count = 0;
        m_WriteIndex = 0;
    }
    int32_t Count() const { return m_Count; }
    bool IsFull() const { return m_Count >= N; }

private:
    int32_t m_Ring[N] = {};
    int32_t m_WriteIndex = 0;
    int32_t m_Count = 0;
};
