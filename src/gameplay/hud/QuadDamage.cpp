/*
 * Runs the quad damage display: a flash clip with five icons that light up during the intro and go
 * out one by one as the time passes. Load streams the movie and the icon archive, IsReady is
 * polled until both have settled, and Start resets the icons and divides the duration among them.
 * Update then moves the clip state from intro to timer to outro to off, and Draw puts the icons
 * over the clip. Progress is measured on the game clock from m_Start, which is shifted forward
 * after every segment.
 */
#include "gameplay/hud/QuadDamage.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "shell/GameClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kMovie = "QUAD_DMG";
constexpr const char* kDamageIconArchive = "QUADFLASHMATERIALS.arc";
constexpr float kSwellGrowSeconds = 0.2f;
constexpr float kSwellGrowRate = 7.0f;
constexpr float kSwellFallRate = 10.0f;
// Screen order of the icons: the centre, then right and left alternately.
constexpr int32_t kSpacingSteps[GSQuadDisplay::kIcons] = {0, 1, -1, 2, -2};

} // namespace

constexpr float GSQuadDisplay::kLightTimes[];

GSQuadDisplay::GSQuadDisplay() {
    m_Dialog.SetAlignment(1, 1);
    m_Dialog.SetPosition(320, 116, true);
    m_Dialog.SetDepth(kDepth);
}

GSQuadDisplay::~GSQuadDisplay() {
    if (m_IconArchive != nullptr) ReleaseArchive(&m_IconArchive);
}

// An archive already held is kept, so a repeated Load does not stream a second one. A missing file
// is only logged, and the clip then plays without icons.
void GSQuadDisplay::Load(T_ARCBANK* bank) {
    HudClipWidget::Load(kMovie, bank);
    if (m_IconArchive != nullptr) return;
    if (GetArchiveFileSize(kDamageIconArchive) < 0) {
        DebugPrint("ERROR: GSQuadDisplay: %s is missing; the quad icons are not drawn\n", kDamageIconArchive);
        return;
    }
    m_IconArchive = bank != nullptr ? bank->StreamArchive(kDamageIconArchive, -1, -1, 0) : StreamArchive(kDamageIconArchive);
}

// A failed icon archive is released and no longer waited for: readiness needs the movie, but a
// null icon archive counts as ready.
bool GSQuadDisplay::IsReady() {
    if (!HudClipWidget::IsReady()) return false;
    if (m_IconArchive != nullptr && m_IconArchive->GetState() == ARCHIVE_FAILED) {
        DebugPrint("ERROR: GSQuadDisplay: %s failed to load; the quad icons are not drawn\n", kDamageIconArchive);
        ReleaseArchive(&m_IconArchive);
    }
    return m_IconArchive == nullptr || m_IconArchive->IsLoaded();
}

// The icons' image pointers are cleared before the archive that supplied them is released.
// Clearing m_Placed makes the next Start lay the icons out again from the newly loaded picture.
bool GSQuadDisplay::Unload() {
    for (Icon& icon : m_Icons) icon = Icon{};
    m_Placed = false;
    if (m_IconArchive != nullptr) ReleaseArchive(&m_IconArchive);
    return HudClipWidget::Unload();
}

// Picture names count from 1: icon 0 is "quad1a" when lit and "quad1i" when out. Null while the
// archive is absent or still loading.
Sprite2D* GSQuadDisplay::Image(int icon, bool lit) const {
    if (m_IconArchive == nullptr || !m_IconArchive->IsLoaded()) return nullptr;
    char name[24];
    std::snprintf(name, sizeof name, "quad%d%c", icon + 1, lit ? 'a' : 'i');
    return static_cast<Sprite2D*>(static_cast<ArchivePC*>(m_IconArchive)->GetImage(name, false));
}

void GSQuadDisplay::PlaceIcons() {
    Sprite2D* first = Image(0, true);
    // Neighbours overlap by 3 pixels. A picture 35 wide gives a spacing of 32, so the icons are
    // centred at x 320, 352, 288, 384 and 256 in lighting order.
    const int32_t spacing = first != nullptr ? static_cast<int32_t>(first->GetWidth()) - 3 : 32;
    int32_t width = 0, height = 0;
    m_Movie.GetSize(&width, &height);
    int32_t x = 0, y = 0, w = 0, h = 0;
    m_Dialog.GetRawRect(&x, &y, &w, &h);
    for (int i = 0; i < kIcons; ++i) {
        m_Icons[i].x = 320 + kSpacingSteps[i] * spacing;
        m_Icons[i].y = y + height / 2;
    }
    m_Placed = true;
}

void GSQuadDisplay::LightIcon(int icon, float now) {
    Icon& i = m_Icons[icon];
    i.image = Image(icon, true);
    i.lit = 1;
    i.lightTime = now;
    i.swell = 0.0f;
    i.fading = 0;
}

void GSQuadDisplay::PutOut(int icon) {
    Icon& i = m_Icons[icon];
    i.image = Image(icon, false);
    i.lit = 0;
}

