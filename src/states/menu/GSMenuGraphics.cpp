// The shared menu graphics: the polled set-up and release, the look-ups with their
// fallbacks, the number formatting and the colour blend.

#include "states/menu/GSMenuGraphics.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/LString.h"
#include "scene/PCMaterial.h"
#include "states/gui/GUIElement.h"
#include "states/menu/FontManager.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace GSMenuGraphics {

// Sets up a shared archive of materials, images and fonts in polled steps, and builds look-ups,
// number formatting, colour blending and drawing on top of it. Init walks s_InitStage from 0 to 4:
// make the bank, stream the archive, wait for it, set up the fonts, report done. The look-ups read
// SharedArc and fall back to the dummies or the debug font. Release walks s_ReleaseStep to undo
// this and puts s_InitStage back to 0, so that Init can run again. Fonts and dummies belong to the
// archive, so pointers to them must not outlive it.
Archive* SharedArc = nullptr;
PCMaterial* DummyMaterial = nullptr;
Sprite2D* DummyImage = nullptr;
Font* ButtonFont = nullptr;
Font* MediumInnerFont = nullptr;
Font* MediumOutlineFont = nullptr;
Font* SmallInnerFont = nullptr;
Font* SmallOutlineFont = nullptr;
Font* SmallFont = nullptr;
Font* BigFont = nullptr;
Font* TallFont = nullptr;
Font* BonusFont = nullptr;
Font* DefaultMenuFont = nullptr;
uint32_t MediumTextColour = 0;
uint32_t MediumOutlineColour = 0;
TextStyle ButtonLabelStyle;
TextStyle SmallTextStyle;
char CashText[kCashTextSize] = {};

namespace {

T_ARCBANK* s_Bank = nullptr;
PCMaterial* s_BlankMaterial = nullptr;
bool s_BlankLookedUp = false;
int32_t s_InitStage = 0;
// Stays at 2 once Release is done, so further calls just answer true; Init puts it back to 0 when
// it ends.
int32_t s_ReleaseStep = 0;
bool s_Failed = false;

// Null both without an archive and when the archive is not an ArchivePC, so one test guards the
// look-ups.
ArchivePC* Shared() { return dynamic_cast<ArchivePC*>(SharedArc); }

// Init ends here when the archive cannot be had: one log line, every look-up null.
bool FailInit(const char* why) {
    DebugPrint("[GSMenuGraphics::Init] ERROR: %s %s; the menus draw without their shared graphics\n", kArchiveName,
               why);
    if (SharedArc != nullptr) {
        ReleaseArchive(&SharedArc);
    }
    s_Failed = true;
    s_ReleaseStep = 0;
    // Stage 4 makes later Init calls answer true without a retry, until Release or ReleaseAtExit
    // puts the stage back to 0.
    s_InitStage = 4;
    return true;
}

// Needs the loaded archive, as GetFont reads it. A name missing here gets the debug font set at
// that moment; the small font takes that role only near the end.
void InitFonts() {
    const uint32_t white = GrGetStandardColour(kStdWhite);
    const uint32_t black = GrGetStandardColour(kStdBlack);
    ButtonFont = GetFont("ButtonFont");
    MediumInnerFont = GetFont("mediumInner");
    MediumOutlineFont = GetFont("mediumOutline");
    OutlinedFont::Medium().AttachFonts(MediumInnerFont, MediumOutlineFont);
    MediumTextColour = white;
    MediumOutlineColour = black;
    SmallInnerFont = GetFont("smallInner");
    SmallOutlineFont = GetFont("smallOutline");
    OutlinedFont::Small().AttachFonts(SmallInnerFont, SmallOutlineFont);
    OutlinedFont::Small().OwnStyle().shadowColour = black;
    SmallTextStyle = TextStyle();
    SmallTextStyle.fixedPitch = 0;
    SmallTextStyle.spaceWidth = 8;
    // No extra letter spacing: our menu fonts' glyph cells are exactly as wide as their
    // advances, so a negative spacing (the house look had -3) runs each letter into the
    // next on every screen that draws with this style.
    SmallTextStyle.spacing = 0;
    SmallTextStyle.lineSpacing = -3;
    SmallTextStyle.flags = 0;
    SmallTextStyle.colour = white;
    SmallTextStyle.shadowColour = black;
    SmallFont = GetFont("smallFont");
    BigFont = GetFont("bigFont");
    TallFont = GetFont("TallFont");
    BonusFont = GetFont("BonusFont");
    ButtonLabelStyle.colour = white;
    DefaultMenuFont = SmallFont;
    if (SmallFont != nullptr) {
        SmallFont->SetUpperCaseOnly(true);
    }
    if (BigFont != nullptr) {
        BigFont->SetUpperCaseOnly(true);
    }
    fontmgr::SetDebugFont(SmallFont);
    // Controller-button glyphs in any text come from the button font.
    Font::SetGlyphFont(ButtonFont);
}

// The fonts and dummies belong to the archive: nothing may keep pointing at them.
void ForgetArchiveObjects() {
    s_BlankMaterial = nullptr;
    s_BlankLookedUp = false;
    // Compared before the loop below nulls ButtonFont; a glyph font set by someone else is left in
    // place.
    if (ButtonFont != nullptr && Font::GlyphFont() == ButtonFont) {
        Font::SetGlyphFont(nullptr);
    }
    DummyMaterial = nullptr;
    DummyImage = nullptr;
    for (Font** font : {&ButtonFont, &MediumInnerFont, &MediumOutlineFont, &SmallInnerFont, &SmallOutlineFont,
                        &SmallFont, &BigFont, &TallFont, &BonusFont, &DefaultMenuFont}) {
        *font = nullptr;
    }
    OutlinedFont::Medium().AttachFonts(nullptr, nullptr);
    OutlinedFont::Small().AttachFonts(nullptr, nullptr);
    fontmgr::SetDebugFont(nullptr);
}

} // namespace

