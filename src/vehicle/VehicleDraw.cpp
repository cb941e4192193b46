// A vehicle's drawing: its forced level of detail, the in-cab hide, the mirrored copy
// on reflective ground, the light sprites and glows switched by the driving state, the
// headlight beam and the projected shadow, the glowing brake disks and the wheels.

#include "vehicle/VehicleMover.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "camera/CameraGone.h"
#include "camera/Camera.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "input/Controller.h"
#include "scene/PCMaterial.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "scene/anim/VehicleAnimNodes.h"
#include "vehicle/Axle.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/ReplayManager.h"
#include "vehicle/Vehicles.h"
#include "vehicle/Wheel.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Lights.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// RenderReflection sets this around its nested call of Render, which then leaves out the disk glow
// and the wheel visuals.
uint8_t VehicleMover::s_ReflectionPass = 0;
uint8_t VehicleMover::s_ReflectionsOn = 1;
// One latch shared by all vehicles, not one for each.
uint8_t VehicleMover::s_FlashLatch = 0;
uint8_t VehicleMover::s_MainScenePass = 1;
// Borrowed, not owned. Render names it anew for each vehicle it draws.
Camera* VehicleMover::s_ListeningCamera = nullptr;

namespace {
// A camera that goes (a game left and begun again makes new ones) stops being the one the
// vehicles hear through, before anything is drawn to name another.
const bool g_ListeningCameraWatched = [] {
    // The initialiser runs once, during static initialisation; the bool exists only to make that
    // happen. The pointer is cleared only when it names the very camera that is going.
    SetCameraGoneHook([](Camera* camera) {
        if (VehicleMover::s_ListeningCamera == camera) VehicleMover::s_ListeningCamera = nullptr;
    });
    return true;
}();
} // namespace

namespace {

// The position of a name is its index in m_LightSprites and must agree with the Sprite values
// below: "f2SpriteFogLt_L" is entry 15, which is S_FOG_L.
const char* const kSpriteNames[VehicleMover::LIGHT_MATERIALS] = {
    "f2SpriteHeadLt",  "fSpriteHeadLt1",  "f2SpriteHeadLt_L", "f2SpriteHeadLt_R",    "fSpriteHeadLt1_L",
    "fSpriteHeadLt1_R", "fSpriteRearLt0", "fSpriteBrakeLt0",  "fSpriteCBrakeLt0",    "fspriteUPGCBrakeLt0",
    "fSpriteRevLt0",   "fSpriteIndLeft0", "fSpriteIndRight0", "fSpriteIndLeft1",     "fSpriteIndRight1",
    "f2SpriteFogLt_L", "f2SpriteFogLt_R", "fSpriteFogLt1_L",  "fSpriteFogLt1_R",     "Vsprite_headL",
    "Vsprite_headR",   "Vsprite_brakeL",  "Vsprite_brakeR",
};
// Tied to the Glow values in the same way: "GlowRearLt" is entry 10, which is G_REAR.
const char* const kGlowNames[VehicleMover::LIGHT_MATERIALS] = {
    "GlowHeadLt", "GlowHeadLt1", "GlowHeadLt_L", "GlowHeadLt_R", "HeadLightLens_L", "HeadLightLens_R",
    "Headlight2Lens_L", "Headlight2Lens_R", "GlowFogLt_L", "GlowFogLt_R", "GlowRearLt", "GlowRear2Lt",
    "GlowBrakeLt", "GlowBrakeCLt", "GlowUPGBrakeCLt", "GlowRevLt", "GlowIndL", "GlowIndR", "GlowIndLSd",
    "GlowSdIndRSd", "PlateLit", "NoPlateGlow", "#WBlur",
};

enum Sprite : int32_t {
    S_HEAD = 0, S_HEAD1 = 1, S_HEAD_L = 2, S_HEAD_R = 3, S_HEAD1_L = 4, S_HEAD1_R = 5, S_REAR = 6, S_BRAKE = 7,
    S_CBRAKE = 8, S_UPGCBRAKE = 9, S_REV = 10, S_IND_L0 = 11, S_IND_R0 = 12, S_FOG_L = 15, S_FOG_R = 16,
    S_FOG1_L = 17, S_FOG1_R = 18, S_V_FIRST = 19
};
enum Glow : int32_t {
    G_HEAD = 0, G_HEAD1 = 1, G_HEAD_L = 2, G_HEAD_R = 3, G_LENS_L = 4, G_LENS_R = 5, G_LENS2_L = 6, G_LENS2_R = 7,
    G_FOG_L = 8, G_FOG_R = 9, G_REAR = 10, G_REAR2 = 11, G_BRAKE = 12, G_CBRAKE = 13, G_UPGCBRAKE = 14, G_REV = 15,
    G_IND_L = 16, G_IND_R = 17, G_IND_L_SIDE = 18, G_IND_R_SIDE = 19, G_PLATE = 20, G_NOPLATE = 21, G_WBLUR = 22
};

// Whether a material's name answers a light name: equal without regard to case, or for
// a name written with a leading "#", beginning with the next five characters.
bool LightNameMatches(const char* wanted, const char* name) {
    if (name == nullptr) return false;
    // This branch does regard case: "#WBlur" accepts "WBlur01" but not "wblur01".
    if (wanted[0] == '#') return strncmp(name, wanted + 1, 5) == 0;
    return strcasecmp(name, wanted) == 0;
}

void FindLightMaterials(Archive* const* archives, int32_t archiveCount, const char* const* names, void** out) {
    for (int32_t a = 0; a < archiveCount; ++a) {
        auto* archive = dynamic_cast<ArchivePC*>(archives[a]);
        if (archive == nullptr) continue;
        const int32_t count = archive->GetMaterialCount();
        for (int32_t n = 0; n < VehicleMover::LIGHT_MATERIALS; ++n) {
            // A slot that is already filled is left alone, so the order of the archives decides:
            // the first one holding a match wins, and later ones only fill the gaps.
            if (out[n]) continue;
            for (int32_t k = 0; k < count; ++k) {
                if (LightNameMatches(names[n], archive->GetMaterialName(k))) {
                    out[n] = archive->GetMaterialByIndex(k);
                    break;
                }
            }
        }
    }
}

// The priority the vehicles draw at; the mirrored copy goes 5 above it, then 1.
constexpr int32_t kBaseDrawPriority = 0;

PCMaterial* AsMaterial(void* p) { return static_cast<PCMaterial*>(p); }

// Row-vector transform of a point by a 4 x 4 matrix.
Vec3 TransformPoint(const Vec3& p, const Matrix4& m) {
    return Vec3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}


bool CameraFollows(const Camera* camera, const VehicleMover* vehicle) {
    return camera != nullptr && camera->GetFollow() == vehicle;
}

} // namespace

