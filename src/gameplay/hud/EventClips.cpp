/*
 * Plays the HUD clips for events, missions and the driving state as small state machines over a
 * flash dialog. Requests set a state or start a clip, and Update carries the sequence on when
 * ClipDone reports the current clip finished. Meters work differently: their value is turned into
 * a time between two labels and the dialog is held there. Widgets with a second movie or an
 * archive load it beside their own, and their Unload has to give up both.
 */
#include "gameplay/hud/EventClips.h"

#include "core/ArcBank.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/LString.h"
#include "core/Text.h"
#include "gameplay/hud/HudLinks.h"
#include "gameplay/hud/HudText.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>
#include <cstdio>

// ---- Resource icon flash ----

GSResourceIconFlash::GSResourceIconFlash() {
    m_Dialog.SetAlignment(1, 3);
    m_Dialog.SetRect(320, 5, 65423, 100, 100, true);
}

void GSResourceIconFlash::Start(bool gain, int32_t resourceIndex, T_ARCBANK* bank) {
    char movie[64];
    std::snprintf(movie, sizeof movie, "%s", BuildResourceName(gain ? "GainFlash" : "LossFlash", 1));
    Load(movie, bank);
    char icons[32];
    std::snprintf(icons, sizeof icons, "ResIconArc%d", resourceIndex);
    m_IconArchive = bank ? bank->StreamArchive(icons, T_ARCBANK::SlotsForArchive(icons, bank, false), -1, 0)
                         : StreamArchive(icons, -1);
    if (!m_IconArchive) DebugPrint("ERROR: GSResourceIconFlash: %s could not be streamed\n", icons);
    m_Resource = resourceIndex;
    m_Requested = true;
    m_Started = m_Finished = false;
}

void GSResourceIconFlash::Update() {
    GUIElement::Update();
    if (m_Requested && !m_Started && IsReady()) {
        // The flash waits until the archive has either loaded or failed. A failed one must not
        // block it; the movie then plays with its own image.
        if (m_IconArchive && m_IconArchive->GetState() != ARCHIVE_LOADED && m_IconArchive->GetState() != ARCHIVE_FAILED) {
            return;
        }
        if (m_IconArchive && m_IconArchive->IsLoaded()) {
            char name[32];
            std::snprintf(name, sizeof name, "ResIcon%d", m_Resource);
            if (auto* icon = static_cast<PCMaterial*>(static_cast<ArchivePC*>(m_IconArchive)->GetMaterial(name))) {
                m_Movie.SetImage(2, icon, nullptr);
            }
        }
        m_Dialog.PlayAll();
        m_Started = true;
    }
    if (!m_Started || m_Finished) return;
    RequestPriority(kPriority);
    m_Dialog.Update();
    if (m_Dialog.IsFinished()) m_Finished = true;
}

bool GSResourceIconFlash::Unload() {
    if (m_IconArchive) ReleaseArchive(&m_IconArchive);
    // With these cleared, an Update between two polls cannot start the clip again; m_Finished
    // stays as it was.
    m_Requested = m_Started = false;
    return HudClipWidget::Unload();
}

// ---- Delivery clip ----

GSDeliveryClip::GSDeliveryClip() {
    // Right-aligned at x 615, under the bonus clock whose right edge stands there too:
    // centred on 615 the panel would hang half off the 640-wide screen.
    m_Dialog.SetAlignment(2, 1);
    m_Dialog.SetPosition(615, 60, true);
    m_Dialog.SetDepth(65326);
}

void GSDeliveryClip::Start() {
    m_ClipState = INTRO;
    m_Ended = false;
    m_DeliveryMode = false;
}

void GSDeliveryClip::Lose() {
    if (!m_Ended) m_ClipState = LOSE;
}

void GSDeliveryClip::End(bool won) {
    if (m_Ended) return;
    m_Ended = true;
    m_ClipState = m_DeliveryMode ? (won ? DELIVERY_WIN : DELIVERY_LOST) : (won ? OUTRO_WIN : OUTRO_LOSE);
}

