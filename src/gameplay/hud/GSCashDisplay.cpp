/*
 * Runs a ring of cash entries through loading, counting and release, and draws the total together
 * with the entry at the head. AddCash fills a free entry and appends its index; Update moves just
 * the head through StepEntry, which hands the visible part to PlayStep. PlayStep copies the text's
 * remaining value back into the entry's amount, and GetShownTotal subtracts those amounts from the
 * tally, so the counting text and the total move together. Releasing a movie is polled, so an
 * entry can stay occupied for several steps after it has played.
 */
#include "gameplay/hud/GSCashDisplay.h"

#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/LString.h"
#include "core/Text.h"
#include "gameplay/hud/GSFlashPriority.h"
#include "gameplay/hud/HudText.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

void CopyText(char* out, size_t capacity, const char* text) { std::snprintf(out, capacity, "%s", text ? text : ""); }

// A negative index, which is also the reset value, counts as not reached, so a movie without the
// label never triggers that cue.
bool Reached(const CashAnim& anim, int32_t label) {
    const int32_t index = anim.labels[label];
    return index >= 0 && anim.dialog.HasReachedLabel(index);
}

void PlayIconFor(GSCashIcon& icon, int32_t amount) {
    if (amount < 0) {
        icon.PlayLose();
    } else {
        icon.PlayCollect();
    }
}

} // namespace

// The priority pointer is only stored here; null is allowed and leaves the movies unarbitrated.
// The count-up starts at 0, which keeps the total undrawn until the factor is raised.
GSCashDisplay::GSCashDisplay(GSFlashPriority* priority) : m_Priority(priority) {
    SetBorderWidth(0);
    SetDepth(kTotalDepth);
    m_CountUp.value = 0.0f;
    m_CountUp.target = 0.0f;
    m_CountUp.rate = 1.0f;
    Reset();
}

void GSCashDisplay::Reset() {
    m_Icon.Place();
    m_TotalStyle = TextStyle{};
    m_TotalStyle.fixedPitch = 0;
    m_TotalStyle.spacing = static_cast<uint16_t>(-3);
    m_TotalStyle.lineSpacing = -4;
    m_TotalStyle.colour = 0xFF008000u;
    m_TotalStyle.shadowColour = 0xFF000000u;
    for (CashAnim& anim : m_Anims) ResetEntry(anim);
}

int32_t GSCashDisplay::GetHeadIndex() const {
    if (m_QueueCount <= 0) return -1;
    // m_Write is the next slot to fill, so the head lies m_QueueCount slots behind it; adding
    // kEntries keeps the operand from going negative. With m_Write 2 and three queued: (2 - 3 + 8)
    // % 8 = 7.
    return m_Queue[(m_Write - m_QueueCount + kEntries) % kEntries];
}

// The request goes into the first FREE entry while the ring records the order, so entry index and
// queue position are unrelated. Texts are copied and cut to the entry's buffers. From here on the
// whole amount is held back from the shown total, even while the entry waits its turn.
uint8_t GSCashDisplay::AddCash(const CashRequest& request) {
    int32_t free = -1;
    for (int32_t i = 0; i < kEntries && free < 0; ++i) {
        if (m_Anims[i].state == CashAnim::FREE) free = i;
    }
    if (m_QueueCount >= kEntries || free < 0) {
        DebugPrint("[GSCashDisplay::AddCash] WARNING: No space cash in queue - no cash animation will occur\n");
        return kRefused;
    }
    CashAnim& anim = m_Anims[free];
    m_Queue[m_Write] = free;
    m_Write = (m_Write + 1) % kEntries;
    ++m_QueueCount;

    CopyText(anim.movieName, sizeof anim.movieName, request.movieName);
    anim.bank = request.bank ? request.bank : g_GraphicsBank;
    anim.amount = request.amount;
    anim.textX = request.textX;
    anim.textY = request.textY;
    anim.movieX = request.movieX;
    anim.movieY = request.movieY;
    anim.movieAlignment = request.movieAlignment;
    anim.showText = request.showText;
    CopyText(anim.message, sizeof anim.message, request.message);
    anim.flags = request.flags;
    anim.callbackArgument = request.callbackArgument;
    anim.callback = request.callback;
    anim.priority = request.priority;
    anim.text.value = float(request.amount);
    anim.text.SetPosition(request.textX, request.textY, true);
    if (request.movieAlignment != 1) anim.dialog.SetAlignment(anim.dialog.GetHAlign(), request.movieAlignment);
    anim.dialog.SetPosition(request.movieX, request.movieY, true);
    anim.state = CashAnim::STARTING;

    anim.id = m_NextId;
    m_NextId = m_NextId >= kLastId ? 0 : uint8_t(m_NextId + 1);

    // When the early load finds no room the flag is dropped, because StepEntry skips loading for
    // entries that still carry it; without the flag it tries again at the head.
    if (anim.HasMovie() && (anim.flags & CashRequest::LOAD_AT_ONCE) && !StartFlashAnim(anim)) {
        anim.flags &= uint8_t(~CashRequest::LOAD_AT_ONCE);
    }
    return anim.id;
}

