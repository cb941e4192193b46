#pragma once
// What the store's screens share: the front-end sounds (with a listener that sees every
// sound asked for, for the screens' owners and tests), the top state's button prompts,
// images of the store archive, texts drawn in a box and the text of a text id.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "states/menu/BoxText.h"

#include <cstdint>

class Archive;
class Sprite2D;
class lstring;
namespace States {
class BaseState;
}

namespace StoreUi {

// A front-end sound by number (0 cancel, 1 select, 2 rotate, 3 altselect, 4 error,
// 5 kerching); the listener, when set, hears it first.
void PlaySound(int32_t sound);
using SoundListener = void (*)(int32_t sound, void* context);
void SetSoundListener(SoundListener listener, void* context);

// A prompt on the top state's bar for this frame (nothing without a top state).
void Prompt(int32_t button, uint32_t textId);

// A written tip of the world's tip control over `parent`, its body the formatted text
// when given; true when it opened (nothing without a world or a tip of that text id).
bool ShowTip(int32_t textId, const lstring* text, States::BaseState* parent);

// An image of a loaded archive; null without the archive, before it has loaded, or when
// it has no image of that name.
Sprite2D* Image(Archive* archive, const char* name);

// The text in the font within the box (the menu toolkit's, shared with the casino).
using BoxText::DrawText;
// A filled rectangle of the 640 x 480 screen.
void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t depth, uint32_t colour);
// A menu font by name; no name (null) is the shared menu text font. Null before the
// menu graphics are up.
TextPrinter* MenuFont(const char* name);
// ARGB from an alpha and a colour's RGB.
inline uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (rgb & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }
// Alpha = opacity x 255 + 0.5, truncated, kept within 0..255.
uint32_t AlphaOf(float opacity);

} // namespace StoreUi
