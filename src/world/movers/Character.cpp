/*
 * Runs a character mover: script reading, animation, movement, foot contacts, lip sync, facial
 * emotions and a mirrored second drawing. ReadScript fills the motion table and creates the move
 * manager, lip sync and emotions only when their words appear, so other code tests these for null.
 * Each frame Update advances the animation graph, places the scene instance, runs the path mover
 * and the move manager, then tests the feet and drives mouth and face. CopyFrom sets up a clone,
 * finding the scene nodes again by name in the clone's own instance.
 */
#include "world/movers/Character.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/CharacterAnimControl.h"
#include "scene/anim/MoveMan.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/env/Skids.h"
#include "world/managers/AnimationManager.h"
#include "world/managers/MoverTypeDesc.h"

#include <cmath>
#include <cstring>

// ---- CharacterEmotions ---------------------------------------------------------------------

void CharacterEmotions::ReadScript(ScriptReader& reader) {
    // The scope holds a count, then for each animation a name, a key count and that many pairs of
    // time and target. A negative animation count is taken as 0.
    reader.NextToken(); // "{"
    int32_t n = reader.ReadInt();
    if (n < 0) n = 0;
    for (int32_t a = 0; a < n && reader.HasToken(); ++a) {
        char name[NAME_LENGTH];
        reader.ReadString(name, sizeof(name));
        int32_t m = reader.ReadInt();
        // A refused count becomes 0: the animation keeps its name but has no keys, and Evaluate
        // ends it at once.
        if (m < 0 || m > MAX_KEYS) {
            DebugPrint("WARNING: emotion animation %s: %d keys refused (0 to %d)\n", name, m, MAX_KEYS);
            m = 0;
        }
        std::vector<Key> keys;
        for (int32_t k = 0; k < m && reader.HasToken(); ++k) {
            const int32_t time = reader.ReadInt();
            const int32_t target = reader.ReadInt();
            keys.push_back(Key{target, time});
        }
        if (m_Count >= MAX_ANIMATIONS) {
            // Read and dropped: the set holds two.
            DebugPrint("too many emotion animations\n");
            continue;
        }
        StrCopyCut(m_Names[m_Count], NAME_LENGTH, name);
        m_Keys[m_Count] = std::move(keys);
        ++m_Count;
    }
    if (strcmp(reader.NextToken(), "}") != 0) DebugPrint("UNKNOWN COMMAND IN EMOTION SCRIPT\n");
}

// The name must match in case too. While a locked animation plays, further calls are refused;
// Evaluate lifts the lock when it ends. An unknown name leaves the current animation playing.
bool CharacterEmotions::Play(const char* name, bool lock) {
    if (m_Locked || name == nullptr) return false;
    for (int32_t i = 0; i < m_Count; ++i) {
        if (strcmp(m_Names[i], name) == 0) {
            m_Playing = i;
            m_StartTime = g_GameTimeSeconds;
            m_Locked = lock ? 1 : 0;
            return true;
        }
    }
    return false;
}

// Finds the two neighbouring keys around the time since Play and blends between their targets.
// With target 1 at time 0 and target 3 at time 2, t = 0.5 gives m_Current 1, m_Target 3 and
// m_Blend 0.25, and ApplyWeights sets the weights 0.75 and 0.25. Past the last key the animation
// is over and the lock is lifted. A single key makes no pair, so it ends at once too.
void CharacterEmotions::Evaluate() {
    if (m_Playing < 0) return;
    const std::vector<Key>& k = m_Keys[m_Playing];
    const float t = g_GameTimeSeconds - m_StartTime;
    const int32_t m = static_cast<int32_t>(k.size());
    int32_t i = 0;
    bool ended = true; // an animation without keys has ended at once
    while (i < m - 1) {
        const float t0 = static_cast<float>(k[static_cast<size_t>(i)].time);
        const float t1 = static_cast<float>(k[static_cast<size_t>(i) + 1].time);
        if (t < t0) {
            m_Current = -1;
            m_Blend = 1.0f;
            ended = false;
            break;
        }
        if (t < t1) {
            m_Current = k[static_cast<size_t>(i)].target;
            m_Target = k[static_cast<size_t>(i) + 1].target;
            // Equal targets need a blend of 1, because ApplyWeights writes the weight of m_Target
            // last: at 0.25 the face would show only a quarter of the emotion. The divisor is
            // above 0, since t lies from t0 up to but below t1.
            m_Blend = m_Current == m_Target ? 1.0f : (t - t0) / (t1 - t0);
            ended = false;
            break;
        }
        ++i;
    }
    if (ended) {
        m_Target = -1;
        m_StartTime = -1.0f;
        m_Playing = -1;
        m_Locked = 0;
        m_Current = -1;
        m_Blend = 1.0f;
    }
    // Targets come straight from the script. -1 stands for no emotion, and a number outside -1 to
    // 4 falls back to it.
    if (m_Current < -1 || m_Current > 4) {
        DebugPrint("i = %d, curr emotion = %d\n", i, m_Current);
        DebugPrint("bad CURRENT emotion state\n");
        m_Current = -1;
        m_Blend = 1.0f;
    }
    if (m_Target < -1 || m_Target > 4) {
        DebugPrint("i = %d, targ emotion = %d\n", i, m_Target);
        DebugPrint("bad TARGET emotion state\n");
        m_Target = -1;
        m_Blend = 1.0f;
    }
}

