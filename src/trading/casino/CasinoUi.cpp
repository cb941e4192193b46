// The casino screens' input, prompts, sounds and text.
#include "trading/casino/CasinoUi.h"

#include "core/LString.h"
#include "frontend/GlobalTopState.h"
#include "input/Controllers.h"
#include "sound/Sound.h"
#include "states/menu/FESounds.h"

namespace CasinoUi {

namespace {
// Thin wrappers between the casino screens and the controller, the top state and the sound code.
// Each looks up its target on every call and does nothing, or gives a neutral answer, when there
// is none, so screens can call them without checks.
Controller* PlayerOne() { return g_Controllers[0]; }
} // namespace

bool Pressed(int32_t button) {
    Controller* controller = PlayerOne();
    return controller != nullptr && controller->IsPressed(button);
}

bool Released(int32_t button) {
    Controller* controller = PlayerOne();
    return controller != nullptr && controller->IsReleased(button);
}

uint32_t ButtonGlyph(int32_t button) {
    Controller* controller = PlayerOne();
    return controller != nullptr ? controller->GetTextCode(button) : uint32_t('?');
}

void ClearPresses() {
    if (Controller* controller = PlayerOne()) {
        controller->ClearInput();
    }
}

void Prompt(int32_t button, uint32_t textId) {
    if (GSTopState* top = GSTopState::Instance()) {
        top->AddButtonPrompt(button, textId);
    }
}

void ShowMenuHint(bool shown) {
    if (GSTopState* top = GSTopState::Instance()) {
        top->GetButtonStack().SetShowHint(shown);
    }
}

void PlayFrontEndSound(int32_t sound) { FESounds::Play(sound, 0.0f); }

void PlaySample(Sound* sound) {
    // The slot must be acquired before volume and playback are set; when that fails the sample is
    // dropped, not queued.
    if (sound != nullptr && sound->AcquireSlot()) {
        sound->SetVolume(Sound::kMaxVolume);
        sound->Play();
    }
}

uint32_t ScaleAlpha(uint32_t colour, float factor) {
    if (factor < 0.0f) factor = 0.0f;
    if (factor > 1.0f) factor = 1.0f;
    // The half rounds to the nearest step: 255 at factor 0.5 gives 127.5 + 0.5 = 128. The clamping
    // above keeps the result within 8 bits.
    const uint32_t alpha = uint32_t(float(colour >> 24) * factor + 0.5f);
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

} // namespace CasinoUi
