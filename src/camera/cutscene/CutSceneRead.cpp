// The ".cut" section reader: sections until END, lists of the form
// "KEYWORD { count entries }" (the braces are passed over whatever they are, except
// SPEECH's closing one), values that depend on the file's VERSION, and the EVENTS lists
// that become the commands of one block each.
//
// Damaged files: entries past a list's capacity are read and dropped; indices of lines
// and blocks are checked before they are used; an unknown command type rejects the file
// (its values cannot be passed over) and stops the reading; the end of the input ends
// the reading; every such case is one report.

#include "camera/cutscene/CutSceneData.h"

#include "camera/cutscene/CutSceneCommand.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "world/KeywordTable.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace CutScene {

namespace {

// Turns the tokens of a ".cut" script into a CutSceneData record. ReadText opens a buffer for
// ReadScript, which makes sure a token is current and starts a Parser; Run then looks up each
// section word and calls its handler, which adds to the record. The parser's line, sub-line and
// block counters tie three sections together: NUMTIMELINES sizes the tables, SUBTIMELINES starts a
// line, and EVENTS fills the next block. VERSION has to come before the sections whose layout
// depends on it, and MOVERS before the MULTIARCS entries that name them.
enum Section : uint32_t {
    SCENES = 0, LANDBLOCKS = 1, MOVERS = 2, APS = 3, CAMERA = 4, SAMPLES = 5, SPEECH = 6, EVENTS = 7,
    NUMTIMELINES = 8, SUBTIMELINES = 9, END = 10, PARTICLES = 11, INSTANCES = 12, MULTIARCS = 13, VERSION = 14,
    SECTION_COUNT = 15,
};

// A new section needs an enum value, a row here and a case in Run. The array is sized by
// SECTION_COUNT, so a forgotten row would leave a zeroed pair at the end.
const KeywordPair kSections[SECTION_COUNT] = {
    {SCENES, "SCENES"},       {LANDBLOCKS, "LANDBLOCKS"},     {MOVERS, "MOVERS"},       {APS, "APS"},
    {CAMERA, "CAMERA"},       {SAMPLES, "SAMPLES"},           {SPEECH, "SPEECH"},       {EVENTS, "EVENTS"},
    {NUMTIMELINES, "NUMTIMELINES"}, {SUBTIMELINES, "SUBTIMELINES"}, {END, "END"},   {PARTICLES, "PARTICLES"},
    {INSTANCES, "INSTANCES"}, {MULTIARCS, "MULTIARCS"},       {VERSION, "VERSION"},
};

const KeywordTable& SectionTable() {
    // Static like the table, so the storage handed to it lasts as long as the table does.
    static const KeywordPair* index[SECTION_COUNT];
    static const KeywordTable table(kSections, SECTION_COUNT, index, "CutSceneDataRead");
    return table;
}

// Holds references to the reader and the record, so both must outlive it. The counters belong to
// one pass over a script; ReadScript makes a new Parser for each call.
class Parser {
public:
    Parser(ScriptReader& reader, CutSceneData& data, const int32_t* extraIds)
        : r(reader), d(data), extra(extraIds) {}

    int32_t Run();

private:
    // The format is argument 2 and its values start at 3 because the hidden object pointer counts
    // as argument 1.
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The opening token and the count; false at the end of the input.
    bool OpenList(const char* section, int32_t* count);
    void CloseList(const char* section);
    // How many of `count` entries fit after `have` of `capacity`; the rest is dropped.
    int32_t Fitting(const char* section, int32_t count, int32_t have, int32_t capacity);
    void ReadName(char* out) { r.ReadString(out, NAME_LENGTH); }
    void ReadPlacement(float offset[3], CutSceneRotation& rotation);
    // Tells whether the last read found a token, not whether more follow, so it is asked after a
    // read.
    bool AtEnd() const { return !r.HasToken(); }
    // Of `iterations` entries begun, those read whole (the input may have ended inside
    // the last one), at most `keep`.
    int32_t Stored(int32_t keep, int32_t iterations) const {
        // Five entries read with room for three give 3; if the input ends inside the second entry,
        // two were begun and 1 is counted.
        const int32_t whole = AtEnd() ? iterations - 1 : iterations;
        return whole < 0 ? 0 : (whole < keep ? whole : keep);
    }

