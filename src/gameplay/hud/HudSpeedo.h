#pragma once
// The HUD's speedometer: the dial picture ("SPEEDO") in the bottom right corner, a speed
// needle ("NEEDLE") turned by the truck's speed in miles per hour and a damage needle
// ("DAMAGE") swinging with its damage, laid out by the archive's "DialsOffset" file.
// The speed follows its target at 150 mph a second, the damage at 50 points a second.
//
// "DialsOffset" (52 bytes, little-endian; bytes 0-23 not read):
//   24 i32 needle pivot x and 28 i32 pivot y, pixels from the dial's top left;
//   32 f32 and 36 f32 the needle picture's own pivot as fractions of its width and
//   height; 40 f32 the needle's base angle in degrees; 44 f32 degrees per mile per hour;
//   48 f32 the damage needle's sweep in radians.
// A shorter file or one with a field that is not a finite number leaves the dial missing
// (logged): the speedometer then draws nothing. A longer file is read for its first 52
// bytes.
//
// HudMapTrim draws the "MAPTRIM" ring centred on the mini-map, just in front of it.

#include "states/gui/GUIElement.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class Archive;
class Map;
class Sprite2D;

struct DialsOffset {
    static constexpr int32_t kSize = 52;
    int32_t pivotX = 0;
    int32_t pivotY = 0;
    float needlePivotU = 0.5f;
    float needlePivotV = 0.5f;
    float baseAngle = 0.0f;
    float degreesPerMph = 0.0f;
    float damageSweep = 0.0f;

    // False (logged, naming the archive) when the file is too short or damaged.
    static bool Read(const void* data, int32_t size, const char* archiveName, DialsOffset* out);
};

class HudSpeedo : public GUIElement {
public:
    enum Image : int32_t {
        LO_GHOSTED,
        LO_SELECTED,
        HI_GHOSTED,
        HI_SELECTED,
        REV_GHOSTED,
        REV_SELECTED,
        LIGHTFLASH,
        SPEEDO,
        NEEDLE,
        DAMAGE,
        MAPTRIM,
        IMAGE_COUNT
    };
    static constexpr int kNameLength = 24;
    static constexpr float kMaxNeedleAngle = 565.0f;
    static constexpr uint32_t kDialDepth = 65310;
    static constexpr uint32_t kNeedleDepth = 65315;
    static constexpr uint32_t kDamageDepth = 65313;
    static constexpr uint32_t kDialColour = 0xBEFFFFFFu; // white, alpha 190

    HudSpeedo();
    // The element and both tweens by the step time.
    void Update() override;
    // The dial, the speed needle and the damage needle; nothing without the dial picture
    // or the layout.
    void Draw() override;

    // The images and the layout from the archive; sizes the element to the dial and puts
    // it at (615 - width, 470 - height); speed 0, damage 100.
    void TakeArchive(Archive* archive);
    // Images, layout and tweens cleared (the archive and the names stay).
    void Reset();
    void SetTargets(float mph, float damage) {
        m_Speed.target = mph;
        m_Damage.target = damage;
    }

    // The needle's angle in degrees for the shown speed, limited to 565, before the
    // quarter turn the drawing adds.
    float NeedleAngle() const;
    // The damage needle's angle in radians.
    float DamageAngle() const;
    // Where the needles turn: the element's top left plus the layout's pivot.
    void Pivot(float* x, float* y) const;

    Sprite2D* GetImage(int32_t i) const { return i >= 0 && i < IMAGE_COUNT ? m_Images[i] : nullptr; }
    bool HasDial() const { return m_HasDial; }
    const DialsOffset& GetDial() const { return m_Dial; }
    ValueTween& Speed() { return m_Speed; }
    ValueTween& Damage() { return m_Damage; }

    Archive* archive = nullptr;
    char name[kNameLength] = {};
    char previousName[kNameLength] = {};

private:
    Sprite2D* m_Images[IMAGE_COUNT] = {};
    DialsOffset m_Dial;
    bool m_HasDial = false;
    ValueTween m_Speed;
    ValueTween m_Damage;
};

class HudMapTrim : public GUIElement {
public:
    HudMapTrim();
    void Draw() override;
    void Set(Map* map, Sprite2D* image) {
        m_Map = map;
        m_Image = image;
    }
    Map* GetMap() const { return m_Map; }
    Sprite2D* GetImage() const { return m_Image; }

private:
    Map* m_Map = nullptr;
    Sprite2D* m_Image = nullptr;
};
