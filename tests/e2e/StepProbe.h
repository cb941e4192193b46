#pragma once
// A mover with nothing to draw or collide that calls `each` once a game step, from the
// world's pre-step pass: after the step's physics, think and update passes and before the
// step's events are cleared, so that it sees the collisions the step posted and what the
// movers' updates left for the next drive step. The world owns it (and deletes it with
// its other movers); `each` may stop it with Stop().

#include "LevelRun.h"

#include "world/World.h"
#include "world/movers/Mover.h"

#include <functional>
#include <utility>

class StepProbe : public Mover {
public:
    // A probe in the game's world at `at`, calling `each` from the next step on.
    static StepProbe* Add(const Vec3& at, std::function<void()> each) {
        auto* probe = new StepProbe(std::move(each));
        g_World.AddMover(probe);
        probe->SetPosition(at);
        probe->Enable();
        return probe;
    }
    void PreStep() override {
        if (m_Each) m_Each();
    }
    void Stop() { Disable(); }

private:
    explicit StepProbe(std::function<void()> each) : m_Each(std::move(each)) {}
    std::function<void()> m_Each;
};

// Once the driving state has handed the player's truck over after its countdown, a probe
// at the truck calling `each` every step; `*probing` is set then.
inline void ProbeFromHandOver(bool* probing, std::function<void()> each) {
    if (*probing) return;
    GSDrivingState* driving = levelrun::Driving();
    if (driving == nullptr || driving->GetLoadStep() <= 6 || GSGameState::GetInstance()->GetChild() != nullptr) return;
    StepProbe::Add(GSGameState::GetPlayerTruck()->GetPosition(), std::move(each));
    *probing = true;
}
