/*
 * Turns collisions of the player's vehicles into cash and combos. Scan reads the queued collision
 * events, OnCollision works out which vehicle was struck, and CountHit pays for it and raises the
 * combo. Update runs the combo window down; when it ends, the counter plays its outro and then
 * reports back through ComboEnd, which pays the bonus and queues a movie for Update to stream and
 * play. Load has to come first, as hits are ignored until the tracker is active.
 */
#include "gameplay/hud/CrashCash.h"

#include "actors/vehicles/GSVehicle.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/Events.h"

#include <algorithm>
#include <cstdio>

constexpr const char* GSCrashCash::kComboMovies[];

namespace {

constexpr const char* kCounterMovie = "crash_combo";

BonusTally* Tally() { return g_PlayerProfile ? &g_PlayerProfile->GetCareer().GetBonusTally() : nullptr; }

bool Joined(const VehicleMover* a, const VehicleMover* b) {
    if (a == nullptr || b == nullptr) return false;
    bool joined = false;
    a->ForEachJoined([&](const VehicleMover* v) {
        if (v == b) joined = true;
        return !joined;
    });
    return joined;
}

} // namespace

// --- The counter clip. ---

GSComboCounter::GSComboCounter(GSCrashCash* owner) : m_Owner(owner) {
    m_Dialog.SetAlignment(0, 3);
    m_Dialog.SetPosition(25, 116, true);
    m_Dialog.SetDepth(kDepth);
}

void GSComboCounter::Update() {
    if (m_OutroPlaying && ClipDone()) Pay();
    RequestWhileShowing(kPriority);
    m_Dialog.Update();
}

// The count is taken and m_Pending cleared before the owner is told, so one outro pays once.
void GSComboCounter::Pay() {
    m_OutroPlaying = false;
    const int32_t n = m_Pending;
    m_Pending = 0;
    m_ClipState = 0;
    if (n > 0 && m_Owner != nullptr) m_Owner->ComboEnd(n);
}

void GSComboCounter::Show(int32_t count) {
    // A combo still waiting for its outro is paid before the new one shows.
    if (m_OutroPlaying) Pay();
    m_Shown = count;
    m_ClipState = 1;
    if (count <= 1) {
        Play("intro_start", "intro_end");
    } else {
        char name[16];
        std::snprintf(name, sizeof name, "x%d", static_cast<int>(count));
        PlayNamed(name);
    }
}

// The count moves from shown to pending, so a second call finds 0 and returns. With 4 shown,
// "x4_outro" plays and 4 waits in m_Pending for Pay.
void GSComboCounter::Outro() {
    if (m_Shown <= 0) return;
    char name[24];
    std::snprintf(name, sizeof name, "x%d_outro", static_cast<int>(m_Shown));
    PlayNamed(name);
    m_Pending = m_Shown;
    m_Shown = 0;
    m_OutroPlaying = true;
}

// Both counts are dropped unpaid; a caller that wants them paid reads them first, as BankCombo
// does.
void GSComboCounter::Clear() {
    m_Shown = m_Pending = 0;
    m_OutroPlaying = false;
    m_ClipState = 0;
    m_Dialog.Stop();
}

// --- The tracker. ---

GSCrashCash::GSCrashCash() : m_Counter(this) {
    m_ComboDialog.SetAlignment(0, 3);
    m_ComboDialog.SetPosition(25, 116, true);
    m_ComboDialog.SetDepth(HudClipWidget::kDepth);
}

GSCrashCash::~GSCrashCash() = default;

void GSCrashCash::Load(VehicleMover* truck, VehicleMover* trailer, T_ARCBANK* bank) {
    m_Truck.Set(truck);
    m_Trailer.Set(trailer);
    m_LastHit.Set(nullptr);
    m_Stopped = false;
    m_Active = true;
    m_Bank = bank;
    m_Count = 0;
    // Below zero means no window is running; Update leaves such a timer alone.
    m_Timer = -1.0f;
    m_BestCombo = 0;
    if (!m_Counter.Movie().HasMovie()) m_Counter.Load(kCounterMovie, bank);
}

bool GSCrashCash::IsReady() { return m_Counter.IsReady(); }

GSVehicle* GSCrashCash::GetLastHit() const { return ObjectCast<GSVehicle>(m_LastHit.Get()); }

int32_t GSCrashCash::ComboBonus(int32_t n) {
    if (n < 2) return 0;
    const Juror* juror = g_GameWorld ? g_GameWorld->GetCurrentJuror() : nullptr;
    if (juror == nullptr) return 0;
    const int32_t bonuses[5] = {juror->m_crashCar_Bonus_2, juror->m_crashCar_Bonus_3, juror->m_crashCar_Bonus_4,
                                juror->m_crashCar_Bonus_5, juror->m_crashCar_Bonus_6};
    // A count of 4 reads index 2, the bonus for 4; a count of 9 is cut to 6 and reads index 4, the
    // last.
    return bonuses[std::min(n, kMaxCombo) - 2];
}

const char* GSCrashCash::ComboMovie(int32_t n) { return n < 2 ? nullptr : kComboMovies[std::min(n, kMaxCombo) - 2]; }

void GSCrashCash::Scan() {
    if (!IsActive()) return;
    for (int32_t i = 0; i < Events::GetCount(); ++i) {
        auto* e = ObjectCast<MoverCollisionEvent>(Events::GetQueued(i));
        if (e == nullptr) continue;
        OnCollision(ObjectCast<GSVehicle>(e->GetFirst()), ObjectCast<GSVehicle>(e->GetSecond()), e->m_Impact,
                    e->m_Slide);
    }
}

