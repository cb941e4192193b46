#pragma once
// Driving the player's truck by keys as a person does: throttle, brake and the steering
// keys towards the points of a route along the demo level's roads, slowing for the bends;
// and where the truck stands in the camera's picture, for runs that check the view follows
// it. The demo roads all meet at the junction in the middle (x 256, z 128): the main road
// west to Ashford (1) and east to Dunmore (4) past Bramley's spur (2, south of the road),
// the side road north to Calder Wharf (3) and the short road south (x 240 to 256) where
// the opening mission starts.

#include "VirtualPad.h"

#include "camera/Camera.h"
#include "core/Maths.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace drive {

struct Point {
    float x, z;
};

// The junction's middle, where every route turns.
constexpr Point kJunction{256.0f, 128.0f};

// The points from the junction out to a town's parking box, keeping to the left-hand lane
// (eastbound z 124, westbound z 132, northbound x 260, southbound x 252; on the opening
// mission's short road northbound x 252).
// Bramley's last point puts the truck at the southern end of its box, so that the rig
// (truck ahead, trailer behind) lies along the box.
inline std::vector<Point> OutTo(int32_t town) {
    switch (town) {
    case 1: return {{244.0f, 132.0f}, {232.0f, 132.0f}, {222.0f, 132.0f}};
    case 2: return {{270.0f, 124.0f}, {298.0f, 124.0f}, {308.0f, 112.0f}, {312.0f, 90.0f}, {312.0f, 57.5f}};
    case 3: return {{260.0f, 140.0f}, {260.0f, 180.0f}, {258.0f, 212.0f}};
    case 4: return {{270.0f, 124.0f}, {400.0f, 124.0f}, {456.0f, 124.0f}};
    default: return {};
    }
}

// The points from a start beside town `from` (0: the opening mission's start) in to the
// junction; Ashford's start stands at the junction already.
inline std::vector<Point> InFrom(int32_t from) {
    switch (from) {
    case 0: return {{252.0f, 100.0f}, {252.0f, 116.0f}, kJunction};
    case 2: return {{312.0f, 118.0f}, {300.0f, 132.0f}, {280.0f, 132.0f}, kJunction};
    case 3: return {{252.0f, 150.0f}, kJunction};
    case 4: return {{400.0f, 132.0f}, {270.0f, 132.0f}, kJunction};
    default: return {};
    }
}

// The route from start `from` to town `to`: in to the junction and out again, except
// between Bramley's spur and Dunmore, which share the main road's eastern half.
inline std::vector<Point> Route(int32_t from, int32_t to) {
    if (from == 2 && to == 4) return {{312.0f, 118.0f}, {324.0f, 124.0f}, {400.0f, 124.0f}, {456.0f, 124.0f}};
    if (from == 4 && to == 2) return {{400.0f, 132.0f}, {326.0f, 132.0f}, {312.0f, 122.0f}, {312.0f, 90.0f}, {312.0f, 57.5f}};
    std::vector<Point> route = InFrom(from);
    for (const Point& p : OutTo(to)) route.push_back(p);
    return route;
}

// One key held or let go, pressed only when it changes.
struct HeldKey {
    SDL_Scancode key;
    bool down = false;
    void Set(bool want) {
        if (want != down) PushKey(key, want);
        down = want;
    }
};

// Follows a route with the keys, one call a frame: steers towards the next point, keeps
// to a walking pace through the bends and a brisk one on the straights, and brakes to a
// stop at the last point.
class KeyDriver {
public:
    explicit KeyDriver(std::vector<Point> route = {}) : m_Route(std::move(route)) {}
    void SetRoute(std::vector<Point> route) {
        m_Route = std::move(route);
        m_Next = 0;
    }

