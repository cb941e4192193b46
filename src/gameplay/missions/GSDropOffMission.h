#pragma once
// The drop-off mission kind: the player drives to a sequence of drop-off points in
// order and must stop at each one, within its radius and not faster than its speed
// limit, before the timer runs out. The points are the land's action points of one
// group (the user physics archive's first, else the global ones); each carries a map
// icon and a spinning "ARROW" highlight from the mission archive. The timer stands
// still while the truck waits at a point, and each point reached adds its own seconds.
//
// An action point's 16-bit value (seconds at a drop-off, miles per hour at the first
// point) and its radius are read through MissionPoint.

#include "core/Object.h"
#include "gameplay/missions/GSMissionState.h"
#include "gameplay/world/GSPointHighlight.h"

#include <cstdint>
#include <vector>

class UserData;

// What a mission reads from an action point: its 16-bit value, its second 16-bit value
// and its radius (the float of the point's last word).
namespace MissionPoint {
int32_t Value(const UserData* point);
int32_t SecondValue(const UserData* point);
float Radius(const UserData* point);
// The points of a group: the land's user action points with that id when there are
// any, else the global ones (by index 0, 1, ...).
std::vector<UserData*> Group(int32_t id);
} // namespace MissionPoint

class GSDropOffMission : public GSMissionState {
public:
    static constexpr uint32_t kIconColour = 0xFFB46E6Eu;
    static constexpr uint32_t kCurrentColour = 0xFFAAFFAAu;
    static constexpr uint32_t kNextColour = 0xFFFFAAAAu;
    static constexpr float kMphPerMetreSecond = 2.23704f;
    static constexpr float kSpinRate = 6.2831855f;
    enum PointStep : int32_t { DRIVING = 0, STOPPED = 1, ALL_DONE = 2 };

    GSDropOffMission() = default;
    ~GSDropOffMission() override;

    void Draw() override;
    void Start() override;
    int32_t Update() override;
    void Stop() override;
    void Cleanup() override;
    int32_t UpdatePlay() override;
    void OnSetupDone() override;
    void OnCleanup() override;
    void OnUpdate() override;

    virtual void AddPointIcon(UserData* point);
    virtual void OnArrive() {}
    virtual bool IsDropDone() { return true; }

    void SetPointGroup(uint32_t id) { m_PointGroup = id; }
    void SetArrivalRadius(float radius) { m_ArrivalRadius = radius; }
    void SetHighlightMode(uint32_t mode) { m_HighlightMode = mode; }
    void SetTarget(int32_t index);
    bool HasArrived();

    int32_t GetCurrentIndex() const { return m_Current; }
    int32_t GetPointCount() const { return static_cast<int32_t>(m_Points.size()); }
    int32_t GetPointStep() const { return m_PointStep; }
    float GetArrivalRadius() const { return m_ArrivalRadius; }
    float GetSpeedLimit() const { return m_SpeedLimit; }
    GSPointHighlightArray& Highlights() { return m_Highlights; }

protected:
    GSPointHighlight* HighlightAt(int32_t index);
    // The truck HasArrived measures (the player's at the start; tests set their own).
    void SetArrivalTruck(Object* truck) { m_Truck.Set(truck); }
    void SetPoints(const std::vector<UserData*>& points) { m_Points = points; }

    int32_t m_Current = 0;
    uint32_t m_PointGroup = 0;
    float m_ArrivalRadius = 0.0f;
    float m_SpeedLimit = 0.0f;
    int32_t m_PointStep = DRIVING;
    std::vector<UserData*> m_Points;
    uint32_t m_HighlightMode = 0;
    ObjectRef m_Truck;
    GSPointHighlightArray m_Highlights;
};
