#pragma once
// The text-script reader: tokenizer and preprocessor for every text script of the
// game (level, vehicle, cut-scene, sky and camera scripts, the trading world's
// record file), and in write mode the token writer that produces such text.
//
// Syntax in short: bytes of value 32 or less (taken as signed, so 0x80-0xFF too)
// are blanks; ';' starts a comment to the end of the line; '"' starts a quoted
// string that runs to the next '"' (no escapes); words are made of letters, digits
// and "-+.#\/_:"; every other printable character forms symbol runs, so "{" and "}"
// must stand apart from other symbol characters ("}{" is one token).
// Directives: #IFDEF/#IFNDEF/#ELSE/#ENDIF, #INCLUDE (or #include), #DEFINE (or
// #define) name value. Errors are reported through Error() and reading goes on.
//
// At most MAX_SCRIPT_FILES script files are open at once in the whole program,
// counting every include level of every reader.

#include <cstdint>

class Cfile;
class ScriptReader;
struct ScriptLevel;

constexpr int MAX_SCRIPT_FILES = 8;
constexpr int SCRIPT_TOKEN_SIZE = 512;      // 511 characters and the terminator
constexpr int SCRIPT_MAX_IF_DEPTH = 31;     // conditional levels held on the stack
constexpr int MAXDEFINELEN = 40;
constexpr int MAXDEFINEVALUELEN = 40;

// Receives the reader in Parse(); the trading world's record table attaches here.
class ScriptParseHandler {
public:
    virtual void Parse(ScriptReader& reader) = 0;

protected:
    ~ScriptParseHandler() = default;
};

// Receives each formatted error report; a nonzero answer ends the reading.
using ScriptErrorHook = int (*)(const char* report);

enum ScriptTokenKind : int32_t {
    SCRIPT_TOKEN_WORD = 0,
    SCRIPT_TOKEN_STRING = 1,
    SCRIPT_TOKEN_SYMBOLS = 2,
};

class ScriptReader {
public:
    ScriptReader();
    virtual ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // --- Opening and closing -------------------------------------------------
    // Opens a named script (through the file layer) as a new include level; in write
    // mode opens the file for writing. False (with a report) when it cannot be opened.
    virtual bool OpenFile(const char* name);
    // Opens the caller's buffer as a new include level; the buffer must stay alive
    // until the reader is closed. The name (optional) appears in error reports.
    bool OpenBuffer(const void* buffer, int size, const char* name = nullptr);
    // Switches to write mode and opens the named file for writing.
    bool OpenWrite(const char* name);
    // Closes every open level, innermost first, and returns them to the pool.
    void CloseAll();
    // Back to the start of the current file (line number and include stack stay).
    void Rewind();
    // Closes everything and returns to the state after construction (defines too).
    void Reset();
    // Reads the first character and hands the reader to the parse handler.
    void Parse();

    // --- Reading ---------------------------------------------------------------
    // The next token (the token buffer); an empty token means the end of the input.
    const char* NextToken();
    void UngetToken() { m_PushedBack = true; }
    const char* GetToken() const { return m_Token; }
    bool HasToken() const { return m_Token[0] != '\0'; }
    // Exact, case-sensitive comparison with the current token.
    bool TokenIs(const char* word) const;
    // Reads a token: true when it equals the word, else it is pushed back.
    bool ExpectToken(const char* word);
    float ReadFloat();
    // The next token as an integer (as atoi); *found is set to 1 whenever given.
    int ReadInt(int* found = nullptr);
    int ReadIntPlain();
    // The next token as hexadecimal digits; other characters are reported and count 0.
    uint32_t ReadHex();
    // Copies the next token into the buffer (at most capacity - 1 characters).
    void ReadString(char* buffer, int capacity);
    // Reads tokens until the depth falls below 0 ("{" +1, "}" -1) or the input ends.
    void SkipScope(int depth);
    void Define(const char* name, const char* value);
    // Reads a name token and a value token and defines them.
    void ReadDefine();
    // The value defined for the name, or null.
    const char* FindDefine(const char* name) const;

    // Reports a script error with the file, line and current token; reading goes on.
    void Error(const char* message);
    void ErrorFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // --- Writing (write mode) ------------------------------------------------------
    void WriteRaw(const char* text);
    // Writes a word, in double quotes when it is empty or holds a blank or ';'.
    // A word holding '"' cannot be read back: it is logged and written as "".
    bool WriteWord(const char* word);
    void WriteSpace();
    void WriteNewLine(bool crlf = false);
    void WriteInt(int value);
    void WriteFloat(float value);

    // --- State ---------------------------------------------------------------------
    bool IsEnd() const { return m_EndFlag; }
    void SetEnd(bool end) { m_EndFlag = end; }
    bool IsWriteMode() const { return m_WriteMode; }
    int GetIndentation() const { return m_Indentation; }
    void SetIndentation(int level) { m_Indentation = level; }
    void IndentIn() { ++m_Indentation; }
    void IndentOut() { --m_Indentation; }
    int32_t GetTokenKind() const { return m_TokenKind; }
    int GetTokenLength() const { return m_TokenLength; }
    int GetConditionalDepth() const { return m_CondDepth; }
    // The current file's name and line (empty name and 0 when nothing is open).
    const char* GetFileName() const;
    int GetLineNumber() const;

    void SetErrorHook(ScriptErrorHook hook) { m_ErrorHook = hook; }
    ScriptParseHandler* GetParseHandler() const { return m_ParseHandler; }
    void SetParseHandler(ScriptParseHandler* handler) { m_ParseHandler = handler; }
    // Counter for the record writer's generated object names (0 after a reset).
    int GetNameCounter() const { return m_NameCounter; }
    void SetNameCounter(int value) { m_NameCounter = value; }

    // Script files of the shared pool in use now (all readers).
    static int OpenScriptFileCount();

private:
    struct DefineNode;
    struct DefineBlock;

    bool OpenLevel(const char* name, const void* buffer, int size, bool fromBuffer);
    void ReadChar();
    void ReadCharSlow();
    void ReadRawToken();
    void UpdateActive();
    void HandleInclude();
    void DropLevel();
    void WriteBytes(const char* text, int length);
    void FreeDefines();

    char m_Char;
    int m_CondDepth;            // open #IFDEF levels (may exceed the stack: those are inactive)
    bool m_EndFlag;
    int m_Indentation;
    int32_t m_TokenKind;
    ScriptErrorHook m_ErrorHook;
    ScriptParseHandler* m_ParseHandler;
    DefineNode* m_DefineRoot;
    int m_DefineCount;
    DefineNode* m_DefineFree;
    int m_DefineCapacity;
    DefineBlock* m_DefineBlocks;
    bool m_WriteMode;
    int m_Nesting;
    char m_Token[SCRIPT_TOKEN_SIZE];
    int m_TokenLength;
    uint8_t m_Cond[SCRIPT_MAX_IF_DEPTH + 1];
    ScriptLevel* m_Level;
    bool m_PushedBack;
    int m_NameCounter;
    int m_IncludeBudget;        // #INCLUDE opens left for the current outermost file
    bool m_Active;              // every open conditional level is true
};

// A script number: the longest decimal number at the start of the text (sign, digits,
// point, exponent), 0 when there is none; never a NaN or an infinity.
float ParseDecimalFloat(const char* text);
