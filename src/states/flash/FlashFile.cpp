/*
 * Reads the FL1 data of a flash movie and plays single frames of it as draw and sound commands.
 * ParseBytes walks the file once and keeps offsets, counts and header values; the bytes are not
 * copied, so they must outlive their use here. Because it checks arrays and frame lists against
 * the file size, later readers need to test only the index they are given. A frame is a list of
 * 16-bit command words: Render follows it, selecting the colour, translation and matrix that
 * DrawImage and DrawShape then use, while RunSoundCommands follows the same lists for sounds
 * alone.
 */
#include "FlashFile.h"

#include "core/ArchivePC.h"
#include "core/DebugPrint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Record sizes in bytes, by count index (images and frames have no records).
constexpr size_t kRecordSize[] = {0, 0, 16, 16, 20, 8, 16, 4, 20, 12, 32};
// No movie needs more images than this; a larger count is a damaged file.
constexpr uint32_t kMaxImages = 65536;

// Truncates toward zero into 0..limit (NaN and negative values give 0): colour channels.
int64_t Trunc(float f, int64_t limit) {
    if (!(f > 0.0f)) {
        return 0;
    }
    return f >= static_cast<float>(limit) ? limit : static_cast<int64_t>(f);
}

// Truncates toward zero keeping the sign, into -limit..limit (NaN gives 0): a stage
// rectangle of a mirrored draw has a negative width, a display offset may be negative.
int32_t TruncSigned(float f, int32_t limit) {
    if (std::isnan(f)) {
        return 0;
    }
    const float bound = static_cast<float>(limit);
    // The bounds are tested before the cast, since converting a float outside the int32_t range is
    // undefined.
    return f >= bound ? limit : f <= -bound ? -limit : static_cast<int32_t>(f);
}

uint32_t Channel(int64_t v) { return static_cast<uint32_t>(std::min<int64_t>(v, 255)); }

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Despite the name a negative value passes; only 0, NaN and infinity are refused. ParseBytes
// applies it to the extents that drawing later divides by.
bool Positive(float f) { return std::isfinite(f) && f != 0.0f; }

// Compares without regard to case over the 28 bytes of a stored name, which need not end in a
// zero. It stops at the first difference or common end, so a shorter name is never read past its
// terminator; after 28 equal characters name must end as well.
bool SameName(const char* stored, const char* name) {
    for (size_t i = 0; i < 28; ++i) {
        const char a = static_cast<char>(tolower(static_cast<unsigned char>(stored[i])));
        const char b = static_cast<char>(tolower(static_cast<unsigned char>(name[i])));
        if (a != b) {
            return false;
        }
        if (a == 0) {
            return true;
        }
    }
    return name[28] == 0;
}

class RendererCanvas : public FlashCanvas {
public:
    void DrawImage(PCMaterial* material, const PCMaterial::ScreenVertex* vertices, int32_t count) override {
        material->DrawVertices2D(vertices, count);
    }
    void SetBlendMode(int32_t code) override { GrSetBlendMode(code); }
    void SetMaskPass(uint32_t pass) override { GrSetMaskMode(pass); }
    void DrawTriangles(const GrScreenVertex* vertices, int32_t count) override { GrDrawTriangles(vertices, count); }
};

}  // namespace

FlashCanvas& RendererFlashCanvas() {
    static RendererCanvas canvas;
    return canvas;
}

FlashFile::FlashFile() = default;
FlashFile::~FlashFile() = default;

// memcpy puts no alignment demand on the offset. Nothing is checked here: the offset must come
// from what ParseBytes has accepted.
float FlashFile::F(size_t offset) const {
    float f;
    memcpy(&f, m_Data + offset, 4);
    return f;
}

uint32_t FlashFile::U(size_t offset) const {
    uint32_t v;
    memcpy(&v, m_Data + offset, 4);
    return v;
}

uint16_t FlashFile::Word(size_t offset) const {
    return static_cast<uint16_t>(m_Data[offset] | m_Data[offset + 1] << 8);
}

// With the counts at 0 and the tables empty, record lookups fail and Render returns at once, so a
// damaged file behaves as an empty movie. m_Data keeps its old value.
void FlashFile::Clear() {
    memset(m_Counts, 0, sizeof(m_Counts));
    m_Labels = 0;
    m_LabelCount = 0;
    m_ShapeTable.clear();
    m_FrameTable.clear();
    m_Images.clear();
    m_Overlays.clear();
}

