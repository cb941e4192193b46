/*
 * Runs a timed drive through an ordered list of land points, and reads the values and radius such
 * points carry. Start fills m_Points and sets up icons, limits and arrows; UpdatePlay then
 * alternates between DRIVING, where HasArrived is tested, and STOPPED, where it waits for
 * IsDropDone and the next arrow's fade. m_Current indexes both m_Points and the highlights, and as
 * it goes up on arrival it is also the number of points reached. Subclasses hook in through
 * AddPointIcon, OnArrive and IsDropDone.
 */
#include "gameplay/missions/GSDropOffMission.h"

#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/Mover.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include <cstring>

// --- Action points as missions read them. ---

namespace MissionPoint {

int32_t Value(const UserData* point) { return point != nullptr ? point->m_Key84 : 0; }

int32_t SecondValue(const UserData* point) { return point != nullptr ? point->m_Key90 : 0; }

// The word's bits are taken over as a float; its number is not converted. A NaN, the one value
// unequal to itself, gives 0 as a null point does.
float Radius(const UserData* point) {
    if (point == nullptr) return 0.0f;
    float radius = 0.0f;
    std::memcpy(&radius, &point->m_Word, sizeof radius);
    return radius == radius ? radius : 0.0f;
}

// Once the user points have a count for the group, the global ones are not looked at, even if the
// lookups then fail. A failed lookup is left out, so if point 1 of 0, 1 and 2 is missing, point 2
// sits at index 1 of the list.
std::vector<UserData*> Group(int32_t id) {
    std::vector<UserData*> points;
    int32_t count = 0;
    if (Land::GetUserActionPointCount() > 0 && Land::GetNumUserActionPoints(&count, id) && count > 0) {
        for (int32_t i = 0; i < count; ++i) {
            UserData* point = nullptr;
            if (Land::GetUserActionPoint(&point, id, i, -1) && point != nullptr) points.push_back(point);
        }
        return points;
    }
    count = Land::CountActionPoints(id);
    for (int32_t i = 0; i < count; ++i) {
        if (UserData* point = Land::FindFirstActionPoint(id, i, -1)) points.push_back(point);
    }
    return points;
}

} // namespace MissionPoint

// --- The kind. ---

namespace {
Map* HudMap() { return GSHud::IsBuilt() ? &g_Hud.GetMap() : nullptr; }
} // namespace

GSDropOffMission::~GSDropOffMission() = default;

// Start sizes the array only when there is an archive and at least one point, so callers outside
// Start test the result for null.
GSPointHighlight* GSDropOffMission::HighlightAt(int32_t index) {
    GSPointHighlightEntry* entry = m_Highlights.GetEntry(index);
    return entry != nullptr ? &entry->highlight : nullptr;
}

void GSDropOffMission::AddPointIcon(UserData* point) {
    if (GSHud::IsBuilt() && point != nullptr) g_Hud.AddMapIcon(point, 5, false);
}

void GSDropOffMission::Start() {
    GSMissionState::Start();
    m_Points = MissionPoint::Group(static_cast<int32_t>(m_PointGroup));
    const int32_t count = GetPointCount();
    if (count == 0) {
        DebugPrint("WARNING: %s: the group %u has no points; the mission can only run out of time\n", GetName(),
                   m_PointGroup);
    }
    for (UserData* point : m_Points) {
        AddPointIcon(point);
        if (Map* map = HudMap()) map->SetObjectIconColour(point, kIconColour, 0);
    }
    if (count > 0) {
        // A radius set beforehand is kept; one below 0.00001 counts as unset. The first point's
        // radius and speed limit then hold for the whole sequence. The radius must be settled
        // before the arrows are scaled by it below.
        if (m_ArrivalRadius < 0.00001f) m_ArrivalRadius = MissionPoint::Radius(m_Points[0]);
        m_SpeedLimit = static_cast<float>(MissionPoint::Value(m_Points[0]));
    }
    SetTimeFromStartPoint(0.0f);
    if (Map* map = HudMap()) {
        if (count > 0) map->SetObjectIconColour(m_Points[0], kCurrentColour, 1);
        if (count > 1) map->SetObjectIconColour(m_Points[1], kNextColour, -1);
    }
    m_Current = 0;
    m_PointStep = DRIVING;
    if (GetMissionArchive() != nullptr && count > 0) {
        m_Highlights.Resize(count);
        m_Highlights.SetModel(GetMissionArchive(), "ARROW");
        for (int32_t i = 0; i < count; ++i) {
            GSPointHighlightEntry* entry = m_Highlights.GetEntry(i);
            entry->inUse = 1;
            entry->id = i;
            entry->highlight.SetMatrix(m_Points[static_cast<size_t>(i)]->GetMatrix());
            entry->highlight.SetColour(static_cast<int32_t>(m_HighlightMode));
            entry->highlight.FadeOut(true);
            entry->highlight.SetSpin(true, 0.0f, kSpinRate);
            entry->highlight.SetScale(m_ArrivalRadius);
        }
        HighlightAt(0)->FadeIn(true);
    }
    SetTarget(0);
    m_Truck.Set(PlayerTruck());
}

