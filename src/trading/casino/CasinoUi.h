#pragma once
// What every casino screen shares for input, prompts, sounds and text: player one's
// buttons, the top state's prompt bar, the front-end sounds, a sample played at full
// volume, and a text drawn in a font in a box.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "states/menu/BoxText.h"

#include <cstdint>

class Sound;
class lstring;

namespace CasinoUi {

// Gold (250, 216, 23), the casino's highlight colour.
constexpr uint32_t kGold = 0xFFFAD817u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF808080u;

// Player one's button went down / up in this step; false without a controller.
bool Pressed(int32_t button);
bool Released(int32_t button);
// The glyph code of one of player one's buttons for a text ('?' without a controller).
uint32_t ButtonGlyph(int32_t button);
// Discards player one's pending presses.
void ClearPresses();
// A prompt on the top state's bar for this frame (nothing without a top state).
void Prompt(int32_t button, uint32_t textId);
// Hides (or shows again) the menus' "Hold ...: Controls" hint at the foot of the screen:
// the card games draw their own there and beside the table.
void ShowMenuHint(bool shown);
// A front-end sound by number (0 cancel, 1 select, 2 rotate, 3 altselect, 4 error, 5 kerching).
void PlayFrontEndSound(int32_t sound);
// The sample at full volume, when there is one, it is bound and a voice is free.
void PlaySample(Sound* sound);

// The text in the font within the box (the menu toolkit's, shared with the store).
using BoxText::DrawText;
// A colour's alpha multiplied by a factor 0..1.
uint32_t ScaleAlpha(uint32_t colour, float factor);

} // namespace CasinoUi
