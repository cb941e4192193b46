// Point highlights: the projected ground image, the model above it, and the arrays
// that missions and encounters keep of them.
#include "gameplay/world/GSPointHighlight.h"

#include "scene/T_NODE.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Projector.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ProjectorPool.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "scene/T_NODE.h"
#include "states/StateServices.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include <cmath>

namespace {

constexpr float kProjectorLift = 1.4142135f;

// The rotation rows of a matrix turned about the vertical axis by an angle.
void TurnAboutVertical(const Matrix4& in, float angle, Matrix4* out) {
    // Only the x and z parts of the three rotation rows change; heights and the position row are
    // copied. At a quarter turn (c = 0, s = 1) the row (1, 0, 0) becomes (0, 0, -1).
    const float c = std::cos(angle), s = std::sin(angle);
    *out = in;
    for (int row = 0; row < 3; ++row) {
        const float x = in.m[row * 4 + 0], z = in.m[row * 4 + 2];
        out->m[row * 4 + 0] = x * c + z * s;
        out->m[row * 4 + 2] = -x * s + z * c;
    }
}

// Shifts of 16, 8 and 0 give red, green and blue; for 0x8032FF32 a shift of 8 gives 0xFF.
uint8_t Channel(uint32_t argb, int shift) { return static_cast<uint8_t>((argb >> shift) & 0xFFu); }

} // namespace

// ---- GSPointHighlight -------------------------------------------------------------------------

GSPointHighlight::GSPointHighlight() {
    // Reset reaches ReleaseModel, which reads m_OwnsModel, so that member needs its initial value
    // before this body runs.
    Reset();
    m_Projector = GrAllocProjector();
    // Running out of projectors is not fatal: Render then leaves out the ground light and still
    // draws the model.
    if (m_Projector == nullptr) DebugPrint("[GSPointHighlight::GSPointHighlight] No Projectors available\n");
}

// A cloned model is given back through its master, so the highlight must go, or drop its model,
// before the master is deleted.
GSPointHighlight::~GSPointHighlight() {
    ReleaseModel();
    if (m_Projector != nullptr) GrFreeProjector(m_Projector);
}

void GSPointHighlight::ReleaseModel() {
    // A clone is chained into its master's copies: it leaves through the master, so that
    // the archive's unload does not meet it again.
    if (m_OwnsModel) T_NODE::FreeCopy(m_Master, m_Model);
    m_Model = nullptr;
    m_Master = nullptr;
    m_OwnsModel = false;
}

// Puts the settings back to their defaults and drops both model and image, so SetModel has to be
// called again before anything is drawn. The projector and the matrix are kept.
void GSPointHighlight::Reset() {
    m_GroundColour = 0xFFFFFFFFu;
    m_ModelColour = 0xFFFFFFFFu;
    m_Scale = 1.0f;
    m_SpinAngle = 0.0f;
    m_SpinRate = 0.05f;
    m_Image = nullptr;
    ReleaseModel();
    m_Fade.value = 1.0f;
    m_Fade.target = 1.0f;
    m_Fade.rate = kFadeRate;
    m_Fade.paused = false;
    SetPulse(false, 0.0f, 0.0f);
    m_ModelOffset = Vec3{0.0f, 0.0f, 0.0f};
    m_Spin = 1;
    m_FadeScale = 1;
    m_Animated = 0;
    m_FlatLit = 0;
    m_Offset = Vec3{0.0f, 0.0f, 0.0f};
    m_ModelVisible = 1;
}

// An unknown scheme is reported and gets the colours of scheme 0, so the highlight is not left
// with those of an earlier scheme.
void GSPointHighlight::SetColour(int32_t scheme) {
    switch (scheme) {
    case 0: SetColours(0xFFFFFFFFu, 0xFFFFFFFFu); break;
    case 1:
    case 3: SetColours(0xFFFF0000u, 0x80FF0000u); break;
    case 2: SetColours(0xFFFF00FFu, 0x8032FF32u); break;
    case 4: SetColours(0xFF000000u, 0xFFFFFFFFu); break;
    default:
        DebugPrint("[GSPointHighlight::SetColour] Invalid colour\n");
        SetColours(0xFFFFFFFFu, 0xFFFFFFFFu);
        break;
    }
}

