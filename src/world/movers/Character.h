#pragma once
// The walking figure of the world: a PathMover with a skeleton animated by its own
// animation graph, an optional move network (MoveMan) that turns action values into
// changes of animation, two feet that post FootstepEvents while they touch the ground
// (and are registered with the marks), an optional lip-sync control that speech drives,
// an optional pair of facial emotion animations (CharacterEmotions), a mirrored draw for
// reflections and its own ambient light. The game's actors derive from it and override
// the three hooks through which the move network asks the character.
//
// Script scope, after the MOVER and PATH-MOVER scopes:
//   CHARACTER { DIMENSIONS x y z  ANKLEHEIGHT f  LEFTFOOT name  RIGHTFOOT name
//     MOTIONS { MOTION a b c d ... }  ANIMATOR {graph}  ANIMATOR-SHARED {graph}
//     MOVEMAN {network}  ACTIONMAP value index  GLOBALACTIONMAP value index  ANIMPATH w
//     REFLECTION n  LIPSYNC name  AMBIENTLIGHT r g b  EMOTIONS name { n (name m (t k)*m)* } }

#include "scene/anim/AnimGraph.h"
#include "sound/Speech.h"
#include "world/land/LandContact.h"
#include "world/movers/MoveNetwork.h"
#include "world/movers/PathMover.h"

#include <cstdint>
#include <memory>
#include <vector>

class CharacterAnimControl;
class MoveMan;
class T_INSTANCE;

// A character's facial emotion animations: each is a list of keys {time in seconds,
// morph target -1..4}; the face's morph weights blend from one key's target to the
// next's.
class CharacterEmotions {
public:
    static constexpr int32_t MAX_ANIMATIONS = 2;
    static constexpr int32_t NAME_LENGTH = 32;
    static constexpr int32_t MAX_KEYS = 1024;
    struct Key {
        int32_t target;
        int32_t time;
    };

    explicit CharacterEmotions(T_INSTANCE* face) : m_Face(face) {}
    // The scope after the EMOTIONS line: "{" n, then per animation its name, its key count
    // and the (time, target) pairs, then "}". Animations past the second are read and
    // dropped (logged).
    void ReadScript(ScriptReader& reader);
    // Refused (false) while a locked one plays; false for a name that matches none.
    bool Play(const char* name, bool lock);
    bool IsPlaying() const { return m_Playing >= 0; }
    void Update();
    // Current and target none, the face's weights cleared, then evaluated as Update does.
    void Stop();
    void CopyFrom(const CharacterEmotions& source, T_INSTANCE* face);
    void Evaluate();

    T_INSTANCE* m_Face;
    char m_Names[MAX_ANIMATIONS][NAME_LENGTH] = {};
    int32_t m_Count = 0;
    int32_t m_Current = -1;
    int32_t m_Target = -1;
    float m_Blend = 0.0f;
    std::vector<Key> m_Keys[MAX_ANIMATIONS];
    int32_t m_Playing = -1;
    float m_StartTime = -1.0f;
    uint8_t m_Locked = 0;

private:
    void ApplyWeights();
};

class Character : public PathMover {
public:
    GV_OBJECT_CLASS(Character, PathMover)

    static constexpr int32_t MOTIONS = 9;
    // A foot within this of the ground is down; above UP_GAP it is up.
    static constexpr float DOWN_GAP = 0.12f;
    static constexpr float UP_GAP = 0.14f;
    // The ground probe reaches this far above and below a foot.
    static constexpr float PROBE_REACH = 10.0f;

    Character();
    ~Character() override;

    bool Render() override;
    void Reset() override;
    void Update() override;
    Mover* Clone() override;
    void ReadScript(ScriptReader& reader) override;
    bool RenderReflection() override;

    // The move network's hooks (the actors override them): whether the link may go on
    // with this action, a move node that runs, whether a global action may start.
    virtual bool OnActionTransition(int32_t action, MoveAction* record, MoveLink* link, float progress);
    virtual void OnNodeRunning(MoveNode* node);
    virtual bool OnGlobalAction(int32_t action, MoveAction* record);

    void CopyFrom(Character* source);
    AnimGraph& GetAnimGraph() { return m_Graph; }
    MoveMan* GetMoveMan() const { return m_MoveMan.get(); }
    CharacterEmotions* GetEmotions() const { return m_Emotions.get(); }
    CharacterAnimControl* GetLipSyncControl() const { return m_LipSync.get(); }
    // The graph's pose applied at once (a zero step), the scene following the mover.
    void PoseNow();
    // What speech writes the phonemes into while a line of this character plays.
    LipSyncTarget* GetLipSyncTarget() { return &m_LipSyncTarget; }
    // Plays an emotion named like a queued speech line (speech's emotion hook).
    static bool PlayEmotionForSpeech(CharacterEmotions* emotions, const char* name, bool playing);

    uint8_t m_FootSkidSlots[2] = {0, 0};
    uint8_t m_Flags[2] = {0, 0};
    Vec3 m_Dimensions{0.0f, 0.0f, 0.0f};
    LandContact m_GroundProbe;
    Vec3 m_SegmentStart{0.0f, 0.0f, 0.0f};
    Vec3 m_SegmentDirection{0.0f, 0.0f, 0.0f};
    float m_AnkleHeight = 0.2f;
    T_INSTANCE* m_Feet[2] = {nullptr, nullptr};
    float m_GroundHeight = 0.0f;
    uint8_t m_FootDown[2] = {1, 1};
    uint32_t m_Words[3] = {0, 0, 0};
    float m_Motions[MOTIONS][4] = {};
    uint8_t m_Reflection = 0;
    int32_t m_ReflectionValue = 0;
    uint8_t m_FeetOff = 0;
    int32_t m_Ambient[3] = {0, 0, 0};

private:
    void RegisterFeet();
    void UnregisterFeet();
    // The ground's height under a point: the land probe's hit, else (with a path) the
    // path segment's, else `fallback`; whether the land answered.
    float GroundUnder(const Vec3& p, float fallback);
    void FootTest();
    void ReadMotions(ScriptReader& reader);

    AnimGraph m_Graph;
    CharacterMoveFactory m_Factory{this};
    std::unique_ptr<MoveMan> m_MoveMan;
    std::unique_ptr<CharacterAnimControl> m_LipSync;
    LipSyncTarget m_LipSyncTarget{nullptr, 0.0f, -1, -1};
    std::unique_ptr<CharacterEmotions> m_Emotions;
};
