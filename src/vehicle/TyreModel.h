#pragma once
// Tyre models: the shared description of one kind of tyre that the axles of a vehicle
// script name: its mass, spin inertia, radius and number of tyres per wheel, the slip
// scales and limits that the tyre part applies, an optional generated mesh, and the data
// of its force model (Pacejka96Model). Definitions are read once into a pool of at most
// 64 named models, emptied when the shared vehicle data is unloaded. After a definition
// is read the model finds, for 101 load steps, the slip at which its lateral, driving
// and braking forces peak (the tyre limits slip with these peaks).
//
// Main thread only.

#include "core/Object.h"

#include <cstdint>

class MeshGenerator;
class Archive;
class ScriptReader;
class T_INSTANCE;
class Tyre;

class TyreModel : public Object {
public:
    GV_OBJECT_CLASS(TyreModel, Object)

    static constexpr int32_t NAME_LENGTH = 32;
    static constexpr int32_t POOL_SIZE = 64;
    static constexpr int32_t PEAK_STEPS = 101;
    static constexpr int32_t MAX_PROFILE_POINTS = 64;
    // Model types.
    enum : int32_t { TYPE_STIREMOD = 1, TYPE_PACEJKA_COMBINED = 2, TYPE_PACEJKA_PURE = 3 };

    TyreModel();
    ~TyreModel() override;
    TyreModel(const TyreModel&) = delete;
    TyreModel& operator=(const TyreModel&) = delete;

    // The forces of the tyre for the slips (the tyre's load, camber and grip are read
    // from it; the results are written into it). `speedSquared` < 0: unknown. The base
    // model gives nothing.
    virtual void Evaluate(Tyre* /*tyre*/, float /*slipAngle*/, float /*slipRatio*/, int32_t /*side*/,
                          float /*speedSquared*/) {}
    // The model's DATA block; false when it is damaged. The base model has none.
    virtual bool ReadScript(ScriptReader& reader);

    // The definition's keywords up to "}", then the peak tables.
    void ReadScope(ScriptReader& reader);
    // Under 32 characters; a longer name becomes "INVALID NAME" (logged).
    void SetName(const char* name);
    const char* GetName() const { return m_Name; }
    void SetArchive(const char* name);
    void LoadScene(const char* name);
    // The TYREGEN block: the generated mesh's materials, dimensions and profile.
    void ReadTyreGen(ScriptReader& reader);
    void BuildPeakTables();
    // The peak table entry for a load (capped at the maximum load; 0 without one).
    int32_t PeakIndex(float load) const;

    char m_Name[NAME_LENGTH];
    Archive* m_Archive = nullptr;
    uint32_t m_MeshColour = 0xff404040u;
    int32_t m_ModelType = 0;
    // MIN-SLIP-ANGLE-SCALE, MIN-SLIP-TRACTION-SCALE, MIN-SLIP-BRAKING-SCALE, then MAX-.
    float m_MinSlipAngleScale = 0.25f;
    float m_MinSlipTractionScale = 1.0f;
    float m_MinSlipBrakingScale = 0.75f;
    float m_MaxSlipAngleScale = 1.0f;
    float m_MaxSlipTractionScale = 1.0f;
    float m_MaxSlipBrakingScale = 1.0f;
    float m_MinSlipAngleLimit = 1.25f;
    float m_MinSlipTractionLimit = 2.5f;
    float m_MinSlipBrakingLimit = 1.0f;
    float m_MaxSlipAngleLimit = 2.0f;
    float m_MaxSlipTractionLimit = 5.0f;
    float m_MaxSlipBrakingLimit = 1.5f;
    float m_NominalLoad = 4000.0f;
    float m_MaxLoad = 10000.0f;
    float m_BrakingForceScale = 1.2f;
    float m_DrivingForceScale = 1.2f;
    float m_LateralForceScale = 2.0f;
    float m_PeakSlipAngleTable[PEAK_STEPS] = {};
    float m_PeakDrivingSlipTable[PEAK_STEPS] = {};
    float m_PeakBrakingSlipTable[PEAK_STEPS] = {};
    T_INSTANCE* m_Scene = nullptr;
    float m_RollingVolume = 3000.0f;
    float m_RollingFreqScale = 1.0f;
    float m_Inertia = 10.0f;
    uint8_t m_UseBlendedStiffness = 0;
    float m_PenetrationLimit = 10.0f;
    float m_ModelWords[4] = {220300.0f, 500.0f, 0.91f, 0.2f};
    float m_FrictionNormLat = 0.85f;
    float m_FrictionNormLong = 0.85f;
    float m_RollingResistanceCoeff = 0.0075f;
    float m_Mass = 20.0f;
    float m_Radius = 0.3273f;
    // NUM-TYRES: 1 unless the definition gives a count above 0.
    int32_t m_NumTyres = 1;
    float m_MeshDims[3] = {0.0f, 0.0f, 0.0f};
    float m_BrakeForceCoeff = 1.0f;
    uint8_t m_AlwaysRecompute = 0;
    int32_t m_Number = 0;
    // The TYREGEN block as read (the generated mesh is drawn from it with the wheel
    // visuals): the two materials and their values, the profile's points.
    char m_MeshMaterials[2][NAME_LENGTH] = {};
    float m_MeshMaterialValues[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_ProfileCount = 0;
    float m_Profile[MAX_PROFILE_POINTS][2] = {};
    uint8_t m_ProfileFlags[MAX_PROFILE_POINTS] = {};
    uint8_t m_HasTyreGen = 0;
    // The TYREGEN generator with its profile (owned; each tyre draws a clone of it), and
    // whether its materials were given to it.
    MeshGenerator* m_MeshGenerator = nullptr;
    uint8_t m_MeshMaterialsSet = 0;
};

// The pool of models.
// One definition ("PACEJKA96" or "PACEJKA96FAST" then the name, or the name alone, then
// its scope): a new model in the pool, or the model of that name already there (the new
// scope skipped). Null when the pool is full or the scope is damaged (logged; the scope
// is skipped whole).
TyreModel* ReadTyreModelDefinition(ScriptReader& reader);
// By exact name; null (logged unless `quiet`) when there is none.
TyreModel* FindTyreModel(const char* name, bool quiet);
// Deletes every model; numbers restart at 0.
void ReleaseTyreModels();
int32_t GetTyreModelCount();
// A file of definitions, each after the word WHEEL, as the level's VEHICLE scope reads
// them; the number of models it defined or found. Any other word stops it (logged).
int32_t ReadTyreDefinitions(ScriptReader& reader);
// The factory: 1 a Stiremod model, 2 and 3 a Pacejka model, read from the scope that
// follows; others null.
TyreModel* CreateTyreModel(ScriptReader& reader, int32_t type);