// ---- Light materials -------------------------------------------------------------------------

T_INSTANCE* VehicleMover::FindCarLightsNode(T_INSTANCE* instance) {
    if (instance == nullptr) return nullptr;
    const int32_t count = instance->GetChildCount();
    // All the direct children are tested before any of them is entered, so a match at this level
    // wins over a deeper one under an earlier child. The name need only contain the word, in
    // either case. The starting node's own name is not tested.
    for (int32_t i = 0; i < count; ++i) {
        T_INSTANCE* child = instance->GetChild(i);
        const char* name = child ? child->GetName() : nullptr;
        if (name && strcasestr(name, "CARLIGHTS")) return child;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (T_INSTANCE* found = FindCarLightsNode(instance->GetChild(i))) return found;
    }
    return nullptr;
}

void VehicleMover::SetupLightMaterials() {
    // The land block's archives first, then the vehicle's own model archive (a vehicle
    // whose lights come with its model rather than with the block).
    Archive* archives[MAX_ARCHIVES + 1] = {};
    // Empty archive slots are dropped, so the search gets a packed list with no nulls in it.
    int32_t count = 0;
    for (Archive* a : m_Archives) {
        if (a) archives[count++] = a;
    }
    // The model's archive may already be among the block's, and is then not searched twice. The
    // array has one slot more than MAX_ARCHIVES to hold it.
    if (m_GraphicsArchive && std::find(archives, archives + count, m_GraphicsArchive) == archives + count) {
        archives[count++] = m_GraphicsArchive;
    }
    FindLightMaterials(archives, count, kSpriteNames, m_LightSprites);
    m_CarLightsNode = FindCarLightsNode(m_Instance);
    // This makes the sprites visible once; UpdateLights then switches them with SetSpriteOn, which
    // is a separate setting.
    for (void* sprite : m_LightSprites) {
        if (sprite) AsMaterial(sprite)->SetSpriteVisible(true);
    }
    FindLightMaterials(archives, count, kGlowNames, m_LightGlows);
}

int32_t VehicleMover::GlowFrameStep(int32_t current, int32_t target) {
    const int32_t d = target - current;
    // At most a quarter of the distance plus one, so the fade slows near its end but never stalls.
    // From 0 to 15 the frames are 4, 7, 10, 12, 13, 14, 15. The clamp also prevents overshooting,
    // and at the target the step is 0.
    const int32_t limit = std::abs(d / 4) + 1;
    const int32_t step = d < -limit ? -limit : d > limit ? limit : d;
    return current + step;
}

void VehicleMover::DrawWithMode(void* glow, int32_t frame) {
    if (glow == nullptr) return;
    PCMaterial* material = AsMaterial(glow);
    // Sets a frame and draws nothing. Each call moves the glow one step towards the target, so it
    // must be repeated on every update to arrive, and two calls in one update move it two steps.
    material->SetFrame(GlowFrameStep(material->GetFrame(), frame));
}

namespace {

void SpriteOn(void* sprite, bool on) {
    if (sprite) AsMaterial(sprite)->SetSpriteOn(on);
}

// Unlike DrawWithMode this jumps to the frame at once, with no fade.
void GlowSet(void* glow, int32_t frame) {
    if (glow) AsMaterial(glow)->SetFrame(frame);
}

} // namespace

