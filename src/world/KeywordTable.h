#pragma once
// Keyword tables: every script reader of the world turns each token into a small
// number with one and branches on it. A table is a fixed array of {id, word} pairs
// written in the reader plus an index of the pairs sorted by word, so that a word is
// found by binary search. Words compare byte for byte (case counts; bytes are taken
// as signed characters, and a word that is the start of another sorts first). In the
// tables of this program the ids are 0 .. count - 1, so an answer at or above the
// count means "no such word".
//
// Beside it the base reader under the level-script dispatcher (LoadScript) and the
// level loader's current script reader.

#include <cstdint>

class ScriptReader;

struct KeywordPair {
    uint32_t id;
    const char* word;
};

class KeywordTable {
public:
    // Fills the index (one pointer per pair, `count` of them) and sorts it. The pairs,
    // the index and the owner's name belong to the caller and outlive the table.
    KeywordTable(const KeywordPair* pairs, int32_t count, const KeywordPair** index, const char* owner,
                 uint8_t flag = 0);
    KeywordTable(const KeywordTable&) = delete;
    KeywordTable& operator=(const KeywordTable&) = delete;

    // The id (its low 16 bits) of the pair whose word equals `word`; the count when
    // there is none (null counts as the empty word). An empty table answers 0.
    uint32_t Find(const char* word) const;
    int32_t GetCount() const { return m_Count; }
    const char* GetOwner() const { return m_Owner; }
    // The pair at a place of the sorted index (null outside it).
    const KeywordPair* GetSorted(int32_t place) const;

    // <0, 0 or >0 as `a` sorts before, with or after `b` (signed bytes).
    static int Compare(const char* a, const char* b);
    // The owner's flag byte, kept with the table.
    uint8_t Flag() const { return m_Flag; }

private:
    const char* m_Owner;
    const KeywordPair** m_Index;
    int32_t m_Count;
    uint8_t m_Flag;
};

namespace LoadScript {
// The level loader's current script reader (GameLoadScript::ParseAll sets it).
void SetReader(ScriptReader* reader);
ScriptReader* GetReader();
// The current reader's next token; null without a reader.
const char* NextToken();
// The base command reader: "RENDER-MODEL" reads its model name and ignores it (true);
// any other current token is reported as an unknown command unless the reader has
// reached the end of its input (false).
bool ParseCommand();
} // namespace LoadScript