    void Scenes();
    void LandBlocks();
    void Movers();
    void ActionPoints();
    void Cameras();
    void Samples();
    void Speech();
    bool Events();
    void NumTimeLines();
    void SubTimeLines();
    void IndexedNames(const char* section, CutSceneIndexedName* list, int32_t* count, int32_t capacity);
    void MultiArcs();

    ScriptReader& r;
    CutSceneData& d;
    const int32_t* extra;
    int32_t reports = 0;
    // Starts before the first line because SUBTIMELINES steps it before use; an EVENTS list met
    // while it is -1 is dropped.
    int32_t lineNumber = -1;
    int32_t subLineNumber = 0;
    // Runs on through all lines, while the sub-line number restarts at each SUBTIMELINES.
    int32_t blockNumber = 0;
};

void Parser::Report(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to the buffer. The result is then printed through "%s", so percent
    // signs in script words are not taken as formats.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugPrint("ERROR: cut-scene %s line %d: %s\n", r.GetFileName(), r.GetLineNumber(), text);
    ++reports;
}

// Entered with the section word as the current token. A negative count becomes 0, so the caller's
// loop does nothing and the list is still closed.
bool Parser::OpenList(const char* section, int32_t* count) {
    r.NextToken(); // the opening token
    *count = r.ReadInt();
    if (AtEnd()) {
        Report("%s: the input ends inside the list", section);
        return false;
    }
    if (*count < 0) *count = 0;
    return true;
}

// Consumes one token whatever it is; a mismatch is only reported, and Run goes on with the token
// after it.
void Parser::CloseList(const char* section) {
    r.NextToken();
    if (AtEnd()) {
        Report("%s: the input ends before the list's close", section);
    } else if (!r.TokenIs("}")) {
        Report("%s: \"%s\" stands where the list's \"}\" belongs (the list's count does not match its entries)",
               section, r.GetToken());
    }
}

int32_t Parser::Fitting(const char* section, int32_t count, int32_t have, int32_t capacity) {
    // With 2 entries held of 3 and 4 more announced, the room is 1: the report says 6 entries and
    // 1 is returned.
    const int32_t room = capacity - have > 0 ? capacity - have : 0;
    if (count > room) {
        // (A count near the integer limit: the sum is made in 64 bits.)
        Report("%s: %lld entries, the record holds %d; the rest are read and dropped", section,
               static_cast<long long>(have) + count, capacity);
        return room;
    }
    return count;
}

// Takes twelve numbers in file order: the three offsets, then the rotation row by row.
void Parser::ReadPlacement(float offset[3], CutSceneRotation& rotation) {
    for (int i = 0; i < 3; ++i) offset[i] = r.ReadFloat();
    for (auto& row : rotation.rows)
        for (float& v : row) v = r.ReadFloat();
}

// The other list handlers follow this pattern: open, work out the room, read every entry, count
// the whole ones, close.
void Parser::Scenes() {
    int32_t count = 0;
    if (!OpenList("SCENES", &count)) return;
    const int32_t keep = Fitting("SCENES", count, d.sceneCount, MAX_SCENES);
    int32_t i = 0;
    // The end test stops a count larger than the file from looping on after the input has run out.
    for (; i < count && !AtEnd(); ++i) {
        CutSceneSceneEntry scratch;
        // Entries past the capacity go through the same reads into a throwaway, which keeps the
        // tokens in step for the entries and sections that follow.
        CutSceneSceneEntry& e = i < keep ? d.scenes[d.sceneCount + i] : scratch;
        // Clears the slot first, so values the file does not give hold their defaults.
        e = CutSceneSceneEntry{};
        ReadName(e.archiveName);
        r.NextToken();
        NodeNameFromToken(r.GetToken(), e.instanceName, NAME_LENGTH);
        e.load = r.ReadInt();
        e.actionPoint = r.ReadInt();
        ReadPlacement(e.offset, e.rotation);
    }
    // Counted before the list is closed, because Stored looks at the current token: if the input
    // ended at the missing "}", a last entry read whole would otherwise be lost.
    d.sceneCount += Stored(keep, i);
    CloseList("SCENES");
}

void Parser::LandBlocks() {
    int32_t count = 0;
    if (!OpenList("LANDBLOCKS", &count)) return;
    const int32_t keep = Fitting("LANDBLOCKS", count, d.landBlockCount, MAX_LAND_BLOCKS);
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        CutSceneLandBlockEntry scratch;
        CutSceneLandBlockEntry& e = i < keep ? d.landBlocks[d.landBlockCount + i] : scratch;
        e = CutSceneLandBlockEntry{};
        e.block = r.ReadInt();
        ReadName(e.scriptName);
        ReadName(e.archiveName);
    }
    d.landBlockCount += Stored(keep, i);
    CloseList("LANDBLOCKS");
}

