/*
 * Reads and writes token scripts held in files, or reads them from a caller's buffer. Each open
 * file is a ScriptLevel taken from a shared pool and chained to the one that included it. ReadChar
 * keeps one character of look-ahead, ReadRawToken cuts tokens from it, and NextToken applies
 * conditionals, includes and defines before the typed readers convert the result. Defines sit in a
 * binary tree keyed by character sum. Errors go to a hook that can end the reading through
 * m_EndFlag. Writing uses the same levels but bypasses the token code.
 */
#include "core/ScriptReader.h"

#include "core/Cfile.h"
#include "core/Cmemfile.h"
#include "core/DebugPrint.h"
#include "core/Memory.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

// One open script file: one include level.
struct ScriptLevel {
    // Starts at 1 and rises as each line feed is read, so it follows the look-ahead character and
    // not the token.
    int line;
    char name[SCRIPT_TOKEN_SIZE];
    int depthAtOpen;          // conditional depth when the level was opened
    Cfile* file;              // pooled memory file (reading) or a Cfile of its own (writing)
    ScriptLevel* enclosing;   // null for the outermost file
    bool open;                // the file object opened
    bool ownFile;             // the file object is deleted on close
    int memSlot;              // pool slot of the memory file, -1 for none
    // Reading: the whole file lies in memory.
    const uint8_t* data;
    int32_t size;
    int32_t pos;
};

// A define in the tree, or a spare one: in the free list ge serves as the link to the next spare
// node.
struct ScriptReader::DefineNode {
    DefineNode* ge;           // names with a greater or equal character sum
    DefineNode* lt;           // names with a smaller sum
    int32_t sum;
    char name[MAXDEFINELEN + 1];
    char value[MAXDEFINEVALUELEN + 1];
};

// Nodes are taken from blocks of 128 and never returned one by one; FreeDefines gives up whole
// blocks. A node therefore keeps its address, and FindDefine's result stays readable until then.
struct ScriptReader::DefineBlock {
    static constexpr int NODES = 128;
    DefineBlock* next;
    DefineNode nodes[NODES];
};

namespace {

// Opens allowed for #INCLUDE under one outermost file: a file that includes itself
// several times would otherwise multiply its opens at every level of the pool.
constexpr int INCLUDE_BUDGET = 4096;
constexpr int IFDEF_DEPTH_WARNING = 30;

// ---- The shared pool of include levels and memory files ---------------------------

struct ScriptFilePool {
    // Levels and memory files are claimed separately, so their indices need not match: a file
    // opened for writing takes a level but no memory file. Every reader shares these arrays, so
    // MAX_SCRIPT_FILES bounds all readers together.
    ScriptLevel levels[MAX_SCRIPT_FILES];
    bool levelUsed[MAX_SCRIPT_FILES] = {};
    Cmemfile files[MAX_SCRIPT_FILES];
    bool fileUsed[MAX_SCRIPT_FILES] = {};

    ScriptFilePool()
    {
        for (Cmemfile& f : files) {
            f.SetMemoryKind(MEM_KIND_ARCHIVE);
        }
    }
};

ScriptFilePool& Pool()
{
    static ScriptFilePool pool;
    return pool;
}

void ReportOverrun()
{
    std::printf("Script file include level overrun, increase MAX_SCRIPT_FILES!\n");
    DebugPrint("Script file include level overrun, increase MAX_SCRIPT_FILES!\n");
}

ScriptLevel* AcquireLevel()
{
    ScriptFilePool& pool = Pool();
    for (int i = 0; i < MAX_SCRIPT_FILES; ++i) {
        if (!pool.levelUsed[i]) {
            pool.levelUsed[i] = true;
            // The level still holds what its last user left; OpenLevel fills in each field.
            return &pool.levels[i];
        }
    }
    return nullptr;
}

void ReleaseLevel(ScriptLevel* level)
{
    ScriptFilePool& pool = Pool();
    for (int i = 0; i < MAX_SCRIPT_FILES; ++i) {
        if (&pool.levels[i] == level) {
            pool.levelUsed[i] = false;
            return;
        }
    }
    std::printf("Could not kill filestack, not in list!\n");
    DebugPrint("Could not kill filestack, not in list!\n");
}

int AcquireMemFile()
{
    ScriptFilePool& pool = Pool();
    for (int i = 0; i < MAX_SCRIPT_FILES; ++i) {
        if (!pool.fileUsed[i]) {
            pool.fileUsed[i] = true;
            return i;
        }
    }
    return -1;
}

// ---- Character classes --------------------------------------------------------------

enum CharClass : uint8_t { CC_BLANK, CC_WORD, CC_SYMBOL, CC_COMMENT };

struct CharTable {
    uint8_t cls[256];
    constexpr CharTable() : cls()
    {
        // A token is a run of one class, so a{{b gives the tokens a, {{ and b. The semicolon has a
        // class of its own and ends a word even without a blank before it.
        for (int c = 0; c < 256; ++c) {
            // Blank: 32 or less as a signed byte, so 0x80-0xFF as well.
            if (c <= 32 || c >= 128) {
                cls[c] = CC_BLANK;
            } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '+' || c == '.' || c == '#' || c == '\\' || c == '/' || c == '_' || c == ':') {
                cls[c] = CC_WORD;
            } else if (c == ';') {
                cls[c] = CC_COMMENT;
            } else {
                cls[c] = CC_SYMBOL;
            }
        }
    }
};

