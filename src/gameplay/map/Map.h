#pragma once
// The map panel: a 2D window onto a picture of the world, centred on a centre object,
// with icons for tracked objects on top. The HUD's round mini-map (HudMapPanel, a member
// of the HUD) and the pause menu's full-screen map are both maps.
//
// The picture ("IMG_MAP") and the rectangle of the world it covers come from an archive
// and its bounds script ("BoundsFile"):
//
//   MIN x y z | MAX x y z      the world corners of the picture
//   WIDTH n | HEIGHT n         the picture's size, kept
//   SEG_WIDTH n | SEG_HEIGHT n | BKGDCOLOUR r g b    read and ignored
//
// keywords in any order. Any other word, a missing or unusable value, or corners that
// span no area leave the map not set up (logged); every operation of a map that is not
// set up does nothing.
//
// World positions are (x, z) on the ground; on the screen x runs right and z down (the
// picture's rows). The map is drawn centred on its element position, `zoom` world units
// to a pixel; with heading-up the picture turns so that the centre's heading points up.
// Icons are drawn over it: pinned icons stay on the rim (at the rim radius) while their
// object is further away; others are left out once their quad would reach past the
// panel. An optional mask material cuts the picture and the unpinned icons to its shape.
//
// Icon records come from a pool of capacity - 1 records made by Init and never leave
// the map: they move between the free list and the active list. Four hold slots keep a
// removed icon in place while it fades out.

#include "gameplay/map/MapIcon.h"
#include "states/gui/Dialog.h"
#include "states/gui/ValueTween.h"

#include <cstdint>
#include <memory>

class Archive;
class PCMaterial;
class Sprite2D;

// A vertex of the map's quads: screen position, depth, ARGB colour, picture coordinates
// and mask coordinates.
struct MapVertex {
    float x, y;
    uint32_t depth;
    uint32_t colour;
    float u, v;
    float maskU, maskV;
};

class Map : public Dialog {
public:
    static constexpr int kHoldSlots = 4;
    static constexpr int kNameLength = 32;

    Map();
    ~Map() override;

    // Zoom, pulse and alpha, tint, icon fades, then the element (nothing while not set up).
    void Update() override;
    // The picture, then the icons (nothing while not set up or without the picture).
    void Draw() override;
    // The picture's quad: through the mask material when there is one, else the picture
    // itself.
    virtual void DrawQuad(const MapVertex quad[4]);
    // 0 for a plain map; 1 never pins icons to the rim.
    virtual int32_t GetDisplayMode() const { return 0; }
    virtual void DrawIcon(MapIconEntry* entry, int32_t depthOffset);

    // Sets the map up from the archive's script and picture with a pool of capacity - 1
    // icons; false (not set up, logged) when the archive, the script or the picture is
    // missing or the script is refused.
    bool Init(Archive* archive, const char* scriptName, uint16_t capacity);
    // The dialog's own set-up stays callable beside this one.
    using Dialog::Init;
    // Frees every record, forgets the picture, the mask and the centre: not set up.
    void Clear();
    bool IsSetUp() const { return m_SetUp; }

    // A record for the icon; null when the pool is empty, the descriptor is null or the
    // map is not set up.
    MapIconEntry* AddIcon(const MapIcon* icon);
    void SetCentre(const MapIcon* icon);
    // With hold, the record keeps its place in a free hold slot and fades out, and goes
    // when the fade ends; without hold (or with every hold slot taken) it goes at once.
    void RemoveIcon(MapIconEntry* entry, bool hold);
    void RemoveIconGroup(uint8_t group, bool hold);
    void RemoveObjectIcons(const Object* object);
    // onTop -1 keeps the flag.
    void SetIconColour(MapIconEntry* entry, uint32_t colour, int32_t onTop);
    void SetObjectIconColour(const Object* object, uint32_t colour, int32_t onTop);
    // Mode 1 fades in, 2 fades out, anything else stops the fade.
    void StartIconFade(MapIconEntry* entry, int32_t mode);
    bool IsIconFadeDone(const MapIconEntry* entry) const;
    // Copies the other map's records (and its centre) into free records here; each goes
    // at the head of the active list, so the order comes out reversed.
    void CopyIcons(const Map* other, bool copyCentre);