void Parser::Movers() {
    int32_t count = 0;
    if (!OpenList("MOVERS", &count)) return;
    const int32_t keep = Fitting("MOVERS", count, d.moverCount, MAX_MOVERS);
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        CutSceneMoverEntry scratch;
        CutSceneMoverEntry& e = i < keep ? d.movers[d.moverCount + i] : scratch;
        e = CutSceneMoverEntry{};
        e.id = r.ReadInt();
        e.actionPoint = r.ReadInt();
        e.kind = r.ReadInt();
        e.attach = r.ReadInt();
        ReadPlacement(e.offset, e.rotation);
        ReadName(e.animFile);
        ReadName(e.animName);
        // Optional values are read only for versions that have them; reading one too many or too
        // few would shift every later token. The slack lets a version written as 4.2 pass despite
        // float rounding.
        if (VersionAtLeast(d.version, 4.2f)) e.exclusive = r.ReadInt() > 0 ? 1 : 0;
        // Depends on the kind read above: characters alone carry the three node names, and only
        // from version 5.35.
        if (e.kind == CutSceneMoverEntry::CHARACTER && VersionAtLeast(d.version, 5.35f)) {
            for (auto& name : e.nodeNames) ReadName(name);
        }
    }
    d.moverCount += Stored(keep, i);
    CloseList("MOVERS");
}

void Parser::ActionPoints() {
    int32_t count = 0;
    if (!OpenList("APS", &count)) return;
    const int32_t keep = Fitting("APS", count, d.actionPointCount, MAX_ACTION_POINTS);
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        CutSceneActionPointEntry scratch;
        CutSceneActionPointEntry& e = i < keep ? d.actionPoints[d.actionPointCount + i] : scratch;
        e = CutSceneActionPointEntry{};
        e.id = r.ReadInt();
        e.index = r.ReadInt();
        e.global = r.ReadInt() != 0 ? 1 : 0;
        if (e.index < 0) {
            // -1 .. -5 name the request's extra ids 1 .. 5.
            const int32_t slot = e.index >= -EXTRA_IDS ? -e.index - 1 : EXTRA_IDS;
            // Index -3 gives slot 2. Anything below -5 is mapped to EXTRA_IDS without being
            // negated, so even the smallest integer cannot overflow.
            if (slot < EXTRA_IDS) {
                e.index = extra ? extra[slot] : -1;
            } else {
                Report("APS: index %d names no extra id (-1 .. -%d); the point takes any index", e.index, EXTRA_IDS);
                e.index = -1;
            }
        }
    }
    d.actionPointCount += Stored(keep, i);
    CloseList("APS");
}

void Parser::Cameras() {
    int32_t count = 0;
    if (!OpenList("CAMERA", &count)) return;
    const int32_t keep = Fitting("CAMERA", count, d.cameraCount, MAX_CAMERAS);
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        CutSceneCameraEntry scratch;
        CutSceneCameraEntry& e = i < keep ? d.cameras[d.cameraCount + i] : scratch;
        e = CutSceneCameraEntry{};
        e.actionPoint = r.ReadInt();
        e.mover = r.ReadInt();
        ReadPlacement(e.offset, e.rotation);
        ReadName(e.scriptName);
        ReadName(e.archiveName);
        // Scripts older than this keep the entry's default of 45.
        if (VersionAtLeast(d.version, 2.14f)) e.fov = r.ReadFloat();
        if (VersionAtLeast(d.version, 5.32f)) e.keepRunning = r.ReadInt() != 0 ? 1 : 0;
    }
    d.cameraCount += Stored(keep, i);
    CloseList("CAMERA");
}

