#pragma once
// Point highlights: a coloured "POINTHIGHLIGHT" image projected straight down onto the
// ground from a pooled texture projector, optionally with a spinning, pulsing model
// above it, faded in and out at 2 units a second. GSPointHighlightArray is the fixed
// array that missions and encounters own, with entries taken and freed by an id (a
// negative id means every entry).
//
// Each highlight holds one projector of the renderer's pool for its whole life; with
// none free it draws only its model. Main thread only.

#include "core/Object.h"
#include "states/gui/ValueTween.h"

#include <cstdint>
#include <vector>

class Archive;
class Projector;
class T_INSTANCE;
class Sprite2D;

class GSPointHighlight : public PositionedObject {
public:
    GV_OBJECT_CLASS(GSPointHighlight, PositionedObject)

    static constexpr float kFadeRate = 2.0f;
    static constexpr float kFadeDone = 0.01f;
    static constexpr float kFadedOut = 0.0001f;

    GSPointHighlight();
    ~GSPointHighlight() override;
    GSPointHighlight(const GSPointHighlight&) = delete;
    GSPointHighlight& operator=(const GSPointHighlight&) = delete;

    bool Render() override;
    void Reset() override;
    void Update() override;
    // The whole matrix, and the model placed at once.
    void SetMatrix(const Matrix4& matrix) override;

    // 0 white; 1 and 3 red; 2 green; 4 black model on a white ground; others log and
    // give white.
    void SetColour(int32_t scheme);
    void SetColours(uint32_t model, uint32_t ground) {
        m_ModelColour = model;
        m_GroundColour = ground;
    }
    // The archive's "POINTHIGHLIGHT" image and its named instance (a clone of it with
    // `clone`, to be released while the archive is still loaded); a missing instance
    // leaves no model.
    void SetModel(Archive* archive, const char* name, bool clone);
    void SetModel(T_INSTANCE* model, bool owned);
    void SetPulse(bool enabled, float lower, float upper);
    void SetScale(float scale) { m_Scale = scale; }
    void SetSpin(bool on, float angle, float rate) {
        m_Spin = on ? 1 : 0;
        m_SpinAngle = angle;
        m_SpinRate = rate;
    }
    void SetFadeScale(bool on) { m_FadeScale = on ? 1 : 0; }
    void SetFlatLit(bool on) { m_FlatLit = on ? 1 : 0; }
    void SetOffset(const Vec3& offset) { m_Offset = offset; }
    void SetVisible(bool on) { m_ModelVisible = on ? 1 : 0; }

    void FadeIn(bool atOnce);
    void FadeOut(bool atOnce);
    // The fade value within 0.01 of its target.
    bool IsFadeDone() const;
    bool IsFadedOut() const { return m_Fade.target <= kFadedOut; }
    static bool IsFadeDone(const GSPointHighlight* h) { return h == nullptr || h->IsFadeDone(); }
    static bool IsFadedOut(const GSPointHighlight* h) { return h == nullptr || h->IsFadedOut(); }
    // Turns about the vertical so that the forward axis points at the point; spin off.
    void FaceToward(const Vec3& point);

    // What the frame would draw: false when faded out under fade-scale.
    bool IsDrawn() const;
    // The projector's colour and placement for this frame (with an image and a
    // projector); the tests read it back.
    void SetupProjector();

    float GetFadeValue() const { return m_Fade.value; }
    float GetFadeTarget() const { return m_Fade.target; }
    float GetBrightness() const { return m_Pulse.value; }
    uint32_t GetGroundColour() const { return m_GroundColour; }
    uint32_t GetModelColour() const { return m_ModelColour; }
    float GetSpinAngle() const { return m_SpinAngle; }
    Projector* GetProjector() const { return m_Projector; }
    T_INSTANCE* GetModel() const { return m_Model; }
    void SetImage(const Sprite2D* image) { m_Image = image; }
    const Sprite2D* GetImage() const { return m_Image; }

private:
    void PlaceModel();
    void DrawModel();
    void ReleaseModel();

    uint32_t m_GroundColour = 0xFFFFFFFFu;
    uint32_t m_ModelColour = 0xFFFFFFFFu;
    float m_Scale = 1.0f;
    float m_SpinAngle = 0.0f;
    float m_SpinRate = 0.05f;
    const Sprite2D* m_Image = nullptr;
    Projector* m_Projector = nullptr;
    T_INSTANCE* m_Model = nullptr;
    // The archive's instance that an owned model was cloned from (the clone is released
    // through it); null for a model handed over.
    T_INSTANCE* m_Master = nullptr;
    bool m_OwnsModel = false;
    ValueTween m_Fade;
    Pulse m_Pulse;
    Vec3 m_ModelOffset{0.0f, 0.0f, 0.0f};
    uint8_t m_Spin = 1;
    uint8_t m_FadeScale = 1;
    uint8_t m_Animated = 0;
    uint8_t m_FlatLit = 0;
    Vec3 m_Offset{0.0f, 0.0f, 0.0f};
    uint8_t m_ModelVisible = 1;
};

struct GSPointHighlightEntry {
    GSPointHighlight highlight;
    uint8_t inUse = 0;
    int32_t id = -1;
    uint8_t releaseWhenFaded = 0;
};

class GSPointHighlightArray {
public:
    GSPointHighlightArray() = default;
    GSPointHighlightArray(const GSPointHighlightArray&) = delete;
    GSPointHighlightArray& operator=(const GSPointHighlightArray&) = delete;

    void Resize(int32_t n);
    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }
    GSPointHighlightEntry* GetEntry(int32_t i);

    // Every entry gets its own clone of the named instance and the archive's image.
    void SetModel(Archive* archive, const char* name);
    // The land's action points (or the user action points of the land's user archive)
    // with that id and index, one to each entry in order, with the point's own index
    // as the entry's id; the count placed.
    int32_t PlaceOnActionPoints(int32_t id, int32_t index);
    int32_t PlaceInRegion(int32_t id, int32_t index);

    GSPointHighlightEntry* Acquire(int32_t id);
    // As Acquire; with every entry in use the one nearest the position is taken over.
    GSPointHighlightEntry* AcquireNear(const Vec3& position, int32_t id);
    GSPointHighlightEntry* FirstFree();
    GSPointHighlightEntry* FindById(int32_t id);
    int32_t IndexById(int32_t id) const;
    int32_t IndexOf(const GSPointHighlightEntry* entry) const;
    int32_t IdOf(const GSPointHighlightEntry* entry) const;

    void Release(GSPointHighlightEntry* entry);
    void ReleaseById(int32_t id);
    void ReleaseAll();
    void ResetAll();

    void FadeIn(int32_t id, bool atOnce);
    void FadeOut(int32_t id, bool atOnce, bool releaseWhenFaded);
    void FadeOutEntry(GSPointHighlightEntry* entry, bool atOnce, bool releaseWhenFaded);
    bool IsFadeDone(int32_t id) const;
    bool IsFadedOut(int32_t id) const;

    void SetAllScale(float scale);
    void SetAllColours(uint32_t model, uint32_t ground);
    void SetAllColour(int32_t scheme);
    void SetAllFadeScale(bool on);
    void SetAllSpin(bool on, float angle, float rate);
    void SetAllFlatLit(bool on);
    void SetAllOffset(const Vec3& offset);

    void UpdateAll();
    void DrawAll();

    ~GSPointHighlightArray();

private:
    template <class F> void ForUsed(int32_t id, F f);
    template <class F> bool AllUsed(int32_t id, F f) const;
    std::vector<GSPointHighlightEntry*> m_Entries;
};
