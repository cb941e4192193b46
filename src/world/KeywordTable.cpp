/*
 * Sorts an array of pointers to keyword pairs once, at construction, and later answers word
 * lookups from it by halving the range; the pairs themselves never move. Sorting and searching
 * both go through Compare, so the order the search relies on is the order the sort made. The
 * second half keeps a borrowed pointer to the current script reader, which its token and command
 * functions use and which may be null.
 */
#include "world/KeywordTable.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"

KeywordTable::KeywordTable(const KeywordPair* pairs, int32_t count, const KeywordPair** index, const char* owner,
                           uint8_t flag)
    : m_Owner(owner), m_Index(index), m_Count(count < 0 ? 0 : count), m_Flag(flag) {
    for (int32_t k = 0; k < m_Count; ++k) m_Index[k] = &pairs[k];
    // Bubble sort, ascending by word.
    for (int32_t i = m_Count - 1; i >= 1; --i) {
        for (int32_t j = 0; j < i; ++j) {
            // Strictly less, so pairs with equal words keep the order they were given in.
            if (Compare(m_Index[j + 1]->word, m_Index[j]->word) < 0) {
                const KeywordPair* t = m_Index[j];
                m_Index[j] = m_Index[j + 1];
                m_Index[j + 1] = t;
            }
        }
    }
}

int KeywordTable::Compare(const char* a, const char* b) {
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        const signed char ca = static_cast<signed char>(*a);
        const signed char cb = static_cast<signed char>(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

uint32_t KeywordTable::Find(const char* word) const {
    if (m_Count == 0) return 0;
    // The candidates are the places from low up to, but not including, high: with 5 pairs the
    // first probe is place 2, and a smaller word leaves places 0 and 1.
    int32_t low = 0, high = m_Count;
    while (high - low > 0) {
        const int32_t middle = (low + high) / 2;
        const int c = Compare(word, m_Index[middle]->word);
        if (c == 0) return m_Index[middle]->id & 0xFFFFu;
        if (c < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return static_cast<uint32_t>(m_Count);
}

const KeywordPair* KeywordTable::GetSorted(int32_t place) const {
    return place >= 0 && place < m_Count ? m_Index[place] : nullptr;
}

namespace {
ScriptReader* g_CurrentReader = nullptr;
}

namespace LoadScript {

void SetReader(ScriptReader* reader) { g_CurrentReader = reader; }

ScriptReader* GetReader() { return g_CurrentReader; }

const char* NextToken() { return g_CurrentReader ? g_CurrentReader->NextToken() : nullptr; }

bool ParseCommand() {
    ScriptReader* reader = g_CurrentReader;
    if (reader == nullptr) return false;
    if (reader->TokenIs("RENDER-MODEL")) {
        reader->NextToken(); // the model's name: nothing reads it
        return true;
    }
    if (reader->HasToken()) {
        reader->Error("Loadscript unknown command");
        DebugPrint("LoadScript::ParseCommand, unknown command '%s'\n", reader->GetToken());
    }
    return false;
}

} // namespace LoadScript