// Two lists share one pair of braces: the samples, then a second count with the indexed sounds.
// Each has its own capacity and its own stored count.
void Parser::Samples() {
    int32_t count = 0;
    if (!OpenList("SAMPLES", &count)) return;
    const int32_t keep = Fitting("SAMPLES", count, d.sampleCount, MAX_SAMPLES);
    const bool timed = VersionAtLeast(d.version, 5.4f);
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        CutSceneSampleEntry scratch;
        CutSceneSampleEntry& e = i < keep ? d.samples[d.sampleCount + i] : scratch;
        e = CutSceneSampleEntry{};
        ReadName(e.archiveName);
        if (timed) {
            e.start = r.ReadFloat();
            // The stored end lies 2 past the file's value, so 3.5 becomes 5.5. Without times in
            // the file both start and end stay 0.
            e.end = r.ReadFloat() + 2.0f;
        }
    }
    d.sampleCount += Stored(keep, i);
    // This count has no opening token of its own, so OpenList cannot read it and the negative
    // check is repeated here.
    int32_t sounds = r.ReadInt();
    if (sounds < 0) sounds = 0;
    const int32_t keepSounds = Fitting("SAMPLES (sounds)", sounds, d.soundCount, MAX_SOUNDS);
    int32_t j = 0;
    for (; j < sounds && !AtEnd(); ++j) {
        CutSceneIndexedName scratch;
        CutSceneIndexedName& e = j < keepSounds ? d.sounds[d.soundCount + j] : scratch;
        e = CutSceneIndexedName{};
        e.index = r.ReadInt();
        ReadName(e.name);
    }
    d.soundCount += Stored(keepSounds, j);
    CloseList("SAMPLES");
}

// Reads bank names, then a second count with the indexed lines, inside one pair of braces.
void Parser::Speech() {
    int32_t count = 0;
    if (!OpenList("SPEECH", &count)) return;
    const int32_t keep = Fitting("SPEECH", count, d.speechBankCount, MAX_SPEECH_BANKS);
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        char scratch[NAME_LENGTH];
        ReadName(i < keep ? d.speechBanks[d.speechBankCount + i] : scratch);
    }
    d.speechBankCount += Stored(keep, i);
    int32_t lines = r.ReadInt();
    if (lines < 0) lines = 0;
    const int32_t keepLines = Fitting("SPEECH (lines)", lines, d.speechLineCount, MAX_SPEECH_LINES);
    int32_t j = 0;
    for (; j < lines && !AtEnd(); ++j) {
        CutSceneIndexedName scratch;
        CutSceneIndexedName& e = j < keepLines ? d.speechLines[d.speechLineCount + j] : scratch;
        e = CutSceneIndexedName{};
        e.index = r.ReadInt();
        ReadName(e.name);
    }
    d.speechLineCount += Stored(keepLines, j);
    // CloseList is not used because it would swallow the word; here a word other than "}" is given
    // back, and Run's next step fetches it again.
    r.NextToken();
    if (!r.TokenIs("}")) {
        DebugPrint("*******\n ERROR: INVALID NUMBER OF SPEECH!\n*******\n");
        ++reports;
        // The word that stood there is read again as a section.
        if (r.HasToken()) r.UngetToken();
    }
}