bool FlashFile::ParseData(const uint8_t* data, size_t size) {
    if (IsParsed()) {
        return GetFrameCount() > 0;
    }
    return ParseBytes(data, size);
}

bool FlashFile::ParseBytes(const uint8_t* data, size_t size) {
    m_Data = data;
    m_Size = size;
    auto damaged = [this](const char* why) {
        DebugPrint("Damaged FL1 file: %s\n", why);
        Clear();
        return false;
    };
    if (!data || size < 4) {
        return damaged("too short");
    }
    size_t pos = 4;
    // The first word is either the version or, in files without one, the frame rate itself,
    // recognised by the value 60.
    const uint32_t first = U(0);
    if (first == 60) {
        m_Version = 0;
        m_FrameRate = 60;
    } else {
        m_Version = first;
        DebugPrint("Fl1 version %d\n", static_cast<int>(first));
        if (first > 5) {
            return damaged("unknown version");
        }
        m_LabelCount = 32;
        if (first >= 5) {
            if (size < 8) {
                return damaged("no label count");
            }
            m_LabelCount = U(4);
            pos = 8;
            // Dividing the remaining bytes instead of multiplying the count avoids overflow, as in
            // the array checks below. A table of fixed size is covered by the frame rate check.
            if (m_LabelCount > (size - pos) / 32) {
                return damaged("label table past the end");
            }
        }
        // A table starts at 4 or 8, so offset 0 is free to mean that there are no labels.
        m_Labels = pos;
        pos += 32 * static_cast<size_t>(m_LabelCount);
        if (first >= 2) {
            pos += 1024;
        }
        if (pos + 4 > size) {
            return damaged("no frame rate");
        }
        m_FrameRate = U(pos);
        pos += 4;
    }
    const uint32_t v = m_Version;
    const size_t floats = v >= 2 ? 10 : 6;
    // Later versions add fields at the end of both groups: version 0 has 6 floats and 8 counts, 56
    // bytes, so its records start at 60; version 4 has 10 and 11, 84 bytes.
    const size_t counts = v >= 4 ? 11 : v >= 3 ? 10 : v >= 2 ? 9 : 8;
    if (pos + 4 * (floats + counts) > size) {
        return damaged("header past the end");
    }
    for (int i = 0; i < 4; ++i) {
        m_Bounds[i] = F(pos + 4 * i);
    }
    m_Stage[0] = F(pos + 16);
    m_Stage[1] = F(pos + 20);
    if (v >= 2) {
        for (int i = 0; i < 4; ++i) {
            m_Display[i] = F(pos + 24 + 4 * i);
        }
    } else {
        m_Display[0] = m_Display[1] = 0.0f;
        m_Display[2] = m_Stage[0];
        m_Display[3] = m_Stage[1];
    }
    pos += 4 * floats;
    for (size_t i = 0; i < counts; ++i) {
        m_Counts[i] = U(pos + 4 * i);
    }
    pos += 4 * counts;
    m_Records = pos;
    if (m_FrameRate == 0) {
        return damaged("frame rate 0");
    }
    // These extents become divisors in Render, DrawImage and DrawShape, so a zero or infinite one
    // is refused once here.
    if (!Positive(m_Bounds[1] - m_Bounds[0]) || !Positive(m_Bounds[3] - m_Bounds[2]) || !Positive(m_Stage[0]) ||
        !Positive(m_Stage[1]) || !Positive(m_Display[2]) || !Positive(m_Display[3]) ||
        !std::isfinite(m_Display[0]) || !std::isfinite(m_Display[1])) {
        return damaged("empty stage or display");
    }
    // Images have no records, so the file size cannot limit their count; this test bounds the two
    // tables allocated at the end.
    if (m_Counts[kImages] > kMaxImages) {
        return damaged("image count");
    }
    // The record arrays, in file order, each checked against the file.
    const CountIndex order[] = {kColours, kAddColours, kPlacements, kTranslations, kMatrices};
    for (CountIndex c : order) {
        m_Arrays[c] = pos;
        // pos never exceeds size, so the subtraction cannot wrap. With 100 bytes left, at most 6
        // records of 16 bytes fit.
        if (m_Counts[c] > (size - pos) / kRecordSize[c]) {
            return damaged("record array past the end");
        }
        pos += m_Counts[c] * kRecordSize[c];
    }
    m_PointCounts = pos;
    if (m_Counts[kShapes] > (size - pos) / 4) {
        return damaged("shape table past the end");
    }
    pos += 4 * static_cast<size_t>(m_Counts[kShapes]);
    m_Points = pos;
    m_ShapeTable.resize(m_Counts[kShapes]);
    for (uint32_t s = 0; s < m_Counts[kShapes]; ++s) {
        m_ShapeTable[s] = pos;
        const uint32_t n = U(m_PointCounts + 4 * static_cast<size_t>(s));
        if (n > (size - pos) / 8) {
            return damaged("shape points past the end");
        }
        pos += 8 * static_cast<size_t>(n);
    }
    for (CountIndex c : {kSpares, kSounds, kVariables}) {
        m_Arrays[c] = pos;
        if (m_Counts[c] > (size - pos) / kRecordSize[c]) {
            return damaged("record array past the end");
        }
        pos += m_Counts[c] * kRecordSize[c];
    }
    // Even an empty frame needs its 2-byte end mark, so a larger count is refused before the table
    // is allocated.
    if (m_Counts[kFrames] > (size - pos) / 2) {
        return damaged("frame lists past the end");
    }
    m_FrameTable.resize(m_Counts[kFrames]);
    for (uint32_t f = 0; f < m_Counts[kFrames]; ++f) {
        m_FrameTable[f] = pos;
        for (;;) {
            // Finding each end mark here is what lets Render and RunSoundCommands read on without
            // checking the file size.
            if (pos + 2 > size) {
                return damaged("a frame list runs past the end");
            }
            const uint16_t w = Word(pos);
            pos += 2;
            if ((w & 15) == kEndOfFrame) {
                break;
            }
        }
    }
    m_Images.assign(m_Counts[kImages], nullptr);
    m_Overlays.assign(m_Counts[kImages], nullptr);
    return true;
}