// Image and model are looked up separately, so a missing one does not hold back the other. A null
// archive leaves the highlight with neither.
void GSPointHighlight::SetModel(Archive* archive, const char* name, bool clone) {
    ReleaseModel();
    m_Image = nullptr;
    if (archive == nullptr) return;
    // The ground picture is an image entry of the archive, not a scene instance.
    auto* pc = dynamic_cast<ArchivePC*>(archive);
    m_Image = pc != nullptr ? static_cast<const Sprite2D*>(pc->GetImage("POINTHIGHLIGHT", false)) : nullptr;
    if (m_Image == nullptr) {
        DebugPrint("GSPointHighlight: no POINTHIGHLIGHT image in %s; the highlight throws no ground light\n",
                   archive->GetFileName());
    }
    auto* instance = name != nullptr ? static_cast<T_INSTANCE*>(archive->GetInstance(name, false)) : nullptr;
    if (instance == nullptr) return;
    if (clone) {
        // If the clone fails, the archive's own instance is used unowned, so ReleaseModel will not
        // free it.
        T_INSTANCE* copy = instance->Clone();
        SetModel(copy != nullptr ? copy : instance, copy != nullptr);
        // Set only after SetModel, because that call runs ReleaseModel, which clears m_Master; set
        // earlier, it would be lost and the copy could not be freed through its master.
        if (copy != nullptr) m_Master = instance;
    } else {
        SetModel(instance, false);
    }
}

void GSPointHighlight::SetModel(T_INSTANCE* model, bool owned) {
    // Passing the model already held must not release it, or an owned copy would be freed just
    // before being stored again.
    if (model != m_Model) ReleaseModel();
    m_Model = model;
    m_OwnsModel = owned && model != nullptr;
    m_ModelOffset = Vec3{0.0f, 0.0f, 0.0f};
    m_Animated = 0;
    if (model == nullptr) return;
    // PlaceModel overwrites the model's position, so the position it came with is saved here and
    // added to the highlight's point from then on.
    model->GetPosition(&m_ModelOffset);
    m_Animated = model->GetMaxChildAnimLength() > 0 ? 1 : 0;
}

// Without enabled, both bounds are ignored and the range returns to 0.75 to 1. The pulse dims only
// the projected ground light; the model does not use it.
void GSPointHighlight::SetPulse(bool enabled, float lower, float upper) {
    if (enabled) {
        m_Pulse.min = lower;
        m_Pulse.max = upper;
        m_Pulse.value = upper;
    } else {
        m_Pulse.min = 0.75f;
        m_Pulse.max = 1.0f;
        m_Pulse.value = 1.0f;
    }
    m_Pulse.paused = 0;
}

// Only the target moves, and Update carries the value there over the following steps. With atOnce
// both are equal immediately, so IsFadeDone holds straight away.
void GSPointHighlight::FadeIn(bool atOnce) {
    m_Fade.target = 1.0f;
    if (atOnce) m_Fade.value = 1.0f;
}

void GSPointHighlight::FadeOut(bool atOnce) {
    m_Fade.target = 0.0f;
    if (atOnce) m_Fade.value = 0.0f;
}

// Holds after a finished fade in either direction, so a caller waiting for darkness must also ask
// IsFadedOut.
bool GSPointHighlight::IsFadeDone() const { return std::fabs(m_Fade.value - m_Fade.target) <= kFadeDone; }