constexpr CharTable kChars;

inline uint8_t ClassOf(char c)
{
    return kChars.cls[static_cast<uint8_t>(c)];
}

int32_t CharSum(const char* text)
{
    int32_t sum = 0;
    for (; *text; ++text) {
        // Order does not count: AB and BA both give 65 + 66 = 131, and the name comparison has to
        // tell them apart. The signed cast keeps the sums alike whatever the sign of plain char.
        sum += static_cast<signed char>(*text);
    }
    return sum;
}

size_t CopyTruncated(char* dst, size_t capacity, const char* src)
{
    size_t n = std::strlen(src);
    // The capacity must be at least 1, or capacity - 1 would wrap round. A source of 5 characters
    // into 4 bytes keeps 3 and the terminator.
    if (n >= capacity) {
        n = capacity - 1;
    }
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return n;
}

} // namespace

// ---- Construction ---------------------------------------------------------------------

ScriptReader::ScriptReader()
    : m_Char(' '), m_CondDepth(0), m_EndFlag(false), m_Indentation(0), m_TokenKind(SCRIPT_TOKEN_WORD),
      m_ErrorHook(nullptr), m_ParseHandler(nullptr), m_DefineRoot(nullptr), m_DefineCount(0),
      m_DefineFree(nullptr), m_DefineCapacity(0), m_DefineBlocks(nullptr), m_WriteMode(false), m_Nesting(0),
      m_Token(), m_TokenLength(0), m_Cond(), m_Level(nullptr), m_PushedBack(false), m_NameCounter(0),
      m_IncludeBudget(INCLUDE_BUDGET), m_Active(true)
{
    // Level 0 stands for text outside every conditional and starts active.
    m_Cond[0] = 1;
}

ScriptReader::~ScriptReader()
{
    // Owners close first; a reader destroyed with files open must still give them back.
    CloseAll();
    FreeDefines();
}

void ScriptReader::Reset()
{
    // The error hook and the parse handler survive a reset; files, defines and conditionals do
    // not.
    CloseAll();
    FreeDefines();
    m_Char = ' ';
    m_CondDepth = 0;
    m_EndFlag = false;
    m_Indentation = 0;
    m_TokenKind = SCRIPT_TOKEN_WORD;
    m_WriteMode = false;
    m_Nesting = 0;
    m_Token[0] = '\0';
    m_TokenLength = 0;
    std::memset(m_Cond, 0, sizeof m_Cond);
    m_Cond[0] = 1;
    m_Active = true;
    m_NameCounter = 0;
    m_IncludeBudget = INCLUDE_BUDGET;
}

int ScriptReader::OpenScriptFileCount()
{
    ScriptFilePool& pool = Pool();
    int n = 0;
    for (int i = 0; i < MAX_SCRIPT_FILES; ++i) {
        // Counts the levels of every reader, including those whose file failed to open, until they
        // are dropped.
        n += pool.levelUsed[i] ? 1 : 0;
    }
    return n;
}

// ---- Opening and closing ------------------------------------------------------------

bool ScriptReader::OpenFile(const char* name)
{
    return OpenLevel(name, nullptr, 0, false);
}

bool ScriptReader::OpenBuffer(const void* buffer, int size, const char* name)
{
    return OpenLevel(name ? name : "<buffer>", buffer, size, true);
}

bool ScriptReader::OpenWrite(const char* name)
{
    // Set before the open, because OpenLevel picks the kind of file by it. Closing does not clear
    // it; Reset does.
    m_WriteMode = true;
    return OpenFile(name);
}

