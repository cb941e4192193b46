/*
 * Aims a character's two eyes and drives its blink weight. Either Read or Setup first finds the
 * head and eye instances and sets the angle limits. Each Update then picks an aim point, turns it
 * into a heading and an elevation per eye relative to the head, and moves the blink one step.
 * ApplyEyeTurn later uses those stored angles to rotate the eyes' local matrices, so it depends on
 * an Update having run before it. The clocks are the game's global time values, not the step
 * passed to Update.
 */
#include "scene/anim/UserAnimNode.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimGraph.h"
#include "shell/GameClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kUserPi = 3.14159265358979f;
constexpr float kUserDegrees = kUserPi / 180.0f;
// Added once per update whatever the frame time, so the length of a blink follows the update rate.
constexpr float kBlinkStep = 0.05f;

float Wrap(float a) {
    while (a > kUserPi) {
        a -= 2.0f * kUserPi;
    }
    while (a < -kUserPi) {
        a += 2.0f * kUserPi;
    }
    return a;
}

// A unit quaternion from the rotation rows (largest diagonal term first).
Quat QuatFromRows(const float* m) {
    auto at = [m](int r, int c) { return m[r * 4 + c]; };
    const float trace = at(0, 0) + at(1, 1) + at(2, 2);
    Quat q{};
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = Quat{(at(2, 1) - at(1, 2)) / s, (at(0, 2) - at(2, 0)) / s, (at(1, 0) - at(0, 1)) / s, 0.25f * s};
    } else if (at(0, 0) > at(1, 1) && at(0, 0) > at(2, 2)) {
        const float s = std::sqrt(1.0f + at(0, 0) - at(1, 1) - at(2, 2)) * 2.0f;
        q = Quat{0.25f * s, (at(0, 1) + at(1, 0)) / s, (at(0, 2) + at(2, 0)) / s, (at(2, 1) - at(1, 2)) / s};
    } else if (at(1, 1) > at(2, 2)) {
        const float s = std::sqrt(1.0f + at(1, 1) - at(0, 0) - at(2, 2)) * 2.0f;
        q = Quat{(at(0, 1) + at(1, 0)) / s, 0.25f * s, (at(1, 2) + at(2, 1)) / s, (at(0, 2) - at(2, 0)) / s};
    } else {
        const float s = std::sqrt(1.0f + at(2, 2) - at(0, 0) - at(1, 1)) * 2.0f;
        q = Quat{(at(0, 2) + at(2, 0)) / s, (at(1, 2) + at(2, 1)) / s, 0.25f * s, (at(1, 0) - at(0, 1)) / s};
    }
    if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))) {
        return Quat::Identity();
    }
    return QuatNormaliseOrIdentity(q);
}

T_INSTANCE* FindUnder(T_INSTANCE* model, const char* name) {
    return (model != nullptr && name != nullptr && name[0] != '\0') ? model->FindChild(name) : nullptr;
}

} // namespace

UserAnimNode::~UserAnimNode() {
    if (m_Graph != nullptr) {
        m_Graph->RemoveEyeNode(this);
    }
}

void UserAnimNode::FindInstances(T_INSTANCE* model, const char* head, const char* firstEye, const char* secondEye) {
    m_Model = model;
    m_Head = FindUnder(model, head);
    // For example, "abc_head" is tried again as "head"; a name without an underscore leaves the
    // head null.
    if (m_Head == nullptr && head != nullptr) {
        if (const char* bar = strchr(head, '_')) {
            m_Head = FindUnder(model, bar + 1);
        }
    }
    m_Eyes[0] = FindUnder(model, firstEye);
    m_Eyes[1] = FindUnder(model, secondEye);
}

void UserAnimNode::ReadScript(ScriptReader& reader, AnimGraph& graph) { Read(reader, graph.GetBone(0), graph); }

// Unlike Setup, this neither fills the rest rotations nor adds the node to the graph's eye nodes
// itself. The script names the second eye before the first, and gives its limits in degrees, which
// are kept in radians.
void UserAnimNode::Read(ScriptReader& reader, T_INSTANCE* model, AnimGraph& graph) {
    m_Graph = &graph;
    reader.NextToken(); // "{"
    char head[SCRIPT_TOKEN_SIZE], second[SCRIPT_TOKEN_SIZE], first[SCRIPT_TOKEN_SIZE];
    reader.ReadString(head, sizeof head);
    reader.ReadString(second, sizeof second);
    reader.ReadString(first, sizeof first);
    m_PitchLimit = reader.ReadFloat() * kUserDegrees;
    m_YawLimit = reader.ReadFloat() * kUserDegrees;
    m_ThirdLimit = reader.ReadFloat() * kUserDegrees;
    m_BlinkChannel = reader.ReadInt();
    reader.NextToken(); // "}"
    FindInstances(model, head, first, second);
    m_EyesPresent = true;
    m_BlinkEnabled = true;
}