void VehicleMover::IndicatorsOff() {
    // The glows are cut rather than faded, so they go dark together with the sprites.
    for (int32_t g : {G_IND_L, G_IND_R, G_IND_L_SIDE, G_IND_R_SIDE}) GlowSet(m_LightGlows[g], 0);
    SpriteOn(m_LightSprites[S_IND_L0], false);
    SpriteOn(m_LightSprites[S_IND_R0], false);
}

bool VehicleMover::IsBraking() const {
    // The vehicle's own brakes come first. Failing that, a joined vehicle that brakes is enough,
    // so a trailer shows brake lights with the vehicle pulling it.
    if (m_Brakes && m_Brake > 0.0f) return true;
    bool other = false;
    ForEachJoined([&](VehicleMover* v) {
        if (v->m_Brakes && v->m_Brake > 0.0f) other = true;
        // Returning false ends the visit as soon as one braking vehicle is found.
        return !other;
    });
    return other;
}

bool VehicleMover::IsReversing() const {
    // A vehicle with a gearbox answers for itself alone. Only one without, such as a trailer, asks
    // the vehicles joined to it; IsBraking differs in asking them even when the vehicle has brakes
    // of its own.
    if (m_Gearbox) return static_cast<const Gearbox*>(m_Gearbox)->m_Gear == Gearbox::REVERSE;
    bool other = false;
    ForEachJoined([&](VehicleMover* v) {
        if (v->m_Gearbox && static_cast<const Gearbox*>(v->m_Gearbox)->m_Gear == Gearbox::REVERSE) other = true;
        return !other;
    });
    return other;
}

void VehicleMover::UpdateFlash() {
    // Counted down before the early return, so the timer also runs out while there is no
    // controller or projector.
    if (m_FlashTimer > 0.0f) m_FlashTimer -= g_StepTime;
    Controller* controller = m_PlayerLink ? m_PlayerLink->GetController() : nullptr;
    if (m_HeadlightProjector == nullptr || controller == nullptr) return;
    constexpr int kFlashButton = 21;
    const bool playback = ReplayManager::s_Mode == ReplayManager::PLAY;
    const bool player = m_ControlMode == CONTROL_PLAYER;
    // A press lights the high beam and starts a quarter of a second that decides, on release,
    // whether it was a tap or a hold.
    if (controller->IsPressed(kFlashButton) && player && !playback) {
        m_FlashTimer = 0.25f;
        m_HighBeam = 1;
    } else if (controller->GetValue(kFlashButton) > 0.1f && player && !playback) {
        m_HighBeam = 1;
    } else if (controller->IsReleased(kFlashButton) && !playback) {
        // Released while the timer still runs, the button was tapped: the latch keeps the beam on
        // for the rest of the time, so a tap of 0.1 s still gives a flash of about 0.25 s. After a
        // longer hold the beam goes out at once.
        if (m_FlashTimer > 0.0f) {
            s_FlashLatch = 1;
        } else {
            m_HighBeam = 0;
        }
    } else if (s_FlashLatch) {
        // The latched flash ends here, on the first update that finds the timer run out.
        if (m_FlashTimer <= 0.0f) {
            s_FlashLatch = 0;
            m_FlashTimer = 0.0f;
            m_HighBeam = 0;
        }
    } else {
        m_HighBeam = 0;
    }
}