bool ScriptReader::OpenLevel(const char* name, const void* buffer, int size, bool fromBuffer)
{
    if (!name) {
        name = "";
    }
    // Failures before the level is chained in give back what was claimed. A later failure leaves
    // the level on the chain with no data, to be dropped at the end of an include or in CloseAll.
    ScriptLevel* level = AcquireLevel();
    if (!level) {
        ReportOverrun();
        ErrorFormat("file '%s' not opened", name);
        return false;
    }
    Cfile* file = nullptr;
    int slot = -1;
    if (m_WriteMode) {
        file = new Cfile();
        if (!file) {
            ReleaseLevel(level);
            ErrorFormat("file '%s' not opened", name);
            return false;
        }
    } else {
        slot = AcquireMemFile();
        if (slot < 0) {
            ReleaseLevel(level);
            ReportOverrun();
            ErrorFormat("file '%s' not opened", name);
            return false;
        }
        file = &Pool().files[slot];
    }

    level->line = 1;
    CopyTruncated(level->name, sizeof level->name, name);
    level->depthAtOpen = m_CondDepth;
    level->file = file;
    level->enclosing = m_Level;
    level->open = false;
    level->ownFile = m_WriteMode;
    level->memSlot = slot;
    level->data = nullptr;
    level->size = 0;
    level->pos = 0;

    if (!m_Level) {
        // A new outermost file starts afresh.
        m_Char = ' ';
        m_IncludeBudget = INCLUDE_BUDGET;
    }
    // Chained before the open is tried, so that a failure is reported under this file's name,
    // followed by the files that included it.
    m_Level = level;
    m_EndFlag = false;
    m_Indentation = 0;

    if (fromBuffer) {
        if (m_WriteMode || size < 0 || (!buffer && size > 0)) {
            ErrorFormat("file '%s' not opened", level->name);
            return false;
        }
        Cmemfile* mem = static_cast<Cmemfile*>(file);
        mem->AttachBuffer(const_cast<void*>(buffer), size, 0);
        level->open = true;
    } else if (m_WriteMode) {
        level->open = file->Open(name, Cfile::MODE_WRITE) != 0;
    } else {
        level->open = file->Open(name, Cfile::MODE_READ) != 0;
    }
    if (!level->open) {
        ErrorFormat("file '%s' not opened", level->name);
        return false;
    }
    if (!m_WriteMode) {
        Cmemfile* mem = static_cast<Cmemfile*>(file);
        level->data = mem->GetBuffer();
        level->size = mem->GetSize();
        if (!level->data || level->size < 0) {
            // ReadChar tests only pos against size, so a size of 0 keeps it away from a null
            // buffer.
            level->size = 0;
        }
    }
    return true;
}

void ScriptReader::DropLevel()
{
    ScriptLevel* level = m_Level;
    if (!level) {
        return;
    }
    // Read first, because enclosing is cleared further down. m_CondDepth is not touched, so a
    // conditional left open in an include stays open in the including file.
    m_Level = level->enclosing;
    if (level->open) {
        level->file->Close();
    }
    if (level->ownFile) {
        delete level->file;
    } else if (level->memSlot >= 0) {
        Pool().fileUsed[level->memSlot] = false;
    }
    level->file = nullptr;
    level->data = nullptr;
    level->size = 0;
    level->open = false;
    level->enclosing = nullptr;
    ReleaseLevel(level);
}

void ScriptReader::CloseAll()
{
    while (m_Level) {
        DropLevel();
    }
    // A token put back belongs to the files just closed.
    m_PushedBack = false;
}

void ScriptReader::Rewind()
{
    if (m_Level && m_Level->open) {
        m_Level->pos = 0;
        if (!m_WriteMode) {
            m_Level->file->Seek(0);
        }
    }
    m_EndFlag = false;
    m_Char = ' ';
}

void ScriptReader::Parse()
{
    ReadChar();
    m_Indentation = 0;
    if (m_ParseHandler) {
        m_ParseHandler->Parse(*this);
    }
}

const char* ScriptReader::GetFileName() const
{
    return m_Level ? m_Level->name : "";
}

int ScriptReader::GetLineNumber() const
{
    return m_Level ? m_Level->line : 0;
}

// ---- Characters -----------------------------------------------------------------------