uint8_t GSCashDisplay::AddAmount(int32_t amount, int32_t priority) {
    CashRequest request;
    request.amount = amount;
    request.movieX = 320;
    request.movieY = 237;
    request.movieAlignment = 1;
    request.showText = false;
    request.priority = priority;
    return AddCash(request);
}

// Answers true both when the movie was started and when it was given up after the timeout. In the
// second case the name is emptied, so HasMovie turns false and the entry goes on without a movie.
bool GSCashDisplay::StartFlashAnim(CashAnim& anim) {
    T_ARCBANK* bank = anim.bank;
    if (bank) {
        const int32_t needed = T_ARCBANK::SlotsForArchive(anim.movieName, bank, false);
        const int32_t free = bank->LargestFreeRun();
        if (needed > free) {
            // Each failed try takes one step's time off the 1 second set by ResetEntry. At 0.25 s
            // a step the wait reads 0.75, 0.5, 0.25, and the fourth try gives up.
            anim.loadWait -= States::GetStepTime();
            if (anim.loadWait > 0.0f) {
                DebugPrint("[GSCashDisplay::StartFlashAnim] WARNING: Out of memory loading flash archive - %.2f seconds "
                           "remaining before timeout\n",
                           double(anim.loadWait));
                return false;
            }
            anim.movieName[0] = '\0';
            anim.bank = nullptr;
            DebugPrint("[GSCashDisplay::StartFlashAnim] WARNING: Time out on load flash archive in cash display - "
                       "continuing without animation\n");
            return true;
        }
    }
    anim.movie.Load(anim.movieName, bank, g_SoundBank, nullptr, 0);
    anim.dialog.SetMovie(&anim.movie);
    if (anim.movieAlignment != 1) anim.dialog.SetAlignment(anim.dialog.GetHAlign(), anim.movieAlignment);
    anim.dialog.PlayAll();
    anim.wholeMovie = true;
    anim.bonusSwing = false;
    return true;
}

void GSCashDisplay::Announce(const CashAnim& anim, int32_t value) {
    if (States::BaseState* root = GetRootState()) {
        root->Broadcast(nullptr, anim.message, int32_t(anim.id), value);
    }
}

// Runs after ResetEntry, which leaves id, message, flags and callback in place for it.
void GSCashDisplay::EndActions(CashAnim& anim) {
    if (anim.callback) anim.callback(anim.id, anim.callbackArgument);
    if (anim.message[0] && (anim.flags & CashRequest::BROADCAST_AT_END)) Announce(anim, 2);
}

// Stops and detaches the dialog before its movie is unloaded. The amount becomes 0 here, so an
// entry left UNLOADING takes nothing more off the shown total.
void GSCashDisplay::ResetEntry(CashAnim& anim) {
    anim.amount = 0;
    anim.textX = anim.textY = anim.movieX = anim.movieY = 0;
    anim.movieName[0] = '\0';
    anim.bank = nullptr;
    anim.loadWait = 1.0f;
    anim.dialog.Stop();
    anim.dialog.Detach();
    anim.dialog.SetPingPong(false);
    anim.dialog.SetPaused(false);
    anim.text.Hide(true);
    anim.text.shown = false;
    anim.text.paused = false;
    anim.text.counting = false;
    anim.text.value = 0.0f;
    for (int32_t& label : anim.labels) label = -1;
    anim.wholeMovie = false;
    anim.bonusSwing = false;
    anim.state = anim.movie.Unload() ? CashAnim::FREE : CashAnim::UNLOADING;
    anim.dialog.SetAlignment(1, 1);
    anim.dialog.SetRect(320, 237, kMovieDepth, 590, 465, true);
    anim.text.SetAlignment(1, 1);
    anim.text.SetDepth(kTotalDepth);
}

