// The character select: the ring of drivers, their display, the confirm sequence and
// the screen's polled load and unload.

#include "frontend/GSCharacterSelectState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/Text.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/GSPCEnterNameState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <cstring>

namespace {

// The columns follow one order: id, then the portrait, name and truck pictures each with x and y,
// the four stats texts, the line broadcast on confirming, and whether the twinkle shows. A new
// driver also needs a place in kRing, or left and right never reach it.
const GSCharacterSelectState::Character kCharacters[] = {
    {29, "Zelvie", 435, 287, "ZelvieName", 441, 393, "ZelvieTruck", 371, 215, {1600, 146, 1601, 1602}, "ZelvieSelected", false},
    {30, "Ambrel", 467, 264, "AmbrelName", 415, 383, "AmbrelTruck", 390, 215, {163, 164, 165, 166}, "AmbrelSelected", false},
    {31, "Wenk", 435, 287, "WenkName", 435, 393, "WenkTruck", 364, 230, {159, 160, 161, 162}, "WenkSelected", false},
    {32, "Tornik", 441, 283, "TornikName", 435, 383, "TornikTruck", 371, 215, {156, 155, 157, 158}, "TornikSelected", true},
};

// The ring to the right; left is the same ring backwards.
const int32_t kRing[] = {29, 32, 30, 31};
// Must equal the number of entries in kRing, since RingIndex and the wrap-round both count with
// it.
constexpr int32_t kRingSize = 4;

constexpr uint32_t kPanelDepth = 0xFF35;
constexpr uint32_t kPortraitDepth = 0xFF8B;
constexpr uint32_t kNameDepth = 0xFF8D;
constexpr uint32_t kTruckDepth = 0xFF30;
constexpr uint32_t kTwinkleDepth = 0xFF8F;
constexpr uint32_t kHelpDepth = 0xFF91;
constexpr int32_t kPanelX = 172, kPanelY = 240;
constexpr int32_t kHelpX = 567, kHelpY = 414;
constexpr int32_t kPortraitEntryX = 704;
constexpr float kPortraitSpeed = 1500.0f;
constexpr const char* kTwinkleName = "TornikTwinkle";

// Gives -1 for an id outside the ring; NextRight and NextLeft then fall back on FIRST_CHARACTER.
int32_t RingIndex(int32_t id) {
    for (int32_t i = 0; i < kRingSize; ++i) {
        if (kRing[i] == id) return i;
    }
    return -1;
}

} // namespace

TwinkleEffect::TwinkleEffect() {
    image.SetPosition(435, 148, true);
    image.SetDepth(kTwinkleDepth);
}

void TwinkleEffect::Start(float delay) {
    image.SetSpin(0.0f, 500.0f);
    image.StartPop(delay, 0.33f, 0.33f, 1.7f, 0.0f, 0.0f);
}

void TwinkleEffect::Stop() {
    image.StopAnimations(MenuAnimImage::STAGE1_RUNNING | MenuAnimImage::STAGE2_RUNNING);
    image.SetSpin(0.0f, 0.0f);
    image.scaleX = image.scaleY = 0.0f;
}

