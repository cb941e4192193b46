#pragma once
// A positioned object that follows a scene instance (a mission's target) and owns one
// icon on the HUD's map. States: 0 new, 1 following (its icon is on the map), 2 icon
// removed, 4 done (an update after the removal).

#include "core/Object.h"

#include <cstdint>

class T_INSTANCE;

class MapBeacon : public PositionedObject {
public:
    GV_OBJECT_CLASS(MapBeacon, PositionedObject)

    enum State : int32_t { NEW = 0, FOLLOWING = 1, ICON_REMOVED = 2, DONE = 4 };
    static constexpr float kNotMeasured = -0.01f;

    MapBeacon() = default;
    ~MapBeacon() override;

    void SetTarget(T_INSTANCE* target) { m_Target = target; }
    void SetFollower(PositionedObject* follower) { m_Follower = follower; }
    // Takes the target's world matrix (its animation re-applied at no time step), hands
    // it to the follower; a removed icon's beacon is done.
    void Update() override;
    // Answers for the target (whether it is enabled); true without a target.
    bool Render() override;
    // Adds an "IMG_MAPICON" icon that follows the beacon to the HUD's map: following.
    void AddMapIcon();
    void RemoveMapIcon();
    // Only while following: the icon goes and the beacon's state is 2.
    void RemoveMapIconOnce();
    // A struck target: from new or following (its icon removed), the state is 2. A target
    // struck before its icon was added is still hit.
    void MarkHit();
    // The squared distance to the object's position (kept), kNotMeasured without one.
    float MeasureTo(const PositionedObject* object);

    int32_t GetState() const { return m_State; }
    float GetDistanceSq() const { return m_DistanceSq; }
    T_INSTANCE* GetTarget() const { return m_Target; }

private:
    int32_t m_State = NEW;
    T_INSTANCE* m_Target = nullptr;
    float m_DistanceSq = kNotMeasured;
    PositionedObject* m_Follower = nullptr;
};
