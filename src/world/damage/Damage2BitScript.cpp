// Reading a damage part's BIT scope and setting the part up at its end.

#include "world/damage/Damage2Bit.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/PCMaterial.h"
#include "scene/T_INSTANCE.h"
#include "sound/SampleArchive.h"
#include "world/damage/Damage2.h"
#include "world/movers/Mover.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Stores a script value as hundredths in 16 bits, so 1.5 becomes 150 and 0.129 becomes 12 because
// the cast drops the fraction. Values are held to plus or minus 32000 since a cast out of range is
// undefined; the negated test also sends a NaN to 32000.
int16_t Scaled(float f) {
    const float v = f * 100.0f;
    if (!(v < 32000.0f)) return 32000;
    return static_cast<int16_t>(v < -32000.0f ? -32000.0f : v);
}

void Read3(ScriptReader& reader, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = reader.ReadFloat();
}

void Add(Vec3* v, const float d[3]) {
    v->x += d[0];
    v->y += d[1];
    v->z += d[2];
}

// Per axis: min + d x r for the new min, min + d x s for the new max.
void OffsetRatio(Vec3* min, Vec3* max, const float r[3], const float s[3]) {
    float* lo[3] = {&min->x, &min->y, &min->z};
    float* hi[3] = {&max->x, &max->y, &max->z};
    for (int i = 0; i < 3; ++i) {
        // Both values are read before either end is written, so the new max is still measured from
        // the old min. With min 2, max 6, r 0.25 and s 1 the axis becomes 3 to 6; r 0 and s 1
        // leave it unchanged.
        const float d = *hi[i] - *lo[i];
        const float base = *lo[i];
        *lo[i] = base + d * r[i];
        *hi[i] = base + d * s[i];
    }
}

// Points are row vectors here: the translation sits in elements 12 to 14, and in a product the
// left matrix acts first.
Vec3 TransformPoint(const Vec3& p, const float m[16]) {
    return Vec3{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

void Multiply(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
        }
    }
    // The product is built in a local array and copied last, so out may be the same array as a or
    // b. EndScope relies on this when it multiplies m in place.
    memcpy(out, r, sizeof(r));
}

// The scene itself when its name equals the word exactly, else the search.
T_INSTANCE* FindInScene(T_INSTANCE* scene, const char* word) {
    if (scene == nullptr) return nullptr;
    const char* own = scene->GetName();
    if (own && strcmp(own, word) == 0) return scene;
    return Damage2Bit::FindInstance(scene, word);
}

} // namespace

// Resets both boxes to the instance's own bounds, so offsets applied before this call are lost and
// a script has to give them afterwards. The matrix saved here is the rest pose that Wobble starts
// from and ReleaseDetached puts back.
void Damage2Bit::TakeBoundsFromInstance() {
    if (m_Instance == nullptr) return;
    m_Instance->GetMatrix(m_BaseMatrix.m);
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
    m_Instance->GetBounds(&lo, &hi);
    m_BoundsMin = m_CollisionMin = lo;
    m_BoundsMax = m_CollisionMax = hi;
}

// Reads the parts of a CHILDBITS scope into a fixed array, then moves them to a heap array of the
// exact size. Each child's ReadScript consumes its own closing brace, so the brace that ends this
// loop belongs to the list itself. Other words, including the opening brace, are passed over.
void Damage2Bit::ReadChildBits(ScriptReader& reader) {
    Damage2Bit* read[MAX_CHILDREN];
    int32_t count = 0;
    bool full = false;
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        if (!reader.TokenIs("BIT")) continue;
        Damage2Bit* bit = new (std::nothrow) Damage2Bit(m_Owner);
        if (bit == nullptr) {
            // The scope of a part that could not be allocated still has to be passed over, or its
            // closing brace would end this list too early.
            if (reader.ExpectToken("{")) reader.SkipScope(0);
            continue;
        }
        bit->ReadScript(reader);
        if (count < MAX_CHILDREN) {
            read[count++] = bit;
        } else {
            // A part beyond the limit has already been read in full, which leaves the reader after
            // its scope; only then is it deleted. The flag keeps the message to one per list.
            if (!full) DebugPrint("Damage2Bit::ReadScript(): more than %d child parts; the rest are dropped\n", MAX_CHILDREN);
            full = true;
            delete bit;
        }
    }
    // A second CHILDBITS replaces the first list rather than adding to it, and an empty one leaves
    // a null array with count 0.
    for (int32_t i = 0; i < m_ChildCount; ++i) delete m_Children[i];
    delete[] m_Children;
    m_Children = count ? new (std::nothrow) Damage2Bit*[count] : nullptr;
    m_ChildCount = m_Children ? count : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (m_Children) {
            m_Children[i] = read[i];
        } else {
            // Without the array nobody would own the parts just read, so they are deleted and the
            // count stays 0.
            delete read[i];
        }
    }
}