const GSCharacterSelectState::Character* GSCharacterSelectState::FindCharacter(int32_t id) {
    for (const Character& c : kCharacters) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

int32_t GSCharacterSelectState::NextRight(int32_t id) {
    const int32_t i = RingIndex(id);
    // From 30 at index 2 this gives 31 at index 3, and from 31 it wraps to 29.
    return i < 0 ? FIRST_CHARACTER : kRing[(i + 1) % kRingSize];
}

int32_t GSCharacterSelectState::NextLeft(int32_t id) {
    const int32_t i = RingIndex(id);
    // Adding kRingSize keeps the sum from going negative: index 0 becomes 3, so left of 29 is 31.
    return i < 0 ? FIRST_CHARACTER : kRing[(i + kRingSize - 1) % kRingSize];
}

States::BaseState* GSCharacterSelectState::FindAncestor(const States::BaseState* state, const char* name) {
    for (States::BaseState* s = state != nullptr ? state->GetParent() : nullptr; s != nullptr; s = s->GetParent()) {
        if (std::strcmp(s->GetName(), name) == 0) return s;
    }
    return nullptr;
}

GSCharacterSelectState::GSCharacterSelectState(bool restart) : restartMode(restart) {
    SetName("GSCharacterSelectState");
    portrait.SetDepth(kPortraitDepth);
    nameImage.SetDepth(kNameDepth);
    truck.SetDepth(kTruckDepth);
}

GSCharacterSelectState::~GSCharacterSelectState() {
    if (archive != nullptr) ReleaseArchive(&archive);
    if (bank != nullptr) T_ARCBANK::Release(&bank);
}

void GSCharacterSelectState::Setup() {
    GSMenuState::Setup();
    loadStep = 0;
    unloadStep = 0;
}

// Null comes back silently while the archive is absent or not loaded; only a picture missing from
// a loaded archive is logged.
PCMaterial* GSCharacterSelectState::Picture(const char* name) const {
    auto* pc = dynamic_cast<ArchivePC*>(archive);
    if (pc == nullptr || !pc->IsLoaded()) return nullptr;
    auto* material = static_cast<PCMaterial*>(pc->GetMaterial(name));
    if (material == nullptr) DebugPrint("WARNING: GSCharacterSelectState: %s holds no picture %s\n", ARCHIVE_NAME, name);
    return material;
}

// Makes a bank under the front end's, sized for this archive. It is optional: after an early
// return `bank` is still null and Load streams into the graphics bank instead.
void GSCharacterSelectState::MakeBank() {
    T_ARCBANK* parent = GSFrontEndState::s_Active != nullptr ? GSFrontEndState::s_Active->GetBank() : nullptr;
    if (parent == nullptr) return;
    const int32_t slots = T_ARCBANK::SlotsForArchive(ARCHIVE_NAME, parent, false);
    if (slots < 1) {
        DebugPrint("WARNING: GSCharacterSelectState: %s is not there; no bank of its own\n", ARCHIVE_NAME);
        return;
    }
    bank = T_ARCBANK::CreateSubBank(parent, slots, BANK_NAME);
    if (bank == nullptr || !bank->SetMemoryKind(2) || !bank->Allocate(slots, parent->GetSlotSize(), 0)) {
        DebugPrint("WARNING: GSCharacterSelectState: no bank of %d slots; streaming into the graphics bank\n", slots);
        if (bank != nullptr) {
            bank->SetReleaseAtOnce(true);
            T_ARCBANK::Release(&bank);
        }
    }
}

// Does one step a call and returns -1 while work is left: the bank, the archive stream, the
// sounds, the pictures, the panel. A finished step also returns -1, so the next begins on the next
// call; after the last, the base class decides.
int32_t GSCharacterSelectState::Load() {
    switch (loadStep) {
    case 0:
        MakeBank();
        loadStep = 1;
        return -1;
    case 1: {
        T_ARCBANK* into = bank != nullptr ? bank : g_GraphicsBank;
        archive = into != nullptr ? into->StreamArchive(ARCHIVE_NAME, -1, -1, 0) : nullptr;
        if (archive == nullptr) DebugPrint("WARNING: GSCharacterSelectState: %s could not be streamed\n", ARCHIVE_NAME);
        wait.Reset();
        loadStep = 2;
        return -1;
    }
    case 2:
        // Outside a restart the sounds are not asked for. In one, LoadForCharacter(-1) is called
        // again on each poll until the wait is no longer Busy.
        if (restartMode && wait.Poll("the front-end sounds", WaitStatusOf(FESounds::LoadForCharacter(-1))) ==
                               WaitStatus::Busy) {
            return -1;
        }
        wait.Reset();
        loadStep = 3;
        return -1;
    case 3: {
        // Called before the test, so that the help loads alongside the archive instead of only
        // after it.
        const bool helpDone = help.Load();
        if (wait.Poll(ARCHIVE_NAME, ArchiveWaitStatus(archive)) == WaitStatus::Busy || !helpDone) return -1;
        if (archive != nullptr && archive->GetState() == ARCHIVE_FAILED) {
            DebugPrint("WARNING: GSCharacterSelectState: %s failed to load; no pictures\n", ARCHIVE_NAME);
            ReleaseArchive(&archive);
        }
        PCMaterial* twinklePicture = Picture(kTwinkleName);
        Vector2f places[TWINKLE_STARS];
        for (Vector2f& p : places) {
            p.x = RandNum::RandUnit(0);
            p.y = RandNum::RandUnit(0);
        }
        stars.SetMaterial(twinklePicture);
        stars.Scatter(Rect{287, 360, 287, 47}, places, TWINKLE_STARS, int32_t(kTwinkleDepth));
        twinkle.Image().SetImage(twinklePicture, true);
        loadStep = 4;
        return -1;
    }
    case 4:
        panel.SetAlignment(1, 1);
        panel.SetPosition(kPanelX, kPanelY, true);
        panel.SetDepth(kPanelDepth);
        AttachDialog(&panel, 0);
        // Takes the archive, so the panel has to wait until step 3 has loaded or dropped it.
        panel.SetupLook(archive);
        panel.Show();
        current = FIRST_CHARACTER;
        FirstShow();
        loadStep = 5;
        return -1;
    default:
        return GSMenuState::Load();
    }
}

// Puts one driver's data in place without starting any animation; an unknown id changes nothing.
// It also switches `effect`, so an old effect that must stop has to be stopped before the call,
// and the new one started after it.
void GSCharacterSelectState::SetupCharacter(int32_t id) {
    const Character* c = FindCharacter(id);
    if (c == nullptr) return;
    effect = c->twinkle ? static_cast<CharacterEffect*>(&twinkle) : &plainEffect;
    panel.Stats().SetValues(&text::Get(c->texts[0]), &text::Get(c->texts[1]), &text::Get(c->texts[2]),
                            &text::Get(c->texts[3]));
    portrait.SetImage(Picture(c->portrait), true);
    portrait.SetPosition(c->portraitX, c->portraitY, true);
    nameImage.SetImage(Picture(c->name), true);
    nameImage.SetPosition(c->nameX, c->nameY, true);
    truck.SetImage(Picture(c->truck), true);
    truck.SetPosition(c->truckX, c->truckY, true);
    portraitX = c->portraitX;
    line = c->line;
}

// The opening appearance. Unlike Reveal it leaves the portrait at its resting place and starts
// neither the effect nor the stats.
void GSCharacterSelectState::FirstShow() {
    effect->Stop();
    SetupCharacter(current);
    nameImage.SetColour(255, 255, 255, 255);
    portrait.SetAlpha(0.0f);
    portrait.SetMotion(0.5f, 0.2f, 0);
    nameImage.StartPop(0.7f, 0.15f, 0.07f, 1.2f, 0.0f, 1.0f);
    truck.SetMotion(0.9f, 0.5f, 0);
}

// Must follow SetupCharacter, which sets portraitX and puts the portrait there. This moves it to
// 704 at once, then lets it run to portraitX at constant speed, for instance 269 units to 435.
void GSCharacterSelectState::Reveal() {
    portrait.SetMoveSpeed(0.0f, GUIElement::MOVE_EASE);
    portrait.SetX(kPortraitEntryX, true);
    portrait.SetMoveSpeed(kPortraitSpeed, GUIElement::MOVE_CONSTANT);
    portrait.SetX(portraitX, false);
    portrait.SetMode2Alpha(1.0f);
    nameImage.StartPop(0.3f, 0.15f, 0.07f, 1.2f, 0.0f, 1.0f);
    truck.SetMotion(0.5f, 0.5f, 0);
    effect->Start(0.295f);
    panel.Stats().StartReveal();
}

void GSCharacterSelectState::Hide() {
    portrait.SetFadeOutMotion(0.15f, 0.2f, 0);
    nameImage.StopAnimations(MenuAnimImage::STAGE1_RUNNING);
    nameImage.SetSecondScaleAnim(0.0f, 0.3f, 0.0f, nameImage.scaleX, false, false);
    truck.SetFadeOutMotion(0.0f, 0.15f, 0);
    panel.Stats().StartHide();
}

// Clears the display in one step, with no fading, so that another driver can be set up at once.
// The effect it stops is the one in use before SetupCharacter switches it.
void GSCharacterSelectState::ResetDisplay() {
    portrait.SetMode2Alpha(0.0f);
    truck.SetMode2Alpha(0.0f);
    nameImage.StopAnimations(MenuAnimImage::STAGE1_RUNNING | MenuAnimImage::STAGE2_RUNNING);
    nameImage.scaleX = nameImage.scaleY = 0.0f;
    panel.Stats().HideAll();
    effect->Stop();
}

// Jumps to where Reveal would end. The effect is left alone, so one that Reveal has just started
// goes on.
void GSCharacterSelectState::FinishDisplay() {
    panel.Stats().ShowAll();
    portrait.SetX(portraitX, true);
    portrait.SetMode2Alpha(1.0f);
    truck.SetMode2Alpha(1.0f);
    nameImage.StopAnimations(MenuAnimImage::STAGE1_RUNNING | MenuAnimImage::STAGE2_RUNNING);
    nameImage.scaleX = nameImage.scaleY = 1.0f;
}

// Judges by the name picture alone. Both tests are needed: after ResetDisplay no stage runs but
// the scale is 0, and during a pop the scale can be large enough while a stage still runs.
bool GSCharacterSelectState::IsSettled() const {
    const uint32_t stages = MenuAnimImage::STAGE1_RUNNING | MenuAnimImage::STAGE2_RUNNING;
    return nameImage.scaleX >= SETTLED_SCALE && (nameImage.GetAnimFlags() & stages) == 0;
}

void GSCharacterSelectState::ChangeCharacter(bool right) {
    if (panel.GetStep() < MenuStrip::STEP_OPEN) panel.ShowInstantly();
    FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
    // Read first, because ResetDisplay and Hide both change the name picture that it looks at.
    const bool stillAppearing = !IsSettled();
    current = right ? NextRight(current) : NextLeft(current);
    if (stillAppearing) {
        // The old one had not finished appearing: no hiding, the new one at once.
        ResetDisplay();
        SetupCharacter(current);
        Reveal();
        // Drops a reshow left by an earlier press, or Update would reveal the driver a second
        // time.
        reshowTimer = -1.0f;
    } else {
        Hide();
        // `current` is already the new driver, but the old pictures stay until Update sees this
        // run out and sets up the new ones.
        reshowTimer = RESHOW_DELAY;
    }
}

// Rebuilds the display from `current`, since a pending reshow may still show the previous driver,
// then jumps to its end. Setting `confirmed` shuts off input and that reshow; StepConfirm takes
// over.
void GSCharacterSelectState::Confirm() {
    ResetDisplay();
    SetupCharacter(current);
    Reveal();
    FinishDisplay();
    confirmed = true;
    FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
    Broadcast("GSFrontEndState", line, 13, 0);
    panel.Hide();
    leaveTimer = CONFIRM_LEAVE_TIME;
}

void GSCharacterSelectState::GoBack() {
    States::BaseState* frontEnd = FindAncestor(this, "GSFrontEndState");
    // backedOut lets only one profile menu be spawned; without a front end above, back does
    // nothing.
    if (frontEnd == nullptr || backedOut) return;
    backedOut = true;
    // The prompts stay as they are: the way into the restart did not switch them off, so
    // switching them on here would leave a request standing.
    frontEnd->SpawnState(new GSProfileMenuState, true, false);
}

// Takes at most one action a step, with select tested first. Select counts only once the panel is
// open.
void GSCharacterSelectState::HandleInput() {
    if (confirmed || backedOut) return;
    if (MenuInput::ButtonPressed(28, false) && panel.GetStep() >= MenuStrip::STEP_OPEN) {
        Confirm();
    } else if (MenuInput::ButtonPressed(29, true)) {
        GoBack();
    } else if (MenuInput::ButtonPressed(27, false)) {
        ChangeCharacter(true);
    } else if (MenuInput::ButtonPressed(26, false)) {
        ChangeCharacter(false);
    }
}

void GSCharacterSelectState::StartCareer() {
    // Set first: StepConfirm then never starts a second career, and Unload knows to wait for this
    // driver's sounds.
    characterChosen = true;
    // The result is not looked at here; Unload polls the same call until the wait ends.
    FESounds::LoadForCharacter(current);
    if (g_PlayerProfile != nullptr) {
        // The profile starts a career from a starting-status record, named by its own id;
        // the driver's record is the one of the driver's name id.
        StartingStatus* status = g_GameWorld != nullptr ? g_GameWorld->FindStartingStatus(current) : nullptr;
        if (status == nullptr) DebugPrint("WARNING: GSCharacterSelectState: no starting status for driver %d\n", current);
        g_PlayerProfile->StartCareer(status != nullptr ? status->m_NameId : current);
        CareerState& career = g_PlayerProfile->GetCareer();
        GameLaunchInfo launch;
        launch.Reset();
        // Read from the career that StartCareer has just set up, so this cannot move above it.
        launch.m_Character = career.GetTruckNumber();
        launch.m_TrailerType = career.GetTrailerType();
        g_PlayerProfile->SetChanged();
        g_PlayerProfile->m_LaunchInfo.CopyFrom(launch);
    }
    States::BaseState* parentState = GetParent();
    if (parentState == nullptr) return;
    if (restartMode) {
        parentState->SpawnState(new GSMainMenuState(true), true, false);
    } else {
        parentState->SpawnState(new GSPCEnterNameState, true, false);
    }
}

// Two stages after Confirm: wait for the panel to close, then hide the driver and count
// HIDE_LEAVE_TIME down. The timer is tested only in the second.
void GSCharacterSelectState::StepConfirm() {
    if (!confirmed || characterChosen) return;
    leaveTimer -= States::GetStepTime();
    if (!leaving) {
        if (panel.GetStep() >= MenuStrip::STEP_CLOSED) {
            Hide();
            leaving = true;
            leaveTimer = HIDE_LEAVE_TIME;
        }
        return;
    }
    if (leaveTimer <= 0.0f) StartCareer();
}

int32_t GSCharacterSelectState::Update() {
    portrait.Update();
    truck.Update();
    nameImage.Update();
    stars.Update();
    effect->Update();
    help.SetShown(true, GetTimer());
    // Comes before the reshow, so a confirm in this step is already seen there.
    HandleInput();
    if (reshowTimer >= 0.0f) {
        reshowTimer -= States::GetStepTime();
        if (reshowTimer <= 0.0f) {
            reshowTimer = -1.0f;
            if (!confirmed) {
                SetupCharacter(current);
                Reveal();
            }
        }
    }
    StepConfirm();
    return GSMenuState::Update();
}

void GSCharacterSelectState::AddDefaultButtons() {
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) return;
    top->AddButtonPrompt(28, kSelectTextId);
    top->AddButtonPrompt(29, kBackTextId);
}

