// The vehicle part animation nodes: their operands and their updates.

#include "scene/anim/VehicleAnimNodes.h"

#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimGraph.h"
#include "states/StateServices.h"

#include <cmath>
#include <strings.h>

VehicleAnimQuery g_VehicleAnimQuery = nullptr;
VehicleAnimFinder g_VehicleAnimFinder = nullptr;

namespace {

// A NaN passes through unchanged, as both comparisons are false for it.
float Clamp(float v, float lo, float hi) { return v <= lo ? lo : v >= hi ? hi : v; }

// An animation name bound for the graph's bones (unbound when there is none).
void BindNamed(StaticAnimNode& node, const char* name, AnimGraph& graph) {
    // The finder is asked once, while the script is read, so it has to be set before then. Without
    // a finder or a match the node is left unbound and reading goes on.
    ArchiveAnimation* animation = g_VehicleAnimFinder ? g_VehicleAnimFinder(name) : nullptr;
    if (animation) node.BindAnimation(animation, graph.GetBones(), graph.GetBoneCount());
}

Vec3 ReadAxis(ScriptReader& reader) {
    // Braced initialisers are evaluated left to right, so the three reads land in x, y and z in
    // script order. Parentheses would not guarantee that.
    Vec3 v{reader.ReadFloat(), reader.ReadFloat(), reader.ReadFloat()};
    return v.Normalised();
}

// The node's new time from a fraction of its animation's length.
void PlaceAt(StaticAnimNode& node, float fraction) { node.SetTime(fraction * node.GetLength()); }

} // namespace

bool QueryVehicleAnim(const void* vehicle, VehicleAnimState* out) {
    // The callback is reached only with a vehicle and a query, and callers use the state only when
    // the result is true.
    return vehicle != nullptr && g_VehicleAnimQuery != nullptr && g_VehicleAnimQuery(vehicle, out);
}

// ---- Steering wheel ------------------------------------------------------------------------------

SteeringNode::SteeringNode() { wheel.rate = 40.0f; }

void SteeringNode::ReadScript(ScriptReader& reader, AnimGraph& graph) {
    char name[64];
    reader.ReadString(name, sizeof(name));
    BindNamed(*this, name, graph);
}

void SteeringNode::SetVehicle(const void* v) {
    vehicle = v;
    VehicleAnimState state;
    if (QueryVehicleAnim(vehicle, &state)) wheel.value = wheel.target = state.steering;
}

void SteeringNode::Update(float dt) {
    VehicleAnimState state;
    // For a vehicle without steering, or with no answer, the target stays where it was.
    if (QueryVehicleAnim(vehicle, &state) && state.hasSteering) {
        // The default factor of -6 flips the sign: a steering of 0.25 asks for -1.5, while 1 asks
        // for -6 and is held at minAngle.
        wheel.target = Clamp(state.steering * steeringFactor, minAngle, maxAngle);
    }
    m_PreviousTime = m_Time;
    const float span = maxAngle - minAngle;
    // The angle range maps onto the whole animation, so angle 0 between the default limits gives
    // 0.5, the middle. An empty range also takes the middle instead of dividing by zero. The tween
    // advances afterwards, so the pose shows the value left by the previous update.
    PlaceAt(*this, span > 0.0f ? (wheel.value - minAngle) / span : 0.5f);
    wheel.Update(dt);
}

// ---- Gauges ---------------------------------------------------------------------------------------

VehicleAnimNode::VehicleAnimNode() { needle.rate = 40.0f; }

void VehicleAnimNode::ReadScript(ScriptReader& reader, AnimGraph& graph) {
    char name[64];
    reader.ReadString(name, sizeof(name));
    BindNamed(*this, name, graph);
    fullScale = reader.ReadFloat();
}

void VehicleAnimNode::Update(float dt) {
    VehicleAnimState state;
    if (QueryVehicleAnim(vehicle, &state)) {
        // A gauge without a scale shows nothing.
        const float share = fullScale > 0.0f ? GetValue(state) / fullScale : 0.0f;
        // A value of 60 on a full scale of 120 puts the target at 0.5. Anything beyond the scale
        // pins the needle at the end of its animation.
        needle.target = Clamp(share, 0.0f, 1.0f);
    } else {
        // Setting the value along with the target drops the needle at once instead of letting it
        // glide down.
        needle.target = needle.value = 0.0f;
    }
    m_PreviousTime = m_Time;
    PlaceAt(*this, needle.value);
    needle.Update(dt);
}

// ---- Slide ------------------------------------------------------------------------------------------

void SlideNode::ReadScript(ScriptReader& reader, AnimGraph& graph) {
    char name[64];
    reader.ReadString(name, sizeof(name));
    BindNamed(*this, name, graph);
    axis = ReadAxis(reader);
    deadZone = reader.ReadFloat();
    damping = reader.ReadFloat();
    speedLimit = reader.ReadFloat();
}