// Each call does at most one stage, so a successful run takes at least five calls, the last only
// answering true. False means call again; true also comes from FailInit, so callers tell the two
// apart with HasFailed.
bool Init() {
    if (g_StaticGraphicsBank == nullptr) {
        DebugPrint("[GSMenuGraphics::Init] ERROR: Can not intialise when the static graphics arc bank does not exist\n");
        return false;
    }
    switch (s_InitStage) {
    case 0:
        SetStandardPalette(255);
        s_Failed = false;
        if (s_Bank == nullptr) {
            s_Bank = T_ARCBANK::CreateSubBank(g_StaticGraphicsBank, kBankSlots, kBankName);
            if (s_Bank == nullptr) {
                return FailInit("has no bank");
            }
            s_Bank->SetMemoryKind(2);
            if (!s_Bank->Allocate(kBankSlots, kBankSlotSize, 0)) {
                s_Bank->SetReleaseAtOnce(true);
                T_ARCBANK::Release(&s_Bank);
                return FailInit("has no bank memory");
            }
        }
        s_InitStage = 1;
        return false;
    case 1: {
        const int32_t slots = T_ARCBANK::SlotsForArchive(kArchiveName, s_Bank, false);
        if (slots < 1) {
            return FailInit("is missing");
        }
        SharedArc = s_Bank->StreamArchive(kArchiveName, slots, -1, 0);
        if (SharedArc == nullptr) {
            return FailInit("was refused by its bank");
        }
        s_InitStage = 2;
        return false;
    }
    case 2:
        // Tested before IsLoaded, so that a broken load ends Init instead of being polled on.
        if (SharedArc->GetState() == ARCHIVE_FAILED) {
            return FailInit("failed to load");
        }
        if (!SharedArc->IsLoaded()) {
            return false;
        }
        if (Shared() != nullptr) {
            // Asked of the archive directly, because LoadMaterial and GetImage answer a miss with
            // these very dummies. Either may stay null, so a look-up of a missing name can still
            // give null.
            DummyMaterial = static_cast<PCMaterial*>(Shared()->GetMaterial("DUMMYMATERIAL"));
            DummyImage = static_cast<Sprite2D*>(Shared()->GetImage("DUMMYIMAGE"));
        }
        s_InitStage = 3;
        return false;
    case 3:
        InitFonts();
        s_InitStage = 4;
        return false;
    case 4:
        // Lets Release start from its first step again after an earlier release left it at 2.
        s_ReleaseStep = 0;
        return true;
    default:
        DebugPrint("[GSMenuGraphics::Init] ERROR: Invalid Init stage reached\n");
        return false;
    }
}

bool HasFailed() { return s_Failed; }
int32_t GetInitStage() { return s_InitStage; }
T_ARCBANK* GetSharedBank() { return s_Bank; }

