#pragma once
// The eagle-eyes node: a character's eyes look at a target object, a point, or glance
// around; small random movements, targets the eyes cannot reach are dropped, and the
// eyelids blink through one weight channel of the head. It answers no bone: its
// update works out each eye's turn, and the graph applies the turn to the eyes' local
// matrices after it has set the bones (ApplyEyeTurn).
//
// Script form (after the node's id): { head secondEye firstEye pitchDeg yawDeg thirdDeg channel }

#include "core/Object.h"
#include "scene/anim/AnimNode.h"

#include <cstdint>

class UserAnimNode : public AnimNode {
public:
    static constexpr int32_t MODE_GLANCE = 1;
    static constexpr float DEFAULT_LIMIT = 0.8726646f; // 50 degrees
    static constexpr int32_t DEFAULT_BLINK_CHANNEL = 11;

    UserAnimNode() = default;
    // Leaves the graph it was registered with (a node set up directly must not outlive
    // that graph).
    ~UserAnimNode() override;

    // Reads the script block; the instances are found under the model.
    void ReadScript(ScriptReader& reader, AnimGraph& graph) override;
    void Read(ScriptReader& reader, T_INSTANCE* model, AnimGraph& graph);
    // Direct set-up: instances by name (a head name not found is tried again without its
    // prefix up to the first "_"), the eyes' rest rotations, 50-degree limits, blinks on
    // channel 11. Registers the node with the graph.
    void Setup(T_INSTANCE* model, AnimGraph* graph, const char* head, const char* firstEye, const char* secondEye);

    // Glance, target, aim, jitter, each eye's turn, blinking.
    void Update(float dt) override;
    bool IsPlaying() override;
    AnimNode* Clone() override { return new UserAnimNode; }
    // Writes each eye's turned local matrix (after the graph has set the bones).
    void ApplyEyeTurn();

    void SetTarget(PositionedObject* object) { m_Target.Set(object); }
    PositionedObject* GetTarget() const;
    void SetLookPoint(float x, float y, float z) { m_LookPoint = Vec3{x, y, z}; }
    const Vec3& GetLookPoint() const { return m_LookPoint; }
    void SetMode(int32_t mode);
    void Blink() { m_BlinkTarget = 1.0f; }

    T_INSTANCE* GetHead() const { return m_Head; }
    T_INSTANCE* GetEye(int32_t i) const { return m_Eyes[i & 1]; }
    const Quat& GetRestRotation(int32_t i) const { return m_RestRotation[i & 1]; }
    float GetPitchLimit() const { return m_PitchLimit; }
    float GetYawLimit() const { return m_YawLimit; }
    float GetThirdLimit() const { return m_ThirdLimit; }
    int32_t GetBlinkChannel() const { return m_BlinkChannel; }
    float GetBlinkValue() const { return m_BlinkValue; }
    float GetBlinkTarget() const { return m_BlinkTarget; }
    float GetNextBlinkTime() const { return m_NextBlinkTime; }
    const Vec3& GetJitter() const { return m_Jitter; }
    const Vec3& GetLastAim() const { return m_LastAim; }
    bool HasEyes() const { return m_EyesPresent; }
    void SetBlinkEnabled(bool on) { m_BlinkEnabled = on; }
    // The eye's turn of the last update: heading and elevation against the head.
    float GetEyeHeading(int32_t i) const { return m_EyeHeading[i & 1]; }
    float GetEyeElevation(int32_t i) const { return m_EyeElevation[i & 1]; }

private:
    void FindInstances(T_INSTANCE* model, const char* head, const char* firstEye, const char* secondEye);
    void UpdateBlink();

    AnimGraph* m_Graph = nullptr;
    T_INSTANCE* m_Model = nullptr;
    T_INSTANCE* m_Head = nullptr;
    T_INSTANCE* m_Eyes[2] = {nullptr, nullptr};
    Quat m_RestRotation[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    float m_PitchLimit = 0.0f;
    float m_YawLimit = 0.0f;
    float m_ThirdLimit = 0.0f;
    ObjectRef m_Target;
    Vec3 m_LookPoint{0.0f, 0.0f, 0.0f};
    Vec3 m_LastAim{0.0f, 0.0f, 0.0f};
    uint32_t m_JitterTime = 0;
    Vec3 m_Jitter{0.0f, 0.0f, 0.0f};
    int32_t m_BlinkChannel = 0;
    float m_BlinkValue = 0.0f;
    float m_BlinkTarget = 0.0f;
    float m_NextBlinkTime = 0.0f;
    int32_t m_Mode = 0;
    uint32_t m_GlanceStart = 0;
    PositionedObject m_GlanceTarget;
    bool m_EyesPresent = false;
    bool m_BlinkEnabled = false;
    // Each eye's turn of the last update, and the local matrix it turns (the one the
    // graph set, or the one before the last turn when the graph did not set it).
    float m_EyeHeading[2] = {0.0f, 0.0f};
    float m_EyeElevation[2] = {0.0f, 0.0f};
    bool m_EyeTurnReady[2] = {false, false};
    float m_EyeBase[2][16] = {};
    float m_EyeWritten[2][16] = {};
    bool m_EyeWrittenValid[2] = {false, false};
};