inline void ScriptReader::ReadChar()
{
    ScriptLevel* level = m_Level;
    // The usual case. With the level used up, ReadCharSlow returns to the including file or sets
    // the end flag.
    if (level && level->pos < level->size) {
        char c = static_cast<char>(level->data[level->pos++]);
        m_Char = c;
        if (c == '\n') {
            ++level->line;
        }
        return;
    }
    ReadCharSlow();
}

void ScriptReader::ReadCharSlow()
{
    if (m_WriteMode) {
        return;
    }
    ScriptLevel* level = m_Level;
    if (!level) {
        m_EndFlag = true;
        return;
    }
    if (level->enclosing) {
        // The end of an included file: back to the file that included it. The line
        // feed keeps the last token of the one apart from the next of the other.
        if (m_CondDepth != level->depthAtOpen) {
            Error("unbalanded #IFDEF at end of file");
        }
        DropLevel();
        m_Char = '\n';
        return;
    }
    // The outermost level stays in place, so later errors still have a file name and a line.
    m_EndFlag = true;
}

// ---- Tokens ---------------------------------------------------------------------------

void ScriptReader::ReadRawToken()
{
    int length = 0;
    char* token = m_Token;

    // Blanks and comments.
    while (!m_EndFlag) {
        uint8_t cls = ClassOf(m_Char);
        if (cls == CC_BLANK) {
            ReadChar();
        } else if (cls == CC_COMMENT) {
            while (!m_EndFlag && m_Char != '\n') {
                ReadChar();
            }
        } else {
            break;
        }
    }

    if (m_EndFlag) {
        // An empty token of kind WORD marks the end of input, while an empty quoted string has
        // kind STRING. NextToken relies on the difference.
        m_TokenKind = SCRIPT_TOKEN_WORD;
        token[0] = '\0';
        m_TokenLength = 0;
        return;
    }

    uint8_t first = ClassOf(m_Char);
    // The quote belongs to the symbol class, so it is tested first. It opens a string only at the
    // start of a token; inside a run of symbols it is one more symbol.
    if (m_Char == '"') {
        m_TokenKind = SCRIPT_TOKEN_STRING;
        ReadChar();
        while (!m_EndFlag) {
            char c = m_Char;
            if (c == '"') {
                ReadChar();
                break;
            }
            if (length == SCRIPT_TOKEN_SIZE - 1) {
                token[length] = '\0';
                Error("token was truncated");
                break;
            }
            if (c == '\n') {
                // Terminated here because Error prints m_Token. Unless the hook ends the reading,
                // the string goes on over the line end and keeps the feed.
                token[length] = '\0';
                Error("newline encountered in string");
            }
            token[length++] = c;
            ReadChar();
        }
    } else {
        // A word runs over word characters, a symbol run over symbol characters.
        m_TokenKind = first == CC_WORD ? SCRIPT_TOKEN_WORD : SCRIPT_TOKEN_SYMBOLS;
        while (!m_EndFlag && ClassOf(m_Char) == first) {
            // The characters that do not fit are not skipped; they start the next token.
            if (length == SCRIPT_TOKEN_SIZE - 1) {
                token[length] = '\0';
                Error("token was truncated");
                break;
            }
            token[length++] = m_Char;
            ReadChar();
        }
    }
    token[length] = '\0';
    m_TokenLength = length;
}

void ScriptReader::UpdateActive()
{
    // Beyond the stack the text is inactive and m_Cond is not indexed. Within it a single 0 is
    // enough: with conditions 1, 0, 1 the text stays off although the innermost one holds.
    bool active = m_CondDepth <= SCRIPT_MAX_IF_DEPTH;
    for (int i = 0; active && i <= m_CondDepth; ++i) {
        active = m_Cond[i] != 0;
    }
    m_Active = active;
}

