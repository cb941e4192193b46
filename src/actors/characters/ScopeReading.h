#pragma once
// Reading the own scope of a character or flying mover script: "NAME { word ... }" after
// the base class's scopes. A damaged scope is logged and read on, never past the end of
// the mover's entry.

#include "core/ScriptReader.h"

#include <cstring>

namespace CharacterScope {

// Reads the scope's name and its "{". A wrong name or a missing "{" is logged with the
// given message (none when null) and reading goes on (a word in place of the "{" is
// read as the scope's first word). False when the scope is absent: the reader stood at
// "}" (the entry's end, left for the caller) or at the end of the script.
inline bool Open(ScriptReader& reader, const char* name, const char* nameMessage, const char* openMessage);

// Hands each word of the scope to `word` (which reads its arguments) up to "}" or the
// end of the script.
template <class Word> void ReadWords(ScriptReader& reader, Word word) {
    for (;;) {
        const char* token = reader.NextToken();
        if (token == nullptr || token[0] == '\0' || reader.TokenIs("}")) return;
        word(reader);
    }
}

} // namespace CharacterScope

#include "core/DebugPrint.h"

inline bool CharacterScope::Open(ScriptReader& reader, const char* name, const char* nameMessage,
                                 const char* openMessage) {
    const char* token = reader.NextToken();
    if (token == nullptr || token[0] == '\0' || reader.TokenIs("}")) {
        if (nameMessage) DebugPrint("%s\n", nameMessage);
        if (reader.HasToken()) reader.UngetToken();
        return false;
    }
    if (!reader.TokenIs(name) && nameMessage) DebugPrint("%s\n", nameMessage);
    reader.NextToken();
    if (!reader.HasToken()) return false;
    if (!reader.TokenIs("{")) {
        if (openMessage) DebugPrint("%s\n", openMessage);
        reader.UngetToken();
    }
    return true;
}