    // True once the truck stands at the route's end.
    bool Step(VehicleMover* truck) {
        if (truck == nullptr) return false;
        const Vec3 at = truck->GetPosition();
        // A point passed, or left close behind (a bend cut short), is done with.
        const Matrix4 rows = truck->GetMatrix();
        // The matrix's first row points to the truck's left: the right steering key turns it
        // towards the opposite side.
        const Vec3 right{-rows.m[0], 0.0f, -rows.m[2]}, ahead{rows.m[8], 0.0f, rows.m[10]};
        while (m_Next < m_Route.size()) {
            const Point p = m_Route[m_Next];
            const float d = Distance(at, p);
            const bool last = m_Next + 1 == m_Route.size();
            const bool behind = Vec3{p.x - at.x, 0.0f, p.z - at.z}.Dot(ahead) < 0.0f;
            if (d >= (last ? 1.5f : 6.0f) && !(behind && !last && d < 15.0f)) break;
            ++m_Next;
        }
        if (m_Next >= m_Route.size()) {
            Release();
            m_Brake.Set(std::fabs(truck->m_Speed) > 0.5f);
            return std::fabs(truck->m_Speed) <= 0.5f;
        }
        const Point target = m_Route[m_Next];
        const Vec3 to{target.x - at.x, 0.0f, target.z - at.z};
        const float side = to.Dot(right), front = to.Dot(ahead);
        float angle = std::atan2(side, front) * 57.29578f; // degrees, right positive
        // A point almost straight behind keeps the way the wheel already turns, rather than
        // swapping sides from frame to frame and so never turning at all.
        if (std::fabs(angle) > 150.0f && m_TurnSign != 0.0f) angle = std::copysign(angle, m_TurnSign);
        m_TurnSign = angle > 4.0f ? 1.0f : angle < -4.0f ? -1.0f : 0.0f;
        m_Right.Set(angle > 4.0f);
        m_Left.Set(angle < -4.0f);
        // Slow for a bend or the last stretch; brisk on a straight.
        const bool last = m_Next + 1 == m_Route.size();
        const float remaining = Distance(at, target);
        float limit = std::fabs(angle) > 25.0f ? 4.0f : 14.0f;
        if (last && remaining < 40.0f) limit = std::min(limit, 2.0f + remaining * 0.15f);
        // A sharp bend within 40 units of road ahead: down to a walking pace before it.
        float along = remaining;
        for (size_t i = m_Next; i + 1 < m_Route.size() && along < 40.0f; ++i) {
            if (Turn(i) > 30.0f) {
                limit = std::min(limit, 5.0f);
                break;
            }
            along += std::hypot(m_Route[i + 1].x - m_Route[i].x, m_Route[i + 1].z - m_Route[i].z);
        }
        const float speed = std::fabs(truck->m_Speed);
        m_Throttle.Set(speed < limit);
        m_Brake.Set(speed > limit + 1.5f);
        return false;
    }

    void Release() {
        m_Throttle.Set(false);
        m_Brake.Set(false);
        m_Left.Set(false);
        m_Right.Set(false);
    }

    size_t NextPoint() const { return m_Next; }

private:
    static float Distance(const Vec3& a, const Point& p) { return std::hypot(a.x - p.x, a.z - p.z); }

    // The bend at point i: the angle in degrees between the legs in and out of it.
    float Turn(size_t i) const {
        if (i == 0 || i + 1 >= m_Route.size()) return 0.0f;
        const Point a = m_Route[i - 1], b = m_Route[i], c = m_Route[i + 1];
        const float a1 = std::atan2(b.z - a.z, b.x - a.x), a2 = std::atan2(c.z - b.z, c.x - b.x);
        float d = std::fabs(a2 - a1) * 57.29578f;
        return d > 180.0f ? 360.0f - d : d;
    }

    std::vector<Point> m_Route;
    size_t m_Next = 0;
    float m_TurnSign = 0.0f; // the way the wheel turns: 1 right, -1 left, 0 straight
    HeldKey m_Throttle{SDL_SCANCODE_UP}, m_Brake{SDL_SCANCODE_DOWN}, m_Left{SDL_SCANCODE_LEFT},
        m_Right{SDL_SCANCODE_RIGHT};
};

// Where a point lies in a camera's picture: x and y from -1 to 1 across the frame's
// middle square (the narrower field of view), in front of the camera when ahead > 0; and
// how large a 1-unit thing there looks (1 / its distance along the view).
struct InPicture {
    float x = 0.0f, y = 0.0f, ahead = 0.0f, size = 0.0f;
    bool Inside() const { return ahead > 0.0f && std::fabs(x) <= 1.0f && std::fabs(y) <= 1.0f; }
};

inline InPicture Project(const Camera& camera, const Vec3& point) {
    InPicture p;
    const Vec3 eye = camera.GetPosition();
    Vec3 forward = camera.GetLookAt() - eye;
    if (forward.LengthSquared() < 1e-6f) return p;
    forward = forward.Normalised();
    const Vec3 right = Vec3{0.0f, 1.0f, 0.0f}.Cross(forward).Normalised();
    const Vec3 up = forward.Cross(right);
    const Vec3 to = point - eye;
    p.ahead = to.Dot(forward);
    if (p.ahead <= 0.0f) return p;
    const float half = std::tan(camera.GetFieldOfView() * 0.5f * 0.017453293f);
    p.x = to.Dot(right) / (p.ahead * half);
    p.y = to.Dot(up) / (p.ahead * half);
    p.size = 1.0f / p.ahead;
    return p;
}

// The truck's place in the picture over a drive: frames seen, frames it was out of the
// picture, and its apparent size at the first frame and at its smallest.
struct Follow {
    int frames = 0, outside = 0;
    float firstSize = 0.0f, smallest = 1e9f;
    void Record(const Camera* camera, const VehicleMover* truck) {
        if (camera == nullptr || truck == nullptr) return;
        const InPicture p = Project(*camera, truck->GetPosition());
        if (frames++ == 0) firstSize = p.size;
        if (!p.Inside()) ++outside;
        smallest = std::min(smallest, p.size);
    }
};

} // namespace drive