void CharacterEmotions::ApplyWeights() {
    if (m_Face == nullptr) return;
    for (int32_t w = 1; w <= 4; ++w) m_Face->SetLightWeight(w, 0.0f);
    if (m_Current != -1) m_Face->SetLightWeight(m_Current, 1.0f - m_Blend);
    if (m_Target != -1) m_Face->SetLightWeight(m_Target, m_Blend);
}

void CharacterEmotions::Update() {
    Evaluate();
    ApplyWeights();
}

void CharacterEmotions::Stop() {
    m_Current = m_Target = -1;
    m_Blend = 0.0f;
    if (m_Face) {
        for (int32_t w = 1; w <= 4; ++w) m_Face->SetLightWeight(w, 0.0f);
    }
    Update();
}

// The start time and the lock are copied too, so a playing animation goes on in step with the
// source. The caller gives the face, because source.m_Face belongs to the source.
void CharacterEmotions::CopyFrom(const CharacterEmotions& source, T_INSTANCE* face) {
    m_Face = face;
    std::memcpy(m_Names, source.m_Names, sizeof(m_Names));
    m_Count = source.m_Count;
    m_Current = source.m_Current;
    m_Target = source.m_Target;
    m_Blend = source.m_Blend;
    for (int32_t i = 0; i < MAX_ANIMATIONS; ++i) m_Keys[i] = source.m_Keys[i];
    m_Playing = source.m_Playing;
    m_StartTime = source.m_StartTime;
    m_Locked = source.m_Locked;
}

// ---- Character -----------------------------------------------------------------------------

namespace {

T_INSTANCE* FindChild(T_INSTANCE* scene, const char* name) {
    return scene && name && name[0] ? scene->FindChild(name) : nullptr;
}

const char* NameOf(T_INSTANCE* instance) { return instance ? instance->GetName() : nullptr; }

// The renderer's base draw priority.
constexpr int32_t kCharacterBasePriority = 0;

} // namespace

Character::Character() {
    static const float kDefaults[][5] = {
        {0, 0.5f, 1.8f, 10, 10}, {1, 1.9f, 5.1f, 10, 10}, {2, 5.2f, 10, 10, 10},
        {3, 0.5f, 1.8f, 10, 10}, {7, 0.5f, 1.5f, 10, 10}, {8, 0, 0, 0, 0},
    };
    // The first number of a row picks the motion and the other four fill it: the row starting with
    // 7 sets m_Motions[7] to 0.5, 1.5, 10, 10.
    for (const auto& d : kDefaults) {
        float* m = m_Motions[static_cast<int>(d[0])];
        for (int i = 0; i < 4; ++i) m[i] = d[i + 1];
    }
    m_AnimGraph = &m_Graph;
    DisableLandCollisions();
    RegisterFeet();
}

Character::~Character() {
    // A line of this character still queued or playing writes into no mouth from now.
    speech::ForgetTarget(&m_LipSyncTarget);
    m_LipSync.reset();
    m_Emotions.reset();
    // Released while m_Graph and m_Factory still exist, since the move manager was given their
    // addresses.
    m_MoveMan.reset();
    UnregisterFeet();
}

void Character::RegisterFeet() {
    for (uint32_t foot = 0; foot < 2; ++foot) m_FootSkidSlots[foot] = Skids::RegisterFoot(this, foot);
}