// Returns true once the entry is FREE, which tells Update to drop it from the queue.
bool GSCashDisplay::StepEntry(CashAnim& anim) {
    switch (anim.state) {
    case CashAnim::FREE: return true;
    case CashAnim::STARTING:
        if (anim.HasMovie() && !(anim.flags & CashRequest::LOAD_AT_ONCE) && !StartFlashAnim(anim)) return false;
        if (anim.message[0] && (anim.flags & CashRequest::BROADCAST_AT_START)) Announce(anim, 1);
        // Only a movie with text has to wait: its labels cue the text and are looked up when the
        // movie is ready.
        anim.state = anim.HasMovie() && anim.showText ? CashAnim::WAITING : CashAnim::PLAYING;
        return false;
    case CashAnim::WAITING:
        if (anim.movie.IsReady()) {
            anim.labels[CashAnim::INTRO_START] = anim.movie.FindLabelIndex("intro_start");
            anim.labels[CashAnim::INTRO_END] = anim.movie.FindLabelIndex("intro_end");
            anim.labels[CashAnim::BONUS_START] = anim.movie.FindLabelIndex("bonus_seq_start");
            anim.labels[CashAnim::BONUS_END] = anim.movie.FindLabelIndex("bonus_seq_end");
            anim.state = CashAnim::PLAYING;
        }
        return false;
    case CashAnim::PLAYING:
        if (PlayStep(anim)) anim.state = CashAnim::ENDED;
        return false;
    case CashAnim::ENDED:
        ResetEntry(anim);
        // The callback and end broadcast are put off until the movie is gone; the UNLOADING case
        // then makes them.
        if (anim.state == CashAnim::UNLOADING) return false;
        EndActions(anim);
        return true;
    case CashAnim::UNLOADING:
        if (!anim.movie.Unload()) return false;
        anim.state = CashAnim::FREE;
        EndActions(anim);
        return true;
    default: anim.state = CashAnim::FREE; return true;
    }
}

// One branch of the chain runs per step, so with a movie the text shows at "intro_start" and
// begins to count in a later step, at "intro_end". Without a movie the count starts at once. A
// movie without text triggers neither the count nor the icon here.
bool GSCashDisplay::PlayStep(CashAnim& anim) {
    CashText& text = anim.text;
    bool done = false;
    if (anim.HasMovie()) {
        // Asked before the dialog moves, so a pause already holds for this step; Dialog::SetPaused
        // passes it on to the text.
        if (m_Priority) m_Priority->UpdatePriority(anim.priority, &anim.dialog);
        anim.dialog.Update();
        if (anim.showText) {
            if (!text.shown && Reached(anim, CashAnim::INTRO_START)) {
                text.Show(false);
            } else if (!text.counting && Reached(anim, CashAnim::INTRO_END)) {
                text.counting = true;
                PlayIconFor(m_Icon, anim.amount);
            } else if (anim.amount > 1000 || anim.amount < -1000) {
                // The bonus sequence swings back and forth while a large amount counts.
                if (!anim.bonusSwing && anim.labels[CashAnim::BONUS_START] >= 0 &&
                    anim.labels[CashAnim::BONUS_END] >= 0 && Reached(anim, CashAnim::BONUS_START)) {
                    anim.dialog.SetPingPong(true);
                    anim.dialog.SetRangeByLabelIndex(anim.labels[CashAnim::BONUS_START],
                                                     anim.labels[CashAnim::BONUS_END], false);
                    anim.bonusSwing = true;
                    anim.wholeMovie = false;
                }
            } else if (!anim.wholeMovie) {
                anim.dialog.PlayAll();
                anim.wholeMovie = true;
                anim.bonusSwing = false;
            }
        }
        done = anim.dialog.IsFinished() && !text.IsVisible();
    } else if (text.shown && !text.IsVisible()) {
        done = true;
    } else if (!text.shown) {
        text.Show(!anim.showText);
        text.counting = true;
        PlayIconFor(m_Icon, anim.amount);
    }
    if (!anim.showText && text.IsHiding()) text.Hide(true);
    text.Update();
    // Cut toward zero: a text value of 12.9 leaves 12 held back from the total.
    anim.amount = int32_t(text.value);
    return done;
}

void GSCashDisplay::Update() {
    GUIElement::Update();
    m_Icon.Update();
    m_CountUp.UpdateFrame();
    if (m_QueueCount <= 0) return;
    // The count drops after StepEntry has run the end callback, so a callback still sees its own
    // animation queued.
    if (StepEntry(m_Anims[GetHeadIndex()])) --m_QueueCount;
    for (const CashAnim& anim : m_Anims) {
        if (anim.state != CashAnim::FREE) return;
    }
    // Reached only in a step that began with a queue and left every entry FREE, so an idle display
    // does not repeat the call.
    m_Icon.PlayIdle();
}