void GSDeliveryClip::Bonus() {
    // In delivery mode a bonus would fall back to HOLD and show the end of the intro instead of
    // the delivery.
    if (!m_Ended && !m_DeliveryMode) m_ClipState = BONUS;
}

void GSDeliveryClip::Delivery() {
    if (m_Ended || m_DeliveryMode) return;
    m_DeliveryMode = true;
    m_ClipState = DELIVERY;
}

// A request overwrites m_ClipState without cutting the clip that plays, so if two come before it
// finishes, the later one is played. After playing, a case sets the state to run when its clip is
// done: INTRO plays "intro" and leaves HOLD, which then holds "intro_end".
void GSDeliveryClip::Step() {
    switch (m_ClipState) {
    case STOP: m_Dialog.Stop(); break;
    case INTRO:
        PlayNamed("intro");
        m_ClipState = HOLD;
        break;
    case HOLD: Hold("intro_end"); break;
    // The state stays LOSE, so the clip starts over each time it finishes until another request
    // comes.
    case LOSE: PlayNamed("lose"); break;
    case BONUS:
        PlayNamed("bonus");
        m_ClipState = HOLD;
        break;
    case OUTRO_WIN:
        PlayNamed("outro_win");
        m_ClipState = STOP;
        break;
    case OUTRO_LOSE:
        PlayNamed("outro_lose");
        m_ClipState = STOP;
        break;
    case DELIVERY:
        PlayNamed("delivery");
        m_ClipState = DELIVERY_HOLD;
        break;
    case DELIVERY_HOLD: Hold("delivery_end"); break;
    case DELIVERY_WIN:
        PlayNamed("delivery_win");
        m_ClipState = STOP;
        break;
    case DELIVERY_LOST:
        PlayNamed("delivery_lost");
        m_ClipState = STOP;
        break;
    default: break;
    }
}

// Once STOP has stopped the dialog, Step is not run again until a request changes the state.
void GSDeliveryClip::Update() {
    GUIElement::Update();
    m_Dialog.Update();
    // A held clip has finished at once: the next request plays as soon as it comes.
    if (ClipDone() && !(m_ClipState == STOP && m_Dialog.GetMode() == FlashDialog::MODE_STOPPED)) Step();
}

// ---- Mission countdown ----

GSMissionCountdown::GSMissionCountdown() {
    m_Dialog.SetAlignment(1, 3);
    m_Dialog.SetPosition(320, 5, true);
}

void GSMissionCountdown::Start() {
    // One play covers the whole countdown, so reaching its end at "lost_start" means the time ran
    // out. m_ClipState is 2 while counting, 3 for the result, 4 for the outro and 5 when done.
    Play("10secs", "lost_start");
    m_ClipState = 2;
    m_Lost = false;
}

void GSMissionCountdown::Cancel() {
    if (m_ClipState != 2) return;
    Play("outro_start", "outro_end");
    m_ClipState = 4;
}

int32_t GSMissionCountdown::SecondsShown() const {
    const float playhead = m_Dialog.GetPlayhead();
    for (int32_t n = 10; n >= 1; --n) {
        char label[16];
        std::snprintf(label, sizeof label, "%dsecs", n);
        // With the playhead between "7secs" and "6secs", n = 6 is the first label still ahead and
        // 7 is returned. Before "10secs" the sum would be 11, so it is capped at 10.
        if (LabelTime(label) > playhead) return std::min(n + 1, 10);
    }
    return 1;
}

void GSMissionCountdown::Won() {
    if (m_ClipState <= 1) {
        m_ClipState = 5;
        return;
    }
    // The second is read before Play moves the playhead; at 7 the clip runs from "7secs_won_start"
    // to "7secs_won_end".
    const int32_t n = SecondsShown();
    char start[32], end[32];
    std::snprintf(start, sizeof start, "%dsecs_won_start", n);
    std::snprintf(end, sizeof end, "%dsecs_won_end", n);
    Play(start, end);
    m_ClipState = 3;
}

