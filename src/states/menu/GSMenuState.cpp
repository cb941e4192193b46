// The menu state base: the logo archive's streaming, polled load, unload and language
// swap, the logo's pop, and the default button prompts.

#include "states/menu/GSMenuState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"

#include <cstdio>
#include <cstring>

// Adds a logo, streamed from an archive of its own, to the dialog state. Setup starts the stream,
// Load polls it and hands the picture to the logo, Start begins the pop, and Control and Draw run
// it. Unload and Reload release the archive and wait until it is no longer listed before going on.
// In the polled methods -1 means call again and 0 means done; a logo that cannot be had counts as
// done.
GSMenuState::GSMenuState(Controller** controllerRef) : GSDialogState(controllerRef) {
    SetName("GSMenuState");
    logo.SetAlignment(1, 1);
    logo.SetPosition(320, 237, true);
    logo.SetDepth(kLogoDepth);
    logo.SetWidth(0, true);
}

GSMenuState::~GSMenuState() {
    if (logoArchive) ReleaseArchive(&logoArchive);
}

// The name is built anew on each call, so Reload streams whatever BuildResourceName gives by then.
// A null logoArchive afterwards is a valid result that Load accepts.
void GSMenuState::StreamLogo() {
    std::snprintf(logoArchiveName, sizeof logoArchiveName, "%s", BuildResourceName(logoName, 1));
    logoArchive = nullptr;
    if (g_GraphicsBank != nullptr) {
        const int32_t slots = T_ARCBANK::SlotsForArchive(logoArchiveName, g_GraphicsBank, false);
        logoArchive = g_GraphicsBank->StreamArchive(logoArchiveName, slots, -1, 0);
    }
    if (logoArchive == nullptr) {
        DebugPrint("WARNING: GSMenuState: the logo archive %s could not be streamed; no logo\n", logoArchiveName);
    }
}

void GSMenuState::Setup() {
    GSDialogState::Setup();
    if (!logoEnabled) return;
    if (logoName != nullptr) {
        StreamLogo();
    } else {
        // LogoStillListed takes an empty name as nothing to wait for.
        logoArchiveName[0] = '\0';
    }
}

// Needs a non-null logoArchive. False means that the load failed and the archive was released; a
// missing material still gives true, with a null picture set.
bool GSMenuState::TakeLogoPicture() {
    if (logoArchive->GetState() == ARCHIVE_FAILED) {
        // A logo that cannot be had is no reason to hold the screen back.
        DebugPrint("WARNING: GSMenuState: the logo archive %s failed to load; no logo\n", logoArchiveName);
        ReleaseLogo();
        return false;
    }
    auto* pc = dynamic_cast<ArchivePC*>(logoArchive);
    auto* picture = pc ? static_cast<PCMaterial*>(pc->GetMaterial("logo")) : nullptr;
    if (picture == nullptr) DebugPrint("WARNING: GSMenuState: %s holds no material \"logo\"\n", logoArchiveName);
    logo.SetImage(picture, true);
    return true;
}

int32_t GSMenuState::Load() {
    if (GSDialogState::Load() == -1) return -1;
    if (logoArchive == nullptr) return 0;
    // A failed archive passes this test, so that TakeLogoPicture can release it.
    if (logoArchive->GetState() != ARCHIVE_FAILED && !logoArchive->IsLoaded()) return -1;
    if (logoImageSet) return 0;
    if (TakeLogoPicture()) logoImageSet = true;
    return 0;
}

void GSMenuState::Start() {
    GSDialogState::Start();
    logo.StartPop(logoDelay, 0.2f, 0.08f, 1.25f, 0.0f, 1.0f);
}

// Prompts last for one frame, so the defaults are offered again on every update.
int32_t GSMenuState::Update() {
    AddDefaultButtons();
    return GSDialogState::Update();
}

void GSMenuState::ReleaseLogo() {
    // Read before the release drops our reference. If others hold the archive it stays listed, and
    // waiting for it to go could hang Unload or Reload.
    othersHoldLogo = logoArchive != nullptr && logoArchive->GetRefCount() > 1;
    ReleaseArchive(&logoArchive);
}

bool GSMenuState::LogoStillListed() const {
    return !othersHoldLogo && logoArchiveName[0] != '\0' && IsArchiveListed(logoArchiveName);
}

int32_t GSMenuState::Unload() {
    if (logoName != nullptr && logoArchive != nullptr) {
        ReleaseLogo();
        return -1;
    }
    if (logoName != nullptr && logoEnabled && LogoStillListed()) return -1;
    return GSDialogState::Unload();
}

void GSMenuState::Control() {
    GSDialogState::Control();
    logo.Update();
}

void GSMenuState::Draw() {
    GSDialogState::Draw();
    logo.Draw();
}

int32_t GSMenuState::Reload() {
    switch (reloadStep) {
    case 0:
        if (logoArchive == nullptr || logoName == nullptr) return 0;
        ReleaseLogo();
        reloadStep = 1;
        return -1;
    case 1:
        // The old archive must be gone before the new stream starts, unless someone else holds it.
        if (LogoStillListed()) return -1;
        StreamLogo();
        reloadStep = 2;
        return -1;
    default:
        if (logoArchive != nullptr && logoArchive->GetState() != ARCHIVE_FAILED && !logoArchive->IsLoaded()) {
            return -1;
        }
        if (logoArchive != nullptr) TakeLogoPicture();
        reloadStep = 0;
        return 0;
    }
}

void GSMenuState::OnMessage(States::GSMessage* message) {
    if (message && std::strcmp(message->text, kShowedInstantly) == 0) {
        ShowInstantly();
        return;
    }
    BaseState::OnMessage(message);
}

void GSMenuState::ShowInstantly() { logo.FinishAnimations(); }

void GSMenuState::AddDefaultButtons() {
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) return;
    top->AddButtonPrompt(28, kSelectTextId);
    top->AddButtonPrompt(29, kBackTextId);
}

// Puts the logo's right edge at the element's left edge plus offset, using target values so that a
// running animation does not matter. With target x 400, width 200 and offset -10, x is 290; a logo
// 300 wide would then start at -10, so x becomes 325 to keep a left margin of 25.
void GSMenuState::PlaceLogo(const GUIElement& element, int32_t offset) {
    int32_t x = int32_t(element.GetTargetX()) - int32_t(float(int32_t(element.GetTargetWidth())) * 0.5f) + offset;
    const int32_t y = int32_t(element.GetTargetY());
    const int32_t logoWidth = int32_t(logo.GetWidth());
    if (x - logoWidth < 25) x = logoWidth + 25;
    logo.SetAlignment(2, 1);
    logo.SetPosition(x, y, true);
    logo.SetDepth(kLogoDepth);
}