// Turns the matrix towards the point in the horizontal plane, ignoring the height difference and
// replacing any tilt. A point 3 away in x and 4 in z has length 5, which gives the first row (0.8,
// 0, -0.6) and the third (0.6, 0, 0.8). The model follows at the next PlaceModel.
void GSPointHighlight::FaceToward(const Vec3& point) {
    const Vec3 here = GetPosition();
    float dx = point.x - here.x, dz = point.z - here.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    m_Spin = 0;
    // A point straight above or below gives no direction and would divide by zero; the old heading
    // stays, but the spin is already off.
    if (length <= 1e-6f) return;
    dx /= length;
    dz /= length;
    float* m = m_Matrix.m;
    m[0] = dz;
    m[1] = 0.0f;
    m[2] = -dx;
    m[4] = 0.0f;
    m[5] = 1.0f;
    m[6] = 0.0f;
    m[8] = dx;
    m[9] = 0.0f;
    m[10] = dz;
}

void GSPointHighlight::SetMatrix(const Matrix4& matrix) {
    PositionedObject::SetMatrix(matrix);
    PlaceModel();
}

void GSPointHighlight::Update() {
    // A disabled highlight stands still as a whole: its spin, fade and pulse resume from where
    // they stopped.
    if (!IsEnabled()) return;
    const float dt = States::GetStepTime();
    // The angle, in radians, grows even with m_Spin off. That flag only keeps the model from
    // turning, while the projected image still follows the angle.
    m_SpinAngle += dt * m_SpinRate;
    PlaceModel();
    m_Fade.Update(dt);
    m_Pulse.Update(dt);
}

void GSPointHighlight::PlaceModel() {
    if (m_Model == nullptr) return;
    Matrix4 placed = m_Matrix;
    if (m_Spin) TurnAboutVertical(m_Matrix, m_SpinAngle, &placed);
    if (m_FadeScale) {
        // The three rotation rows are scaled, so a fade of 0.5 shows the model at half size. The
        // position row is written afterwards and is not shrunk.
        for (int i = 0; i < 12; ++i) placed.m[i] *= m_Fade.value;
    }
    // Both offsets are added along the world axes after turning and scaling, so the model keeps
    // its place above the point while it spins or shrinks.
    const Vec3 at = GetPosition() + m_ModelOffset + m_Offset;
    placed.m[12] = at.x;
    placed.m[13] = at.y;
    placed.m[14] = at.z;
    // The animation moves on before the pose is read below, so that the pose belongs to this step.
    m_Model->AdvanceAnim(States::GetStepTime());
    if (m_Animated) {
        Matrix4 pose = Matrix4::Identity();
        m_Model->GetMatrix(pose.m);
        Matrix4 combined;
        // Positions sit in the fourth row, so the left factor acts first: the pose moves the model
        // in its own space and the placement then carries it into the world.
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += pose.m[r * 4 + k] * placed.m[k * 4 + c];
                combined.m[r * 4 + c] = sum;
            }
        }
        placed = combined;
    }
    m_Model->SetMatrix(placed.m);
}

// Without m_FadeScale a highlight counts as drawn even at fade 0, since its model then keeps its
// full size.
bool GSPointHighlight::IsDrawn() const { return !(m_Fade.value <= kFadeDone && m_FadeScale); }

bool GSPointHighlight::Render() {
    if (!IsEnabled() || !IsDrawn()) return false;
    // The fade is tested again because IsDrawn can hold at fade 0, where the ground light has
    // nothing to show.
    if (m_Fade.value > kFadeDone && m_Image != nullptr && m_Projector != nullptr) SetupProjector();
    DrawModel();
    return true;
}

