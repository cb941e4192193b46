// The arrival summary's menu: the tally's lines counted up, the total, the payment.
#include "frontend/GSSummaryMenuState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MenuText.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/WorldSounds.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "states/GSMessage.h"
#include "states/gui/MenuItem.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/world/BonusTally.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TipControl.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/movers/SmashableUserData.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

#include <algorithm>
#include <cstdio>

namespace {

// Plays the arrival summary as a sequence held in step: 0 waits for the panel to open, 1 reveals
// and counts the tally's lines in turn, 2 and 3 hold the result, 4 and 5 fade out, and 6 ends the
// state. Load first waits for the sound bank, a failed run's movie and the graphics, then builds
// the panel. Each TallyLine animates itself, and Draw sums their counters, so the total moves with
// them. The payment is made in Stop, not during the count, and the tally is reset after it.
constexpr const char* kSampleNames[GSSummaryMenuState::SOUND_COUNT] = {"ssNewItem", "ssCounter", "ssTotal",
                                                                       "ssFailed"};
constexpr uint32_t kLineDepth = 65418;
constexpr uint32_t kTotalDepth = 65421;
constexpr uint32_t kIconDepth = 65420;
constexpr uint32_t kMovieDepth = 65423;
constexpr int32_t kLineTop = 16;
constexpr int32_t kNumberGap = 27;

// Menus shown over the game silence the world while they are up.
void MuteWorld(bool mute) { MuteWorldSounds(mute, Land::LOADED_ENTRIES); }

TextStyle LineStyle(uint8_t flags, uint32_t colour, float scale) {
    return StyleWith(GSMenuGraphics::SmallTextStyle, flags, colour, scale);
}

} // namespace

// --- TallyLine ---

void TallyLine::Start(int32_t lineValue, bool shown) {
    value = lineValue;
    flag = shown ? 1 : 0;
    // The state is pushed on by one, not set, so a second call on a line under way would move its
    // animation ahead. Each line is therefore started once per run.
    if (state < DONE) ++state;
}

// A line pops up first, its scale rising to kPeakScale and falling back to 1, and counts only
// after that.
void TallyLine::Step(float dt) {
    switch (state) {
    case GROWING:
        scale += dt * kGrowRate;
        if (scale >= kPeakScale) {
            scale = kPeakScale;
            state = SHRINKING;
        }
        break;
    case SHRINKING:
        scale -= dt * kGrowRate;
        if (scale <= 1.0f) {
            scale = 1.0f;
            // A value of 0 has nothing to count, so the line is done straight after the pop.
            state = value == 0 ? DONE : COUNTING;
        }
        break;
    case COUNTING:
        // The last step is cut to land on the value: with an increment of 10, a counter at 95 and
        // a value of 100 it becomes 100, not 105. A negative value is reached in the first step,
        // because min picks it at once.
        counter = std::min(value, counter + Increment());
        if (counter >= value) state = DONE;
        break;
    case COUNTING_DOWN:
        // The state stays as it is at 0. Nothing waits for this count to end, as steps 2 and 3
        // ignore what StepLines returns.
        counter = std::max(0, counter - Increment());
        break;
    default:
        break;
    }
}

void TallyLine::Finish() {
    counter = value;
    scale = 1.0f;
    state = DONE;
}

// --- SummaryPanel ---

void SummaryPanel::FitToItems(bool atOnce) {
    if (ok != nullptr) {
        Font* font = GSMenuGraphics::DefaultMenuFont;
        const lstring* label = ok->GetLabel();
        int32_t w = 0, h = 0;
        ok->GetPreferredSize(&w, &h);
        // The button is made twice as wide as its label: a label of 40 gives 80. Without a font or
        // a label, half the preferred width is doubled again, which keeps about the preferred
        // size.
        const int32_t labelWidth = font != nullptr && label != nullptr ? font->GetWidth(*label) : w / 2;
        ok->SetSize(labelWidth * 2, h, atOnce);
    }
    // The base fits the strip to its items, so the button needs its new size before this call.
    MenuStrip::FitToItems(atOnce);
}

// --- GSSummaryMenuState ---

GSSummaryMenuState::GSSummaryMenuState() {
    SetName(kStateName);
    SetLogoName(nullptr);
}