void VehicleMover::UpdateLights() {
    void** sprites = m_LightSprites;
    void** glows = m_LightGlows;
    const bool braking = IsBraking();
    const bool reversing = IsReversing();
    // The sprites from S_V_FIRST to the end of the table are switched off on every update.
    for (int32_t s = S_V_FIRST; s < LIGHT_MATERIALS; ++s) SpriteOn(sprites[s], false);
    // Must come before m_HighBeam is read below, or the lamps would show the button one update
    // late.
    UpdateFlash();
    const bool high = m_HighBeam != 0;
    const bool leftOut = m_LeftLampOut != 0;
    const bool rightOut = m_RightLampOut != 0;
    // A lamp that is out shows its lens at full.
    DrawWithMode(glows[G_LENS_L], leftOut ? 15 : 0);
    DrawWithMode(glows[G_LENS2_L], leftOut ? 15 : 0);
    DrawWithMode(glows[G_LENS_R], rightOut ? 15 : 0);
    DrawWithMode(glows[G_LENS2_R], rightOut ? 15 : 0);
    const int32_t headSprites[] = {S_HEAD, S_HEAD1, S_HEAD_L, S_HEAD_R, S_HEAD1_L, S_HEAD1_R};
    const int32_t fogSprites[] = {S_FOG_L, S_FOG_R, S_FOG1_L, S_FOG1_R};
    const int32_t leftSprites[] = {S_HEAD_L, S_HEAD1_L, S_FOG_L, S_FOG1_L};
    const int32_t rightSprites[] = {S_HEAD_R, S_HEAD1_R, S_FOG_R, S_FOG1_R};
    const int32_t headGlows[] = {G_HEAD, G_HEAD1, G_HEAD_L, G_HEAD_R, G_FOG_L, G_FOG_R};
    if (m_LightsOn) {
        DrawWithMode(glows[G_REAR], 15);
        DrawWithMode(glows[G_REAR2], 15);
        SpriteOn(sprites[S_REAR], true);
        DrawWithMode(glows[G_PLATE], 15);
        DrawWithMode(glows[G_NOPLATE], 15);
        // With both lamps out the whole front goes dark, fog lights included, unless the high beam
        // is on.
        if (leftOut && rightOut && !high) {
            for (int32_t s : headSprites) SpriteOn(sprites[s], false);
            for (int32_t s : fogSprites) SpriteOn(sprites[s], false);
            for (int32_t g : headGlows) DrawWithMode(glows[g], 0);
        } else {
            DrawWithMode(glows[G_HEAD], 15);
            DrawWithMode(glows[G_HEAD1], 15);
            // The high beam overrides a lamp that is out: with leftOut set, the left side is dark
            // on low beam and lit on high.
            const bool leftDark = leftOut && !high;
            const bool rightDark = rightOut && !high;
            DrawWithMode(glows[G_HEAD_L], leftDark ? 0 : 15);
            DrawWithMode(glows[G_FOG_L], leftDark ? 0 : 15);
            if (rightDark) {
                GlowSet(glows[G_HEAD_R], 0);
                GlowSet(glows[G_FOG_R], 0);
            } else {
                DrawWithMode(glows[G_HEAD_R], 15);
                DrawWithMode(glows[G_FOG_R], 15);
            }
            // Blinking touches only the sprites. The glows keep the targets they were given above.
            if (m_Blink) {
                SpriteOn(sprites[S_HEAD], false);
                SpriteOn(sprites[S_HEAD1], false);
                if (!leftOut) {
                    for (int32_t s : leftSprites) SpriteOn(sprites[s], false);
                }
                if (!rightOut) {
                    for (int32_t s : rightSprites) SpriteOn(sprites[s], false);
                }
            } else {
                SpriteOn(sprites[S_HEAD], true);
                SpriteOn(sprites[S_HEAD1], true);
                for (int32_t s : leftSprites) SpriteOn(sprites[s], !leftDark);
                for (int32_t s : rightSprites) SpriteOn(sprites[s], !rightDark);
            }
        }
    } else {
        SpriteOn(sprites[S_REAR], false);
        for (int32_t g : {G_REAR, G_REAR2, G_PLATE, G_NOPLATE}) DrawWithMode(glows[g], 0);
        // With the lights off the head sprites still follow the high beam, so a flash shows by
        // day. The fog sprites and all the front glows stay off.
        for (int32_t s : headSprites) SpriteOn(sprites[s], high);
        for (int32_t s : fogSprites) SpriteOn(sprites[s], false);
        for (int32_t g : headGlows) DrawWithMode(glows[g], 0);
    }
    // Comes after the lights because it has the last word on the rear lamps: a brake without a
    // glow of its own borrows them, even with the lights off.
    if (braking) {
        SpriteOn(sprites[S_BRAKE], true);
        if (glows[G_BRAKE] == nullptr) {
            // Without a brake glow the rear lights stand in.
            SpriteOn(sprites[S_REAR], true);
            DrawWithMode(glows[G_REAR], 15);
            DrawWithMode(glows[G_REAR2], 15);
        } else {
            DrawWithMode(glows[G_BRAKE], 15);
        }
        SpriteOn(sprites[S_CBRAKE], true);
        SpriteOn(sprites[S_UPGCBRAKE], true);
        DrawWithMode(glows[G_CBRAKE], 15);
        DrawWithMode(glows[G_UPGCBRAKE], 15);
    } else {
        // Not braking, the rear lamps go back to what the light switch says, which undoes any
        // borrowing. With the lights on this is the second DrawWithMode call of the update for
        // these glows, so they fade in two steps at a time.
        SpriteOn(sprites[S_REAR], m_LightsOn != 0);
        DrawWithMode(glows[G_REAR], m_LightsOn ? 15 : 0);
        DrawWithMode(glows[G_REAR2], m_LightsOn ? 15 : 0);
        for (int32_t s : {S_BRAKE, S_CBRAKE, S_UPGCBRAKE}) SpriteOn(sprites[s], false);
        for (int32_t g : {G_BRAKE, G_CBRAKE, G_UPGCBRAKE}) DrawWithMode(glows[g], 0);
    }
    SpriteOn(sprites[S_REV], reversing);
    DrawWithMode(glows[G_REV], reversing ? 15 : 0);
}

// ---- Drawing --------------------------------------------------------------------------------------