void GSPointHighlight::SetupProjector() {
    if (m_Projector == nullptr) return;
    // Pulse and fade multiply into one brightness: 0.75 and 0.5 give 0.375, which turns a channel
    // of 255 into 96. The product should not exceed 1, because the mask wraps a channel above 255
    // instead of holding it there.
    const float k = m_Pulse.value * m_Fade.value;
    const auto scaled = [k](uint8_t c) { return static_cast<uint32_t>(static_cast<float>(c) * k + 0.5f) & 0xFFu; };
    const uint32_t colour = 0xFF000000u | (scaled(Channel(m_GroundColour, 16)) << 16) |
                            (scaled(Channel(m_GroundColour, 8)) << 8) | scaled(Channel(m_GroundColour, 0));
    Projector& p = *m_Projector;
    p.SetColour(colour);
    p.SetNearClip(0.1f);
    p.SetFarClip(20.0f);
    p.SetNearIntensity(1.0f);
    p.SetFarIntensity(1.0f);
    p.SetFieldOfView(90.0f);
    p.SetKind(Projector::KIND_TEXTURE);
    p.shadowStrength = 1.0f;
    p.SetBlendMode(2);
    p.SetTexture(m_Image);
    // Above the point along its up axis, looking down it; the horizontal axes turn
    // with the spin.
    const float* m = m_Matrix.m;
    const Vec3 up{m[4], m[5], m[6]};
    // At scale 1 this is about 1.61 above the point, at scale 2 about 3.03. The field of view is
    // fixed, so the greater height is what widens the lit patch. From a scale of about 14 the
    // point itself would lie beyond the far clip of 20.
    const Vec3 at = GetPosition() + up * (m_Scale * kProjectorLift + 0.2f);
    p.SetPosition(at.x, at.y, at.z);
    const float c = std::cos(m_SpinAngle), s = std::sin(m_SpinAngle);
    const float rows[12] = {c, 0.0f, -s, 0.0f, -up.x, -up.y, -up.z, 0.0f, s, 0.0f, c, 0.0f};
    p.SetOrientation(rows);
    p.Activate();
}

void GSPointHighlight::DrawModel() {
    if (!m_ModelVisible || m_Model == nullptr) return;
    if (!m_FlatLit) {
        m_Model->Draw();
        return;
    }
    // The light colours are the renderer's global state, so they are saved and put back after the
    // draw; otherwise whatever is drawn next would take on the highlight's colour.
    int32_t ambient[3], sun[3], user[3], user2[3];
    GrGetAmbientColour(&ambient[0], &ambient[1], &ambient[2]);
    GrGetLightColour(&sun[0], &sun[1], &sun[2]);
    GrGetUserColour(&user[0], &user[1], &user[2]);
    GrGetUser2Colour(&user2[0], &user2[1], &user2[2]);
    // The ambient light alone carries the model colour and the others are black, so the model
    // looks equally lit from all sides.
    GrSetAmbientColour(Channel(m_ModelColour, 16), Channel(m_ModelColour, 8), Channel(m_ModelColour, 0));
    GrSetLightColour(0, 0, 0);
    GrSetUserColour(0, 0, 0);
    GrSetUser2Colour(0, 0, 0);
    m_Model->Draw();
    GrSetAmbientColour(ambient[0], ambient[1], ambient[2]);
    GrSetLightColour(sun[0], sun[1], sun[2]);
    GrSetUserColour(user[0], user[1], user[2]);
    GrSetUser2Colour(user2[0], user2[1], user2[2]);
}

// ---- GSPointHighlightArray ------------------------------------------------------------------

GSPointHighlightArray::~GSPointHighlightArray() { Resize(0); }

// Deletes the old entries even when the count stays the same, so entry pointers handed out earlier
// become invalid and the new slots have no model yet.
void GSPointHighlightArray::Resize(int32_t n) {
    for (GSPointHighlightEntry* e : m_Entries) delete e;
    m_Entries.clear();
    for (int32_t i = 0; i < n; ++i) m_Entries.push_back(new GSPointHighlightEntry);
}

GSPointHighlightEntry* GSPointHighlightArray::GetEntry(int32_t i) {
    return i >= 0 && i < GetCount() ? m_Entries[static_cast<size_t>(i)] : nullptr;
}

template <class F> void GSPointHighlightArray::ForUsed(int32_t id, F f) {
    for (GSPointHighlightEntry* e : m_Entries) {
        // A negative id stands for all used entries; free slots are passed over.
        if (e->inUse && (id < 0 || e->id == id)) f(*e);
    }
}

template <class F> bool GSPointHighlightArray::AllUsed(int32_t id, F f) const {
    for (const GSPointHighlightEntry* e : m_Entries) {
        if (e->inUse && (id < 0 || e->id == id) && !f(*e)) return false;
    }
    // Also true when no entry matches, so IsFadeDone and IsFadedOut hold for an id that is not in
    // use.
    return true;
}