const char* ScriptReader::NextToken()
{
    // A token put back is returned as it stands, already expanded, without looking at directives
    // again.
    if (m_PushedBack) {
        m_PushedBack = false;
        return m_Token;
    }
    if (m_WriteMode) {
        m_Token[0] = '\0';
        m_TokenLength = 0;
        return m_Token;
    }
    // The calls to NextToken made from the loop below, and those in HandleInclude and ReadDefine
    // under it, run at nesting 2 and return raw tokens. The loop at nesting 1 then judges the one
    // that follows a directive.
    ++m_Nesting;
    ReadRawToken();

    if (m_Nesting == 1) {
        // Directives, inactive text and defines are handled here only, so that the
        // operands of a directive are taken as they stand.
        for (;;) {
            if (m_TokenLength == 0 && m_TokenKind != SCRIPT_TOKEN_STRING) {
                break; // end of input, also inside skipped text
            }
            const char* t = m_Token;
            if (t[0] == '#') {
                // Kept as a flag because t points into m_Token, which reading the operand
                // overwrites. Conditionals are followed in inactive text too, so that an inner
                // #ENDIF does not close an outer level.
                bool ifdef = std::strcmp(t, "#IFDEF") == 0;
                if (ifdef || std::strcmp(t, "#IFNDEF") == 0) {
                    if (m_CondDepth >= IFDEF_DEPTH_WARNING) {
                        Error("#IFDEF depth too great");
                    }
                    NextToken();
                    // The operand is raw, so the name itself is looked up and not the value it
                    // stands for.
                    bool defined = FindDefine(m_Token) != nullptr;
                    if (m_CondDepth < INT_MAX) {
                        ++m_CondDepth;
                    }
                    // Levels beyond the stack are counted but never active.
                    if (m_CondDepth <= SCRIPT_MAX_IF_DEPTH) {
                        // #IFDEF needs defined to be true and #IFNDEF needs it false; comparing
                        // the two flags covers both. An #IFNDEF on an unknown name compares false
                        // with false and stores 1.
                        m_Cond[m_CondDepth] = (defined == ifdef) ? 1 : 0;
                    }
                    UpdateActive();
                    NextToken();
                    continue;
                }
                if (std::strcmp(t, "#ELSE") == 0) {
                    if (m_CondDepth == 0) {
                        Error("#ELSE not within #IFDEF-#ENDIF");
                        m_Cond[0] = m_Cond[0] ? 0 : 1;
                    } else if (m_CondDepth <= SCRIPT_MAX_IF_DEPTH) {
                        // Only the innermost level flips. If an outer level is 0, UpdateActive
                        // keeps the text off in both branches.
                        m_Cond[m_CondDepth] = m_Cond[m_CondDepth] ? 0 : 1;
                    }
                    UpdateActive();
                    NextToken();
                    continue;
                }
                if (std::strcmp(t, "#ENDIF") == 0) {
                    if (m_CondDepth == 0) {
                        Error("unbalanced #ENDIF");
                    } else {
                        if (m_CondDepth <= SCRIPT_MAX_IF_DEPTH) {
                            m_Cond[m_CondDepth] = 0;
                        }
                        --m_CondDepth;
                    }
                    UpdateActive();
                    NextToken();
                    continue;
                }
                // Includes and defines in inactive text have no effect. A # word that matches none
                // of these is treated as an ordinary token.
                if (m_Active) {
                    if (std::strcmp(t, "#INCLUDE") == 0 || std::strcmp(t, "#include") == 0) {
                        HandleInclude();
                        NextToken();
                        continue;
                    }
                    if (std::strcmp(t, "#DEFINE") == 0 || std::strcmp(t, "#define") == 0) {
                        ReadDefine();
                        NextToken();
                        continue;
                    }
                }
            }
            if (!m_Active) {
                NextToken();
                continue;
            }
            if (m_DefineRoot) {
                // Replaced once, without looking the value up again: with A defined as B and B as
                // C, A reads as B. The token kind is not tested, so quoted text equal to a name is
                // replaced as well, and a value of several words arrives as one token.
                const char* value = FindDefine(m_Token);
                if (value) {
                    m_TokenLength = static_cast<int>(CopyTruncated(m_Token, sizeof m_Token, value));
                }
            }
            break;
        }
    }
    --m_Nesting;
    return m_Token;
}

void ScriptReader::HandleInclude()
{
    NextToken();
    char name[SCRIPT_TOKEN_SIZE];
    CopyTruncated(name, sizeof name, m_Token);
    if (name[0] == '\0') {
        Error("#INCLUDE without a file name");
        return;
    }
    // Only the file name counts: everything up to the last separator is dropped, so
    // a script never reaches a folder of its own choosing.
    const char* base = name;
    // For ..\data\a.txt the base ends as a.txt.
    for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            base = p + 1;
        }
    }
    // What remains must be a plain name: a trailing separator leaves nothing, and a leading # is
    // how directives begin.
    if (base[0] == '\0' || base[0] == '#' || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) {
        Error("#INCLUDE file name refused");
        return;
    }
    if (m_IncludeBudget <= 0) {
        Error("too many #INCLUDEs");
        return;
    }
    // Charged before the open, so failed opens use up the budget too. OpenLevel refills it for a
    // new outermost file.
    --m_IncludeBudget;

    ScriptLevel* including = m_Level;
    OpenFile(base);
    if (m_Level != including) {
        // A level was pushed (opened or not): the character after the file name
        // belongs to the including file and is read again when it resumes.
        if (including && ClassOf(m_Char) != CC_BLANK && including->pos > 0 &&
            including->data[including->pos - 1] == static_cast<uint8_t>(m_Char)) {
            // In a.txt{ the brace is what ended the name, and it would be lost when m_Char becomes
            // a blank. A line feed is itself a blank and is not put back, so it is not counted
            // twice.
            --including->pos;
        }
        m_Char = ' ';
    }
}