void FlashFile::Parse(Archive* archive, void* soundBank, const char* subName, bool sharedImages) {
    (void)soundBank;
    // Only the first archive counts. It is recorded before anything can fail, so a failed parse is
    // not tried again with another call.
    if (m_Archive || !archive) {
        return;
    }
    m_Archive = archive;
    char name[96];
    if (subName && *subName) {
        snprintf(name, sizeof(name), "%s_fl1", subName);
    } else {
        snprintf(name, sizeof(name), "fl1");
    }
    int32_t size = 0;
    void* data = archive->GetFile(name, &size, false);
    if (!data || size <= 0) {
        DebugPrint("DANGEROUS ERROR: Unable to load Flash Arc/SubArc, latest guibuild?...\n");
        Clear();
        return;
    }
    if (!ParseBytes(static_cast<const uint8_t*>(data), static_cast<size_t>(size))) {
        return;
    }
    ArchivePC* pc = dynamic_cast<ArchivePC*>(archive);
    // Images of a sub-movie carry its name unless they are shared: for subName "hud" image 1 is
    // "hud_IM_1", when shared it is "IM_1", and the overlay's name adds "o1".
    const bool ownNames = subName && *subName && !sharedImages;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<PCMaterial*>& table = pass == 0 ? m_Images : m_Overlays;
        for (uint32_t n = 1; n <= m_Counts[kImages]; ++n) {
            if (ownNames) {
                snprintf(name, sizeof(name), pass == 0 ? "%s_IM_%u" : "%s_IM_%uo1", subName, n);
            } else {
                snprintf(name, sizeof(name), pass == 0 ? "IM_%u" : "IM_%uo1", n);
            }
            PCMaterial* m = pc ? static_cast<PCMaterial*>(pc->GetMaterial(name)) : nullptr;
            table[n - 1] = m;
            if (m) {
                m->SetWrap(false);
            } else if (pass == 0) {
                // An overlay is optional: only a missing image is worth a line.
                DebugPrint("Failed to load %s\n", name);
            }
        }
    }
}

PCMaterial* FlashFile::GetImage(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_Images.size() ? m_Images[static_cast<size_t>(index)] : nullptr;
}

PCMaterial* FlashFile::GetOverlay(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_Overlays.size() ? m_Overlays[static_cast<size_t>(index)]
                                                                          : nullptr;
}