void UserAnimNode::Setup(T_INSTANCE* model, AnimGraph* graph, const char* head, const char* firstEye,
                         const char* secondEye) {
    m_Graph = graph;
    FindInstances(model, head, firstEye, secondEye);
    for (int i = 0; i < 2; ++i) {
        if (m_Eyes[i] != nullptr) {
            float rows[12];
            m_Eyes[i]->GetRotation(rows);
            m_RestRotation[i] = QuatFromRows(rows);
            m_EyesPresent = true;
        }
    }
    m_BlinkEnabled = true;
    m_PitchLimit = m_YawLimit = m_ThirdLimit = DEFAULT_LIMIT;
    m_BlinkChannel = DEFAULT_BLINK_CHANNEL;
    if (graph != nullptr) {
        graph->AddEyeNode(this);
    }
}

PositionedObject* UserAnimNode::GetTarget() const { return ObjectCast<PositionedObject>(m_Target.Get()); }

void UserAnimNode::SetMode(int32_t mode) {
    m_Mode = mode;
    // Setting the same mode again also restarts the glance from its first phase.
    m_GlanceStart = g_GameTimeMs;
}

// A glance ends once more than 5000 ms have passed; every other mode plays on without end. The
// unsigned subtraction stays right when the millisecond counter wraps.
bool UserAnimNode::IsPlaying() { return !(m_Mode == MODE_GLANCE && g_GameTimeMs - m_GlanceStart > 5000); }

void UserAnimNode::Update(float /*dt*/) {
    const uint32_t now = g_GameTimeMs;
    if (m_Mode == MODE_GLANCE && m_Model != nullptr) {
        float w[16];
        m_Model->GetWorldMatrix(w);
        const Vec3 position{w[12], w[13], w[14]};
        const Vec3 x{w[0], w[1], w[2]};
        const Vec3 z{w[8], w[9], w[10]};
        const uint32_t since = now - m_GlanceStart;
        // The glance looks along the model's +x axis until 1250 ms, along -x until 3500 ms, then
        // along +z.
        m_LookPoint = since < 1250 ? position + x : since < 3500 ? position - x : position + z;
    }
    // A live target overrides both the glance and a set point. Its position stays in the look
    // point, so the eyes keep aiming there if the target goes away.
    if (PositionedObject* target = GetTarget()) {
        m_LookPoint = target->GetPosition();
    }
    float headWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (m_Head != nullptr) {
        m_Head->GetWorldMatrix(headWorld);
    }
    const Vec3 headPosition{headWorld[12], headWorld[13], headWorld[14]};
    const Vec3 forward{headWorld[8], headWorld[9], headWorld[10]};
    // A look point of exactly zero means none is set, and the aim falls back to a point ahead of
    // the head.
    Vec3 aim = m_LookPoint == Vec3{0, 0, 0} ? headPosition + forward * 3.0f : m_LookPoint;
    if ((aim - m_LastAim).Length() > 0.1f) {
        m_Jitter = Vec3{0, 0, 0};
        m_JitterTime = now;
    }
    // Stored before the jitter is added; otherwise the jitter itself would count as a moved aim
    // and be cleared on the next update.
    m_LastAim = aim;
    if (static_cast<float>(now) > static_cast<float>(m_JitterTime) + 500.0f + RandNum::RandUnit(0) * 250.0f) {
        m_Jitter.x = RandNum::RandSignedUnit(0) * 0.5f;
        m_Jitter.y = RandNum::RandSignedUnit(0) * 0.5f;
        m_Jitter.z = RandNum::RandSignedUnit(0) * 0.5f;
        m_JitterTime = now;
    }
    aim += m_Jitter;

    const Vec3 f = forward.Normalised();
    const float headHeading = std::atan2(f.x, f.z);
    // Elevation is the angle from the up axis, so smaller means higher. With the head level (pi/2)
    // and an eye direction 30 degrees up (pi/3), the eye's difference is about -0.524.
    const float headElevation = std::acos(std::clamp(f.y, -1.0f, 1.0f));
    bool dropped = false;
    for (int i = 0; i < 2; ++i) {
        m_EyeTurnReady[i] = false;
        if (m_Eyes[i] == nullptr) {
            continue;
        }
        Vec3 eye{};
        m_Eyes[i]->GetWorldPosition(&eye);
        const Vec3 d = (aim - eye).Normalised();
        const float heading = Wrap(std::atan2(d.x, d.z) - headHeading);
        const float elevation = std::acos(std::clamp(d.y, -1.0f, 1.0f)) - headElevation;
        if (std::fabs(heading) > m_YawLimit || std::fabs(elevation) > m_PitchLimit) {
            dropped = true;
        }
        m_EyeHeading[i] = heading;
        m_EyeElevation[i] = elevation;
        m_EyeTurnReady[i] = true;
    }
    // One eye past a limit drops the target for both. The zeroed look point takes effect on the
    // next update, since this one's angles are already worked out.
    if (dropped) {
        m_Target.Set(nullptr);
        m_LookPoint = Vec3{0, 0, 0};
    }
    if (m_BlinkEnabled) {
        UpdateBlink();
    }
}