// Going from point 0 to point 1 of three colours point 1 as current and point 2 as next, and
// removes the icon of point 0. UpdatePlay wins after the last point without coming here, so that
// point's icon stays until OnCleanup.
void GSDropOffMission::SetTarget(int32_t index) {
    const int32_t count = GetPointCount();
    Map* map = HudMap();
    if (index < count && map != nullptr) {
        map->SetObjectIconColour(m_Points[static_cast<size_t>(index)], kCurrentColour, 1);
        if (index + 1 < count) map->SetObjectIconColour(m_Points[static_cast<size_t>(index + 1)], kNextColour, -1);
    }
    if (index > 0 && index - 1 < count && GSHud::IsBuilt()) g_Hud.RemoveMapIcons(m_Points[static_cast<size_t>(index - 1)]);
    if (index >= count && index > 0) {
        if (GSPointHighlight* previous = HighlightAt(index - 1)) previous->FadeOut(false);
    }
    m_Current = index;
}

bool GSDropOffMission::HasArrived() {
    // The vehicle may have come after the mission started.
    if (m_Truck.Get() == nullptr) m_Truck.Set(PlayerTruck());
    auto* truck = static_cast<Mover*>(m_Truck.Get());
    if (truck == nullptr || m_Current >= GetPointCount()) return false;
    const UserData* point = m_Points[static_cast<size_t>(m_Current)];
    if (point == nullptr) return false;
    const Vec3 d = truck->GetPosition() - point->GetPosition();
    // Squares are compared, which saves a root. With a radius of 5 the limit is 25: a distance of
    // 4.9 (24.01) is inside, exactly 5 is not.
    if (d.Dot(d) >= m_ArrivalRadius * m_ArrivalRadius) return false;
    // One mile per hour of grace: a limit of 20 accepts up to 21, about 9.39 metres per second.
    return truck->m_Speed * kMphPerMetreSecond <= m_SpeedLimit + 1.0f;
}

int32_t GSDropOffMission::UpdatePlay() {
    const int32_t count = GetPointCount();
    if (m_PointStep == DRIVING) {
        if (HasArrived()) {
            // The seconds must be read before m_Current moves on. HasArrived has already checked
            // that the index is within the list.
            TimerPanel().AddTime(static_cast<float>(MissionPoint::Value(m_Points[static_cast<size_t>(m_Current)])));
            TimerPanel().SetRunning(false);
            if (GSPointHighlight* h = HighlightAt(m_Current)) h->FadeOut(false);
            ++m_Current;
            // An override already sees the raised m_Current, which is 3 after the last of three
            // points.
            OnArrive();
            m_PointStep = STOPPED;
        }
    } else if (m_PointStep == STOPPED) {
        if (IsDropDone() && GSPointHighlight::IsFadeDone(HighlightAt(m_Current))) {
            PlayCheckSound();
            if (m_Current >= count) {
                m_PointStep = ALL_DONE;
                return WON_RESULT_ALT;
            }
            if (GSPointHighlight* h = HighlightAt(m_Current)) h->FadeIn(false);
            TimerPanel().SetRunning(true);
            m_PointStep = DRIVING;
            SetTarget(m_Current);
        }
    } else {
        // A further call after the last point gives the same result again and no longer runs the
        // base step.
        return WON_RESULT_ALT;
    }
    return BasePlayStep();
}

int32_t GSDropOffMission::Update() {
    m_Highlights.UpdateAll();
    return GSMissionState::Update();
}

void GSDropOffMission::Draw() {
    GSMissionState::Draw();
    m_Highlights.DrawAll();
}

void GSDropOffMission::Stop() {
    m_Highlights.ResetAll();
    GSMissionState::Stop();
}

void GSDropOffMission::OnSetupDone() {
    GSMissionState::OnSetupDone();
    Say("Start");
}

void GSDropOffMission::OnUpdate() {
    if (!IsOutroRunning()) SetCounter(m_Current, GetPointCount());
}

void GSDropOffMission::OnCleanup() {
    if (!GSHud::IsBuilt()) return;
    for (UserData* point : m_Points) g_Hud.RemoveMapIcons(point);
}

void GSDropOffMission::Cleanup() {
    GSMissionState::Cleanup();
    // OnCleanup walks this list to remove the icons, so it must not be emptied before that has
    // run.
    m_Points.clear();
    m_Truck.Set(nullptr);
}