void GSMissionCountdown::Update() {
    GUIElement::Update();
    if (m_ClipState >= 2 && m_ClipState <= 4) {
        RequestPriority(kPriority);
    } else {
        m_Dialog.SetPaused(true);
    }
    m_Dialog.Update();
    if (!ClipDone()) return;
    switch (m_ClipState) {
    case 2:
        Play("lost_start", "lost_end");
        m_Lost = true;
        m_ClipState = 3;
        break;
    case 3:
        Play("outro_start", "outro_end");
        m_ClipState = 4;
        break;
    case 4:
        m_Dialog.Stop();
        m_ClipState = 5;
        break;
    default: break;
    }
}

// ---- Mission score ----

GSMissionScore::GSMissionScore() {
    SetRect(400, 30, 65315, 120, 30, true);
    m_Dialog.SetAlignment(0, 3);
}

// Polling this is what starts the intro, so the owner has to call it. The label time is kept for
// Update, which holds the movie there after a clip.
bool GSMissionScore::IsReady() {
    if (!HudClipWidget::IsReady()) return false;
    if (!m_Started) {
        m_Started = true;
        m_IntroEnd = LabelTime("intro_end");
        PlayNamed("intro");
        m_ClipPlaying = true;
    }
    return true;
}

void GSMissionScore::Collect() {
    if (m_ClipState != COUNTING && m_ClipState != LOST) return;
    PlayNamed("collect");
    m_ClipPlaying = true;
}

void GSMissionScore::OutroWin() {
    // DONE keeps Update from going back to the end of the intro, and Collect is refused in this
    // state.
    m_ClipState = DONE;
    PlayNamed("outro_win");
    m_ClipPlaying = true;
}

void GSMissionScore::Update() {
    GUIElement::Update();
    m_Dialog.SetPosition(int32_t(GetX()) - 170, int32_t(GetY()) - 8, true);
    m_Dialog.SetDepth(GetDepth() - 20);
    m_Dialog.Update();
    // After a clip the movie holds at the end of its intro (the win outro holds its end).
    if (m_ClipPlaying && ClipDone() && m_ClipState != DONE) {
        HoldAt(m_IntroEnd);
        m_ClipPlaying = false;
    }
}

void GSMissionScore::Draw() {
    m_Dialog.Draw();
    const uint32_t alpha = HudText::AlphaOf(GetOpacity());
    TextStyle style;
    style.fixedPitch = 0;
    style.spacing = static_cast<uint16_t>(-3);
    style.flags = TextStyle::ALIGN_CENTRE;
    style.colour = HudText::TextColour(alpha);
    style.shadowColour = HudText::ShadowColour(alpha);
    char score[32];
    std::snprintf(score, sizeof score, "%d / %d", m_Count, m_Total);
    HudText::Draw(HudText::Medium(), style, score, GetClientRect(), GetDepth() + 10);
    GSMenuGraphics::DrawElementText(*this, text::Get(kLabelText), 0, -18, 2, 0);
}

// ---- Damage bar ----

GSDamageBar::GSDamageBar() {
    m_Dialog.SetPosition(320, 440, true);
    m_Overlay.SetAlignment(1, 1);
    m_Overlay.SetPosition(320, 440, true);
    m_Overlay.SetDepth(kDepth + 5);
}

void GSDamageBar::Load(const char* barMovie, const char* overlayMovie, T_ARCBANK* bank) {
    HudClipWidget::Load(barMovie, bank);
    m_OverlayMovie.Load(overlayMovie, bank, nullptr, nullptr, 0);
    m_Overlay.SetMovie(&m_OverlayMovie);
}