bool VehicleMover::Render() {
    if (m_Instance == nullptr) return false;
    // Applied on every call, since RenderReflection changes m_ForcedLod before it calls this
    // method again.
    m_Instance->ForceLOD(m_ForcedLod);
    Camera* renderCamera = Camera::GetRenderCamera();
    Camera* linked = m_PlayerLink ? m_PlayerLink->m_Camera : nullptr;
    // The player's own camera is used only while it follows this vehicle. Every vehicle drawn
    // overwrites the shared pointer, so the last one drawn in the frame decides.
    s_ListeningCamera = CameraFollows(linked, this) ? linked : renderCamera;
    // Off until UpdateHeadlightProjector turns it on again below, so a vehicle whose lamps have
    // gone out leaves no light behind.
    if (auto* light = static_cast<DynamicLight*>(m_OwnDynamicLight)) light->on = 0;
    // The beam needs the high beam, or the lights on with at least one lamp still working.
    if (s_MainScenePass && m_HeadlightProjector &&
        (m_HighBeam || (m_LightsOn && !(m_LeftLampOut && m_RightLampOut)))) {
        UpdateHeadlightProjector();
    }
    // The in-cab hide. It comes after the beam is set up, so the road ahead is still lit, and
    // before m_DrawnThisFrame is set, so this call does not ask for a reflection either.
    if (CameraFollows(renderCamera, this) && m_ControlMode != 10 && renderCamera->GetMode() == 9 &&
        !renderCamera->IsLookingBack()) {
        return false;
    }
    // RenderReflection refuses to run without this mark, so it has to follow the main drawing.
    m_DrawnThisFrame = 1;
    bool drawn = false;
    // At reflection detail 4 only the car lights are mirrored, not the whole vehicle.
    if (s_ReflectionPass && m_ReflectionDetail == 4) {
        if (m_CarLightsNode) {
            // The node is drawn on its own, without the instance passing down a transform, so the
            // instance's world matrix is multiplied in for the draw. The node's own matrix is put
            // back afterwards, or the next draw would apply the world matrix twice.
            Matrix4 own, world, combined;
            m_CarLightsNode->GetMatrix(own.m);
            m_Instance->GetWorldMatrix(world.m);
            g_MatrixMultiply(own.m, world.m, combined.m);
            m_CarLightsNode->SetMatrix(combined.m);
            drawn = m_CarLightsNode->Draw();
            m_CarLightsNode->SetMatrix(own.m);
        }
    } else {
        drawn = Mover::Render();
    }
    if (!s_ReflectionPass && m_DiskEffects) UpdateDiskGlow();
    GrSetCullMode(2);
    if (!s_ReflectionPass) UpdateWheelVisuals();
    return drawn;
}

bool VehicleMover::RenderReflection() {
    if (!s_ReflectionsOn || !m_DrawnThisFrame || m_Instance == nullptr) return false;
    // Mirroring reverses the winding of the triangles, so the copy needs the opposite cull mode.
    // Mode 2 is set again before returning.
    GrSetCullMode(1);
    const int16_t savedLod = m_ForcedLod;
    // The reflection detail serves as the level of detail, at most 3: a detail of 1 forces 1, and
    // 4 forces 3. The saved value is restored at the end.
    m_ForcedLod = static_cast<int16_t>(m_ReflectionDetail < 3 ? m_ReflectionDetail : 3);
    Matrix4 saved;
    m_Instance->GetMatrix(saved.m);
    Vec3 points[3];
    int32_t known = 0;
    // Collects three ground points to define the plane. An axle with several wheels gives up to
    // two; a single-wheel axle is used only when exactly two are known and one is missing.
    for (int32_t a = 0; a < m_AxleCount && a < MAX_AXLES && known < 3; ++a) {
        Axle* axle = m_Axles[a];
        if (axle == nullptr || !(axle->m_WheelCount > 1 || known == 2)) continue;
        for (int32_t w = 0; w < 2 && w < Axle::MAX_WHEELS && known < 3; ++w) {
            Wheel* wheel = axle->m_Wheels[w];
            if (wheel && wheel->m_GroundProbe.HasHit()) points[known++] = wheel->m_GroundProbe.GetHitPoint();
        }
    }
    bool result = false;
    Camera* camera = Camera::GetRenderCamera();
    // Seen from under the mean height of the three points there is no reflection to draw. With
    // fewer than three points there is none either.
    const bool below = known == 3 && camera &&
                       camera->GetPosition().y < (points[0].y + points[1].y + points[2].y) / 3.0f;
    if (known == 3 && !below) {
        Vec3 e1 = points[0] - points[1];
        Vec3 e2 = points[2] - points[0];
        // Edges shorter than about 0.03 would give a cross product with no reliable direction, so
        // they are replaced below by unit axes.
        const bool short1 = e1.LengthSquared() < 0.001f;
        const bool short2 = e2.LengthSquared() < 0.001f;
        // With both edges too short the x and z axes take their place, which makes the ground
        // level.
        if (short1 && short2) {
            e1 = Vec3{1.0f, 0.0f, 0.0f};
            e2 = Vec3{0.0f, 0.0f, 1.0f};
        } else if (short1) {
            e1 = e2.z >= e2.x ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
        } else if (short2) {
            e2 = e1.z >= e1.x ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
        }
        // The sign of the normal does not matter: turning n round also turns d, and the mirror
        // matrix uses them only in products of two.
        const Vec3 n = e1.Cross(e2).Normalised();
        const float d = n.Dot(points[0]);
        // Reflection through the plane n.x = d: x' = x - 2 (n.x - d) n.
        Matrix4 mirror = Matrix4::Identity();
        // For level ground at height 0.5, n is (0, 1, 0) and d is 0.5, so the matrix has -1 for y
        // and a shift of 1. A point at height 2 lands at -1, as far below the ground as it was
        // above.
        const float nv[3] = {n.x, n.y, n.z};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) mirror.m[r * 4 + c] -= 2.0f * nv[r] * nv[c];
            mirror.m[12 + r] = 2.0f * d * nv[r];
        }
        Matrix4 reflected;
        // With row vectors the left matrix acts first: the vehicle is placed, then mirrored.
        g_MatrixMultiply(saved.m, mirror.m, reflected.m);
        m_Instance->SetMatrix(reflected.m);
        s_ReflectionPass = 1;
        // A step of zero time: the animation does not move on, neither here nor after the matrix
        // is restored.
        m_Instance->AdvanceAnim(0.0f);
        GrSetDrawPriority(static_cast<uint8_t>(kBaseDrawPriority + 5));
        Render();
        GrSetDrawPriority(static_cast<uint8_t>(kBaseDrawPriority + 1));
        m_Instance->SetMatrix(saved.m);
        m_Instance->AdvanceAnim(0.0f);
        s_ReflectionPass = 0;
        result = true;
    }
    m_ForcedLod = savedLod;
    GrSetCullMode(2);
    return result;
}