// Starts the intro from the beginning even if a run is already in progress, and clears every icon.
void GSQuadDisplay::Start(float duration) {
    const float now = g_GameTimeSeconds;
    m_ClipState = INTRO;
    Play("intro_start", "intro_end");
    m_Start = now;
    m_TimerStart = LabelTime("timer_start");
    m_TimerEnd = LabelTime("timer_end");
    m_TimerLength = m_TimerEnd - m_TimerStart;
    const float intro = LabelTime("intro_end") - LabelTime("intro_start");
    // The time left after the intro is shared equally by the five icons: a duration of 30 with an
    // intro of 5 gives each 5 seconds.
    m_Segment = (duration - intro) * 0.2f;
    m_NextOut = 0;
    m_Lit = 0;
    for (Icon& icon : m_Icons) {
        icon.lit = 0;
        icon.lightTime = 0.0f;
        icon.swell = 0.0f;
        icon.fading = 0;
        icon.image = nullptr;
    }
    if (!m_Placed) PlaceIcons();
}

// An icon grows for 0.2 seconds at 7 a second, to about 1.4 times its size, and then drops back
// quickly to about full size. When fading it shrinks from there to nothing in roughly a tenth of a
// second.
void GSQuadDisplay::UpdateSwell(Icon& icon, float now, float dt) {
    // A light time of zero marks an icon that has not been lit since Start.
    if (icon.lightTime == 0.0f) return;
    if (icon.fading) {
        icon.swell = std::max(0.0f, icon.swell - kSwellFallRate * dt);
    } else if (now - icon.lightTime < kSwellGrowSeconds) {
        icon.swell += kSwellGrowRate * dt;
    } else if (icon.swell > 1.0f) {
        // Falls until the first value of 1.0 or less, where it stays.
        icon.swell -= kSwellFallRate * dt;
    }
}

void GSQuadDisplay::Update() {
    const float now = g_GameTimeSeconds;
    // Runs before the state switch, so an icon lit in this step begins to grow in the next.
    for (Icon& icon : m_Icons) UpdateSwell(icon, now, g_StepTime);
    if (m_ClipState != OFF) {
        RequestPriority(kPriority);
    } else {
        m_Dialog.SetPaused(true);
    }
    const float e = now - m_Start;
    switch (m_ClipState) {
    case INTRO:
        while (m_Lit < kIcons && e > kLightTimes[m_Lit]) LightIcon(m_Lit++, now);
        if (ClipDone()) {
            // Icons not yet lit by a short intro light now.
            while (m_Lit < kIcons) LightIcon(m_Lit++, now);
            m_ClipState = TIMER;
            Hold("timer_start");
        }
        break;
    case TIMER: {
        // Start measures from the beginning of the intro, so the timer may be entered before the
        // clock reaches the timer's label time; the clip waits there until it does.
        if (e < m_TimerStart) {
            HoldAt(m_TimerStart);
            break;
        }
        const float into = e - m_TimerStart;
        // The test for an empty segment comes first and keeps the division below from dividing by
        // zero; the icons then go out one per step.
        if (m_Segment <= 0.0f || into >= m_Segment) {
            // The segment has passed: the next icon goes out, fifth first, first last.
            PutOut(kIcons - 1 - m_NextOut);
            ++m_NextOut;
            // Shifts the start so that the elapsed time equals m_TimerStart again, and the next
            // segment begins with nothing elapsed.
            m_Start = now - m_TimerStart;
            if (m_NextOut >= kIcons) {
                Hold("timer_end");
                m_ClipState = OUTRO;
                Play("outro_start", "outro_end");
                for (Icon& icon : m_Icons) icon.fading = 1;
            }
        } else {
            // The clip is placed by the clock instead of playing by itself, so one pass over the
            // timer range fills a segment of any length. Two seconds into a segment of 5 puts it
            // 40 percent along.
            HoldAt(m_TimerStart + std::min(1.0f, into / m_Segment) * m_TimerLength);
        }
        break;
    }
    case OUTRO:
        if (ClipDone()) m_ClipState = OFF;
        break;
    default: break;
    }
    m_Dialog.Update();
}

void GSQuadDisplay::Draw() {
    HudClipWidget::Draw();
    // The icons are the clip's own: while a higher flash holds the HUD they wait with it
    // (drawn over another clip's bar or ticket they would hide it).
    if (m_Dialog.IsPaused()) return;
    for (const Icon& icon : m_Icons) {
        if (icon.image == nullptr || icon.swell <= 0.0f) continue;
        // The size is scaled by the swell, and the position below is taken from the scaled size,
        // so an icon grows around its centre.
        const int32_t w = static_cast<int32_t>(std::lround(static_cast<float>(icon.image->GetWidth()) * icon.swell));
        const int32_t h = static_cast<int32_t>(std::lround(static_cast<float>(icon.image->GetHeight()) * icon.swell));
        icon.image->DrawSized(icon.x - w / 2, icon.y - h / 2, kIconDepth, w, h, icon.lit ? kLitColour : kOutColour);
    }
}

// The same duration goes to the display and to the test in IsActive, so the effect and its clip
// are timed from the same moment.
void GSQuadDamage::Start() {
    m_Start = g_GameTimeSeconds;
    m_Display.Start(kDuration);
}

// A start time of zero counts as not started. The end is exclusive: the effect is over once the
// full duration has elapsed.
bool GSQuadDamage::IsActive() const { return m_Start > 0.0f && g_GameTimeSeconds - m_Start < kDuration; }

void GSQuadDamage::Draw() {
    if (GSHud::IsShowing()) m_Display.Draw();
}