// Takes at least three calls. The borrowed pointers go first, then the archive, and the bank last,
// since the archive lives in its slots.
bool Release() {
    switch (s_ReleaseStep) {
    case 0:
        ForgetArchiveObjects();
        if (SharedArc != nullptr) {
            ReleaseArchive(&SharedArc);
        }
        s_ReleaseStep = 1;
        return false;
    case 1:
        if (s_Bank != nullptr) {
            // The bank must stay until its slots are all free, which shows that the archive has
            // really unloaded; anything else still held in this bank would keep Release waiting
            // here too.
            if (s_Bank->CountFreeSlots() != s_Bank->GetSlotCount()) {
                return false;
            }
            s_Bank->SetReleaseAtOnce(true);
            T_ARCBANK::Release(&s_Bank);
        }
        s_ReleaseStep = 2;
        return false;
    default:
        s_InitStage = 0;
        s_Failed = false;
        return true;
    }
}

// Does the work of Release in one call, without waiting for free slots and so without asking for
// the bank's release at once. Null pointers are skipped, so it can run at any stage of Init.
void ReleaseAtExit() {
    ForgetArchiveObjects();
    if (SharedArc != nullptr) {
        ReleaseArchive(&SharedArc);
    }
    if (s_Bank != nullptr) {
        T_ARCBANK::Release(&s_Bank); // deleted once its archive has unloaded
    }
    s_ReleaseStep = 0;
    s_InitStage = 0;
    s_Failed = false;
}

PCMaterial* LoadMaterial(const char* name) {
    if (Shared() == nullptr) {
        DebugPrint("[GSMenuGraphics::LoadMaterial] ERROR: No shared memory assets loaded so cant load material %s\n",
                   name ? name : "");
        return nullptr;
    }
    void* found = Shared()->GetMaterial(name);
    if (found == nullptr) {
        DebugPrint("[GSMenuGraphics::LoadMaterial] WARNING: Material %s not found in archive so returning dummy "
                   "material\n",
                   name ? name : "");
        return DummyMaterial;
    }
    return static_cast<PCMaterial*>(found);
}

Sprite2D* GetImage(const char* name) {
    if (Shared() == nullptr) {
        DebugPrint("[GSMenuGraphics::GetImage] ERROR: No shared memory assets loaded so cant load image %s\n",
                   name ? name : "");
        return nullptr;
    }
    void* found = Shared()->GetImage(name, false);
    if (found == nullptr) {
        DebugPrint("[GSMenuGraphics::GetImage] WARNING: Image %s not found in archive so returning dummy image\n",
                   name ? name : "");
        return DummyImage;
    }
    return static_cast<Sprite2D*>(found);
}

Font* GetFont(const char* name) {
    if (Shared() == nullptr) {
        DebugPrint("[GSMenuGraphics::GetFont] ERROR: No shared memory assets loaded so cant load font %s\n",
                   name ? name : "");
        return nullptr;
    }
    void* found = Shared()->GetFont(name);
    if (found == nullptr) {
        DebugPrint("[GSMenuGraphics::GetFont] WARNING: Font %s not found in archive so returning debug font\n",
                   name ? name : "");
        return fontmgr::DebugFont();
    }
    return static_cast<Font*>(found);
}

// The first call should come after the archive has loaded: its look-up result, null included, is
// kept until ForgetArchiveObjects clears it.
void DrawGradient(uint32_t topColour, uint32_t bottomColour, uint32_t depth) {
    if (!s_BlankLookedUp) {
        s_BlankMaterial = LoadMaterial("BLANKMATERIAL");
        s_BlankLookedUp = true;
    }
    if (s_BlankMaterial == nullptr) {
        return;
    }
    const PCMaterial::ScreenVertex quad[4] = {
        {0.0f, 0.0f, depth, topColour, 0.0f, 0.0f},
        {640.0f, 0.0f, depth, topColour, 1.0f, 0.0f},
        {640.0f, 480.0f, depth, bottomColour, 1.0f, 1.0f},
        {0.0f, 480.0f, depth, bottomColour, 0.0f, 1.0f},
    };
    s_BlankMaterial->DrawVertices2D(quad, 4);
}

void DrawBackdropGradient(uint32_t depth) { DrawGradient(kBackdropTop, kBackdropBottom, depth); }

