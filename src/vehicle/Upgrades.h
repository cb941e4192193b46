#pragma once
// Upgrade definitions: replacement or tuned parts (engine, tyres, clutch, brakes,
// gearbox, aerodynamics, suspension) that the level's VEHICLE scope defines with UPGRADE,
// MODIFIER and UPGRADE-INIT. Each has a cost, a mass, six handling attributes and words
// of its own. They are read into a shared pool of 128 and freed with the level's vehicle
// definitions; nothing applies them to a vehicle.
//
// Main thread only.

#include "vehicle/Table2d.h"

#include <cstdint>

class ScriptReader;

class Upgrade {
public:
    static constexpr int32_t NAME_LENGTH = 32;
    static constexpr int32_t ATTRIBUTE_COUNT = 6;
    enum Attribute : int32_t { TOP_SPEED, ACCELERATION, RESPONSE, GRIP, STABILITY, DECELERATION };
    enum Category : int32_t { ENGINE, TYRE, CLUTCH, BRAKES, GEARBOX, AERODYNAMICS, SUSPENSION, GENERIC, CATEGORY_COUNT };
    enum Location : int32_t { LOCATION_NONE = 0, LOCATION_FRONT = 2, LOCATION_REAR = 3 };

    explicit Upgrade(int32_t kind = GENERIC) : m_Kind(kind) {}
    virtual ~Upgrade() = default;
    Upgrade(const Upgrade&) = delete;
    Upgrade& operator=(const Upgrade&) = delete;

    // The current token: true when it is one of the definition's words (its arguments
    // are then read). "}" and unknown words are refused (unknown ones logged).
    virtual bool ReadScript(ScriptReader& reader);

    // The class the category word made (ENGINE ... GENERIC).
    int32_t m_Kind;
    float m_Cost = 0.0f;
    float m_SizeRestriction = 0.0f;
    float m_Mass = 0.0f;
    float m_CentreOfGravity = 0.0f;
    int32_t m_Location = LOCATION_NONE;
    int32_t m_Category = 0;
    uint8_t m_Colour = 0;
    int32_t m_Name = -1;
    float m_Attributes[ATTRIBUTE_COUNT] = {};
    int32_t m_NumCustomSettings = 0;
};

// An upgrade whose attributes come from up to eight custom modifiers.
class ModifiableUpgrade : public Upgrade {
public:
    static constexpr int32_t MAX_MODIFIERS = 8;
    struct Modifier {
        uint16_t attribute;
        uint16_t setting;
        float low;
        float high;
    };

    explicit ModifiableUpgrade(int32_t kind) : Upgrade(kind) {}
    bool ReadScript(ScriptReader& reader) override;
    // All attributes from the modifiers: (1 - t) low + t high each, t from the custom
    // setting of the modifier; with no custom settings (none are ever given) t = 1.
    void RecomputeAttributes();

    Modifier m_Modifiers[MAX_MODIFIERS] = {};
    int32_t m_ModifierCount = 0;
    int32_t m_FirstCustomSetting = 0;

private:
    void ReadCustomModifier(ScriptReader& reader);
};

class EngineUpgrade : public Upgrade {
public:
    static constexpr int32_t MAX_BACKFIRES = 12;
    enum EngineKind : int32_t { KIND_NONE, KIND_REPLACE, KIND_RPM_TORQUE_SCALE, KIND_NOS, KIND_FLY_WHEEL_INERTIA };
    struct Backfire {
        char sample[NAME_LENGTH];
        float minVolume, maxVolume, minPitch, maxPitch, duration, chance;
    };
    struct Turbo {
        char turboSample[NAME_LENGTH];
        int32_t turboVolume;
        char dumpSample[NAME_LENGTH];
        int32_t dumpVolume;
        float lag;
        float maxBoostAtRpm;
    };

    EngineUpgrade() : Upgrade(ENGINE) {}
    bool ReadScript(ScriptReader& reader) override;

    int32_t m_EngineKind = KIND_NONE;
    Table2d m_TorqueScale;
    char m_Replacement[NAME_LENGTH] = {};
    float m_Nos[3] = {0.0f, 0.0f, 0.0f};
    float m_FlyWheelInertia = 0.0f;
    Backfire m_Backfires[MAX_BACKFIRES] = {};
    int32_t m_BackfireCount = 0;
    Turbo m_Turbo = {};

private:
    // Sets the kind when it is still none; another kind is logged (the values are kept).
    void SetKind(int32_t kind, bool nos);
    void ReadTurbo(ScriptReader& reader);
};

class TyreUpgrade : public Upgrade {
public:
    TyreUpgrade() : Upgrade(TYRE) {}
    bool ReadScript(ScriptReader& reader) override;

    float m_ScaleLongitudinal = 1.0f;
    float m_ScaleLateral = 1.0f;
    int32_t m_AlloySize = 0;
    char m_TreadMaterial[NAME_LENGTH] = {};
    char m_SideMaterial[NAME_LENGTH] = {};
    bool m_ScalesGiven = false;
};

class ClutchUpgrade : public Upgrade {
public:
    ClutchUpgrade() : Upgrade(CLUTCH) {}
    bool ReadScript(ScriptReader& reader) override;
    float m_MaxTorque = 0.0f;
};

class BrakeUpgrade : public ModifiableUpgrade {
public:
    BrakeUpgrade() : ModifiableUpgrade(BRAKES) {}
    bool ReadScript(ScriptReader& reader) override;
    float m_BrakeStrength = 0.0f;
};

class GearboxUpgrade : public ModifiableUpgrade {
public:
    GearboxUpgrade() : ModifiableUpgrade(GEARBOX) {}
    bool ReadScript(ScriptReader& reader) override;
};

class AeroUpgrade : public Upgrade {
public:
    AeroUpgrade() : Upgrade(AERODYNAMICS) {}
    bool ReadScript(ScriptReader& reader) override;
    float m_DragMin = 0.0f;
    float m_DragMax = 0.0f;
    float m_DownforceMin = 0.0f;
    float m_DownforceMax = 0.0f;
};

class SuspensionUpgrade : public ModifiableUpgrade {
public:
    SuspensionUpgrade() : ModifiableUpgrade(SUSPENSION) {}
    bool ReadScript(ScriptReader& reader) override;
    float m_SpringScale = 1.0f;
    float m_DampingScale = 1.0f;
    float m_RollBarScale = 1.0f;
};

// One UPGRADE-INIT entry of a category's table of initial values.
struct UpgradeInitEntry {
    float value = 0.0f;
    int32_t ints[4] = {0, 0, 0, 0};
};

namespace Upgrades {
constexpr int32_t POOL_SIZE = 128;
// The entries of each category's initial-value table (0 for CLUTCH and GENERIC).
int32_t InitTableSize(int32_t category);
// The entry of a category's table; null beyond it.
const UpgradeInitEntry* GetInitEntry(int32_t category, int32_t index);
int32_t GetCount();
Upgrade* Get(int32_t index);
} // namespace Upgrades

// The current token is UPGRADE, MODIFIER or UPGRADE-INIT: one definition read and, when
// one was made, kept in the pool (a full pool refuses it, logged).
void AddUpgradeDefinition(ScriptReader& reader);
// The category word and the definition's scope (or an UPGRADE-INIT line): the new
// definition, or null (an initial-value entry, an unknown category, logged).
Upgrade* ReadUpgradeDefinition(ScriptReader& reader);
// Deletes every definition of the pool and clears the initial-value tables.
void ReleaseUpgrades();