void Damage2Bit::ReadMaterialPair(ScriptReader& reader, bool window) {
    char material[SCRIPT_TOKEN_SIZE], instance[SCRIPT_TOKEN_SIZE];
    // Both words are read before any early return, so the reader stands after the arguments
    // whatever happens next.
    reader.ReadString(material, sizeof(material));
    reader.ReadString(instance, sizeof(instance));
    Mover* mover = GetMover();
    PCMaterial* found = mover ? static_cast<PCMaterial*>(mover->FindMaterial(material, !window)) : nullptr;
    // A missing window material disables the whole part, while a missing scratch material is
    // passed over without a message.
    if (found == nullptr) {
        if (window) {
            DebugPrint("**** D2   Mover %s has window material missing\n", mover ? mover->GetName() : "");
            Disable();
        }
        return;
    }
    // The copies (a window's always, a scratch's on a named instance) go to the
    // instance's material overrides, so that the mover's frames show on its own model
    // only; with NOSCENE the window's copy goes to the mover's whole scene, and the
    // scratch uses the shared material itself.
    PCMaterial* used = found;
    T_INSTANCE* holder = nullptr;
    if (StrEqual(instance, "NOSCENE")) {
        if (window) {
            used = found->Clone();
            holder = mover ? mover->m_Instance : nullptr;
        }
    } else {
        // The named instance is searched for only when the part has none yet; one set by an
        // earlier command stays, whatever name is given here.
        if (m_Instance == nullptr) m_Instance = FindInScene(mover ? mover->m_Instance : nullptr, instance);
        if (m_Instance == nullptr) {
            DebugPrint("Damage2Bit::ReadScript(): the instance %s of %s is not found; the part is disabled\n", instance,
                       material);
            Disable();
            return;
        }
        used = found->Clone();
        holder = m_Instance;
    }
    if (used == nullptr) return;
    if (used != found) {
        // Slot 0 holds the window copy and slot 1 the scratch copy. A copy the part kept from an
        // earlier command of the same kind is deleted first; the slot stays null when the new copy
        // goes to a holder, so the slot records only copies the part keeps itself.
        PCMaterial*& owned = m_OwnedMaterials[window ? 0 : 1];
        delete owned;
        owned = nullptr;
        if (holder) {
            holder->AddMaterialOverride(found, used);
        } else {
            // No scene to hold it: the part keeps the copy, which nothing draws.
            used->UseOwnRecord();
            owned = used;
        }
    }
    if (window) {
        m_WindowMaterial = used;
    } else {
        m_ScratchMaterial = used;
    }
    // For a scratch with NOSCENE this is the shared material, so the frame is reset there and not
    // on a copy.
    used->SetFrame(0);
}

