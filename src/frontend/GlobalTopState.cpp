/*
 * Keeps the root of the state tree and the one screen fade, a level that moves toward a target and
 * is drawn as a black rectangle. SetFade stores the target, UpdateFade moves the level and
 * DrawFade turns it into alpha. The pause flag drives the renderer's pause, the state timers and
 * whether the fade moves. The root is made by the first GetGlobalTopState and deleted by
 * DestroyGlobalTopState; asking for it after that makes a new one.
 */
#include "frontend/GlobalTopState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "shell/GameClock.h"
#include "shell/SafeAreaGuides.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "world/World.h"
#include "world/land/Land.h"

GlobalTopState::GlobalTopState() {
    SetName("GlobalTopState");
    SetControlInhibitor(false);
    drawAfterChild = true;
    SetRootState(this); // code outside the states posts by name through the root
}

GlobalTopState::~GlobalTopState() {
    // Clears the pointer only if it still names this object, so another registered root is kept.
    if (GetRootState() == this) {
        SetRootState(nullptr);
    }
}

bool GlobalTopState::s_SafeAreaGuides = false;

void GlobalTopState::SetSafeAreaGuides(bool on) { s_SafeAreaGuides = on; }

bool GlobalTopState::SafeAreaGuides() { return s_SafeAreaGuides; }

int32_t GlobalTopState::Update() {
    g_RendererPaused = m_Paused && !Land::IsLevelLoadUnderWay() ? 1 : 0;
    return -1;
}

void GlobalTopState::Control() { States::SetTimersPaused(m_Paused); }

void GlobalTopState::Draw() {
    if (s_SafeAreaGuides) {
        DrawSafeAreaGuides();
    }
}

void GlobalTopState::SetFade(float target, bool instant, bool whilePaused, int32_t region) {
    m_FadeRegion = region;
    m_FadeWhilePaused = whilePaused;
    // Compares with the old target, so it must come before the assignment below.
    if (target - m_FadeTarget > 0.01f || m_FadeTarget - target > 0.01f) {
        m_FadePending = true;
        m_FadeReached = false;
    }
    m_FadeTarget = target < 0.0f ? 0.0f : (target > 1.0f ? 1.0f : target);
    if (instant) {
        m_FadeLevel = m_FadeTarget;
    }
}

void GlobalTopState::UpdateFade() {
    if (m_Paused && !m_FadeWhilePaused) {
        return;
    }
    m_FadePending = false;
    const float step = g_StepTime * m_FadeRate;
    if (m_FadeTarget < m_FadeLevel) {
        m_FadeReached = false;
        // The last step lands exactly on the target, which lets the next call's equality test
        // report it reached. At a rate of 2 and a step of 1/60 s, a full fade takes about 30
        // calls.
        m_FadeLevel = m_FadeLevel - m_FadeTarget > step ? m_FadeLevel - step : m_FadeTarget;
    } else if (m_FadeTarget == m_FadeLevel) {
        m_FadeReached = true;
    } else {
        m_FadeReached = false;
        m_FadeLevel = m_FadeTarget - m_FadeLevel > step ? m_FadeLevel + step : m_FadeTarget;
    }
}

void GlobalTopState::DrawFade() const {
    if (m_FadeLevel <= FADE_THRESHOLD) {
        return;
    }
    int32_t x = 0, y = 0, w = 640, h = 480;
    switch (m_FadeRegion) {
    case 1: w = 320; break;
    case 2: x = 320; w = 320; break;
    case 3: h = 240; break;
    case 4: y = 240; h = 240; break;
    default: break;
    }
    // Level 0.5 gives alpha 127; the colour bits stay 0, which is black.
    const uint32_t alpha = static_cast<uint32_t>(m_FadeLevel * 254.0f);
    GrDrawFilledRect(x, y, m_FadeDepth, w, h, alpha << 24);
}

void GlobalTopState::ResetFade() {
    m_Paused = false;
    m_FadeWhilePaused = false;
    m_FadeLevel = 0.0f;
    m_FadeTarget = 0.0f;
    m_FadeRegion = 0;
    m_FadeReached = false;
    m_FadePending = true;
}

namespace {
GlobalTopState* s_Root = nullptr;
} // namespace

GlobalTopState& GetGlobalTopState() {
    if (s_Root == nullptr) {
        s_Root = new GlobalTopState;
    }
    return *s_Root;
}

void DestroyGlobalTopState() {
    if (s_Root == nullptr) {
        return;
    }
    s_Root->Shutdown();
    delete s_Root;
    s_Root = nullptr;
}