bool FlashFile::SetImage(int32_t index, PCMaterial* image, PCMaterial* overlay) {
    if (index < 0 || static_cast<size_t>(index) >= m_Images.size()) {
        DebugPrint("Flash image index %d outside 0..%zu\n", index, m_Images.size());
        return false;
    }
    m_Images[static_cast<size_t>(index)] = image;
    m_Overlays[static_cast<size_t>(index)] = overlay;
    return true;
}

const char* FlashFile::GetVariableName(int32_t k) const {
    if (k < 0 || static_cast<uint32_t>(k) >= m_Counts[kVariables]) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(m_Data + m_Arrays[kVariables] + 32 * static_cast<size_t>(k));
}

const float* FlashFile::Record(CountIndex array, int32_t k, float* out, int floats) const {
    // On a bad index out is left alone, which is why the callers fill in defaults first: identity
    // matrix, no translation, white. They may also ask for fewer floats than the record holds.
    if (k < 0 || static_cast<uint32_t>(k) >= m_Counts[array]) {
        return nullptr;
    }
    const size_t at = m_Arrays[array] + kRecordSize[array] * static_cast<size_t>(k);
    for (int i = 0; i < floats; ++i) {
        out[i] = F(at + 4 * static_cast<size_t>(i));
    }
    return out;
}

uint32_t FlashFile::ModulateColour(const float* c) const {
    const uint32_t tint[4] = {m_Tint >> 16 & 255, m_Tint >> 8 & 255, m_Tint & 255, m_Tint >> 24};
    uint32_t ch[4];
    for (int i = 0; i < 4; ++i) {
        // Dividing by 256 makes full strength slightly less than full: 1.0 with tint 255 gives 255
        // * 255 / 256 = 254. Values above 1 may brighten, up to 255.
        ch[i] = Channel(Trunc(c[i] * 255.0f, 1 << 20) * tint[i] / 256);
    }
    return Pack(ch[3], ch[0], ch[1], ch[2]);
}

uint32_t FlashFile::AddColour(const float* c) const {
    const uint32_t tint[3] = {m_Tint >> 16 & 255, m_Tint >> 8 & 255, m_Tint & 255};
    const int64_t alpha = m_Tint >> 24;
    uint32_t ch[3];
    for (int i = 0; i < 3; ++i) {
        // Add colours are taken on a 0 to 255 scale, with no factor of 255 here. The packed alpha
        // is fixed, so the tint's alpha dims the channels instead: 100 with tint 255 and alpha 128
        // gives 49.
        ch[i] = Channel(Trunc(c[i], 1 << 20) * tint[i] * alpha / 65536);
    }
    return Pack(255, ch[0], ch[1], ch[2]);
}

// Leaves out the tint and the alpha, so fading the movie does not alter the mask.
uint32_t FlashFile::MaskColour(const float* c) {
    return Pack(255, Channel(Trunc(c[0] * 255.0f, 255)), Channel(Trunc(c[1] * 255.0f, 255)),
                Channel(Trunc(c[2] * 255.0f, 255)));
}

// Converts a distance, not a position: neither the bounds' origin nor the rectangle's corner
// enters. With bounds 200 wide and a stage rectangle of 400, x 10 gives 20.
void FlashFile::ScaleToRect(float x, float y, float* outX, float* outY) const {
    const float w = m_Bounds[1] - m_Bounds[0];
    const float h = m_Bounds[3] - m_Bounds[2];
    *outX = w != 0.0f ? x * static_cast<float>(m_StageRect.w) / w : 0.0f;
    *outY = h != 0.0f ? y * static_cast<float>(m_StageRect.h) / h : 0.0f;
}

