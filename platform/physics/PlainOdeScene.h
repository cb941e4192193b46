#pragma once
// A scene of boxes made and stepped with plain ODE calls, the way an ODE program does
// it by hand: one space, a near callback that makes the contact joints of each pair
// with fixed surface values, the step and the contact group emptied. It is the
// yardstick against which the physics benchmark measures the kit and the world.

#include <cstdint>
#include <vector>

struct dxBody;
struct dxGeom;
struct dxJointGroup;
struct dxSpace;
struct dxWorld;

class PlainOdeScene {
public:
    // The contact surface of a pair: friction (proportional to the normal force, in
    // both directions), restitution, added compliance (0: the world's) and the deepest
    // penetration a contact may report (0: any).
    struct Surface {
        float friction;
        float restitution;
        float softness;
        float maxDepth;
    };

    // Gravity (0, -9.8, 0), the compliance and error reduction given, the rest test on
    // (0.01, 0.01, 10 steps), contact correction up to 10 m/s; bounces above 0.1 m/s.
    PlainOdeScene(float epsilon, float gamma, int32_t pairContacts);
    ~PlainOdeScene();
    PlainOdeScene(const PlainOdeScene&) = delete;
    PlainOdeScene& operator=(const PlainOdeScene&) = delete;

    // A box without a body (full lengths), met with the `ground` surface.
    void AddStaticBox(const float size[3], const float position[3]);
    // A box with a body of the mass (a unit cube's inertia for it), met with `ground`
    // by static boxes and with `bodies` by other bodies.
    void AddBox(const float size[3], const float position[3], float mass);
    void SetSurfaces(const Surface& ground, const Surface& bodies);
    void Step(float seconds);
    // The launch of the n-th box with a body: its linear and angular velocity.
    void SetVelocity(int32_t n, const float linear[3], const float angular[3]);
    // The position of the n-th box with a body.
    void GetPosition(int32_t n, float position[3]) const;
    int32_t GetEnabledBodyCount() const;

private:
    static void Near(void* data, dxGeom* a, dxGeom* b);

    dxWorld* m_World;
    dxSpace* m_Space;
    dxJointGroup* m_Contacts;
    std::vector<dxBody*> m_Bodies;
    std::vector<dxGeom*> m_Geoms;
    Surface m_Ground{0.5f, 0.3f, 0.0f, 0.0f};
    Surface m_BodySurface{1.0f, 0.2f, 0.0f, 0.0f};
    int32_t m_PairContacts;
};