// The truck is drawn before the base class and the portrait after it, in line with depths 0xFF30
// and 0xFF8B on either side of the panel's 0xFF35.
void GSCharacterSelectState::Draw() {
    truck.Draw();
    GSMenuState::Draw();
    portrait.Draw();
    effect->Draw();
    help.Draw(Rect{kHelpX, kHelpY + 25, 0, 0}, kHelpDepth);
    nameImage.Draw();
    if (ShowsTwinkle()) stars.Draw();
}

// Works like Load, one step a call: release the archive, wait for the help and the bank, release
// the bank, wait for the sounds of a chosen driver, then the base class.
int32_t GSCharacterSelectState::Unload() {
    switch (unloadStep) {
    case 0:
        if (archive != nullptr) ReleaseArchive(&archive);
        wait.Reset();
        unloadStep = 1;
        return -1;
    case 1: {
        const bool helpGone = help.Unload();
        // The bank may still hold the archive just released, so it is given back only after the
        // wait ends.
        const bool empty = bank == nullptr || bank->IsEmpty();
        if (wait.Poll(BANK_NAME, WaitStatusOf(helpGone && empty)) == WaitStatus::Busy) return -1;
        if (bank != nullptr) T_ARCBANK::Release(&bank);
        wait.Reset();
        unloadStep = 2;
        return -1;
    }
    case 2:
        if (characterChosen &&
            wait.Poll("the driver's sounds", WaitStatusOf(FESounds::LoadForCharacter(current))) == WaitStatus::Busy) {
            return -1;
        }
        unloadStep = 3;
        return -1;
    default:
        return GSMenuState::Unload();
    }
}

int32_t GSCharacterSelectState::Reload() {
    if (GSMenuState::Reload() == -1) return -1;
    if (const Character* c = FindCharacter(current)) {
        panel.Stats().SetValues(&text::Get(c->texts[0]), &text::Get(c->texts[1]), &text::Get(c->texts[2]),
                                &text::Get(c->texts[3]));
    }
    return 0;
}

void GSCharacterSelectState::Cleanup() {
    GSMenuState::Cleanup();
    // Undoes the AttachDialog of Load's panel step.
    DetachDialog();
}