bool GSDamageBar::IsReady() { return HudClipWidget::IsReady() && m_Overlay.IsMovieReady(); }

bool GSDamageBar::Unload() {
    m_Overlay.Stop();
    m_Overlay.Detach();
    const bool overlay = m_OverlayMovie.Unload();
    const bool bar = HudClipWidget::Unload();
    return overlay && bar;
}

float GSDamageBar::BarTime(float value) const {
    const float start = LabelTime("bar_start"), end = LabelTime("bar_end");
    // A full bar sits at "bar_start" and an empty one at "bar_end"; 75 lies a quarter of the way
    // along, and values outside 0 to 100 are clamped.
    return (1.0f - std::clamp(value, 0.0f, 100.0f) / 100.0f) * (end - start) + start;
}

void GSDamageBar::SetValue(float value) {
    const float v = std::clamp(value, 0.0f, 100.0f);
    // A running overlay clip, the intro and outro included, is not cut short by a hit. The drop is
    // judged against the old m_Value, so that is updated afterwards.
    const bool overlayBusy = m_Overlay.GetMode() == FlashDialog::MODE_PLAYING && !m_Overlay.IsFinished();
    if (v < m_Value && !overlayBusy) m_Overlay.PlayRange("bad_hit_start", "bad_hit_end", true);
    m_Value = v;
    HoldAt(BarTime(v));
}

void GSDamageBar::Update() {
    GUIElement::Update();
    m_Dialog.Update();
    m_Overlay.Update();
}

void GSDamageBar::Draw() {
    m_Dialog.Draw();
    m_Overlay.Draw();
}

// ---- Drain meter ----

GSDrainMeter::GSDrainMeter() {
    m_Dialog.SetPosition(373, 372, true);
    m_Dialog.SetDepth(65315);
}

float GSDrainMeter::MeterTime(float fraction) const {
    const float full = LabelTime("full"), none = LabelTime("none");
    // A fraction of 1 gives "full", 0 gives "none" and 0.25 lies three quarters of the way to
    // "none".
    return full + (1.0f - fraction) * (none - full);
}

// Going from 2 to 3 while the meter is up just stores the count. Going from 3 to 2 drains from
// full, whatever was playing. Sending 0 twice stops even a running drain, and a drop below 0
// changes the count alone.
void GSDrainMeter::SetCount(int32_t count) {
    const int32_t before = m_Count;
    m_Count = count;
    if (count > before) {
        if (m_ClipState == OFF || m_ClipState == OUTRO) {
            m_ClipState = INTRO;
            PlayNamed("intro");
        }
    } else if (count == before) {
        if (count == 0) {
            m_Dialog.Stop();
            m_ClipState = OFF;
        }
    } else if (count >= 0) {
        m_ClipState = DRAINING;
        m_Fraction = 1.0f;
    }
}

void GSDrainMeter::Update() {
    GUIElement::Update();
    m_Dialog.Update();
    switch (m_ClipState) {
    case INTRO:
    case WAITING:
        if (ClipDone()) {
            m_ClipState = WAITING;
            PlayNamed("waiting");
        }
        break;
    case DRAINING:
        // The time is set before the fraction is lowered, so a fresh drain shows full for one
        // step. At 0.2 a second, 0.5 left lasts 2.5 s.
        HoldAt(MeterTime(m_Fraction));
        m_Fraction -= 0.2f * States::GetStepTime();
        if (m_Fraction > 0.0f) {
            GetHudLinks().SetPlayerDrain();
        } else {
            Play("none", "outro_end");
            m_ClipState = OUTRO;
        }
        break;
    case OUTRO:
        if (!ClipDone()) break;
        // With a count still left, the meter comes back with its intro; otherwise it closes.
        if (m_Count < 1) {
            m_ClipState = OFF;
            m_Dialog.Stop();
        } else {
            m_ClipState = INTRO;
            PlayNamed("intro");
        }
        break;
    default: break;
    }
}