    void SetZoom(float zoom, bool instant);
    void SetRotate(bool headingUp) { m_HeadingUp = headingUp; }
    void SetSize(int32_t width, int32_t height);
    // The smallest of the radius and half the target width and height.
    void SetRimRadius(float radius);
    void SetColour(uint8_t r, uint8_t g, uint8_t b, bool instant);
    void SetColourFadeRate(float rate) { m_FadeRate = rate; }
    // Until the next update (the alpha follows the pulse).
    void SetAlpha(uint8_t alpha) { m_Alpha = alpha; }
    // Keeps the mask and binds the picture to it.
    void SetMask(PCMaterial* material);
    void SetMaskColour(uint32_t colour);
    // Whether the picture is drawn (the full-screen map draws its own).
    void SetDrawPicture(bool on) { m_DrawPicture = on; }

    // The record's alpha + the map's alpha - 255 - |fade|, 0 below 1, 255 above 254.
    int32_t GetIconAlpha(const MapIconEntry* entry) const;

    // ---- Queries ----
    int32_t GetCount() const { return m_Count; }
    int32_t GetCapacity() const { return m_Capacity; }
    MapIconEntry* GetFirstIcon() const { return m_Active; }
    MapIconEntry& GetCentreRecord() { return m_Centre; }
    Sprite2D* GetImage() const { return m_Image; }
    PCMaterial* GetMask() const { return m_Mask; }
    uint32_t GetMaskColour() const { return m_MaskColour; }
    Archive* GetArchive() const { return m_Archive; }
    float GetZoom() const { return m_Zoom; }
    float GetZoomTarget() const { return m_ZoomTarget; }
    float GetRimRadius() const { return m_RimRadius; }
    uint8_t GetAlphaByte() const { return m_Alpha; }
    const uint8_t* GetTint() const { return m_Tint; }
    bool IsHeadingUp() const { return m_HeadingUp; }
    const Vec3& GetMin() const { return m_Min; }
    const Vec3& GetMax() const { return m_Max; }
    int32_t GetScriptWidth() const { return m_ScriptWidth; }
    int32_t GetScriptHeight() const { return m_ScriptHeight; }
    int32_t CountHeldSlots() const;
    // Scales the alpha and the size of scaled icons (1 at rest).
    Pulse& GetPulse() { return m_Pulse; }

protected:
    // Puts one icon's quad on the screen: through the mask (masked), the icon's material,
    // the rim image (atRim), its image, or as a plain coloured quad.
    virtual void EmitIconQuad(const MapIconEntry& entry, const MapVertex quad[4], bool masked, bool atRim);

private:
    bool ReadScript();
    void AllocateIcons();
    void PushActive(MapIconEntry* entry);
    void FillRecord(MapIconEntry* entry, const MapIcon& icon, bool centre);
    // The centre's position and its heading row's x and z.
    void CentreFrame(Vec3* centre, float* fx, float* fz);
    void DrawIcons();
    void BuildPictureQuad(MapVertex quad[4], const Vec3& centre, float fx, float fz, uint32_t colour) const;

    Pulse m_Pulse;
    Sprite2D* m_Image = nullptr;
    PCMaterial* m_Mask = nullptr;
    uint32_t m_MaskColour = 0xFFFFFFFFu;
    MapIconEntry m_Centre;
    bool m_CentreSet = false;
    bool m_HeadingUp = true;
    uint8_t m_Alpha = 255;
    float m_ZoomTarget = 1.0f;
    float m_Zoom = 1.0f;
    float m_ZoomRate = 1.0f;
    float m_RimRadius = 0.0f;
    Vec3 m_Min{0.0f, 0.0f, 0.0f};
    Vec3 m_Max{0.0f, 0.0f, 0.0f};
    int32_t m_ScriptWidth = 0;
    int32_t m_ScriptHeight = 0;
    Archive* m_Archive = nullptr;
    char m_ScriptName[kNameLength] = {};
    bool m_SetUp = false;
    MapIconEntry* m_Active = nullptr;
    MapIconEntry* m_Free = nullptr;
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    std::unique_ptr<MapIconEntry[]> m_Records;
    int32_t m_RecordCount = 0;
    uint8_t m_Tint[3] = {255, 255, 255};
    uint8_t m_TintTarget[3] = {255, 255, 255};
    float m_FadeRate = 2.0f;
    PositionedObject m_HoldSlots[kHoldSlots];
    uint8_t m_HoldInUse[kHoldSlots] = {};
    bool m_DrawPicture = true;
};

// The HUD's panel: a map with a mode word that is its display mode.
class HudMapPanel : public Map {
public:
    int32_t GetDisplayMode() const override { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }

private:
    int32_t m_Mode = 0;
};