bool ScriptReader::TokenIs(const char* word) const
{
    return word && std::strcmp(m_Token, word) == 0;
}

bool ScriptReader::ExpectToken(const char* word)
{
    NextToken();
    if (TokenIs(word)) {
        return true;
    }
    UngetToken();
    return false;
}

float ScriptReader::ReadFloat()
{
    NextToken();
    return ParseDecimalFloat(m_Token);
}

float ParseDecimalFloat(const char* text)
{
    // The longest decimal number at the start of the text: sign, digits, point,
    // digits, then an exponent only when digits follow it. Words ("nan", "inf"...)
    // and hexadecimal give 0 or stop at the first character that is not decimal.
    const char* const start = text ? text : "";
    const char* p = start;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // The digits as an integer while there are at most 15 of them (exactly held in a
    // double), and how many stood after the point.
    uint64_t mantissa = 0;
    int count = 0;
    int fraction = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Digits past the fifteenth are counted but not added; the count then sends the number to
        // the text conversion below.
        if (++count <= 15) {
            mantissa = mantissa * 10u + static_cast<uint64_t>(*p - '0');
        }
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            if (++count <= 15) {
                mantissa = mantissa * 10u + static_cast<uint64_t>(*p - '0');
            }
            ++fraction;
        }
    }
    if (count == 0) {
        return 0.0f;
    }
    bool exponent = false;
    if (*p == 'e' || *p == 'E') {
        // q looks ahead so that p stays on the e when no digit follows: 1e+ reads as 1.
        const char* q = p + 1;
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (*q >= '0' && *q <= '9') {
            exponent = true;
            for (p = q; *p >= '0' && *p <= '9'; ++p) {
            }
        }
    }
    static const double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double value = 0.0;
    // With at most 15 digits, fraction is at most 15 too, the last index of kTens. For -12.50 the
    // mantissa is 1250 and fraction 2, and 1250 / 100 = 12.5 is then negated.
    if (!exponent && count <= 15) {
        // Both the digits and the power of ten are exact doubles, so one division
        // rounds correctly: the same double strtod gives.
        value = static_cast<double>(mantissa) / kTens[fraction];
        if (negative) {
            value = -value;
        }
    } else {
        // The number's text, as long as a token may be. Correctly rounded either way;
        // from_chars is far quicker than strtod, which is kept for what from_chars
        // reports out of range (strtod gives the end of the range or a denormal there).
        char number[SCRIPT_TOKEN_SIZE];
        const size_t n = std::min(static_cast<size_t>(p - start), sizeof number - 1);
        std::memcpy(number, start, n);
        number[n] = '\0';
        // from_chars accepts a leading minus but no leading plus.
        const char* first = number[0] == '+' ? number + 1 : number;
        if (std::from_chars(first, number + n, value).ec != std::errc()) {
            value = std::strtod(number, nullptr);
        }
    }
    // Out of the float range: held at its ends, never an infinity.
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

int ScriptReader::ReadInt(int* found)
{
    NextToken();
    if (found) {
        *found = 1;
    }
    // atoi, with out-of-range values held at the ends of the int range. A sign and up to
    // 18 digits (the usual token) are read here; anything else goes through strtoll.
    const char* p = m_Token;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    long long v = 0;
    int digits = 0;
    // Eighteen digits reach at most 10^18 - 1, which a long long holds, so the sum cannot
    // overflow.
    while (*p >= '0' && *p <= '9' && digits < 18) {
        v = v * 10 + (*p++ - '0');
        ++digits;
    }
    // A nineteenth digit goes to strtoll, which holds at the ends of its own range. So does a
    // quoted token with leading white space, which strtoll skips. Text such as 12abc stays here
    // and gives 12, and abc gives 0.
    if ((*p >= '0' && *p <= '9') || (digits == 0 && std::isspace(static_cast<unsigned char>(m_Token[0])))) {
        v = std::strtoll(m_Token, nullptr, 10);
    } else if (negative) {
        v = -v;
    }
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

int ScriptReader::ReadIntPlain()
{
    return ReadInt(nullptr);
}

uint32_t ScriptReader::ReadHex()
{
    NextToken();
    uint32_t value = 0;
    for (const char* p = m_Token; *p; ++p) {
        char c = *p;
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            // The bad character still counts as a digit 0: 1G2 is reported and gives 0x102.
            Error("Incorrect character in ReadHex");
        }
        // Only the last eight digits remain in 32 bits: 123456789 leaves 0x23456789.
        value = value * 16u + digit;
    }
    return value;
}