void Character::UnregisterFeet() {
    // The right foot first: the later slot goes first, so the left one keeps its slot.
    for (int foot = 1; foot >= 0; --foot) {
        if (m_FootSkidSlots[foot] != 0) Skids::UnregisterFoot(this, m_FootSkidSlots[foot]);
        m_FootSkidSlots[foot] = 0;
    }
}

void Character::Reset() {
    PathMover::Reset();
    m_GroundProbe.Reset();
    if (m_MoveMan) m_MoveMan->Reset();
    // The old slots are given back first; registering over them would lose the numbers needed to
    // unregister.
    UnregisterFeet();
    RegisterFeet();
    if (m_Emotions) m_Emotions->Stop();
}

Mover* Character::Clone() {
    Character* clone = new Character;
    if (m_World && m_World->AddMover(clone)) clone->CopyFrom(this);
    return clone;
}

// Plain values are copied, but feet, mouth model and face are found again by name in m_Instance,
// since the source's pointers lead to its own nodes. The base copy goes first because these
// searches need m_Instance. A node the source lacks stays null.
void Character::CopyFrom(Character* source) {
    PathMover::CopyFrom(source);
    m_Dimensions = source->m_Dimensions;
    m_SegmentStart = source->m_SegmentStart;
    m_SegmentDirection = source->m_SegmentDirection;
    m_AnkleHeight = source->m_AnkleHeight;
    for (int i = 0; i < 2; ++i) {
        m_Feet[i] = FindChild(m_Instance, NameOf(source->m_Feet[i]));
        m_FootDown[i] = source->m_FootDown[i];
    }
    m_GroundHeight = source->m_GroundHeight;
    std::memcpy(m_Words, source->m_Words, sizeof(m_Words));
    std::memcpy(m_Motions, source->m_Motions, sizeof(m_Motions));
    m_Graph.CopyFrom(source->m_Graph);
    m_Graph.BindInstance(m_Instance);
    m_Reflection = source->m_Reflection;
    m_ReflectionValue = source->m_ReflectionValue;
    m_FeetOff = source->m_FeetOff;
    std::memcpy(m_Ambient, source->m_Ambient, sizeof(m_Ambient));
    if (source->m_LipSync) {
        m_LipSync = std::make_unique<CharacterAnimControl>(*source->m_LipSync);
        m_LipSync->model = FindChild(m_Instance, NameOf(source->m_LipSync->model));
    }
    if (source->m_Emotions) {
        m_Emotions = std::make_unique<CharacterEmotions>(nullptr);
        m_Emotions->CopyFrom(*source->m_Emotions, FindChild(m_Instance, NameOf(source->m_Emotions->m_Face)));
    }
}

// Rows are filled in the order of the MOTION lines: the third line fills m_Motions[2]. Lines past
// the table are still read with their four numbers, so the reader stays in step, and are then
// dropped.
void Character::ReadMotions(ScriptReader& reader) {
    reader.NextToken(); // "{"
    int32_t entry = 0;
    for (;;) {
        const char* token = reader.NextToken();
        if (!reader.HasToken() || strcmp(token, "}") == 0) return;
        if (strcmp(token, "MOTION") != 0) {
            DebugPrint("ERROR: Unknown command : %s in Character Script %s\n", token, "(null)");
            continue;
        }
        float v[4];
        for (float& f : v) f = reader.ReadFloat();
        if (entry >= MOTIONS) {
            DebugPrint("WARNING: Character: MOTION line %d is past the table's %d; it is dropped\n", entry + 1,
                       MOTIONS);
            ++entry;
            continue;
        }
        std::memcpy(m_Motions[entry++], v, sizeof(v));
    }
}