// Works through the scope token by token; each command reads its own arguments, so the loop always
// expects a command word next. Commands take effect at once, which makes their order count: the
// box offsets change whatever box is present at that moment, and several commands need the
// instance that SCENENAME sets.
void Damage2Bit::ReadScript(ScriptReader& reader) {
    Mover* mover = GetMover();
    T_INSTANCE* scene = mover ? mover->m_Instance : nullptr;
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        if (reader.TokenIs("{")) continue;
        float a[3], b[3];
        if (reader.TokenIs("SCENENAME")) {
            char word[SCRIPT_TOKEN_SIZE];
            reader.ReadString(word, sizeof(word));
            // An instance that is already set is kept and the name is not searched for, but its
            // bounds are taken again below either way.
            if (m_Instance == nullptr && scene) {
                m_Instance = FindInScene(scene, word);
                if (m_Instance == nullptr) {
                    DebugPrint("WARNING! Could not find a damage element %s [%s]\n", word,
                               scene->GetName() ? scene->GetName() : "");
                }
            }
            TakeBoundsFromInstance();
        } else if (reader.TokenIs("GETBOUNDSFROMSCENE")) {
            if (scene) {
                // The mover's whole scene becomes the part's instance, replacing one found
                // earlier. EndScope recognises this case and leaves the boxes untransformed.
                m_Instance = scene;
                TakeBoundsFromInstance();
                m_BoundsFromScene = 1;
            }
        } else if (reader.TokenIs("GETBOUNDSFROMBITSCENE")) {
            if (m_Instance) {
                TakeBoundsFromInstance();
                m_BoundsFromScene = 1;
            }
        } else if (reader.TokenIs("INWORLDSPACE")) {
            m_InWorldSpace = 1;
        } else if (reader.TokenIs("COLSPHERE")) {
            m_SphereRadius = reader.ReadFloat();
            if (m_Instance) {
                float local[16];
                m_Instance->GetMatrix(local);
                // The sphere is centred on the translation of the instance's matrix and turned
                // into a box around it: radius 2 at (5, 0, 1) gives (3, -2, -1) to (7, 2, 3). The
                // collision box is not changed, and without an instance only the radius is kept.
                const Vec3 c{local[12], local[13], local[14]};
                const Vec3 r{m_SphereRadius, m_SphereRadius, m_SphereRadius};
                m_BoundsMin = c - r;
                m_BoundsMax = c + r;
            }
        } else if (reader.TokenIs("PHYSICS-MATERIAL")) {
            m_PhysicsMaterial = reader.ReadInt();
        } else if (reader.TokenIs("MASS")) {
            m_Mass = static_cast<int16_t>(reader.ReadInt());
        } else if (reader.TokenIs("INERTIA")) {
            for (int16_t& v : m_Inertia) v = static_cast<int16_t>(reader.ReadInt());
        } else if (reader.TokenIs("BOUNDS-OFFSET")) {
            Read3(reader, a);
            Read3(reader, b);
            Add(&m_BoundsMin, a);
            Add(&m_BoundsMax, b);
        } else if (reader.TokenIs("BOUNDS-OFFSET-RATIO")) {
            Read3(reader, a);
            Read3(reader, b);
            OffsetRatio(&m_BoundsMin, &m_BoundsMax, a, b);
        } else if (reader.TokenIs("COLLISION-BOUNDS-OFFSET")) {
            Read3(reader, a);
            Read3(reader, b);
            // This form starts again from the current bounds box and discards any earlier
            // collision box, whereas the RATIO form below scales the collision box as it stands.
            m_CollisionMin = m_BoundsMin;
            m_CollisionMax = m_BoundsMax;
            Add(&m_CollisionMin, a);
            Add(&m_CollisionMax, b);
        } else if (reader.TokenIs("COLLISION-BOUNDS-OFFSET-RATIO")) {
            Read3(reader, a);
            Read3(reader, b);
            OffsetRatio(&m_CollisionMin, &m_CollisionMax, a, b);
        } else if (reader.TokenIs("DAMAGE-TAKEN-SCALE")) {
            m_DamageTakenScale = Scaled(reader.ReadFloat());
        } else if (reader.TokenIs("DAMAGE-GIVEN-SCALE")) {
            m_DamageGivenScale = Scaled(reader.ReadFloat());
        } else if (reader.TokenIs("MORPH-SCALE")) {
            m_MorphScale = Scaled(reader.ReadFloat());
        } else if (reader.TokenIs("SOUND-SAMPLE")) {
            SampleArchive* shared = SampleArchive::Find("Global_Snd");
            m_Sound.ReadSample(&reader, shared, nullptr);
            // The archive is needed only while the sample is read, so its reference is dropped
            // straight after; a missing archive has none to drop.
            if (shared) shared->DropReference();
        } else if (reader.TokenIs("DETACHABLE")) {
            m_Detachable = 1;
        } else if (reader.TokenIs("MAX-UPROOT-TIME")) {
            // The time counts in whole seconds, so 2.7 becomes 2 and is stored as 2000 ms.
            // Negative times become 0, and a NaN takes the maximum like a time that is too long.
            const float s = std::trunc(reader.ReadFloat());
            const float ms = s * 1000.0f;
            m_UprootTime = static_cast<uint16_t>(ms > Damage2::MAX_TIME_MS || ms != ms ? Damage2::MAX_TIME_MS
                                                                                       : (ms < 0.0f ? 0.0f : ms));
        } else if (reader.TokenIs("WOBBLE-MAX-HEALTH")) {
            const float v = reader.ReadFloat();
            // These are whole units, not hundredths. Values above the 16-bit range are cut to
            // 32767, but those below it and NaN become -1.
            m_WobbleMaxHealth = static_cast<int16_t>(v > 32767.0f ? 32767.0f : (v < -32768.0f || v != v ? -1.0f : v));
        } else if (reader.TokenIs("WOBBLE-MINANGLES") || reader.TokenIs("WOBBLE-MAXANGLES")) {
            int16_t* out = reader.TokenIs("WOBBLE-MINANGLES") ? m_WobbleMin : m_WobbleMax;
            // Stored in hundredths; Wobble multiplies by 0.01 to get the angle back.
            for (int i = 0; i < 3; ++i) out[i] = Scaled(reader.ReadFloat());
        } else if (reader.TokenIs("WOBBLE-POINT")) {
            char word[SCRIPT_TOKEN_SIZE];
            reader.ReadString(word, sizeof(word));
            // The search starts at the part's own instance, so the command has no effect before
            // one is set.
            if (m_Instance) m_WobblePoint = m_Instance->FindChild(word);
        } else if (reader.TokenIs("MORPH-TARGETS")) {
            reader.NextToken();
            const char* w = reader.GetToken();
            // The letters may come in any order but must be capitals: AC sets 1 and 4, giving 5.
            // Bits are only added, so a repeated command widens the set.
            if (strchr(w, 'A')) m_MorphAxes |= 1;
            if (strchr(w, 'B')) m_MorphAxes |= 2;
            if (strchr(w, 'C')) m_MorphAxes |= 4;
        } else if (reader.TokenIs("LEFT_HEADLIGHT")) {
            // The two sides exclude each other; the later command wins.
            m_LeftHeadlight = 1;
            m_RightHeadlight = 0;
        } else if (reader.TokenIs("RIGHT_HEADLIGHT")) {
            m_RightHeadlight = 1;
            m_LeftHeadlight = 0;
        } else if (reader.TokenIs("NAME")) {
            // The name is not kept, but it has to be consumed here or it would be taken for a
            // command.
            reader.NextToken();
        } else if (reader.TokenIs("CAR_LIGHTONOFF_MATERIAL") || reader.TokenIs("CAR_LIGHT_FRAME_MATERIAL")) {
            const bool onOff = reader.TokenIs("CAR_LIGHTONOFF_MATERIAL");
            char word[SCRIPT_TOKEN_SIZE];
            reader.ReadString(word, sizeof(word));
            PCMaterial* m = mover ? static_cast<PCMaterial*>(mover->FindMaterial(word, false)) : nullptr;
            int32_t& count = onOff ? m_LightOnOffCount : m_LightFrameCount;
            const int32_t capacity = onOff ? MAX_ONOFF : MAX_FRAMES;
            // A missing material disables the part, while one beyond the capacity is only reported
            // and dropped, so the count never passes the end of the array.
            if (m == nullptr) {
                if (onOff) DebugPrint("Damage2Bit::ReadScript(): the car light material %s is missing\n", word);
                Disable();
            } else if (count >= capacity) {
                DebugPrint("Damage2Bit::ReadScript(): more than %d car light materials; %s is dropped\n", capacity, word);
            } else {
                (onOff ? m_LightOnOff : m_LightFrames)[count++] = m;
                if (!onOff) m->SetFrame(0);
            }
        } else if (reader.TokenIs("WINDOW_MATERIAL") || reader.TokenIs("SCRATCH_MATERIAL")) {
            ReadMaterialPair(reader, reader.TokenIs("WINDOW_MATERIAL"));
        } else if (reader.TokenIs("SWAPS")) {
            m_SwapCount = static_cast<int8_t>(reader.ReadInt());
            char word[SCRIPT_TOKEN_SIZE];
            reader.ReadString(word, sizeof(word));
            m_SwapNode = FindInstance(scene, word);
            if (m_SwapNode) m_SwapNode->ForceLOD(0);
        } else if (reader.TokenIs("WOBBLER")) {
            m_IsWobbler = 1;
            m_WobblerMin = reader.ReadFloat();
            m_WobblerRattle = reader.ReadFloat();
            m_WobblerMax = reader.ReadFloat();
            char direction[SCRIPT_TOKEN_SIZE], word[SCRIPT_TOKEN_SIZE];
            reader.ReadString(direction, sizeof(direction));
            reader.ReadString(word, sizeof(word));
            if (StrEqualNoCase(direction, "CLOCKWISE")) {
                m_WobblerClockwise = 1;
            } else if (StrEqualNoCase(direction, "ANTICLOCKWISE")) {
                m_WobblerClockwise = 0;
            } else {
                // An unknown direction leaves the flag as it was, and the instance is still looked
                // up below.
                DebugPrint("Damage2Bit::ReadScript(): WOBBLER direction %s is neither CLOCKWISE nor ANTICLOCKWISE\n",
                           direction);
                DebugPrint("fMinAngle = %f fRattleAngle = %f fMax Angle = %f direction = %s\n", m_WobblerMin,
                           m_WobblerRattle, m_WobblerMax, direction);
            }
            if (scene == nullptr) {
                DebugPrint("Damage2Bit::ReadScript(): WOBBLER %s: the mover has no scene\n", word);
            } else if (T_INSTANCE* found = FindInScene(scene, word)) {
                m_WobblerInstance = found;
            } else {
                DebugPrint("Damage2Bit::ReadScript(): WOBBLER %s is not in the scene\n", word);
            }
        } else if (reader.TokenIs("SCRATCH_MATERIAL_SCALE")) {
            m_ScratchScale = reader.ReadFloat();
        } else if (reader.TokenIs("WINDOW_MATERIAL_SCALE")) {
            m_WindowScale = reader.ReadFloat();
        } else if (reader.TokenIs("CHILDBITS")) {
            ReadChildBits(reader);
        } else if (reader.TokenIs("NO-DRAW-WHILE-ATTACHED")) {
            // Detach turns the drawing of the children on again when the part comes loose.
            if (m_Instance) m_Instance->SetDrawChildren(false);
        } else if (reader.TokenIs("NOCOLLISIONS")) {
            m_NoCollisions = 1;
        } else {
            DebugPrint("Damage2Bit::ReadScript(), unknown command %s\n", reader.GetToken());
            reader.Error("Damage2Bit::ReadScript(): Unknown command");
        }
    }
    EndScope();
}