void GSPointHighlightArray::SetModel(Archive* archive, const char* name) {
    // Free slots get a model too, and each slot asks for its own clone, because every highlight
    // writes its own matrix into its model.
    for (GSPointHighlightEntry* e : m_Entries) e->highlight.SetModel(archive, name, true);
}

// Fills the slots from the first one on, whether or not they are in use, and stops when points or
// slots run out: five points and three slots give 3. Each entry takes the point's own m_Index as
// its id, not the id searched for.
int32_t GSPointHighlightArray::PlaceOnActionPoints(int32_t id, int32_t index) {
    int32_t placed = 0;
    for (UserData* p = Land::FindFirstActionPoint(id, index, -1); p != nullptr && placed < GetCount();
         p = Land::FindNextActionPoint()) {
        GSPointHighlightEntry& e = *m_Entries[static_cast<size_t>(placed++)];
        e.inUse = 1;
        e.highlight.SetMatrix(p->GetMatrix());
        e.id = p->m_Index;
    }
    return placed;
}

int32_t GSPointHighlightArray::PlaceInRegion(int32_t id, int32_t index) {
    int32_t placed = 0;
    UserData* p = nullptr;
    for (bool found = Land::GetUserActionPoint(&p, id, index, -1); found && p != nullptr && placed < GetCount();
         found = Land::GetNextUserActionPoint(&p)) {
        GSPointHighlightEntry& e = *m_Entries[static_cast<size_t>(placed++)];
        e.inUse = 1;
        e.highlight.SetMatrix(p->GetMatrix());
        e.id = p->m_Index;
    }
    return placed;
}

GSPointHighlightEntry* GSPointHighlightArray::Acquire(int32_t id) {
    GSPointHighlightEntry* e = FirstFree();
    if (e != nullptr) {
        e->inUse = 1;
        e->id = id;
        // Clears a release still pending from the slot's last user, which would otherwise free it
        // under the new one. The fade is left alone, so a slot that was faded out stays dark until
        // FadeIn.
        e->releaseWhenFaded = 0;
    }
    return e;
}

// When no slot is free, the used one nearest to the position is taken over under the new id, and
// its former holder is not told. The result is null only for an array without entries.
GSPointHighlightEntry* GSPointHighlightArray::AcquireNear(const Vec3& position, int32_t id) {
    if (GSPointHighlightEntry* e = Acquire(id)) return e;
    GSPointHighlightEntry* nearest = nullptr;
    float best = 0.0f;
    for (GSPointHighlightEntry* e : m_Entries) {
        const float d = (e->highlight.GetPosition() - position).LengthSquared();
        if (nearest == nullptr || d < best) {
            nearest = e;
            best = d;
        }
    }
    if (nearest != nullptr) {
        nearest->id = id;
        nearest->releaseWhenFaded = 0;
    }
    return nearest;
}

GSPointHighlightEntry* GSPointHighlightArray::FirstFree() {
    for (GSPointHighlightEntry* e : m_Entries) {
        if (!e->inUse) return e;
    }
    return nullptr;
}

GSPointHighlightEntry* GSPointHighlightArray::FindById(int32_t id) {
    const int32_t i = IndexById(id);
    return i >= 0 ? m_Entries[static_cast<size_t>(i)] : nullptr;
}