void SlideNode::Update(float /*dt*/) {
    VehicleAnimState state;
    if (QueryVehicleAnim(vehicle, &state)) {
        const float step = States::GetStepTime();
        const Matrix4& m = state.matrix;
        // Turns the part's axis from vehicle space into world space with the matrix's rotation
        // rows, since the velocities it is compared with are world ones.
        const Vec3 w{axis.x * m.m[0] + axis.y * m.m[4] + axis.z * m.m[8],
                     axis.x * m.m[1] + axis.y * m.m[5] + axis.z * m.m[9],
                     axis.x * m.m[2] + axis.y * m.m[6] + axis.z * m.m[10]};
        // The sign is reversed so that the part lags behind: a gain in speed along the axis pushes
        // it backwards.
        const float d = -w.Dot(state.velocity - lastVelocity);
        // Only the excess over the dead zone counts, so the push grows from zero at its edge. With
        // a dead zone of 0.2, a d of 0.5 adds 0.3, -0.5 adds -0.3 and 0.1 adds nothing.
        if (d >= deadZone) {
            slideVelocity += d - deadZone;
        } else if (d <= -deadZone) {
            slideVelocity += d + deadZone;
        }
        slideVelocity -= slideVelocity * damping * step;
        slidePosition += slideVelocity * step;
        slideVelocity = Clamp(slideVelocity, -speedLimit, speedLimit);
        // At either end stop the speed is dropped, otherwise the part would keep pressing against
        // the stop before it could move back.
        if (slidePosition < -1.0f || slidePosition > 1.0f) {
            slidePosition = Clamp(slidePosition, -1.0f, 1.0f);
            slideVelocity = 0.0f;
        }
        lastVelocity = state.velocity;
    }
    m_PreviousTime = m_Time;
    // Position -1 is the animation's start, 0 its middle and 1 its end. Without a vehicle the last
    // position is kept.
    m_Time = (slidePosition + 1.0f) * GetLength() * 0.5f;
}

// ---- Wobble ------------------------------------------------------------------------------------------

void WobbleNode::ReadScript(ScriptReader& reader, AnimGraph& graph) {
    for (int i = 0; i < 2; ++i) {
        AnimNode* child = graph.FindNode(reader.ReadInt());
        if (child) AddChild(child);
    }
    char name[64];
    reader.ReadString(name, sizeof(name));
    bone = nullptr;
    for (int32_t b = 0; b < graph.GetBoneCount(); ++b) {
        T_INSTANCE* candidate = graph.GetBone(b);
        const char* boneName = candidate ? candidate->GetName() : nullptr;
        // Names are compared without regard to case, and the search runs on, so the last matching
        // bone is taken. With no match the bone stays null.
        if (boneName && strcasecmp(boneName, name) == 0) bone = candidate;
    }
    axis = ReadAxis(reader);
    turnGain = reader.ReadFloat();
    bumpGain = reader.ReadFloat();
    speedGain = reader.ReadFloat();
    stiffness = reader.ReadFloat();
    damping = reader.ReadFloat();
    swingPosition = swingVelocity = 0.0f;
    firstPhase.value = firstPhase.target = 0.5f;
    secondPhase.value = 0.5f;
    if (AnimNode* first = GetFirstChild()) first->SetPlayMode(3);
    if (AnimNode* second = GetSecondChild()) second->SetPlayMode(3);
    SetWeight(0.0f);
}

void WobbleNode::SetVehicle(const void* v) {
    vehicle = v;
    VehicleAnimState state;
    // Taking the current state as the baseline keeps the first update from reading the vehicle's
    // whole velocity as a sudden bump.
    if (QueryVehicleAnim(vehicle, &state)) {
        lastMatrix = state.matrix;
        lastVelocity = state.velocity;
        lastSpeed = state.speed;
    } else {
        lastMatrix = Matrix4{};
        lastVelocity = Vec3{0.0f, 0.0f, 0.0f};
        lastSpeed = 0.0f;
    }
}

void WobbleNode::Update(float dt) {
    // The children are posed before the swing is computed, so they show the phase from the
    // previous update.
    if (AnimNode* first = GetFirstChild()) {
        first->SetTime(firstPhase.value * first->GetLength());
        first->Update(dt);
    }
    if (AnimNode* second = GetSecondChild()) {
        second->SetTime(secondPhase.value * second->GetLength());
        second->Update(dt);
    }
    VehicleAnimState state;
    if (QueryVehicleAnim(vehicle, &state)) {
        const float step = States::GetStepTime();
        const Matrix4& m = state.matrix;
        // Row 0 now against row 2 of the last matrix: the rows are perpendicular while the heading
        // holds, giving 0, and a turn of 0.1 radians between them gives about 0.1 in size, signed
        // by its direction.
        const float turnDot = m.m[0] * lastMatrix.m[8] + m.m[1] * lastMatrix.m[9] + m.m[2] * lastMatrix.m[10];
        const float turn = Clamp(turnDot * turnGain, -1.0f, 1.0f);
        const float bump = Clamp((state.velocity.y - lastVelocity.y) * bumpGain, -1.0f, 1.0f);
        // The speed term compares with the speed taken when the node was attached.
        const float accel = Clamp((state.speed - lastSpeed) * speedGain, -1.0f, 1.0f);
        // Here the axis serves as three weights, for turning, bumps and speed change, not as a
        // direction in space.
        swingVelocity += turn * axis.x + bump * axis.y + accel * axis.z;
        // A spring pulls the swing back towards 0 and the damping then shrinks its speed. The
        // position is moved last, with the new speed.
        swingVelocity -= step * stiffness * swingPosition;
        swingVelocity *= 1.0f - step * damping;
        swingPosition = Clamp(swingPosition + swingVelocity * step, -1.0f, 1.0f);
        // Maps the swing from -1..1 to a phase of 0..1, so rest is 0.5. Value and target are set
        // together, leaving the tween nothing to chase.
        firstPhase.value = firstPhase.target = (swingPosition + 1.0f) * 0.5f;
        lastMatrix = state.matrix;
        lastVelocity = state.velocity;
    }
    SetWeight(0.0f);
}