void FlashFile::Render(int32_t frame, const Rect& rect, int32_t* depth, uint32_t tint,
                       FlashVariableHandler* handler, FlashCanvas* canvas) {
    if (m_FrameTable.empty()) {
        return;
    }
    FlashCanvas& out = canvas ? *canvas : RendererFlashCanvas();
    m_Tint = tint;
    m_StageRect.x = rect.x - TruncSigned(m_Display[0], 1 << 24);
    m_StageRect.y = rect.y - TruncSigned(m_Display[1], 1 << 24);
    // Sizes the whole stage so that its display part is as wide as rect: 320 pixels for a display
    // of 640 and a stage of 800 give 400. DrawShape and ScaleToRect read m_StageRect, so it has to
    // be set before they run.
    m_StageRect.w = TruncSigned(static_cast<float>(rect.w) / m_Display[2] * m_Stage[0], 1 << 24);
    m_StageRect.h = TruncSigned(static_cast<float>(rect.h) / m_Display[3] * m_Stage[1], 1 << 24);
    frame = std::clamp(frame, 0, GetFrameCount() - 1);
    // 0 is no mask, 1 while the mask's shapes are drawn, 2 while drawing goes through it. The
    // expected order is begin, use, end; a use or end out of turn is logged and still carried out.
    int32_t maskState = 0;
    int32_t variable = -1;
    auto inRange = [this](CountIndex array, int32_t k, uint32_t code) {
        if (k >= 0 && static_cast<uint32_t>(k) < m_Counts[array]) {
            return true;
        }
        DebugPrint("FL1 command %u with operand %d out of range\n", code, k);
        return false;
    };
    for (size_t pos = m_FrameTable[static_cast<size_t>(frame)];; pos += 2) {
        const uint16_t w = Word(pos);
        const uint32_t code = w & 15u;
        // The low 4 bits are the command and the upper 12 a signed operand: 0x0123 is command 3
        // with operand 18, 0xFFF3 the same command with -1.
        const int32_t k = static_cast<int16_t>(w) >> 4;
        if (code == kEndOfFrame) {
            break;
        }
        switch (code) {
        case kSetColour:
            if (inRange(kColours, k, code)) {
                // The choice is kept in members that Render does not reset, so it stays in force
                // until another command replaces it. An operand out of range leaves it as it was.
                m_Colour = k;
                m_ColourMode = 0;
            }
            break;
        case kSetAddColour:
            if (inRange(kAddColours, k, code)) {
                m_AddColour = k;
                m_ColourMode = 1;
            }
            break;
        case kDrawImage:
            if (inRange(kPlacements, k, code)) {
                DrawImage(k, rect, depth, variable, handler, out);
            }
            // A variable applies to the next image or shape alone.
            variable = -1;
            break;
        case kSetTranslation:
            if (inRange(kTranslations, k, code)) {
                m_Translation = k;
            }
            break;
        case kSetMatrix:
            if (inRange(kMatrices, k, code)) {
                m_Matrix = k;
            }
            break;
        case kDrawShape:
            if (inRange(kShapes, k, code)) {
                DrawShape(k, depth, maskState, out);
            }
            variable = -1;
            break;
        case kBeginMask:
            maskState = 1;
            out.SetMaskPass(1);
            break;
        case kEndMask:
            if (maskState != 2) {
                DebugPrint("Mismatch in flash mask passes\n");
            }
            out.SetMaskPass(0);
            maskState = 0;
            break;
        case kUseMask:
            if (maskState != 1) {
                DebugPrint("Mismatch in flash mask passes\n");
            }
            out.SetMaskPass(2);
            maskState = 2;
            break;
        case kReserved:
        // Sounds are left to RunSoundCommands, so drawing a frame again does not repeat them.
        case kRunSound:
            break;
        case kSetVariable:
            if (inRange(kVariables, k, code)) {
                variable = k;
            }
            break;
        default:
            DebugPrint("INVALID FL1 COMMAND %u\n", code);
            break;
        }
    }
    // A list that ends inside a mask must not leave the renderer masked for what is drawn next; an
    // unused mask still goes through pass 2 before 0.
    if (maskState == 1) {
        out.SetMaskPass(2);
        out.SetMaskPass(0);
    } else if (maskState == 2) {
        out.SetMaskPass(0);
    }
}