void ScriptReader::ReadString(char* buffer, int capacity)
{
    NextToken();
    if (!buffer || capacity <= 0) {
        return;
    }
    CopyTruncated(buffer, static_cast<size_t>(capacity), m_Token);
}

void ScriptReader::SkipScope(int depth)
{
    for (;;) {
        NextToken();
        // m_EndFlag alone is not enough: the look-ahead can set it while the last token is still
        // to be handled.
        if (m_EndFlag && !HasToken()) {
            return;
        }
        // With depth 0 the skip ends after the brace that closes the scope already entered: { } }
        // goes 1, 0, -1. Only a token that is exactly one brace counts, so }} does not, as it is a
        // single token.
        if (TokenIs("{")) {
            ++depth;
        } else if (TokenIs("}")) {
            --depth;
        }
        if (depth < 0) {
            return;
        }
    }
}

// ---- Defines --------------------------------------------------------------------------

void ScriptReader::ReadDefine()
{
    char name[SCRIPT_TOKEN_SIZE];
    NextToken();
    // Copied out because reading the value overwrites m_Token.
    CopyTruncated(name, sizeof name, m_Token);
    NextToken();
    Define(name, m_Token);
}

void ScriptReader::Define(const char* name, const char* value)
{
    if (!name || name[0] == '\0') {
        Error("#define without a name");
        return;
    }
    if (!value) {
        value = "";
    }
    char nameBuf[MAXDEFINELEN + 1];
    char valueBuf[MAXDEFINEVALUELEN + 1];
    if (std::strlen(name) > static_cast<size_t>(MAXDEFINELEN)) {
        Error("MAXDEFINELEN exceeded");
    }
    if (std::strlen(value) > static_cast<size_t>(MAXDEFINEVALUELEN)) {
        Error("MAXDEFINEVALUELEN exceeded");
    }
    CopyTruncated(nameBuf, sizeof nameBuf, name);
    CopyTruncated(valueBuf, sizeof valueBuf, value);
    if (FindDefine(nameBuf)) {
        return; // the first definition stands
    }

    if (!m_DefineFree) {
        DefineBlock* block = static_cast<DefineBlock*>(MemAlloc(sizeof(DefineBlock)));
        if (!block) {
            Error("no memory for #define");
            return;
        }
        block->next = m_DefineBlocks;
        m_DefineBlocks = block;
        // Linked from the back, so that nodes are handed out in rising order. No constructor runs
        // on this memory, so each field is set below when a node is taken.
        for (int i = DefineBlock::NODES - 1; i >= 0; --i) {
            block->nodes[i].ge = m_DefineFree;
            m_DefineFree = &block->nodes[i];
        }
        m_DefineCapacity += DefineBlock::NODES;
    }
    DefineNode* node = m_DefineFree;
    m_DefineFree = node->ge;
    ++m_DefineCount;

    node->ge = nullptr;
    node->lt = nullptr;
    std::memcpy(node->name, nameBuf, sizeof nameBuf);
    std::memcpy(node->value, valueBuf, sizeof valueBuf);
    node->sum = CharSum(node->name);

    DefineNode** link = &m_DefineRoot;
    while (*link) {
        // Equal sums go to ge, the same way FindDefine walks. The tree is not balanced; the order
        // of the defines decides its shape.
        link = (*link)->sum <= node->sum ? &(*link)->ge : &(*link)->lt;
    }
    *link = node;
}

const char* ScriptReader::FindDefine(const char* name) const
{
    if (!name || !m_DefineRoot) {
        return nullptr;
    }
    int32_t sum = CharSum(name);
    const DefineNode* node = m_DefineRoot;
    while (node) {
        if (sum < node->sum) {
            node = node->lt;
        } else {
            if (sum == node->sum && std::strcmp(name, node->name) == 0) {
                return node->value;
            }
            node = node->ge;
        }
    }
    return nullptr;
}