void Character::ReadScript(ScriptReader& reader) {
    PathMover::ReadScript(reader);
    s_ScriptReader = &reader;
    reader.NextToken(); // "CHARACTER"
    reader.NextToken(); // "{"
    for (;;) {
        const char* token = reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("Character::ReadScript(ERROR) : end of the script inside a CHARACTER scope");
            break;
        }
        // The word is kept: reading the arguments reuses the reader's token.
        char word[64];
        StrCopyCut(word, sizeof(word), token);
        auto is = [&word](const char* w) { return strcmp(word, w) == 0; };
        if (is("}")) break;
        if (is("DIMENSIONS")) {
            m_Dimensions.x = reader.ReadFloat();
            m_Dimensions.y = reader.ReadFloat();
            m_Dimensions.z = reader.ReadFloat();
        } else if (is("ANKLEHEIGHT")) {
            m_AnkleHeight = reader.ReadFloat();
        } else if (is("LEFTFOOT") || is("RIGHTFOOT")) {
            const int foot = is("LEFTFOOT") ? 0 : 1;
            m_Feet[foot] = FindChild(m_Instance, reader.NextToken());
            if (m_Feet[foot] == nullptr) DebugPrint("WARNING: Character %s: no foot %s\n", m_Name, reader.GetToken());
        } else if (is("MOTIONS")) {
            ReadMotions(reader);
        } else if (is("ANIMATOR") || is("ANIMATOR-SHARED")) {
            const bool shared = is("ANIMATOR-SHARED");
            // The type's own animation archive goes before the graphics archive. The second one
            // falls back to AnimationManager's first archive, and the graph gets it only for
            // ANIMATOR-SHARED.
            Archive* main = MoverTypeContext::animation ? MoverTypeContext::animation : m_GraphicsArchive;
            Archive* second = MoverTypeContext::secondAnimation;
            if (second == nullptr && AnimationManager::GetArchiveCount() > 0) second = AnimationManager::GetArchive(0);
            m_Graph.SetMainArchive(main);
            m_Graph.SetSharedArchive(shared ? second : nullptr);
            m_Graph.Read(reader, m_Instance);
        } else if (is("MOVEMAN")) {
            // A second MOVEMAN scope empties the manager and uses it again. LinkNodes works on the
            // nodes just read, so it follows the reading, and Reset comes after both.
            if (!m_MoveMan) {
                m_MoveMan = std::make_unique<MoveMan>(&m_Graph, &m_Factory);
            } else {
                m_MoveMan->DeleteAll();
            }
            m_MoveMan->ReadScript(reader);
            CharacterMoveFactory::LinkNodes(*m_MoveMan);
            m_MoveMan->Reset();
        } else if (is("ACTIONMAP") || is("GLOBALACTIONMAP")) {
            const int32_t value = reader.ReadInt();
            const int32_t index = reader.ReadInt();
            MoveAction* action = nullptr;
            // Without a move manager no action is found, so MOVEMAN has to come before the action
            // maps in the script.
            if (m_MoveMan) action = is("ACTIONMAP") ? m_MoveMan->GetAction(index) : m_MoveMan->GetGlobalAction(index);
            if (action) {
                action->button = static_cast<uint32_t>(value);
            } else {
                DebugPrint("WARNING: Character %s: %s %d names no action record\n", m_Name, word, index);
            }
        } else if (is("ANIMPATH")) {
            // The argument is read and not used; left unread, it would be taken for the next
            // command word.
            reader.NextToken();
        } else if (is("REFLECTION")) {
            m_Reflection = 1;
            m_ReflectionValue = reader.ReadInt();
        } else if (is("LIPSYNC")) {
            m_LipSync = std::make_unique<CharacterAnimControl>();
            m_LipSync->model = FindChild(m_Instance, reader.NextToken());
        } else if (is("AMBIENTLIGHT")) {
            for (int32_t& c : m_Ambient) c = reader.ReadInt();
        } else if (is("EMOTIONS")) {
            m_Emotions = std::make_unique<CharacterEmotions>(FindChild(m_Instance, reader.NextToken()));
            m_Emotions->ReadScript(reader);
        } else {
            DebugPrint("ERROR: Unknown command : %s in Character Script %s\n", token, "(null)");
        }
    }
    if (m_Instance) m_Instance->SetAnimatedTree(false);
}

bool Character::OnActionTransition(int32_t, MoveAction*, MoveLink*, float) { return true; }
void Character::OnNodeRunning(MoveNode*) {}
bool Character::OnGlobalAction(int32_t, MoveAction*) { return true; }

// The playing flag becomes the lock: an emotion started with true cannot be replaced through Play
// until it ends. Without emotions the answer is false.
bool Character::PlayEmotionForSpeech(CharacterEmotions* emotions, const char* name, bool playing) {
    return emotions != nullptr && emotions->Play(name, playing);
}

