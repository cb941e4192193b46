#pragma once
// Crash cash: every traffic vehicle the player's truck or trailer hits (or the last
// vehicle hit knocks into, a chain hit) pays 5 on the cash display and on tally line 5,
// and counts into a combo of up to 6 while hits keep coming within the combo window
// (3.0 s, 0.25 s longer for each level reached). When the window runs out the counter
// clip plays its outro and the combo is paid: the current juror's crash bonus for the
// count (2 to 6; above 6 that of 6) on tally line 4, and for 2 or more the combo's movie.
//
// GSComboCounter shows the running combo with the "crash_combo" movie: "intro" for 1,
// "x<n>" for n, and "x<n>_outro" when the combo ends.

#include "core/Object.h"
#include "gameplay/hud/HudClipWidget.h"

#include <cstdint>

class GSCrashCash;
class GSVehicle;
class MoverCollisionEvent;
class VehicleMover;

class GSComboCounter : public HudClipWidget {
public:
    static constexpr int32_t kPriority = 0;
    explicit GSComboCounter(GSCrashCash* owner);
    void Update() override;
    // Plays the clip of a new count; a combo still waiting for its outro is paid first.
    void Show(int32_t count);
    // The combo ended at the count shown: its outro plays, then it is paid.
    void Outro();
    void Clear();
    int32_t GetShown() const { return m_Shown; }
    int32_t GetPending() const { return m_Pending; }

private:
    void Pay();
    GSCrashCash* m_Owner;
    int32_t m_Shown = 0;
    int32_t m_Pending = 0;
    bool m_OutroPlaying = false;
};

class GSCrashCash {
public:
    static constexpr int32_t kMaxCombo = 6;
    static constexpr int32_t kHitCash = 5;
    static constexpr int32_t kHitLine = 5;
    static constexpr int32_t kComboLine = 4;
    static constexpr float kWindow = 3.0f;
    static constexpr float kWindowStep = 0.25f;
    static constexpr float kVehicleCooldown = 2.0f;
    static constexpr const char* kComboMovies[5] = {"dangbmps", "hickhell", "hoedown", "redneck", "badgravo"};

    GSCrashCash();
    virtual ~GSCrashCash();

    // Keeps the player's vehicles, starts the tracker and streams the counter's movie.
    void Load(VehicleMover* truck, VehicleMover* trailer, T_ARCBANK* bank);
    bool IsReady();
    void Update(float dt);
    void Draw();
    // Each step: the step's mover collisions.
    void Scan();
    // One collision between two vehicles (impact and slide as the event's).
    void OnCollision(GSVehicle* a, GSVehicle* b, float impact, float slide);
    // The vehicle references and the combo go; nothing more is counted.
    void Stop();
    // On arrival: a combo above 1, running or ended with its outro still playing, is paid
    // on tally line 4 at once, with no outro or movie.
    void BankCombo();
    // The combo of n is over: the juror's bonus on line 4 and its movie queued.
    void ComboEnd(int32_t n);
    bool Unload();

    // The juror's crash bonus for a combo (0 below 2 or without a juror).
    static int32_t ComboBonus(int32_t n);
    // The movie of a combo count (null below 2).
    static const char* ComboMovie(int32_t n);

    int32_t GetCount() const { return m_Count; }
    float GetTimer() const { return m_Timer; }
    int32_t GetBestCombo() const { return m_BestCombo; }
    bool IsActive() const { return m_Active && !m_Stopped; }
    GSVehicle* GetLastHit() const;
    GSComboCounter& Counter() { return m_Counter; }
    const char* GetQueuedMovie() const { return m_QueuedMovie; }

private:
    void CountHit(GSVehicle* other);
    void ComboUp();

    ObjectRef m_Truck;
    ObjectRef m_Trailer;
    ObjectRef m_LastHit;
    FlashArcData m_ComboMovie;
    FlashDialog m_ComboDialog;
    T_ARCBANK* m_Bank = nullptr;
    bool m_Stopped = true;
    bool m_Active = false;
    bool m_ComboShowing = false;
    int32_t m_Count = 0;
    float m_Timer = -1.0f;
    GSComboCounter m_Counter;
    int32_t m_BestCombo = 0;
    const char* m_QueuedMovie = nullptr;
};
