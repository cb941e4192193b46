#pragma once
// The graphics every menu, dialog and HUD screen shares: one archive,
// "GLOBALMENUASSETS", streamed once at start-up into a bank of its own ("Shared Menu
// Graphics", 65 slots of 32 KB under the static graphics bank), from which widgets take
// materials, images and fonts by name; the shared fonts and text styles set up from it;
// two fallbacks that stand in for missing names; and drawing and formatting helpers
// used across the front end and the game.
//
// Program-wide values and free functions, main thread only. The top state polls Init
// from its load until it reports done, and Release at its end.
//
// An Init that cannot get its archive (the file is missing, the bank refuses it, the
// load fails) ends failed: it reports done, HasFailed answers true and every lookup
// gives null (drawn as nothing).

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

#include <cstdint>

class Archive;
class GUIElement;
class PCMaterial;
class Sprite2D;
class T_ARCBANK;
class lstring;

namespace GSMenuGraphics {

constexpr const char* kArchiveName = "GLOBALMENUASSETS";
constexpr const char* kBankName = "Shared Menu Graphics";
constexpr int32_t kBankSlots = 65;
constexpr uint32_t kBankSlotSize = 32768;
constexpr uint32_t kBackdropTop = 0xFF1E3034u;
constexpr uint32_t kBackdropBottom = 0xFF3C5961u;
constexpr int kCashTextSize = 32;

// The program-wide values (null or zero until Init sets them).
extern Archive* SharedArc;
extern PCMaterial* DummyMaterial;
extern Sprite2D* DummyImage;
extern Font* ButtonFont;
extern Font* MediumInnerFont;
extern Font* MediumOutlineFont;
extern Font* SmallInnerFont;
extern Font* SmallOutlineFont;
extern Font* SmallFont;
extern Font* BigFont;
extern Font* TallFont;
extern Font* BonusFont;
// The font most menu widgets read: "smallFont".
extern Font* DefaultMenuFont;
extern uint32_t MediumTextColour;
extern uint32_t MediumOutlineColour;
extern TextStyle ButtonLabelStyle;
// The small-text style; its shadow colour is the outline colour.
extern TextStyle SmallTextStyle;
extern char CashText[kCashTextSize];

// Polled, one stage per call; true once everything is set up (or Init has failed).
bool Init();
bool HasFailed();
int32_t GetInitStage();
T_ARCBANK* GetSharedBank();
// Polled: releases the archive, then deletes the bank once its slots are free, then
// lets Init run again; true when done.
bool Release();
// At exit, when nothing runs the archive upkeep any more: releases the archive, detaches
// the shared fonts, hands the bank to the banks' own clean-up and lets Init run again.
void ReleaseAtExit();

// Lookups in the shared archive: null without the archive (logged), the dummy material,
// the dummy image or the debug font for a missing name (logged).
PCMaterial* LoadMaterial(const char* name);
Sprite2D* GetImage(const char* name);
Font* GetFont(const char* name);

// A full-screen quad of the 640 x 480 screen with "BLANKMATERIAL" (looked up on the
// first call), top colour above, bottom colour below.
void DrawGradient(uint32_t topColour, uint32_t bottomColour, uint32_t depth);
// The front end's dark blue-green backdrop; with an alpha of 0..255.
void DrawBackdropGradient(uint32_t depth);
void DrawBackdropGradientAlpha(uint32_t depth, uint32_t alpha);

// Writes value with thousands separators (and the prefix character after any minus
// sign; 0 for none) into buffer; the empty string when it does not fit.
void FormatNumber(int32_t value, char* buffer, int32_t size, char prefix);
// "$1,234,567" and "1,234,567" in CashText, overwritten by every call.
const char* FormatCash(int32_t value);
const char* FormatCount(int32_t value);
// Each channel trunc(a x t + b x (1 - t)), t clamped to 0..1.
uint32_t BlendColour(uint32_t a, uint32_t b, float t);

// Text with the small outlined-text drawer at the element's position plus the offsets.
void DrawElementText(const GUIElement& element, const lstring& text, int32_t xOffset, int32_t yOffset,
                     int32_t depthOffset, uint8_t flags);

} // namespace GSMenuGraphics