// The id is compared exactly, so -1 does not mean every entry here. With duplicate ids the lowest
// slot wins.
int32_t GSPointHighlightArray::IndexById(int32_t id) const {
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i]->inUse && m_Entries[i]->id == id) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t GSPointHighlightArray::IndexOf(const GSPointHighlightEntry* entry) const {
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        // The pointer is compared before it is read, so a null or long-deleted entry gives -1
        // without being touched.
        if (m_Entries[i] == entry && entry->inUse) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t GSPointHighlightArray::IdOf(const GSPointHighlightEntry* entry) const {
    return IndexOf(entry) >= 0 ? entry->id : -1;
}

// Only marks the slot as free; its model, colours and id stay for the next user.
void GSPointHighlightArray::Release(GSPointHighlightEntry* entry) {
    if (entry == nullptr) return;
    entry->inUse = 0;
    entry->releaseWhenFaded = 0;
}

void GSPointHighlightArray::ReleaseById(int32_t id) {
    ForUsed(id, [this](GSPointHighlightEntry& e) { Release(&e); });
}

void GSPointHighlightArray::ReleaseAll() { ReleaseById(-1); }

// Goes further than ReleaseAll: each highlight also loses its model and image, so SetModel must
// follow before the array can show anything again.
void GSPointHighlightArray::ResetAll() {
    for (GSPointHighlightEntry* e : m_Entries) {
        e->highlight.Reset();
        e->inUse = 0;
        e->id = -1;
        e->releaseWhenFaded = 0;
    }
}

void GSPointHighlightArray::FadeIn(int32_t id, bool atOnce) {
    ForUsed(id, [atOnce](GSPointHighlightEntry& e) { e.highlight.FadeIn(atOnce); });
}

void GSPointHighlightArray::FadeOut(int32_t id, bool atOnce, bool releaseWhenFaded) {
    ForUsed(id, [&](GSPointHighlightEntry& e) { FadeOutEntry(&e, atOnce, releaseWhenFaded); });
}

void GSPointHighlightArray::FadeOutEntry(GSPointHighlightEntry* entry, bool atOnce, bool releaseWhenFaded) {
    if (entry == nullptr) return;
    entry->highlight.FadeOut(atOnce);
    // Written in both cases, so a later fade without release cancels an earlier request. Even with
    // atOnce the slot stays in use until the next UpdateAll.
    entry->releaseWhenFaded = releaseWhenFaded ? 1 : 0;
}

bool GSPointHighlightArray::IsFadeDone(int32_t id) const {
    return AllUsed(id, [](const GSPointHighlightEntry& e) { return e.highlight.IsFadeDone(); });
}

bool GSPointHighlightArray::IsFadedOut(int32_t id) const {
    return AllUsed(id, [](const GSPointHighlightEntry& e) { return e.highlight.IsFadedOut(); });
}

// This and the setters below reach free slots as well, so the settings already hold for entries
// acquired later.
void GSPointHighlightArray::SetAllScale(float scale) {
    for (GSPointHighlightEntry* e : m_Entries) e->highlight.SetScale(scale);
}
void GSPointHighlightArray::SetAllColours(uint32_t model, uint32_t ground) {
    for (GSPointHighlightEntry* e : m_Entries) e->highlight.SetColours(model, ground);
}
void GSPointHighlightArray::SetAllColour(int32_t scheme) {
    for (GSPointHighlightEntry* e : m_Entries) e->highlight.SetColour(scheme);
}
void GSPointHighlightArray::SetAllFadeScale(bool on) {
    for (GSPointHighlightEntry* e : m_Entries) e->highlight.SetFadeScale(on);
}
void GSPointHighlightArray::SetAllSpin(bool on, float angle, float rate) {
    for (GSPointHighlightEntry* e : m_Entries) e->highlight.SetSpin(on, angle, rate);
}
void GSPointHighlightArray::SetAllFlatLit(bool on) {
    for (GSPointHighlightEntry* e : m_Entries) e->highlight.SetFlatLit(on);
}
void GSPointHighlightArray::SetAllOffset(const Vec3& offset) {
    for (GSPointHighlightEntry* e : m_Entries) e->highlight.SetOffset(offset);
}

void GSPointHighlightArray::UpdateAll() {
    for (GSPointHighlightEntry* e : m_Entries) {
        if (!e->inUse) continue;
        e->highlight.Update();
        // A finished fade-in also counts as done, hence the second test. Release only changes
        // flags, so it does not disturb the loop.
        if (e->releaseWhenFaded && e->highlight.IsFadeDone() && e->highlight.IsFadedOut()) Release(e);
    }
}

void GSPointHighlightArray::DrawAll() {
    for (GSPointHighlightEntry* e : m_Entries) {
        if (e->inUse) e->highlight.Render();
    }
}