void ScriptReader::FreeDefines()
{
    while (m_DefineBlocks) {
        // Read before the block is freed. The tree and the free list lie wholly inside the blocks,
        // so clearing both heads is enough.
        DefineBlock* next = m_DefineBlocks->next;
        MemFree(m_DefineBlocks);
        m_DefineBlocks = next;
    }
    m_DefineRoot = nullptr;
    m_DefineFree = nullptr;
    m_DefineCount = 0;
    m_DefineCapacity = 0;
}

// ---- Errors ---------------------------------------------------------------------------

void ScriptReader::Error(const char* message)
{
    m_Token[SCRIPT_TOKEN_SIZE - 1] = '\0';
    char report[4096];
    size_t used = 0;
    int n = std::snprintf(report, sizeof report, "ERROR: %s\n            FILE %s on line %d, near %s\n",
                          message ? message : "", GetFileName(), GetLineNumber(), m_Token);
    if (n > 0) {
        // snprintf returns the length it wanted, so it is held to what the buffer has.
        used = static_cast<size_t>(n) < sizeof report ? static_cast<size_t>(n) : sizeof report - 1;
    }
    for (const ScriptLevel* level = m_Level ? m_Level->enclosing : nullptr; level; level = level->enclosing) {
        if (used >= sizeof report - 1) {
            break;
        }
        n = std::snprintf(report + used, sizeof report - used, "  #INCLUDED from %s on line %d\n", level->name,
                          level->line);
        if (n > 0) {
            used += static_cast<size_t>(n);
            if (used > sizeof report - 1) {
                used = sizeof report - 1;
            }
        }
    }
    // Passed through %s, since a token or a file name may hold percent signs.
    DebugPrint("%s", report);
    if (m_ErrorHook && m_ErrorHook(report) != 0) {
        // A non-zero answer from the hook ends the input, because the token loops stop at
        // m_EndFlag.
        m_EndFlag = true;
    }
}

void ScriptReader::ErrorFormat(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Error(message);
}

// ---- Writing --------------------------------------------------------------------------

void ScriptReader::WriteBytes(const char* text, int length)
{
    // Only a writer writes: a reader's memory file may be the caller's buffer.
    if (!m_WriteMode || !m_Level || !m_Level->open || length <= 0) {
        return;
    }
    m_Level->file->Write(text, length);
}

void ScriptReader::WriteRaw(const char* text)
{
    if (text) {
        WriteBytes(text, static_cast<int>(std::strlen(text)));
    }
}

bool ScriptReader::WriteWord(const char* word)
{
    if (!word) {
        word = "";
    }
    if (std::strchr(word, '"')) {
        // The reader has no escape for '"': such a word would not read back. An empty
        // word keeps the tokens that follow in step.
        DebugPrint("ScriptReader::WriteWord: word holding '\"' not written: %s\n", word);
        WriteBytes("\"\"", 2);
        return false;
    }
    bool quote = word[0] == '\0';
    for (const char* p = word; *p && !quote; ++p) {
        // Blanks would split the word and a semicolon would start a comment, so either forces
        // quotes; an empty word needs them to be seen at all.
        quote = ClassOf(*p) == CC_BLANK || *p == ';';
    }
    int length = static_cast<int>(std::strlen(word));
    if (quote) {
        WriteBytes("\"", 1);
        WriteBytes(word, length);
        WriteBytes("\"", 1);
    } else {
        WriteBytes(word, length);
    }
    return true;
}

void ScriptReader::WriteSpace()
{
    WriteBytes(" ", 1);
}

void ScriptReader::WriteNewLine(bool crlf)
{
    if (crlf) {
        // The reader takes the carriage return as a blank.
        WriteBytes("\r\n", 2);
    } else {
        WriteBytes("\n", 1);
    }
    for (int i = 0; i < m_Indentation; ++i) {
        WriteBytes("\t", 1);
    }
}

void ScriptReader::WriteInt(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WriteWord(text);
}

void ScriptReader::WriteFloat(float value)
{
    // 8 significant digits; atof reads every form back.
    char text[32];
    // 1e10 comes out as 1e+10; plus, minus and point are word characters, so it reads back as one
    // token.
    std::snprintf(text, sizeof text, "%.8g", static_cast<double>(value));
    WriteWord(text);
}