// Looks for land within PROBE_REACH above and below the point, then takes the height of the
// character's place on its path, then the fallback. The path height depends on m_PathParameter and
// not on p.
float Character::GroundUnder(const Vec3& p, float fallback) {
    const Vec3 top{p.x, p.y + PROBE_REACH, p.z};
    const Vec3 bottom{p.x, p.y - PROBE_REACH, p.z};
    // Downwards: the land's polygons face up.
    if (m_GroundProbe.TestSegment(top, bottom)) return m_GroundProbe.GetHitPoint().y;
    if (GetPath() != nullptr) return (m_SegmentStart + m_SegmentDirection * m_PathParameter).y;
    return fallback;
}

void Character::FootTest() {
    m_GroundHeight = 0.0f;
    Vec3 root{0.0f, 0.0f, 0.0f};
    m_Instance->GetWorldPosition(&root);
    m_GroundHeight = GroundUnder(root, 0.0f);
    for (int foot = 0; foot < 2; ++foot) {
        // A foot that was not found is left out.
        if (m_Feet[foot] == nullptr) continue;
        Vec3 f{0.0f, 0.0f, 0.0f};
        m_Feet[foot]->GetWorldPosition(&f);
        // With neither land nor a path, the fallback is the foot's own height and the gap is 0.
        const float gap = GroundUnder(f, f.y) - f.y;
        // Between DOWN_GAP and UP_GAP a foot keeps its state, so a small wobble is not a new step.
        // An event is built in each frame that finds the foot down, with touchDown 1 only in the
        // first.
        if (std::fabs(gap) < DOWN_GAP) {
            const uint8_t touchDown = m_FootDown[foot] ? 0 : 1;
            const int32_t material = static_cast<int32_t>(g_LandHit.material);
            Events::Build<FootstepEvent>(this, f, touchDown, material);
            m_FootDown[foot] = 1;
        } else if (std::fabs(gap) > UP_GAP) {
            m_FootDown[foot] = 0;
        }
    }
}

void Character::PoseNow() {
    m_Graph.Update(0.0f);
    if (m_Instance) {
        // The scene follows the mover; its bones follow the graph's pose.
        m_Instance->SetWorldMatrix(m_Matrix.m);
        m_Instance->AdvanceAnim(0.0f);
    }
}

void Character::Update() {
    // Time advances here, in the graph, which is why AdvanceAnim below gets 0. The instance must
    // be posed before FootTest reads the feet's world positions.
    m_Graph.Update(g_StepTime);
    if (m_Instance) {
        // The scene follows the mover; its bones follow the graph's pose.
        m_Instance->SetWorldMatrix(m_Matrix.m);
        m_Instance->AdvanceAnim(0.0f);
    }
    PathMover::Update();
    if (m_MoveMan) m_MoveMan->Update();
    if (!m_FeetOff && m_Instance) FootTest();
    if (m_LipSync) {
        // Speech writes into m_LipSyncTarget; its values are handed over before the update, so
        // that the mouth uses the present ones.
        m_LipSync->weight = m_LipSyncTarget.blend;
        m_LipSync->first = m_LipSyncTarget.currentPhoneme;
        m_LipSync->second = m_LipSyncTarget.targetPhoneme;
        m_LipSync->Update();
    }
    if (m_Emotions) m_Emotions->Update();
}

bool Character::Render() { return Mover::Render(); }

bool Character::RenderReflection() {
    if (!m_Reflection || m_Instance == nullptr) return false;
    float saved[16];
    m_Instance->GetWorldMatrix(saved);
    float mirrored[16];
    std::memcpy(mirrored, saved, sizeof(saved));
    // Negating numbers 4 to 7 flips one axis of the matrix, so a 1 at index 5 becomes -1, while
    // the other twelve stay. The flip reverses the winding of the triangles, hence the other cull
    // mode while drawing.
    for (int i = 4; i < 8; ++i) mirrored[i] = -mirrored[i];
    m_Instance->SetWorldMatrix(mirrored);
    m_Instance->AdvanceAnim(0.0f);
    GrSetCullMode(1);
    GrSetDrawPriority(static_cast<uint8_t>(kCharacterBasePriority + 5));
    m_Instance->SetParameter(0, static_cast<float>(m_ReflectionValue));
    const bool drawn = Render();
    m_Instance->SetWorldMatrix(saved);
    // The bones have to follow the restored matrix as well; without this call they would keep the
    // mirrored pose.
    m_Instance->AdvanceAnim(0.0f);
    m_Instance->SetParameter(0, 0.0f);
    GrSetDrawPriority(static_cast<uint8_t>(kCharacterBasePriority + 1));
    GrSetCullMode(2);
    return drawn;
}