// ---- Projectors ---------------------------------------------------------------------------------

void VehicleMover::UpdateHeadlightProjector() {
    // Picks the settings as well as the image: m_Beams[0] is the low beam and m_Beams[1] the high
    // one.
    const int32_t b = m_HighBeam ? 1 : 0;
    int32_t image = 2; // HEADLIGHT_IMG
    // On low beam a lamp that is out selects the image of the other side alone. The high beam
    // keeps the full image whatever the lamps' state.
    if (b == 0 && m_LeftLampOut) image = 4;  // HEADLIGHT_R_IMG
    if (b == 0 && m_RightLampOut) image = 3; // HEADLIGHT_L_IMG
    void* picture = Vehicles::GetSharedImage(image);
    // Leaving here also leaves the dynamic light off, as Render switched it off beforehand.
    if (picture == nullptr || m_HeadlightProjector == nullptr) return;
    const BeamSettings& beam = m_Beams[b];
    Projector* p = m_HeadlightProjector;
    p->SetTexture(static_cast<const Sprite2D*>(picture));
    // Red sits in the high colour byte here, under full alpha, but in the lowest byte for the
    // dynamic light further down. Red 255, green 128, blue 0 is 0xFFFF8000 here and 0x000080FF
    // there.
    p->SetColour(0xFF000000u + static_cast<uint32_t>(beam.red) * 65536u + static_cast<uint32_t>(beam.green) * 256u +
                 static_cast<uint32_t>(beam.blue));
    p->SetNearClip(beam.nearZ);
    p->SetFarClip(beam.farZ);
    p->SetNearIntensity(1.0f);
    p->SetFarIntensity(0.0f);
    p->SetFieldOfView(beam.fov);
    p->SetBlendMode(0);
    p->SetAspect(beam.aspect);
    p->SetKind(2);
    Vec3 local{0.0f, 0.0f, 0.0f};
    // The beam's offset is measured from the middle of the geometry's lower front edge, or from
    // the vehicle's origin when there is no geometry.
    if (m_Geometry) {
        const Vec3& lo = m_Geometry->GetBoundsMin();
        const Vec3& hi = m_Geometry->GetBoundsMax();
        local = Vec3{(lo.x + hi.x) * 0.5f, lo.y, hi.z};
    }
    const Vec3 at = TransformPoint(local + beam.position, m_Matrix);
    p->SetPosition(at.x, at.y, at.z);
    // The tilt turns about the vehicle's own x axis, since it is multiplied in before the
    // vehicle's rotation. A positive angle raises the beam and a negative one lowers it: -5
    // degrees lowers the forward row by about 0.087.
    const float t = beam.tilt * 0.017453292f;
    const float c = std::cos(t), s = std::sin(t);
    const float tilt[9] = {1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c};
    float rows[12] = {};
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += tilt[r * 3 + k] * m_Matrix.m[k * 4 + col];
            rows[r * 4 + col] = sum;
        }
    }
    p->SetOrientation(rows);
    p->Activate();
    if (auto* light = static_cast<DynamicLight*>(m_OwnDynamicLight)) {
        light->colour = static_cast<uint32_t>(beam.red & 0xFF) | static_cast<uint32_t>(beam.green & 0xFF) << 8 |
                        static_cast<uint32_t>(beam.blue & 0xFF) << 16;
        // The light points straight along the vehicle; the beam's tilt is not applied to it.
        light->direction = MatrixRow(m_Matrix, 2).Normalised();
        Vec3 position{0.0f, 0.0f, 0.0f};
        // m_Instance is used without a test, so callers must have checked it, as Render does.
        m_Instance->GetPosition(&position);
        light->position = position;
        // A reach of 35, squared. The light is full within 22.5 degrees of its direction and ends
        // at 45.
        light->reachSquared = 1225.0f;
        light->kind = DynamicLight::CONE;
        light->fullCosine = std::cos(22.5f * 0.017453292f);
        light->cutOffCosine = std::cos(45.0f * 0.017453292f);
        light->on = 1;
    }
}