// Covers a state destroyed before Stop, Unload or Cleanup ran. The sounds are released before the
// bank their samples come from.
GSSummaryMenuState::~GSSummaryMenuState() {
    if (archive != nullptr) ReleaseArchive(&archive);
    for (Sound& s : sounds) s.Release();
    SoundArchive::Release(&soundBank);
}

BonusTally* GSSummaryMenuState::Tally() const {
    CareerState* career = PlayerProfile::GetCareerState();
    return career != nullptr ? &career->GetBonusTally() : nullptr;
}

int32_t GSSummaryMenuState::GetCounterSum() const {
    // Added in 64 bits and clamped, since the counters together can exceed an int32_t. Lines that
    // are not shown are counted too.
    int64_t sum = 0;
    for (const TallyLine& l : lines) sum += l.counter;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void GSSummaryMenuState::Setup() {
    GSMenuState::Setup();
    MuteWorld(true);
    BonusTally* tally = Tally();
    // Kept in a member because Stop resets the tally, while Unload still has to know whether a
    // movie was loaded.
    failed = tally != nullptr && tally->m_SecondByte != 0;
    CareerState* career = PlayerProfile::GetCareerState();
    const int32_t option = career != nullptr ? career->GetDelivery().m_Option : -1;
    // Without a delivery contract the tally pays nothing (PlayerProfile::PayBonusTally),
    // and the total shown says so.
    multiplier = option < 0 ? 0 : std::min(option, 2) + 1;

    if (g_GraphicsBank != nullptr) {
        const int32_t slots = T_ARCBANK::SlotsForArchive(kArchiveName, g_GraphicsBank, false);
        archive = g_GraphicsBank->StreamArchive(kArchiveName, slots, -1, 0);
    }
    if (archive == nullptr) DebugPrint("WARNING: GSSummaryMenuState: %s could not be streamed\n", kArchiveName);
    font = GSMenuGraphics::DefaultMenuFont;
    if (font != nullptr) lineHeight = font->GetLineHeight();
    for (MenuQuad* quad : {&body, &smallBody}) {
        quad->SetAlignment(1, 1);
        quad->SetDepth(kQuadDepth);
        quad->SetPosition(kPanelX, kPanelY, true);
    }

    for (TallyLine& l : lines) l = TallyLine{};
    currentLine = 0;
    step = 0;
    loadStep = 0;
    unloadStep = 0;
    unlockTimer = 0.0f;
    counterClock = 0.0f;
    // A negative value means that no counter sound has played yet, so the first one need not wait
    // for the interval.
    lastCounter = -1.0f;
    // This just readies the first line. It does not move before step 1, when Update starts calling
    // StepLines.
    StartLine(0);

    soundBank = SoundArcBank_c::StreamArchive(g_SoundBank, kSoundBankName, 1, -1);
    if (failed) {
        movie.LoadOwnMovie(BuildResourceName(kMovieName, 1), g_GraphicsBank, g_SoundBank, nullptr);
    }
    // Reads failed and multiplier, so both must be set by now.
    ApplyGalleryConditions();

    // The truck stands while the summary is up.
    if (VehicleMover* truck = GSGameState::GetPlayerTruck()) {
        truck->SetControlMode(VehicleMover::CONTROL_PARKED);
        truck->SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    }
}

void GSSummaryMenuState::ApplyGalleryConditions() {
    BonusTally* tally = Tally();
    if (g_GameWorld == nullptr || tally == nullptr) return;
    GalleryMap& gallery = g_GameWorld->m_GalleryMap;
    // This condition and the next can be met by a failed run as well; the two further down cannot.
    if (tally->GetLineValue(9) > 0) gallery.SetConditionMet(20, true);
    if (g_PlayerProfile != nullptr && g_PlayerProfile->m_HobosDelivered > 9) gallery.SetConditionMet(28, true);
    if (!failed) {
        if (tally->GetLineValue(6) > 0 && multiplier == 3) gallery.SetConditionMet(100, true);
        // The comparison is strict and made in 64 bits: 2 x 5000 = 10000 is not enough, while 3 x
        // 3334 = 10002 is.
        if (int64_t(multiplier) * tally->GetLinesTotal() > 10000) gallery.SetConditionMet(114, true);
    }
    gallery.CheckUnlocks(-1);
}

void GSSummaryMenuState::StartLine(int32_t index) {
    BonusTally* tally = Tally();
    if (index < 0 || index >= BonusTally::LINES) return;
    // Without a tally the line runs as a hidden 0, so the sequence still reaches its end.
    lines[index].Start(tally ? tally->GetLineValue(index) : 0, tally ? tally->GetLineShown(index) : false);
}

int32_t GSSummaryMenuState::Load() {
    if (GSMenuState::Load() == -1) return -1;
    // loadStep keeps the place between calls, so a return of -1 repeats just the wait that is
    // still busy.
    if (loadStep == 0) {
        if (soundBank != nullptr) {
            const WaitStatus status = wait.Poll(kSoundBankName, SoundArchiveWaitStatus(soundBank));
            if (status == WaitStatus::Busy) return -1;
            if (status == WaitStatus::Failed) SoundArchive::Release(&soundBank);
        } else {
            DebugPrint("WARNING: GSSummaryMenuState: the sound bank %s could not be streamed\n", kSoundBankName);
        }
        // One LoadWait serves the three waits in turn and is reset before the next one uses it.
        wait.Reset();
        for (int32_t i = 0; i < SOUND_COUNT; ++i) {
            // With no bank the flag becomes false and PlaySound stays silent, so a failed bank
            // does not hold up the summary.
            soundAttached[i] = soundBank != nullptr && sounds[i].SetSample(soundBank, kSampleNames[i], true);
        }
        loadStep = 1;
    }
    if (loadStep == 1) {
        if (failed) {
            const WaitStatus status = wait.Poll(kMovieName, WaitStatusOf(movie.IsMovieReady()));
            if (status == WaitStatus::Busy) return -1;
            wait.Reset();
            movie.SetAlignment(1, 1);
            movie.SetPosition(kPanelX, kPanelY, true);
            movie.SetDepth(kMovieDepth);
        }
        loadStep = 2;
    }
    if (loadStep == 2) {
        if (archive != nullptr) {
            const WaitStatus status = wait.Poll(kArchiveName, ArchiveWaitStatus(archive));
            if (status == WaitStatus::Busy) return -1;
            wait.Reset();
            // Materials are taken only from an archive that finished loading and is an ArchivePC.
            // With any other result the panel is still built.
            auto* pc = status == WaitStatus::Done ? dynamic_cast<ArchivePC*>(archive) : nullptr;
            if (pc != nullptr) {
                auto material = [pc](const char* name) { return static_cast<PCMaterial*>(pc->GetMaterial(name)); };
                body.SetMaterials(material("BODYBACKEDGE"), material("BODYBACKMID"));
                smallBody.SetMaterials(material("SML_BODYBACKEDGE"), material("SML_BODYBACKMID"));
                unlockIcon = material("UNLOCK_ICON");
            }
        }
        // Has to run whatever became of the streams, because step 0 waits for panelBuilt.
        BuildPanel();
        loadStep = 3;
    }
    return 0;
}

void GSSummaryMenuState::BuildPanel() {
    BonusTally* tally = Tally();
    if (font != nullptr && tally != nullptr) {
        widestLabel = tally->GetWidestLabel([this](int32_t label) { return font->GetWidth(text::Get(uint32_t(label))); });
        char number[64];
        lstring holder;
        holder.Format(text::Get(kNumberText), GSMenuGraphics::FormatCash(tally->GetLinesTotal()));
        std::snprintf(number, sizeof number, "%s", GSMenuGraphics::FormatCash(tally->GetLinesTotal()));
        // Measured on the full lines total, in plain and in formatted form, so the panel need not
        // change its width while the numbers count up.
        numberWidth = std::max(font->GetWidth(number), font->GetWidth(holder));
    }
    const int32_t shownLines = tally != nullptr ? tally->CountShownLines() : 0;
    const int32_t margin = 2 * lineHeight;
    const int32_t width = numberWidth + 50 + widestLabel;
    // Five shown lines of height 20 give 5 * 20 + 16 + 40 = 156. The 16 is the gap above the first
    // line, and the two spare line heights hold the total.
    const int32_t height = shownLines * lineHeight + 16 + margin;

    AttachDialog(&panel, 0);
    panel.SetAlignment(1, 1);
    panel.SetPosition(kPanelX, kPanelY, true);
    panel.SetDepth(kPanelDepth);
    panel.SetSize(50, 50, true);
    panel.GetItemList().Resize(2);
    content = new SummaryContent;
    content->SetContentSize(width, height);
    // An id of 0 means the list refused the item. It then still belongs to this method, is
    // deleted, and the null pointer tells Update and Draw to leave the content out.
    if (panel.GetItemList().AddItem(content, false) == 0) {
        delete content;
        content = nullptr;
    }
    text::Get(kOkText).ToWide(okLabel, int32_t(sizeof okLabel / sizeof okLabel[0]));
    okButton = new MenuButton(okLabel, true);
    if (panel.GetItemList().AddItem(okButton, false) == 0) {
        delete okButton;
        okButton = nullptr;
    } else {
        panel.GetFocusGroup().Add(&okButton->GetControl(), true);
        panel.GetFocusGroup().SetFocus(&okButton->GetControl());
    }
    // Null when the list refused the button; FitToItems tests for that.
    panel.SetOkButton(okButton);
    panel.ActivateFocusGroup();
    panel.Show();
    panelBuilt = true;
}

void GSSummaryMenuState::PlaySound(int32_t which) {
    if (which < 0 || which >= SOUND_COUNT || !soundAttached[which]) return;
    Sound& s = sounds[which];
    // When no voice can be had the sound is dropped, not kept for later.
    if (!s.AcquireSlot()) return;
    s.SetVolume(Sound::kMaxVolume);
    s.Play();
}

bool GSSummaryMenuState::StepLines(float dt) {
    // The next line starts only once the current one is done. Hidden lines take their turn too,
    // sound included, since nothing here looks at flag.
    if (lines[currentLine].IsDone() && currentLine < BonusTally::LINES - 1) {
        ++currentLine;
        StartLine(currentLine);
        PlaySound(SOUND_NEW_ITEM);
    }
    bool allDone = true;
    bool counting = false;
    for (TallyLine& l : lines) {
        l.Step(dt);
        if (!l.IsDone()) allDone = false;
        // The goal is 0 for a line counting down and its value otherwise. Comparing against it
        // matters most on the way down, where the state does not change on arrival and the sound
        // would go on.
        if (l.flag && l.IsCounting() && l.counter != (l.state == TallyLine::COUNTING_DOWN ? 0 : l.value)) {
            counting = true;
        }
    }
    counterClock += dt;
    // Several lines may count at once, as they do after a failed run; together they give one sound
    // per kCounterInterval.
    if (counting && (lastCounter < 0.0f || counterClock - lastCounter >= kCounterInterval)) {
        PlaySound(SOUND_COUNTER);
        lastCounter = counterClock;
    }
    return allDone && currentLine == BonusTally::LINES - 1;
}

int32_t GSSummaryMenuState::Update() {
    GSMenuState::Update();
    const float dt = g_StepTime;
    movie.Update();
    BonusTally* tally = Tally();
    switch (step) {
    case 0:
        if (panelBuilt && panel.GetStep() >= MenuStrip::STEP_OPEN) {
            PlaySound(SOUND_NEW_ITEM);
            step = 1;
        }
        break;
    case 1:
        if (StepLines(dt)) {
            step = 2;
            // A failed run first counts up like any other and then takes the lines back to 0 while
            // the movie's intro plays.
            if (failed) {
                movie.PlayRange("intro_start", "intro_end", true);
                for (TallyLine& l : lines) l.StartCountDown();
                PlaySound(SOUND_FAILED);
            } else {
                PlaySound(SOUND_TOTAL);
            }
        }
        break;
    case 2:
        StepLines(dt);
        if (tally != nullptr && tally->m_GalleryNews && unlockTimer < kUnlockTime) {
            // The timer runs at double speed, so it is full after half of kUnlockTime. Draw scales
            // the icon by it, and the tip comes when the icon has its full size.
            unlockTimer = std::min(kUnlockTime, unlockTimer + 2.0f * dt);
            if (unlockTimer >= kUnlockTime && !unlockTipShown) {
                unlockTipShown = true;
                if (g_GameWorld != nullptr) g_GameWorld->m_TipControl.ShowTip(kUnlockTip, nullptr, this);
            }
        }
        break;
    // Waits for the player: PressOk leads on from here. The lines are still stepped so that a
    // count down can finish.
    case 3:
        StepLines(dt);
        break;
    case 4:
        if (failed) {
            // Cuts short a count down that is still running, so the screen fades out on a total of
            // 0.
            for (TallyLine& l : lines) l.counter = 0;
        }
        if (GSTopState* top = GSTopState::Instance()) {
            top->PushFade(false, false);
            fadePushed = true;
        }
        step = 5;
        break;
    case 5:
        // Without a top state no fade was pushed, and waiting for one could hold the state here.
        if (!fadePushed || GSTopState::IsFadeComplete()) step = 6;
        break;
    default:
        break;
    }
    if (content != nullptr) {
        // The content's rectangle is read on each update, so both plates follow the panel while it
        // changes size.
        const Rect r = content->GetClientRect();
        body.SetPosition(r.x + r.w / 2, r.y + r.h / 2, false);
        body.SetSize(r.w + 20, r.h + 20, false);
        smallBody.SetPosition(r.x + r.w / 2, r.y + r.h - lineHeight, false);
        smallBody.SetSize(r.w, lineHeight * 3 / 2, false);
    }
    return step >= 6 ? 0 : -1;
}

void GSSummaryMenuState::AddDefaultButtons() {
    // Before step 3 a press completes the count instead of closing, so the prompt is held back
    // until then.
    if (step != 3) return;
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(28, kOkText);
}

void GSSummaryMenuState::SkipLines() {
    // The lines not reached yet take their values first.
    for (int32_t i = currentLine + 1; i < BonusTally::LINES; ++i) StartLine(i);
    // Must follow the loop above, because Finish copies value into the counter and StartLine is
    // what sets value.
    for (TallyLine& l : lines) l.Finish();
    // Keeps StepLines, which goes on running in step 3, from starting lines again.
    currentLine = BonusTally::LINES - 1;
    if (failed) {
        for (TallyLine& l : lines) l.StartCountDown();
        PlaySound(SOUND_FAILED);
        movie.PlayRange("intro_start", "intro_end", true);
    }
    step = 3;
    // Gives the unlock icon its full size at once.
    unlockTimer = kUnlockTime;
    PlaySound(SOUND_TOTAL);
}

void GSSummaryMenuState::PressOk() {
    // The first press completes the count, even while the panel is still opening, and the second
    // one leaves. From step 4 on presses do nothing.
    if (step <= 2) {
        SkipLines();
    } else if (step == 3) {
        // popFade chooses the way out: with it the screen fades through steps 4 and 5, without it
        // the state ends on the next update.
        if (popFade) {
            step = 4;
            if (failed) movie.PlayRange("outro_start", "outro_end", true);
        } else {
            step = 6;
        }
    }
}

void GSSummaryMenuState::OnMessage(States::GSMessage* message) {
    if (message != nullptr && message->fromMenu != 0 && message->code == MENU_PRESSED && okButton != nullptr &&
        message->itemId == okButton->GetId()) {
        PressOk();
    }
    GSMenuState::OnMessage(message);
}

void GSSummaryMenuState::DrawLines(const Rect& r, uint32_t depth) {
    BonusTally* tally = Tally();
    if (font == nullptr || tally == nullptr) return;
    int32_t y = r.y + kLineTop;
    for (int32_t i = 0; i < BonusTally::LINES; ++i) {
        const TallyLine& l = lines[i];
        // A hidden line takes no row. One that is shown but still idle keeps its row empty, so the
        // rows below do not move when it appears.
        if (!l.flag) continue;
        if (l.state != TallyLine::IDLE) {
            const lstring& label = text::Get(uint32_t(tally->GetLineLabel(i)));
            const int32_t half = font->GetWidth(label) / 2;
            const int32_t cx = r.x + 16 + half;
            DrawMenuText(font, LineStyle(TextStyle::ALIGN_CENTRE, 0xFFFFFFFFu, l.scale), label,
                         Rect{cx - half * 2, y, half * 4, lineHeight}, depth);
        }
        if (l.state >= TallyLine::COUNTING) {
            DrawMenuText(font, LineStyle(0, 0xFFFFFFFFu, 1.0f), lstring(GSMenuGraphics::FormatCash(l.counter), false),
                         Rect{r.x + widestLabel + kNumberGap, y, r.w, lineHeight}, depth);
        }
        y += lineHeight;
    }
}

void GSSummaryMenuState::Draw() {
    GSMenuState::Draw();
    if (content != nullptr) {
        const Rect r = content->GetClientRect();
        DrawLines(r, kLineDepth);
        body.Draw();
        if (step >= 1 && font != nullptr) {
            smallBody.Draw();
            const int32_t sum = GetCounterSum();
            // Multiplied in 64 bits before clamping: 3 x 1000000000 becomes 2147483647 and does
            // not wrap round.
            const int32_t total = int32_t(std::clamp<int64_t>(int64_t(multiplier) * sum, INT32_MIN, INT32_MAX));
            // Matches the small plate that Update places. With a line height of 20 the plate
            // covers 35 to 5 pixels above the bottom edge and this row 30 to 10, both centred on
            // 20.
            const int32_t y = r.y + r.h - lineHeight * 3 / 2;
            DrawMenuText(font, LineStyle(0, 0xFFFFFFFFu, 1.1f), text::Get(kTotalText),
                         Rect{r.x + 16, y, widestLabel + 10, lineHeight}, kTotalDepth);
            char sumText[GSMenuGraphics::kCashTextSize];
            GSMenuGraphics::FormatNumber(sum, sumText, int32_t(sizeof sumText), '$');
            char line[96];
            std::snprintf(line, sizeof line, "%d x %s = %s", multiplier, sumText, GSMenuGraphics::FormatCash(total));
            DrawMenuText(font, LineStyle(TextStyle::ALIGN_RIGHT, 0xFFFFFFFFu, 1.0f), lstring(line, false),
                         Rect{r.x + widestLabel, y, r.w - widestLabel - 8, lineHeight}, kTotalDepth);
        }
        BonusTally* tally = Tally();
        if ((step == 2 || step == 3) && tally != nullptr && tally->m_GalleryNews && unlockIcon != nullptr) {
            // Grows from 0 to 48 pixels, with 24 at half the time, centred on the content's top
            // right corner.
            const float size = 48.0f * unlockTimer / kUnlockTime;
            const float cx = float(r.x + r.w), cy = float(r.y);
            DrawMenuQuad(unlockIcon, cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, 0.0f, 0.0f, 1.0f,
                         1.0f, kIconDepth, 0xFFFFFFFFu);
        }
    }
    movie.Draw();
}

void GSSummaryMenuState::Stop() {
    GSMenuState::Stop();
    // Released here because Unload waits until the archive's name is off the list.
    if (archive != nullptr) ReleaseArchive(&archive);
    BonusTally* tally = Tally();
    if (tally == nullptr) return;
    // A failed run is not paid. The payment has to come before the Reset below, which empties the
    // tally.
    if (!failed && g_PlayerProfile != nullptr) g_PlayerProfile->PayBonusTally();
    // The values, the unlock byte and the extra total go (the failed byte with them:
    // the next run starts clean).
    tally->Reset();
}

int32_t GSSummaryMenuState::Unload() {
    if (unloadStep == 0) {
        // The sounds let go of their samples before Cleanup releases the bank.
        for (int32_t i = 0; i < SOUND_COUNT; ++i) {
            sounds[i].Release();
            soundAttached[i] = false;
        }
        unloadStep = 1;
    }
    if (unloadStep == 1) {
        // Only a failed run loaded a movie. Its unloading may take several calls, and unloadStep
        // keeps the place between them.
        if (failed && !movie.UnloadOwnMovie()) return -1;
        unloadStep = 2;
    }
    if (unloadStep == 2) {
        if (IsArchiveListed(kArchiveName)) return -1;
        unloadStep = 3;
    }
    return GSMenuState::Unload();
}

void GSSummaryMenuState::Cleanup() {
    SoundArchive::Release(&soundBank);
    MuteWorld(false);
    // Takes back only a fade that step 4 really pushed; an exit without one has nothing to pop.
    if (popFade && fadePushed) {
        if (GSTopState* top = GSTopState::Instance()) top->PopFade(true, false);
        fadePushed = false;
    }
    panel.DeactivateFocusGroup();
    // The content and the button go with the list, so both pointers and the panel's own copy of
    // the button are cleared after it.
    panel.GetItemList().Clear(true);
    content = nullptr;
    okButton = nullptr;
    panel.SetOkButton(nullptr);
    DetachDialog();
    GSMenuState::Cleanup();
}