// Returns false only for an unknown command type, which makes Run stop. A dropped or cut-short
// list still returns true.
bool Parser::Events() {
    int32_t count = 0;
    if (!OpenList("EVENTS", &count)) return true;
    // The block and line this list fills; a list that names none is read and dropped.
    const int32_t block = blockNumber;
    // A list without a place is still parsed command by command, since only the commands know how
    // many values they take.
    bool place = true;
    if (d.blocks.empty() || d.lineFirstBlock.empty()) {
        Report("EVENTS before NUMTIMELINES; the list is read and dropped");
        place = false;
    } else if (lineNumber < 0 || lineNumber >= d.LineCount()) {
        Report("EVENTS on line %d, the file has %d lines (SUBTIMELINES past the count, or none yet); dropped",
               lineNumber, d.LineCount());
        place = false;
    } else if (block >= d.BlockCount()) {
        Report("EVENTS list %d, the file has %d blocks; dropped", block, d.BlockCount());
        place = false;
    }
    // Marks where this list's commands begin, so the linking below stays within one block, whose
    // commands share a clock.
    const int32_t first = d.commandCount;
    bool dropReported = false;
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        const int32_t type = r.ReadInt();
        // If the input ended here, the number is not a real type and must not lead to the file
        // being refused.
        if (AtEnd()) break;
        CutSceneCommand* command = CreateCutSceneCommand(type);
        if (command == nullptr) {
            Report("EVENTS: command type %d is unknown; the file is refused", type);
            d.rejected = 1;
            // Leaves without closing the list. Commands stored so far stay in the record, which
            // deletes them.
            return false;
        }
        // With no line begun yet, -1 wraps to 65535 here, but such a command is never placed and
        // is deleted below.
        command->line = static_cast<uint16_t>(lineNumber);
        command->subLine = static_cast<uint16_t>(subLineNumber);
        command->ReadParams(r, d.version);
        if (!place) {
            // The record never receives this command, so nothing else would free it.
            delete command;
        } else if (d.commandCount >= MAX_COMMANDS) {
            if (!dropReported) {
                Report("EVENTS: the record holds %d commands; the rest are read and dropped", MAX_COMMANDS);
                dropReported = true;
            }
            delete command;
        } else {
            d.commands[d.commandCount++] = command;
        }
    }
    // Speech lines wait for the speech before them and take the animation that starts
    // with them (within 0.1 s) along when they name a speaker.
    for (int32_t i = first; i < d.commandCount; ++i) {
        if (d.commands[i]->GetType() != CutSceneCommand::SPEECH) continue;
        auto* speech = static_cast<CutSceneSpeechCommand*>(d.commands[i]);
        speech->waitForSpeech = 1;
        // Searches the whole list, so the animation may stand before or after the speech line in
        // the file.
        for (int32_t j = first; j < d.commandCount; ++j) {
            CutSceneCommand* other = d.commands[j];
            // For speech at 2.0, an animation at 2.05 matches and one at 2.2 does not. The first
            // match in file order is taken.
            if (other->GetType() != CutSceneCommand::ANIM || std::fabs(other->start - speech->start) >= 0.1f) continue;
            speech->linkedAnim = other;
            // Without a speaker the animation is still linked, but it is not made to wait.
            if (speech->speaker != -1) other->waitForSpeech = 1;
            break;
        }
    }
    // Both counters step even for a dropped list, so later lists keep the block numbers their
    // position in the file gives them.
    ++subLineNumber;
    ++blockNumber;
    CloseList("EVENTS");
    return true;
}

// Has no braces, just two numbers. It replaces both tables and restarts the counters, so it has to
// come before the lines and lists it sizes.
void Parser::NumTimeLines() {
    int32_t blocks = r.ReadInt();
    int32_t lines = r.ReadInt();
    if (blocks < 0 || blocks > MAX_BLOCKS) {
        Report("NUMTIMELINES: %d blocks, at most %d are kept", blocks, MAX_BLOCKS);
        // 2000 blocks become 1024 and -3 becomes 0, so the size passed to the vector is always
        // within bounds.
        blocks = blocks < 0 ? 0 : MAX_BLOCKS;
    }
    if (lines < 0 || lines > MAX_LINES) {
        Report("NUMTIMELINES: %d lines, at most %d are kept", lines, MAX_LINES);
        lines = lines < 0 ? 0 : MAX_LINES;
    }
    d.blocks.assign(static_cast<size_t>(blocks), CutSceneBlock{});
    // Every line points at block 0 until its own SUBTIMELINES sets it.
    d.lineFirstBlock.assign(static_cast<size_t>(lines), 0);
    lineNumber = -1;
    subLineNumber = 0;
    blockNumber = 0;
}

void Parser::SubTimeLines() {
    // The value must still be consumed, or Run would take it for a section word.
    r.ReadInt(); // read and ignored
    ++lineNumber;
    subLineNumber = 0;
    if (lineNumber >= 0 && lineNumber < d.LineCount()) {
        d.lineFirstBlock[static_cast<size_t>(lineNumber)] = blockNumber;
    } else {
        Report("SUBTIMELINES: line %d, NUMTIMELINES gave %d lines", lineNumber, d.LineCount());
    }
}

// Serves PARTICLES and INSTANCES, which differ only in the target array, its count and its
// capacity.
void Parser::IndexedNames(const char* section, CutSceneIndexedName* list, int32_t* have, int32_t capacity) {
    int32_t count = 0;
    if (!OpenList(section, &count)) return;
    const int32_t keep = Fitting(section, count, *have, capacity);
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        CutSceneIndexedName scratch;
        CutSceneIndexedName& e = i < keep ? list[*have + i] : scratch;
        e = CutSceneIndexedName{};
        e.index = r.ReadInt();
        ReadName(e.name);
    }
    *have += Stored(keep, i);
    CloseList(section);
}

