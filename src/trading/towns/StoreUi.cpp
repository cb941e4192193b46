// The store screens' sounds, prompts, images and texts.
#include "trading/towns/StoreUi.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/LString.h"
#include "frontend/GlobalTopState.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/world/GameWorld.h"
#include "trading/world/TipControl.h"

#include <string_view>

namespace StoreUi {

namespace {
// There is one listener for the whole program; setting another replaces it and null turns it off.
// The context is handed back untouched, so it must stay valid while its listener is set.
SoundListener g_Listener = nullptr;
void* g_ListenerContext = nullptr;
} // namespace

void PlaySound(int32_t sound) {
    if (g_Listener != nullptr) {
        g_Listener(sound, g_ListenerContext);
    }
    FESounds::Play(sound, 0.0f);
}

void SetSoundListener(SoundListener listener, void* context) {
    g_Listener = listener;
    g_ListenerContext = context;
}

void Prompt(int32_t button, uint32_t textId) {
    if (GSTopState* top = GSTopState::Instance()) {
        top->AddButtonPrompt(button, textId);
    }
}

bool ShowTip(int32_t textId, const lstring* text, States::BaseState* parent) {
    if (g_GameWorld == nullptr) return false;
    if (text == nullptr) return g_GameWorld->m_TipControl.ShowTip(textId, nullptr, parent);
    return g_GameWorld->m_TipControl.ShowTip(textId, *text, parent);
}

Sprite2D* Image(Archive* archive, const char* name) {
    // The load state is checked before the archive is asked for anything, so screens can call this
    // early and try again later.
    if (archive == nullptr || !archive->IsLoaded()) {
        return nullptr;
    }
    return static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage(name, false));
}

void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t depth, uint32_t colour) {
    // An empty or negative size draws nothing, so callers can pass computed sizes unchecked.
    if (width > 0 && height > 0) {
        GrDrawFilledRect(x, y, int32_t(depth), width, height, colour);
    }
}

TextPrinter* MenuFont(const char* name) {
    // No name is the shared menu text font.
    if (name == nullptr) return GSMenuGraphics::DefaultMenuFont;
    // The match is case-sensitive, and an unknown name falls back to the default font.
    const std::string_view n(name);
    if (n == "bigFont") return GSMenuGraphics::BigFont;
    if (n == "smallFont") return GSMenuGraphics::SmallFont;
    if (n == "TallFont") return GSMenuGraphics::TallFont;
    return GSMenuGraphics::DefaultMenuFont;
}

// The half rounds to nearest: 0.5 gives 128. The limits are applied before the conversion because
// turning a negative float into an unsigned integer is undefined.
uint32_t AlphaOf(float opacity) {
    const float a = opacity * 255.0f + 0.5f;
    if (a <= 0.0f) return 0;
    if (a >= 255.0f) return 255;
    return uint32_t(a);
}

} // namespace StoreUi