void UserAnimNode::UpdateBlink() {
    const float now = g_GameTimeSeconds;
    // The exact comparisons with 0 and 1 hold because the last step assigns the target itself. The
    // next blink is timed from the moment of full weight: 0.2 s later in about a fifth of cases,
    // which gives a quick double blink, otherwise 2 to 8 s.
    if (now > m_NextBlinkTime && m_BlinkValue == 0.0f) {
        m_BlinkTarget = 1.0f;
    } else if (m_BlinkValue == 1.0f) {
        m_BlinkTarget = 0.0f;
        m_NextBlinkTime = now + (RandNum::RandPercent() < 20.0f ? 0.2f : RandNum::RandFloatRange(2.0f, 8.0f));
    }
    // Twenty steps of 0.05 reach the target; the last one lands on it exactly.
    const float gap = m_BlinkTarget - m_BlinkValue;
    // The small margin absorbs rounding built up over the steps, which could otherwise leave a
    // sliver needing one more update.
    if (std::fabs(gap) <= kBlinkStep * 1.001f) {
        m_BlinkValue = m_BlinkTarget;
    } else {
        m_BlinkValue += gap > 0.0f ? kBlinkStep : -kBlinkStep;
    }
    T_INSTANCE* face = m_Head != nullptr ? m_Head : m_Model;
    if (face != nullptr) {
        face->SetLightWeight(m_BlinkChannel, m_BlinkValue);
    }
}

void UserAnimNode::ApplyEyeTurn() {
    for (int i = 0; i < 2; ++i) {
        if (!m_EyeTurnReady[i] || m_Eyes[i] == nullptr) {
            continue;
        }
        float local[16];
        m_Eyes[i]->GetMatrix(local);
        // The graph sets the eye's matrix when it animates the eye; otherwise the matrix
        // is still the one written last, and the turn goes onto the matrix before it.
        if (!(m_EyeWrittenValid[i] && memcmp(local, m_EyeWritten[i], sizeof local) == 0)) {
            memcpy(m_EyeBase[i], local, sizeof local);
        }
        // The sign flips because a negative elevation difference means up: -0.524 gives e = 0.524,
        // and with no heading the turn's third row becomes (0, 0.5, 0.866), the direction aimed
        // at.
        const float h = m_EyeHeading[i], e = -m_EyeElevation[i];
        const float ch = std::cos(h), sh = std::sin(h), ce = std::cos(e), se = std::sin(e);
        // Rx(e) x Ry(h), row-vector form.
        const float turn[16] = {ch, 0, -sh, 0, -se * sh, ce, -se * ch, 0, ce * sh, se, ce * ch, 0, 0, 0, 0, 1};
        float turned[16];
        g_MatrixMultiply(turn, m_EyeBase[i], turned);
        // The position comes from the base matrix, so the eye rotates in place.
        turned[12] = m_EyeBase[i][12];
        turned[13] = m_EyeBase[i][13];
        turned[14] = m_EyeBase[i][14];
        turned[15] = 1.0f;
        m_Eyes[i]->SetMatrix(turned);
        // Read back rather than copied from the local array, so the byte comparison on the next
        // call is against what the instance really returns. A false mismatch there would take the
        // turned matrix as the base and add the turn up frame after frame.
        m_Eyes[i]->GetMatrix(m_EyeWritten[i]);
        m_EyeWrittenValid[i] = true;
    }
}