bool VehicleMover::ComputeShadowLens(float* fieldOfView, float* aspect, Vec3* centre, Vec3 axes[3]) const {
    // The outputs are not written in this case, so the caller must look at the result first.
    if (m_Geometry == nullptr) return false;
    Vec3 lo = m_Geometry->GetBoundsMin();
    const Vec3 hi = m_Geometry->GetBoundsMax();
    // Takes 0.2 off the rear end of the box before its centre and corners are worked out.
    lo.z += 0.2f;
    *centre = TransformPoint((lo + hi) * 0.5f, m_Matrix);
    Vec3 corners[8];
    // The three bits of k choose the far side in x, y and z: corner 5 has the high x, the low y
    // and the high z.
    for (int k = 0; k < 8; ++k) {
        const Vec3 local{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
        corners[k] = TransformPoint(local, m_Matrix);
    }
    // Corner 4 is (min x, min y, max z), corner 0 (min x, min y, min z).
    Vec3 s = corners[4] - corners[0];
    // Flattened, the forward direction keeps only the heading. Pitch and roll still count, because
    // the corners are fully transformed before they are measured along s and t.
    s.y = 0.0f;
    s = s.Normalised();
    const Vec3 u{0.0f, 1.0f, 0.0f};
    const Vec3 t = u.Cross(s);
    // Finds the box's width along t and its length along s. The lens then covers that width from
    // 64 above: a box 2 wide and 4 long gives 2 atan(1 / 64), about 1.79 degrees, and an aspect of
    // 0.5.
    float minA = FLT_MAX, maxA = -FLT_MAX, minB = FLT_MAX, maxB = -FLT_MAX;
    for (const Vec3& k : corners) {
        const float a = (k - *centre).Dot(t);
        const float b = (k - *centre).Dot(s);
        minA = std::fmin(minA, a);
        maxA = std::fmax(maxA, a);
        minB = std::fmin(minB, b);
        maxB = std::fmax(maxB, b);
    }
    *fieldOfView = 2.0f * std::atan((maxA - minA) * 0.5f / 64.0f) * 57.29578f;
    // A box with no length along the ground (a degenerate geometry) gets a square lens.
    const float length = maxB - minB;
    *aspect = length > 1e-6f ? (maxA - minA) / length : 1.0f;
    axes[0] = t;
    axes[1] = u;
    axes[2] = s;
    return true;
}

float VehicleMover::NeonIntensity() const {
    const float h = m_Matrix.m[5];
    // The height of the up axis: 1 when level, 0.707 at a lean of 45 degrees, from where on there
    // is no neon. The factor below stretches the remaining range to 0 to 1.
    if (h <= 0.707f) return 0.0f;
    const float f = (h - 0.707f) * 3.41297f;
    int32_t n = 0, touching = 0;
    float centres = 0.0f, hits = 0.0f;
    ForEachWheel([&](Wheel* wheel) {
        ++n;
        centres += wheel->GetMatrix().m[13];
        hits += wheel->m_GroundProbe.GetHitPoint().y;
        if (wheel->m_GroundProbe.HasHit()) ++touching;
    });
    // Keeps the neon off when no wheel has ground under it, and prevents a division by zero
    // without wheels.
    if (n == 0 || touching == 0) return 0.0f;
    const float m = (centres - hits) / static_cast<float>(n);
    if (m >= 1.4f) return 0.0f;
    // Fades with height and reaches nothing at 1.4, since 0.714286 is 1 / 1.4. On a level vehicle
    // a mean height of 0.35 gives 0.75.
    const float i = (1.0f - m * 0.714286f) * f;
    return i < 0.0f ? 0.0f : i > 1.0f ? 1.0f : i;
}

void VehicleMover::UpdateShadowProjector(const float* neonColour) {
    void* picture = Vehicles::GetSharedImage(1); // IMG_NEON_AND_SHADOW
    if (m_ShadowProjector == nullptr || picture == nullptr) return;
    float fov = 0.0f, aspect = 1.0f;
    Vec3 centre{0.0f, 0.0f, 0.0f};
    Vec3 axes[3];
    if (!ComputeShadowLens(&fov, &aspect, &centre, axes)) return;
    // Opaque black, the plain shadow, which is what a null neonColour leaves.
    uint32_t colour = 0xFF000000u;
    if (neonColour) {
        // As the intensity stays within 0 to 1, a component of up to 255 cannot spill into the
        // next byte. At 0.5 a component of 200 becomes 100.
        const float i = NeonIntensity();
        colour += static_cast<uint32_t>(TruncToInt(i * neonColour[0])) * 65536u +
                  static_cast<uint32_t>(TruncToInt(i * neonColour[1])) * 256u +
                  static_cast<uint32_t>(TruncToInt(i * neonColour[2]));
    }
    Projector* p = m_ShadowProjector;
    p->SetTexture(static_cast<const Sprite2D*>(picture));
    p->SetBlendMode(21);
    p->SetColour(colour);
    p->SetKind(1);
    p->SetAspect(aspect);
    p->SetFieldOfView(fov);
    // With the projector 64 above the centre of the box, these planes reach from 0.5 above that
    // centre to 4.4 below it.
    p->SetNearClip(63.5f);
    p->SetFarClip(68.4f);
    // The 64 must match the distance used for the field of view in ComputeShadowLens, or the
    // shadow would no longer fit the vehicle.
    p->SetPosition(centre.x, centre.y + 64.0f, centre.z);
    // The basis (t, u, s) turned by -90 degrees about t: it looks straight down.
    const Vec3& t = axes[0];
    const Vec3& u = axes[1];
    const Vec3& s = axes[2];
    const Vec3 down = u * -1.0f;
    const float rows[12] = {t.x, t.y, t.z, 0.0f, s.x, s.y, s.z, 0.0f, down.x, down.y, down.z, 0.0f};
    p->SetOrientation(rows);
    p->Activate();
}

// ---- Brake disks ---------------------------------------------------------------------------------

void VehicleMover::SetupDisks() {
    bool anyCaliper = false;
    for (const WheelVisual& record : m_WheelVisuals) anyCaliper |= record.caliper != nullptr;
    // Without a caliper on any wheel visual no disk is looked up.
    if (!anyCaliper) return;
    auto* sceneArchive = dynamic_cast<ArchivePC*>(m_GraphicsArchive);
    for (int32_t i = 0; i < m_AxleCount && i < MAX_AXLES; ++i) {
        Axle* axle = m_Axles[i];
        // A disk that is already set is kept, so calling this again only fills in the missing
        // ones.
        if (axle == nullptr || axle->m_BrakeDisc || sceneArchive == nullptr) continue;
        char name[16];
        // Axles count from 0 and the names from 1: the first axle looks for "DISK1".
        snprintf(name, sizeof(name), "DISK%d", i + 1);
        axle->m_BrakeDisc = sceneArchive->GetMaterial(name);
    }
    // When the model's archive gave the first axle nothing, any material in the block's archives
    // with "Disk" in its name, in either case, will do. The other axles have no such fallback.
    if (m_AxleCount > 0 && m_Axles[0] && m_Axles[0]->m_BrakeDisc == nullptr) {
        for (Archive* a : m_Archives) {
            auto* archive = static_cast<ArchivePC*>(a);
            if (archive == nullptr) continue;
            const int32_t count = archive->GetMaterialCount();
            for (int32_t k = 0; k < count; ++k) {
                const char* name = archive->GetMaterialName(k);
                if (name && strcasestr(name, "Disk")) {
                    m_Axles[0]->m_BrakeDisc = archive->GetMaterialByIndex(k);
                    break;
                }
            }
        }
    }
}

void VehicleMover::UpdateDiskGlow() {
    for (int32_t i = 0; i < m_AxleCount && i < MAX_AXLES; ++i) {
        Axle* axle = m_Axles[i];
        if (axle == nullptr) continue;
        // Sixteen frames, 0 to 15: a heat of 0.5 gives frame 7, and anything from 1 up stays at
        // 15.
        int32_t frame = TruncToInt(axle->m_BrakeHeat * 15.0f);
        if (frame > 15) frame = 15;
        // Kept even when the axle has no disk material to show it.
        axle->m_BrakeGlowLevel = frame;
        if (axle->m_BrakeDisc) AsMaterial(axle->m_BrakeDisc)->SetFrame(frame);
    }
}

// ---- The part animation nodes' view of a vehicle ----------------------------------------------

bool VehicleMover::QueryAnimState(const void* vehicle, VehicleAnimState* out) {
    // The cast checks nothing, so the pointer must have been made from a VehicleMover pointer.
    const auto* v = static_cast<const VehicleMover*>(vehicle);
    if (v == nullptr || out == nullptr) return false;
    out->matrix = v->GetMatrix();
    out->velocity = v->m_LinearVelocity;
    out->speed = v->m_Speed;
    out->hasSteering = v->m_Steering != nullptr;
    out->steering = v->m_Steer;
    out->hasEngine = v->m_Engine != nullptr;
    // A vehicle without an engine reports 0, and hasEngine tells that apart from an engine
    // standing still.
    out->rpm = v->m_Engine ? static_cast<const Engine*>(v->m_Engine)->m_Rpm : 0.0f;
    return true;
}
