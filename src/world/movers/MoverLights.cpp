// The mover's side of the lights and shadows: the choice of its three lights from the
// land blocks' and the dynamic lights, their hand-over to the renderer around its draw,
// and the shadow projectors it takes from the renderer's pool and aims along the scene's
// lights.

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "scene/T_INSTANCE.h"
#include "world/env/Sky.h"
#include "world/movers/Lights.h"
#include "world/movers/Mover.h"

#include <cmath>

uint8_t g_InGameShadows = 1;

namespace {

// The direction is stored as the plain difference of positions, not at unit length; ChooseLights
// normalises it at the end, only for the lights that kept a slot.
void WriteBlockLight(LightSlot* slot, float score, float t2, const Vec3& d, int32_t r, int32_t g, int32_t b) {
    slot->score = score;
    slot->brightness = t2;
    slot->direction = d;
    slot->colour[0] = static_cast<uint8_t>(r);
    slot->colour[1] = static_cast<uint8_t>(g);
    slot->colour[2] = static_cast<uint8_t>(b);
    slot->dynamic = 0;
}

// A new best light moves the ones it beats down a slot (the third drops out).
void Rank(LightSlot* first, LightSlot* second, LightSlot* third, const LightSlot& light, bool toThird) {
    // The copies run from the last slot up so that no light is overwritten before it has moved.
    // With scores 9, 5 and 2, a light of 7 gives 9, 7 and 5. The comparisons are strict, so on
    // equal scores the earlier light stays. Without toThird the third slot is left alone and a
    // beaten second light is dropped.
    if (first && light.score > first->score) {
        if (third && toThird && second) *third = *second;
        if (second) *second = *first;
        *first = light;
    } else if (second && light.score > second->score) {
        if (third && toThird) *third = *second;
        *second = light;
    } else if (third && toThird && light.score > third->score) {
        *third = light;
    }
}

} // namespace