void FlashFile::DrawImage(int32_t k, const Rect& rect, int32_t* depth, int32_t variable,
                          FlashVariableHandler* handler, FlashCanvas& canvas) {
    const size_t at = m_Arrays[kPlacements] + 20 * static_cast<size_t>(k);
    const uint32_t n = U(at);
    if (n < 1 || n > m_Counts[kImages]) {
        DebugPrint("FL1 placement %d names image %u of %u\n", k, n, m_Counts[kImages]);
        return;
    }
    PCMaterial* image = GetImage(static_cast<int32_t>(n - 1));
    PCMaterial* overlay = GetOverlay(static_cast<int32_t>(n - 1));
    const bool offered = variable >= 0 && handler;
    // A handler is still asked when both materials are missing. Without one nothing is done and
    // the depth stays.
    if (!image && !overlay && !offered) {
        return;
    }
    const float px = F(at + 4), py = F(at + 8), pw = F(at + 12), ph = F(at + 16);
    float m[4] = {1, 0, 0, 1};
    float t[2] = {0, 0};
    float colour[4] = {1, 1, 1, 1};
    float add[4] = {0, 0, 0, 0};
    Record(kMatrices, m_Matrix, m, 4);
    Record(kTranslations, m_Translation, t, 2);
    Record(kColours, m_Colour, colour, 4);
    Record(kAddColours, m_AddColour, add, 3);
    const float W = m_Bounds[1] - m_Bounds[0];
    const float H = m_Bounds[3] - m_Bounds[2];
    // Pixels per movie unit: a rect 320 wide with a display of 640 and a stage and bounds of 800
    // gives 320 * 800 / (640 * 800) = 0.5. A mirrored rect makes it negative.
    const float sx = static_cast<float>(rect.w) * m_Stage[0] / (m_Display[2] * W);
    const float sy = static_cast<float>(rect.h) * m_Stage[1] / (m_Display[3] * H);
    const float ox = m_Bounds[0] + m_Display[0] * W / m_Stage[0];
    const float oy = m_Bounds[2] + m_Display[1] * H / m_Stage[1];
    const float corners[4][4] = {{px, py, 0, 0}, {px + pw, py, 1, 0}, {px + pw, py + ph, 1, 1}, {px, py + ph, 0, 1}};
    const uint32_t tint = ModulateColour(colour);
    PCMaterial::ScreenVertex v[4];
    for (int i = 0; i < 4; ++i) {
        // The off-diagonal matrix terms are subtracted here but added in DrawShape, so the two
        // formulas cannot simply be shared.
        const float qx = corners[i][0] * m[0] - corners[i][1] * m[2] + t[0];
        const float qy = -corners[i][0] * m[1] + corners[i][1] * m[3] + t[1];
        v[i].x = (qx - ox) * sx + static_cast<float>(rect.x);
        v[i].y = (qy - oy) * sy + static_cast<float>(rect.y);
        v[i].depth = static_cast<uint32_t>(*depth);
        v[i].colour = tint;
        v[i].u = corners[i][2];
        v[i].v = corners[i][3];
    }
    bool draw = true;
    if (offered) {
        draw = handler->OnVariable(GetVariableName(variable), v, image, overlay,
                                   m_ColourMode == 1 ? AddColour(add) : 0u);
    }
    if (draw && image) {
        canvas.DrawImage(image, v, 4);
    }
    if (draw && m_ColourMode == 1 && overlay) {
        const uint32_t addColour = AddColour(add);
        for (PCMaterial::ScreenVertex& vertex : v) {
            // The overlay lies one depth above its image. Two depths are used up either way, so
            // the order of later items does not depend on the overlay or on the handler's answer.
            vertex.depth = static_cast<uint32_t>(*depth + 1);
            vertex.colour = addColour;
        }
        canvas.DrawImage(overlay, v, 4);
    }
    *depth += 2;
}

void FlashFile::DrawShape(int32_t k, int32_t* depth, int32_t maskState, FlashCanvas& canvas) {
    canvas.SetBlendMode(2);
    float m[4] = {1, 0, 0, 1};
    float t[2] = {0, 0};
    float colour[4] = {1, 1, 1, 1};
    Record(kMatrices, m_Matrix, m, 4);
    Record(kTranslations, m_Translation, t, 2);
    Record(kColours, m_Colour, colour, 4);
    const float Sx = static_cast<float>(m_StageRect.w) / (m_Bounds[1] - m_Bounds[0]);
    const float Sy = static_cast<float>(m_StageRect.h) / (m_Bounds[3] - m_Bounds[2]);
    const uint32_t c = maskState == 1 ? MaskColour(colour) : ModulateColour(colour);
    const size_t first = m_ShapeTable[static_cast<size_t>(k)];
    const uint32_t count = U(m_PointCounts + 4 * static_cast<size_t>(k));
    auto point = [&](uint32_t i) {
        // Points are scaled to pixels before the matrix is applied, so the translation is scaled
        // as well: with Sx 0.5 and an identity matrix, a point 100 from the left bound and a
        // translation of 20 give 50 + 10.
        const float ux = (F(first + 8 * i) - m_Bounds[0]) * Sx;
        const float uy = (F(first + 8 * i + 4) - m_Bounds[2]) * Sy;
        GrScreenVertex vertex{};
        vertex.x = ux * m[0] + uy * m[2] + t[0] * Sx + static_cast<float>(m_StageRect.x);
        vertex.y = ux * m[1] + uy * m[3] + t[1] * Sy + static_cast<float>(m_StageRect.y);
        vertex.depth = static_cast<uint32_t>(*depth);
        vertex.colour = c;
        return vertex;
    };
    // The points form a strip: 4 points give triangles 0, 2, 1 and 1, 3, 2. Adding to i rather
    // than subtracting from the unsigned count means fewer than 3 points draw nothing.
    for (uint32_t i = 0; i + 2 < count; ++i) {
        const GrScreenVertex tri[3] = {point(i), point(i + 2), point(i + 1)};
        canvas.DrawTriangles(tri, 3);
    }
    *depth += 1;
}