void DrawBackdropGradientAlpha(uint32_t depth, uint32_t alpha) {
    // Only the low 8 bits count, so 256 acts as 0. An alpha of 128 turns the top colour 0xFF1E3034
    // into 0x801E3034.
    const uint32_t a = (alpha & 0xFFu) << 24;
    DrawGradient((kBackdropTop & 0x00FFFFFFu) | a, (kBackdropBottom & 0x00FFFFFFu) | a, depth);
}

// Works out the full length first, then fills in the digits from the end, so that the commas fall
// every three digits from the right. With the prefix '$', -1234567 has 7 digits, 2 commas and 2
// leading characters, 11 in all, and gives -$1,234,567.
void FormatNumber(int32_t value, char* buffer, int32_t size, char prefix) {
    if (buffer == nullptr || size < 1) {
        return;
    }
    // In 64 bits, so that the most negative value has an absolute value too.
    const bool negative = value < 0;
    const int64_t magnitude = negative ? -int64_t(value) : int64_t(value);
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%" PRId64, magnitude);
    // A length that is a multiple of three needs one comma less, as none goes before the first
    // digit: 6 digits give 2 - 1 = 1, while 7 digits give 2.
    int commas = length / 3;
    if (length % 3 == 0) {
        --commas;
    }
    const int total = length + commas + (negative ? 1 : 0) + (prefix != 0 ? 1 : 0);
    // total leaves out the closing zero, so a text of exactly size characters does not fit either.
    if (total >= size) {
        buffer[0] = '\0';
        return;
    }
    int at = 0;
    if (negative) {
        buffer[at++] = '-';
    }
    if (prefix != 0) {
        buffer[at++] = prefix;
    }
    buffer[total] = '\0';
    int out = total - 1;
    for (int i = length - 1, counted = 0; i >= 0; --i) {
        buffer[out--] = digits[i];
        if (++counted % 3 == 0 && i > 0) {
            buffer[out--] = ',';
        }
    }
}

// The result is valid until the next FormatCash or FormatCount, so copy it before formatting a
// second number. The longest text, -$2,147,483,648, has 15 characters and fits.
const char* FormatCash(int32_t value) {
    FormatNumber(value, CashText, kCashTextSize, '$');
    return CashText;
}

const char* FormatCount(int32_t value) {
    FormatNumber(value, CashText, kCashTextSize, 0);
    return CashText;
}

uint32_t BlendColour(uint32_t a, uint32_t b, float t) {
    // Negated so that a NaN also becomes 0.
    if (!(t > 0.0f)) {
        t = 0.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float((a >> shift) & 0xFFu);
        const float cb = float((b >> shift) & 0xFFu);
        // t is the share of a: with a at 200, b at 100 and t at 0.25 the channel is 50 + 75 = 125.
        // Alpha is blended like the colours.
        const int channel = int(ca * t + cb * (1.0f - t));
        const uint32_t clamped = channel < 1 ? 0u : channel >= 255 ? 255u : uint32_t(channel);
        out |= clamped << shift;
    }
    return out;
}

void DrawElementText(const GUIElement& element, const lstring& text, int32_t xOffset, int32_t yOffset,
                     int32_t depthOffset, uint8_t flags) {
    const uint32_t alpha = uint32_t(element.GetOpacity() * 255.0f) & 0xFFu;
    TextStyle style = SmallTextStyle;
    style.fixedPitch = 0;
    style.spacing = static_cast<uint16_t>(-3);
    style.scale = 1.1f;
    style.flags = flags;
    // The opacity goes into the top byte of both colours, so the outline fades with the text; 0.5
    // gives an alpha of 127.
    style.colour = (alpha << 24) | (GrGetStandardColour(kStdWhite) & 0x00FFFFFFu);
    style.shadowColour = (alpha << 24) | (GrGetStandardColour(kStdBlack) & 0x00FFFFFFu);
    Rect rect;
    rect.x = int32_t(element.GetX()) + xOffset;
    rect.y = int32_t(element.GetY()) + yOffset;
    rect.w = int32_t(element.GetWidth());
    rect.h = int32_t(element.GetHeight());
    OutlinedFont& drawer = OutlinedFont::Small();
    drawer.UseStyle(&style);
    TextSize size{};
    // Added in 64 bits, so that a negative offset lowers the depth before the cast back to
    // unsigned.
    drawer.Draw(&size, text, rect, uint32_t(int64_t(element.GetDepth()) + depthOffset));
    // style is a local, so the drawer must stop using it before the return.
    drawer.UseStyle(nullptr);
}

} // namespace GSMenuGraphics