// With a tally of 1500, one entry with 500 left and a count-up of 0.5, this gives (1500 - 500) x
// 0.5 = 500. Every occupied entry is subtracted, not just the head. The sum is kept in 64 bits and
// clamped before narrowing; without a career the tally is 0.
int32_t GSCashDisplay::GetShownTotal() const {
    CareerState* career = PlayerProfile::GetCareerState();
    int64_t total = career ? career->GetBonusTally().GetTotal() : 0;
    for (const CashAnim& anim : m_Anims) {
        if (anim.state != CashAnim::FREE) total -= anim.amount;
    }
    return int32_t(std::clamp<int64_t>(int64_t(double(total) * double(m_CountUp.value)), INT32_MIN, INT32_MAX));
}

// The highlight sits on the total at rest and moves to the label while amounts are queued.
// GetLabelColour must use the same test, or both texts could take the same colour.
uint32_t GSCashDisplay::GetTotalColour(uint32_t alpha) const {
    const bool queued = m_QueueCount > 0 && !m_Quit;
    return queued ? HudText::TextColour(alpha) : HudText::WithAlpha(kHighlight, alpha);
}

uint32_t GSCashDisplay::GetLabelColour(uint32_t alpha) const {
    const bool queued = m_QueueCount > 0 && !m_Quit;
    return queued ? HudText::WithAlpha(kHighlight, alpha) : HudText::TextColour(alpha);
}

void GSCashDisplay::Draw() {
    if (m_Hidden) return;
    m_Icon.Draw();
    // Rounds to the nearest step and caps at opaque: 0.5 gives 127.5 + 0.5 = 128. At 0 both texts
    // are skipped.
    const uint32_t alpha = uint32_t(std::min(int32_t(m_CountUp.value * 255.0f + 0.5f), 255));
    if (alpha > 0) {
        char total[32];
        GSMenuGraphics::FormatNumber(GetShownTotal(), total, int32_t(sizeof total), '$');
        TextStyle style = m_TotalStyle;
        style.flags = TextStyle::ALIGN_RIGHT;
        style.scale = 1.0f;
        style.colour = GetTotalColour(alpha);
        style.shadowColour = HudText::ShadowColour(alpha);
        HudText::Draw(HudText::Medium(), style, total, HudText::MakeRect(25, 23, 153, 465), kTotalDepth);
        style.flags = 0;
        style.scale = 1.1f;
        style.colour = GetLabelColour(alpha);
        HudText::Draw(HudText::Small(), style, text::Get(kLabelText), HudText::MakeRect(25, 5, 590, 465),
                      kTotalDepth);
    }
    const int32_t head = GetHeadIndex();
    if (head < 0) return;
    CashAnim& anim = m_Anims[head];
    if (anim.state != CashAnim::PLAYING) return;
    if (anim.HasMovie()) {
        anim.dialog.SetDepth(kMovieDepth);
        anim.dialog.Draw();
    }
    if (anim.showText) {
        anim.text.SetDepth(kTotalDepth);
        anim.text.Draw();
    }
}

void GSCashDisplay::ReleaseNow() {
    // When a single pass settles everything, nothing is left to force.
    if (Unload()) return;
    for (CashAnim& anim : m_Anims) {
        anim.movie.ReleaseNow();
        anim.state = CashAnim::FREE;
    }
    m_QueueCount = 0;
    m_Icon.Movie().ReleaseNow();
}

// The first poll resets the active entries; later polls find the slow ones UNLOADING and ask
// again. Entries leave without EndActions, so owners get no callback or end message. The queue
// count is zeroed only when no entry is busy.
bool GSCashDisplay::Unload() {
    bool busy = false;
    for (CashAnim& anim : m_Anims) {
        if (anim.state == CashAnim::UNLOADING) {
            if (anim.movie.Unload()) {
                anim.state = CashAnim::FREE;
            } else {
                busy = true;
            }
        } else if (anim.state != CashAnim::FREE) {
            ResetEntry(anim);
            busy = busy || anim.state != CashAnim::FREE;
        }
    }
    if (!busy) m_QueueCount = 0;
    const bool iconGone = m_Icon.Unload();
    return !busy && iconGone;
}