// Adds no entries of its own but marks movers already in the record, so a mover listed later in
// the file is not found.
void Parser::MultiArcs() {
    int32_t count = 0;
    if (!OpenList("MULTIARCS", &count)) return;
    int32_t i = 0;
    for (; i < count && !AtEnd(); ++i) {
        const int32_t id = r.ReadInt();
        CutSceneMoverEntry* mover = nullptr;
        // The search stops at the first mover with the id; a later duplicate is left unmarked.
        for (int32_t m = 0; m < d.moverCount && !mover; ++m)
            if (d.movers[m].id == id) mover = &d.movers[m];
        if (mover == nullptr) {
            // The entry's other values are not read: they are taken as the next entries.
            Report("MULTIARCS: no mover has id %d", id);
            continue;
        }
        mover->multiArc = 1;
        mover->arcCount = static_cast<uint8_t>(r.ReadInt());
        if (VersionAtLeast(d.version, 5.1f)) mover->variantEnable = static_cast<uint8_t>(r.ReadInt());
    }
    CloseList("MULTIARCS");
}

// Each pass starts on a section word, and the handler consumes that section's tokens. Reading
// stops at END, at the end of the input or on a refused file; only END sets the complete flag.
int32_t Parser::Run() {
    const KeywordTable& table = SectionTable();
    for (;;) {
        if (AtEnd()) {
            Report("the input ends without END");
            return reports;
        }
        const uint32_t id = table.Find(r.GetToken());
        switch (id) {
        case SCENES: Scenes(); break;
        case LANDBLOCKS: LandBlocks(); break;
        case MOVERS: Movers(); break;
        case APS: ActionPoints(); break;
        case CAMERA: Cameras(); break;
        case SAMPLES: Samples(); break;
        case SPEECH: Speech(); break;
        case EVENTS:
            if (!Events()) return reports;
            break;
        case NUMTIMELINES: NumTimeLines(); break;
        case SUBTIMELINES: SubTimeLines(); break;
        case END:
            d.complete = 1;
            return reports;
        case PARTICLES: IndexedNames("PARTICLES", d.particles, &d.particleCount, MAX_PARTICLES); break;
        case INSTANCES: IndexedNames("INSTANCES", d.instances, &d.instanceCount, MAX_INSTANCES); break;
        case MULTIARCS: MultiArcs(); break;
        // Affects only the sections after it. Until it is met the version keeps the record's
        // value, 0 in a new record, so no version-dependent values are read.
        case VERSION: d.version = r.ReadFloat(); break;
        default: {
            DebugPrint(" Error Cutscene Read\n");
            Report("\"%s\" is not a section; it is passed over", r.GetToken());
            // A section of its own ("WORD { ... }") is passed over to its close.
            r.NextToken();
            // Looks one token ahead: a brace means a whole scope to skip, while another word is
            // given back so that it is tried as a section itself.
            if (r.TokenIs("{")) {
                r.SkipScope(0);
            } else if (r.HasToken()) {
                r.UngetToken();
            }
            break;
        }
        }
        // Moves off the last token the handler used, or fetches again the one it gave back.
        r.NextToken();
    }
}

} // namespace

// Cuts at the first underscore only: "a_b_c" gives "b_c". A null token gives an empty name, and a
// capacity of 0 or less leaves the output untouched.
void NodeNameFromToken(const char* token, char* out, int32_t capacity) {
    if (capacity <= 0) return;
    const char* underscore = token ? std::strchr(token, '_') : nullptr;
    StrCopyCut(out, static_cast<size_t>(capacity), underscore ? underscore + 1 : (token ? token : ""));
}

int32_t ReadScript(ScriptReader& reader, CutSceneData& data, const int32_t* extraIds) {
    // Run expects a current token, which a newly opened reader does not have yet; a reader already
    // on a token starts with that one.
    if (!reader.HasToken()) reader.NextToken();
    Parser parser(reader, data, extraIds);
    return parser.Run();
}

int32_t ReadText(const char* text, int32_t size, const char* name, CutSceneData& data, const int32_t* extraIds) {
    ScriptReader reader;
    if (!reader.OpenBuffer(text, size, name)) {
        DebugPrint("ERROR: cut-scene %s cannot be opened\n", name ? name : "");
        // Stands for the one message just logged; the record has not been touched.
        return 1;
    }
    const int32_t reports = ReadScript(reader, data, extraIds);
    reader.CloseAll();
    return reports;
}

} // namespace CutScene