// The block lights go first and compete for all three slots; the dynamic lights then compete for
// the first two only, so the third slot can only hold a block light. Any slot pointer may be null,
// and exclude keeps one dynamic light out.
void Mover::ChooseLights(const Vec3& position, LightSlot* first, LightSlot* second, LightSlot* third,
                         const DynamicLight* exclude) {
    for (LightSlot* s : {first, second, third}) {
        // Only the score is reset. A slot that no light wins keeps its old colour and direction,
        // so readers must test the score first.
        if (s) s->score = 0.0f;
    }
    for (int32_t i = 0; i < Lights::BLOCK_SETS; ++i) {
        const Lights::BlockSet& set = Lights::GetBlockSet(i);
        // The set's area is tested in x and z only; height plays no part.
        if (set.owner == nullptr || position.x < set.minX || position.x > set.maxX || position.z < set.minZ ||
            position.z > set.maxZ) {
            continue;
        }
        for (int32_t k = 0; k < set.count; ++k) {
            T_INSTANCE* light = set.lights[k];
            Vec3 at{0.0f, 0.0f, 0.0f};
            light->GetWorldPosition(&at);
            const Vec3 d = position - at;
            const float reach = light->GetLightFalloffStart();
            float reach2 = reach * reach;
            // Caps the reach at 20 units, 400 being its square: a falloff start of 30 gives 900
            // and is cut to 400.
            if (reach2 > 400.0f) reach2 = 400.0f;
            const float d2 = d.Dot(d);
            // Also skips a light with zero reach, which would otherwise divide by zero below.
            if (!(d2 < reach2)) continue;
            // Falls from 1 at the light to 0 at its reach, and is squared for the brightness. At
            // 10 units from a light reaching 20, t is 1 - 100/400 = 0.75 and the brightness
            // 0.5625.
            const float t = 1.0f - d2 / reach2;
            int32_t r = 0, g = 0, b = 0;
            light->GetLightColour(&r, &g, &b);
            LightSlot candidate;
            WriteBlockLight(&candidate, t * t * Lights::Luminance(r, g, b), t * t, d, r, g, b);
            Rank(first, second, third, candidate, true);
        }
    }
    for (DynamicLight* l = Lights::FirstDynamic(); l != nullptr; l = l->next) {
        if (!l->on || l == exclude) continue;
        // The light is taken to shine from one unit above its stored position.
        const Vec3 source{l->position.x, l->position.y + 1.0f, l->position.z};
        const Vec3 d = position - source;
        const float d2 = d.Dot(d);
        if (!(d2 < l->reachSquared)) continue;
        // At zero distance there is no direction to normalise, so the zero vector is kept.
        const Vec3 n = d2 > 0.0f ? d.Normalised() : d;
        float f = 0.0f;
        switch (l->kind) {
        case DynamicLight::OMNI: f = 1.0f; break;
        // The cosine to the light's direction; behind the light it is negative and the test after
        // the switch drops the light.
        case DynamicLight::HALF_SPACE: f = n.Dot(l->direction); break;
        case DynamicLight::CONE: {
            const float c = n.Dot(l->direction);
            // The strength rises evenly between the two cosines. With a cut-off of 0.7 and a full
            // cosine of 0.9, a point at 0.8 gets half; below 0.7 the result is negative and the
            // light is dropped.
            const float span = l->fullCosine - l->cutOffCosine;
            // Equal cosines make a hard edge: full strength inside, none outside.
            f = span > 0.0f ? (c - l->cutOffCosine) / span : (c >= l->fullCosine ? 1.0f : 0.0f);
            if (f > 1.0f) f = 1.0f;
            break;
        }
        // This continue belongs to the loop over the lights, so a light of another kind is passed
        // over.
        default: continue;
        }
        if (!(f > 0.0f)) continue;
        const float t = 1.0f - d2 / l->reachSquared;
        LightSlot candidate;
        candidate.brightness = f * t * t;
        // Red is the lowest byte, then green, then blue: 0x204080 gives 128, 64 and 32.
        const int32_t r = static_cast<int32_t>(l->colour & 0xFFu), g = static_cast<int32_t>((l->colour >> 8) & 0xFFu),
                      b = static_cast<int32_t>((l->colour >> 16) & 0xFFu);
        candidate.score = candidate.brightness * Lights::Luminance(r, g, b);
        candidate.direction = n;
        candidate.colour[0] = static_cast<uint8_t>(r);
        candidate.colour[1] = static_cast<uint8_t>(g);
        candidate.colour[2] = static_cast<uint8_t>(b);
        candidate.dynamic = 1;
        Rank(first, second, nullptr, candidate, false);
    }
    // Dynamic lights already carry their normalised direction. The score test passes over slots
    // whose direction this call did not set.
    for (LightSlot* s : {first, second, third}) {
        if (s && s->score > 0.0f && !s->dynamic) s->direction = s->direction.Normalised();
    }
}

// A null slot leaves that renderer light untouched, while a slot with score 0 sends black and
// keeps the renderer's old direction. Colours are scaled by the brightness and cut to whole
// numbers: 200 at 0.5625 gives 112.
void Mover::ApplyLights(const LightSlot* first, const LightSlot* second, const LightSlot* third) {
    auto colour = [](const LightSlot* s, int c) {
        return s->score > 0.0f ? static_cast<int32_t>(static_cast<float>(s->colour[c]) * s->brightness) : 0;
    };
    if (first) {
        GrSetUserColour(colour(first, 0), colour(first, 1), colour(first, 2));
        if (first->score > 0.0f) GrSetUserDirVector(first->direction.x, first->direction.y, first->direction.z);
    }
    if (second) {
        GrSetUser2Colour(colour(second, 0), colour(second, 1), colour(second, 2));
        if (second->score > 0.0f) GrSetUser2DirVector(second->direction.x, second->direction.y, second->direction.z);
    }
    if (third) {
        GrSetLightColour(colour(third, 0), colour(third, 1), colour(third, 2));
        if (third->score > 0.0f) GrSetLightDir(third->direction.x, third->direction.y, third->direction.z);
    }
}