void FlashFile::RunSoundCommands(int32_t frame, FlashSoundTarget* sfx) {
    if (!sfx || m_FrameTable.empty()) {
        return;
    }
    frame = std::clamp(frame, 0, GetFrameCount() - 1);
    int32_t& cursor = sfx->FrameCursor();
    // Runs the frames from the cursor up to but not including frame: cursor 3 and frame 5 run 3
    // and 4. Nothing runs while frame is at or below the cursor, as in backward play, and after a
    // jump the caller has to move the cursor.
    while (cursor >= 0 && cursor < frame) {
        const int32_t f = cursor++;
        sfx->BeginFrame();
        for (size_t pos = m_FrameTable[static_cast<size_t>(f)];; pos += 2) {
            const uint16_t w = Word(pos);
            if ((w & 15) == kEndOfFrame) {
                break;
            }
            if ((w & 15) != kRunSound) {
                continue;
            }
            const int32_t k = static_cast<int16_t>(w) >> 4;
            if (k < 0 || static_cast<uint32_t>(k) >= m_Counts[kSounds]) {
                DebugPrint("FL1 sound command %d out of range\n", k);
                continue;
            }
            const size_t at = m_Arrays[kSounds] + 12 * static_cast<size_t>(k);
            const uint32_t kind = U(at), sound = U(at + 4), loop = U(at + 8);
            DebugPrint("Sound command %u %u %u\n", sound, kind, loop);
            // Kind 0 stops and 1 plays; other kinds are passed over.
            if (kind == 0) {
                sfx->Stop(sound);
            } else if (kind == 1) {
                sfx->Play(sound, loop != 0);
            }
        }
    }
}

bool FlashFile::LabelsUsable() const {
    if (m_Labels == 0) {
        DebugPrint("No labels in flash file\n");
        return false;
    }
    return true;
}

int32_t FlashFile::FindLabelIndex(const char* name) const {
    if (!LabelsUsable()) {
        return -1;
    }
    for (uint32_t i = 0; name && i < m_LabelCount; ++i) {
        const char* stored = reinterpret_cast<const char*>(m_Data + m_Labels + 32 * static_cast<size_t>(i) + 4);
        if (stored[0] == 0) {
            break;
        }
        // A name over 28 characters cannot match; of equal names the first wins.
        if (strnlen(name, 29) <= 28 && SameName(stored, name)) {
            return static_cast<int32_t>(i);
        }
    }
    DebugPrint("No valid label called %s\n", name ? name : "(null)");
    return -1;
}

const char* FlashFile::GetLabelName(int32_t index) const {
    if (!LabelsUsable() || index < 0 || static_cast<uint32_t>(index) >= m_LabelCount) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(m_Data + m_Labels + 32 * static_cast<size_t>(index) + 4);
}

int32_t FlashFile::GetLabelFrame(int32_t index) const {
    if (!LabelsUsable()) {
        return 0;
    }
    const char* name = GetLabelName(index);
    if (!name || name[0] == 0) {
        DebugPrint("No valid label at index %d\n", index);
        return 0;
    }
    return static_cast<int32_t>(U(m_Labels + 32 * static_cast<size_t>(index)));
}

int32_t FlashFile::FindLabelFrame(const char* name) const {
    if (m_Labels == 0) {
        DebugPrint("No labels in flash file\n");
        return 0;
    }
    // A missing label gives the same 0 as one on the first frame; only FindLabelIndex, with its
    // -1, tells them apart.
    const int32_t index = FindLabelIndex(name);
    return index < 0 ? 0 : static_cast<int32_t>(U(m_Labels + 32 * static_cast<size_t>(index)));
}