// Finishes the part once its scope is read. A part with no instance, headlight or material has
// nothing to act on and is disabled before its boxes and health are set up.
void Damage2Bit::EndScope() {
    if (m_Instance == nullptr && !m_LeftHeadlight && !m_RightHeadlight && m_WindowMaterial == nullptr &&
        m_ScratchMaterial == nullptr && m_LightOnOffCount == 0 && m_LightFrameCount == 0) {
        Disable();
        return;
    }
    // The box is saved before the transform because Detach sizes and places the free body's box
    // from it.
    m_SavedMin = m_BoundsMin;
    m_SavedMax = m_BoundsMax;
    Mover* mover = GetMover();
    T_INSTANCE* scene = mover ? mover->m_Instance : nullptr;
    if (m_Instance && !m_InWorldSpace) {
        float m[16];
        m_Instance->GetMatrix(m);
        // Climbs from the instance to just below the scene, multiplying each parent on the right,
        // which gives the matrix from the part's frame to the mover's. A shift of (1, 0, 0) under
        // a parent shifted by (0, 2, 0) ends as (1, 2, 0).
        for (T_INSTANCE* p = m_Instance->GetParent(); p && p != scene; p = p->GetParent()) {
            float parent[16];
            p->GetMatrix(parent);
            Multiply(m, parent, m);
        }
        if (m_Instance == scene) {
            // The scene's own matrix places the mover; the boxes stay in its frame.
            memcpy(m, Matrix4::Identity().m, sizeof(m));
        }
        m_BoundsMin = TransformPoint(m_BoundsMin, m);
        m_BoundsMax = TransformPoint(m_BoundsMax, m);
        m_CollisionMin = TransformPoint(m_CollisionMin, m);
        m_CollisionMax = TransformPoint(m_CollisionMax, m);
    }
    float* cmin[3] = {&m_CollisionMin.x, &m_CollisionMin.y, &m_CollisionMin.z};
    float* cmax[3] = {&m_CollisionMax.x, &m_CollisionMax.y, &m_CollisionMax.z};
    float* bmin[3] = {&m_BoundsMin.x, &m_BoundsMin.y, &m_BoundsMin.z};
    float* bmax[3] = {&m_BoundsMax.x, &m_BoundsMax.y, &m_BoundsMax.z};
    for (int i = 0; i < 3; ++i) {
        // Only two corners are transformed, and a rotation can leave a min above its max, so each
        // box is put in order first.
        if (*cmin[i] > *cmax[i]) std::swap(*cmin[i], *cmax[i]);
        if (*bmin[i] > *bmax[i]) std::swap(*bmin[i], *bmax[i]);
        // Exchanges ends so that the collision box has the outer value on both sides: collision 1
        // to 2 with bounds 0 to 3 becomes collision 0 to 3 with bounds 1 to 2.
        if (*cmin[i] > *bmin[i]) std::swap(*cmin[i], *bmin[i]);
        if (*cmax[i] < *bmax[i]) std::swap(*cmax[i], *bmax[i]);
    }
    SetHealth(m_Health, true, false);
}