// The first n slots exist and are reset to their defaults, even those that were there before; the
// rest are deleted. Zero therefore frees them all.
void Mover::SetNumLights(int32_t n) {
    m_HasLights = n != 0 ? 1 : 0;
    for (LightSlot*& slot : m_LightSlots) {
        if (n > 0) {
            if (slot == nullptr) slot = new LightSlot;
            *slot = LightSlot{};
            --n;
        } else {
            delete slot;
            slot = nullptr;
        }
    }
}

// Does nothing while projectors are held, so another number needs ReleaseProjectors first. The
// pool may give fewer than asked, which leaves null entries for UpdateProjectors to skip.
void Mover::CreateProjectors(int32_t n) {
    if (m_HasProjectors) return;
    // Three at most.
    if (n > 3) n = 3;
    m_HasProjectors = 1;
    int32_t got = 0;
    for (int32_t i = 0; i < n; ++i) {
        m_Projectors[i] = GrAllocProjector();
        if (m_Projectors[i]) ++got;
    }
    // With none obtained the flag is taken back, so a later call can try again.
    if (got == 0) m_HasProjectors = 0;
}

void Mover::ReleaseProjectors() {
    if (!m_HasProjectors) return;
    for (Projector*& p : m_Projectors) {
        if (p) GrFreeProjector(p);
        p = nullptr;
    }
    m_HasProjectors = 0;
}

// The factor is 1/765, so full white gives 1 before the 1.1 boost and is cut back to 1. The
// default grey of 160 gives about 0.69.
float Mover::ProjectorIntensity(int32_t r, int32_t g, int32_t b) {
    float intensity = static_cast<float>(r + g + b) * 0.0013071896f * 1.1f;
    return intensity > 1.0f ? 1.0f : intensity;
}

// Directions and colours are read back from the renderer, so the shadows follow whatever lights
// were last set there. The second and third projectors work only at time of day 1; otherwise the
// first works alone, along the light direction and with the fixed grey.
void Mover::UpdateProjectors() {
    if (!m_HasProjectors || m_Instance == nullptr) return;
    const bool evening = Sky::GetTimeOfDay() == 1;
    Vec3 at{0.0f, 0.0f, 0.0f};
    m_Instance->GetWorldPosition(&at);
    const float d = m_ProjectorValue;
    for (int32_t i = 0; i < 3; ++i) {
        Projector* p = m_Projectors[i];
        if (p == nullptr || (i > 0 && !evening)) continue;
        float dir[3] = {0.0f, -1.0f, 0.0f};
        int32_t r = 160, g = 160, b = 160;
        float nearValue = d - 2.2f;
        if (i == 0 && evening) {
            GrGetUserDir(dir);
            GrGetUserColour(&r, &g, &b);
        } else if (i == 0) {
            GrGetLightDir(dir);
        } else if (i == 1) {
            GrGetUser2Dir(dir);
            GrGetUser2Colour(&r, &g, &b);
            nearValue = d - 2.0f;
        } else {
            GrGetLightDir(dir);
            GrGetLightColour(&r, &g, &b);
        }
        const float intensity = ProjectorIntensity(r, g, b);
        // Leaves out shadows too faint to matter: a colour sum of 6 gives about 0.0086 and is
        // skipped, 7 just passes.
        if (intensity <= 0.01f) continue;
        p->SetBlendMode(6);
        p->SetColour(0xFFFFFFFFu);
        p->SetKind(Projector::KIND_SHADOW);
        // The projector stands d away from the mover, so the near clip falls a little short of the
        // mover and the far clip as far again behind it. With d at 10 they are 7.8 (8 for the
        // second light) and 20.
        p->SetNearClip(nearValue);
        p->SetFarClip(2.0f * d);
        p->SetNearIntensity(intensity * 1.2f);
        p->SetFarIntensity(0.0f);
        // Steps back against the light's direction: for a light straight down, the projector ends
        // d above the mover.
        p->SetPosition(at.x - dir[0] * d, at.y - dir[1] * d, at.z - dir[2] * d);
        // The instance aims the projector at its own tree from there, draws itself into
        // it (its outline is the shadow) and starts it; the first light's shadow is the
        // lighter one.
        m_Instance->ProjectOnto(p, i == 0 ? 0.5f : 1.0f);
    }
}