void GSCrashCash::OnCollision(GSVehicle* a, GSVehicle* b, float impact, float slide) {
    if (!IsActive() || a == nullptr || b == nullptr || a == b || Joined(a, b)) return;
    Object* truck = m_Truck.Get();
    Object* trailer = m_Trailer.Get();
    GSVehicle* last = GetLastHit();
    GSVehicle* other = nullptr;
    // The truck and trailer are tested before the last hit. When that vehicle touches the truck
    // again, other is then the last hit itself and is refused below as a repeat.
    if (truck != nullptr && (a == truck || b == truck)) {
        other = a == truck ? b : a;
    } else if (trailer != nullptr && (a == trailer || b == trailer)) {
        other = a == trailer ? b : a;
    } else if (last != nullptr && (a == last || b == last)) {
        other = a == last ? b : a; // a chain hit
    } else {
        return;
    }
    if (other == last || other == truck || other == trailer || !other->CanPayCrashBonus()) return;
    // A glancing touch, or one between a coupled pair, only starts a combo.
    if ((Joined(last, other) || (impact == 0.0f && slide == 0.0f)) && m_Count > 0) return;
    CountHit(other);
}

// Cash and tally come before ComboUp, which returns early while a combo movie shows: such a hit
// still pays 5 but adds nothing to the combo.
void GSCrashCash::CountHit(GSVehicle* other) {
    m_LastHit.Set(other);
    other->crashCashCooldown = kVehicleCooldown;
    if (GSHud::IsBuilt()) g_Hud.GetCashDisplay().AddAmount(kHitCash, 6);
    if (BonusTally* tally = Tally()) tally->AddEvent(kHitLine, kHitCash);
    ComboUp();
}

void GSCrashCash::ComboUp() {
    if (m_ComboShowing) return;
    // The window uses the count before this hit: 3.0 s after the first, 3.25 s after the second,
    // and 4.5 s for hits made once the count stands at 6.
    m_Timer = static_cast<float>(m_Count) * kWindowStep + kWindow;
    m_Count = std::min(m_Count + 1, kMaxCombo);
    m_Counter.Show(m_Count);
}

void GSCrashCash::Update(float dt) {
    if (m_Timer >= 0.0f) {
        m_Timer -= dt;
        if (m_Timer <= 0.0f) {
            m_Timer = -1.0f;
            m_Count = 0;
            m_LastHit.Set(nullptr);
            m_Counter.Outro();
        }
    }
    // This runs before the queue is looked at, as a finished outro pays through ComboEnd, which
    // sets m_QueuedMovie; its load can then start in the same update.
    m_Counter.Update();
    if (m_QueuedMovie != nullptr && !m_ComboShowing) {
        // The combo's movie streams in, then shows once.
        if (!m_ComboMovie.HasMovie()) m_ComboMovie.Load(m_QueuedMovie, m_Bank, nullptr, nullptr, 0);
        if (m_ComboMovie.IsReady()) {
            m_ComboDialog.SetMovie(&m_ComboMovie);
            m_ComboDialog.PlayAll();
            m_ComboShowing = true;
            m_QueuedMovie = nullptr;
        }
    }
    if (m_ComboShowing) {
        if (GSHud::IsBuilt()) g_Hud.GetFlashPriority().UpdatePriority(1, &m_ComboDialog);
        m_ComboDialog.Update();
        if (m_ComboDialog.IsFinished() || m_ComboDialog.GetMode() == FlashDialog::MODE_STOPPED) {
            m_ComboDialog.Stop();
            m_ComboDialog.Detach();
            m_ComboMovie.Unload();
            m_ComboShowing = false;
        }
    }
}

void GSCrashCash::Draw() {
    if (!GSHud::IsShowing() || !IsActive()) return;
    if (m_ComboShowing) m_ComboDialog.Draw();
    m_Counter.Draw();
}

void GSCrashCash::ComboEnd(int32_t n) {
    m_BestCombo = std::max(m_BestCombo, n);
    // A single hit has no bonus, so it adds an event of 0 and queues no movie.
    if (BonusTally* tally = Tally()) tally->AddEvent(kComboLine, ComboBonus(n));
    if (const char* movie = ComboMovie(n)) m_QueuedMovie = movie;
}

void GSCrashCash::BankCombo() {
    // The running combo, and one that has ended but whose outro still plays (it would
    // have been paid when the outro finished): each is paid here once, as the counter is
    // cleared with it.
    for (const int32_t combo : {m_Counter.GetShown(), m_Counter.GetPending()}) {
        // At most one of the two is above 0: Outro moves the count from shown to pending, and Show
        // pays a pending one before setting its own.
        if (combo <= 1) continue;
        m_BestCombo = std::max(m_BestCombo, combo);
        if (BonusTally* tally = Tally()) tally->AddEvent(kComboLine, ComboBonus(combo));
    }
    m_Counter.Clear();
    m_Count = 0;
    m_Timer = -1.0f;
}

// Scan, OnCollision and Draw stop at once through IsActive, but Update does not test it. The
// counter keeps its count, so BankCombo can still pay a running combo after this; with the timer
// at -1 no outro starts for it.
void GSCrashCash::Stop() {
    m_Stopped = true;
    m_Truck.Set(nullptr);
    m_Trailer.Set(nullptr);
    m_LastHit.Set(nullptr);
    m_Count = 0;
    m_Timer = -1.0f;
    m_QueuedMovie = nullptr;
}

bool GSCrashCash::Unload() {
    m_Active = false;
    m_ComboDialog.Stop();
    m_ComboDialog.Detach();
    // Both unloads run on each poll, even while the first is still pending.
    const bool combo = m_ComboMovie.Unload();
    const bool counter = m_Counter.Unload();
    return combo && counter;
}
