#pragma once
// Quad damage: an 18-second power-up of the driving state. GSQuadDamage keeps its start
// time; GSQuadDisplay shows it with the "QUAD_DMG" movie and five icons from the
// "QUADFLASHMATERIALS" archive that light one after another during the intro and go out
// one by one (fifth first) in five equal segments of the rest of the duration, then the
// outro fades them.
//
// Clip states: 0 off, 1 intro, 2 timer, 3 outro. Times are game seconds.

#include "gameplay/hud/HudClipWidget.h"

#include <cstdint>

class Archive;
class Sprite2D;

class GSQuadDisplay : public HudClipWidget {
public:
    enum State : int32_t { OFF = 0, INTRO = 1, TIMER = 2, OUTRO = 3 };
    static constexpr int kIcons = 5;
    static constexpr int32_t kPriority = 7;
    static constexpr uint32_t kIconDepth = 65423;
    static constexpr uint32_t kLitColour = 0xFFFFFFFFu;
    static constexpr uint32_t kOutColour = 0xFFFF5050u;
    // The intro lights icon k when the time since the start passes these.
    static constexpr float kLightTimes[kIcons] = {1.5f, 1.85f, 2.2f, 2.55f, 2.9f};

    struct Icon {
        Sprite2D* image = nullptr;
        int32_t x = 0, y = 0;
        uint8_t lit = 0;
        float lightTime = 0.0f; // 0: never lit
        float swell = 0.0f;
        uint8_t fading = 0;
    };

    GSQuadDisplay();
    ~GSQuadDisplay() override;
    // The movie and the icon archive into the bank (null: the global list).
    void Load(T_ARCBANK* bank);
    bool IsReady();
    bool Unload();
    // Intro from now; the rest of the duration in five segments.
    void Start(float duration);
    void Update() override;
    void Draw() override;

    // An icon's swell one step on (dt seconds, now the game time).
    static void UpdateSwell(Icon& icon, float now, float dt);

    int32_t GetState() const { return m_ClipState; }
    const Icon& GetIcon(int i) const { return m_Icons[i]; }
    int32_t GetNextOut() const { return m_NextOut; }
    float GetSegment() const { return m_Segment; }

private:
    Sprite2D* Image(int icon, bool lit) const;
    void LightIcon(int icon, float now);
    void PutOut(int icon);
    void PlaceIcons();

    float m_Start = 0.0f;
    float m_Segment = 0.0f;
    float m_TimerStart = 0.0f;
    float m_TimerEnd = 0.0f;
    float m_TimerLength = 0.0f;
    int32_t m_NextOut = 0;
    int32_t m_Lit = 0;
    Archive* m_IconArchive = nullptr;
    Icon m_Icons[kIcons];
    bool m_Placed = false;
};

class GSQuadDamage {
public:
    static constexpr float kDuration = 18.0f;

    GSQuadDamage() = default;
    virtual ~GSQuadDamage() = default;
    void Load(T_ARCBANK* bank) { m_Display.Load(bank); }
    bool IsReady() { return m_Display.IsReady(); }
    bool Unload() { return m_Display.Unload(); }
    // A pickup: the 18 seconds start again from now.
    void Start();
    bool IsActive() const;
    void Update() { m_Display.Update(); }
    // While the HUD shows.
    void Draw();
    float GetStartTime() const { return m_Start; }
    GSQuadDisplay& Display() { return m_Display; }

private:
    float m_Start = -1.0f;
    GSQuadDisplay m_Display;
};
