// Tyre model definitions: the pool of 64, the definition reader and its keywords, the
// TYREGEN block, and the peak-slip tables built after each definition.

#include "vehicle/TyreModel.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "scene/MeshGenerator.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "vehicle/Pacejka96Model.h"
#include "vehicle/StiremodModel.h"
#include "vehicle/Tyre.h"
#include "vehicle/Tyre.h"
#include "world/KeywordTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Slots below g_ModelPoolCount hold models and the others are null. The pool owns its models until
// ReleaseTyreModels.
TyreModel* g_ModelPool[TyreModel::POOL_SIZE] = {};
int32_t g_ModelPoolCount = 0;
// The next model's number, from which a tyre derives its update priority. It advances for clean
// definitions only.
int32_t g_ModelCounter = 0;

// T_COUNT must stay last, because it sizes the keyword list and its index. A new word also needs
// its entry in kTyreWords and a case in ReadScope.
enum TyreWord : uint32_t {
    T_NAME, T_ARCHIVE, T_SCENE, T_MASS, T_INERTIA, T_RADIUS, T_NUM_TYRES, T_BRAKE_FORCE_COEFF, T_TYREGEN, T_DATA,
    T_KC2, T_OVER_RIDE_PENETRATION_LIMIT, T_MIN_SLIP_ANGLE_SCALE, T_MIN_SLIP_TRACTION_SCALE, T_MIN_SLIP_BRAKING_SCALE,
    T_MAX_SLIP_ANGLE_SCALE, T_MAX_SLIP_TRACTION_SCALE, T_MAX_SLIP_BRAKING_SCALE, T_MIN_SLIP_ANGLE_LIMIT,
    T_MIN_SLIP_TRACTION_LIMIT, T_MIN_SLIP_BRAKING_LIMIT, T_MAX_SLIP_ANGLE_LIMIT, T_MAX_SLIP_TRACTION_LIMIT,
    T_MAX_SLIP_BRAKING_LIMIT, T_SAKAI_SLIP, T_SAE_SLIP, T_SKID_DATA, T_ROLLING_VOL, T_ROLLING_FREQ_SCALE,
    T_ROLLING_RESISTANCE, T_OPEN, T_CLOSE, T_COUNT
};

const KeywordPair kTyreWords[T_COUNT] = {
    {T_NAME, "NAME"},
    {T_ARCHIVE, "ARCHIVE"},
    {T_SCENE, "SCENE"},
    {T_MASS, "MASS"},
    {T_INERTIA, "INERTIA"},
    {T_RADIUS, "RADIUS"},
    {T_NUM_TYRES, "NUM-TYRES"},
    {T_BRAKE_FORCE_COEFF, "BRAKE-FORCE-COEFF"},
    {T_TYREGEN, "TYREGEN"},
    {T_DATA, "DATA"},
    {T_KC2, "KC2"},
    {T_OVER_RIDE_PENETRATION_LIMIT, "OVER-RIDE-PENETRATION-LIMIT"},
    {T_MIN_SLIP_ANGLE_SCALE, "MIN-SLIP-ANGLE-SCALE"},
    {T_MIN_SLIP_TRACTION_SCALE, "MIN-SLIP-TRACTION-SCALE"},
    {T_MIN_SLIP_BRAKING_SCALE, "MIN-SLIP-BRAKING-SCALE"},
    {T_MAX_SLIP_ANGLE_SCALE, "MAX-SLIP-ANGLE-SCALE"},
    {T_MAX_SLIP_TRACTION_SCALE, "MAX-SLIP-TRACTION-SCALE"},
    {T_MAX_SLIP_BRAKING_SCALE, "MAX-SLIP-BRAKING-SCALE"},
    {T_MIN_SLIP_ANGLE_LIMIT, "MIN-SLIP-ANGLE-LIMIT"},
    {T_MIN_SLIP_TRACTION_LIMIT, "MIN-SLIP-TRACTION-LIMIT"},
    {T_MIN_SLIP_BRAKING_LIMIT, "MIN-SLIP-BRAKING-LIMIT"},
    {T_MAX_SLIP_ANGLE_LIMIT, "MAX-SLIP-ANGLE-LIMIT"},
    {T_MAX_SLIP_TRACTION_LIMIT, "MAX-SLIP-TRACTION-LIMIT"},
    {T_MAX_SLIP_BRAKING_LIMIT, "MAX-SLIP-BRAKING-LIMIT"},
    {T_SAKAI_SLIP, "SAKAI-SLIP"},
    {T_SAE_SLIP, "SAE-SLIP"},
    {T_SKID_DATA, "SKID-DATA"},
    {T_ROLLING_VOL, "ROLLING-VOL"},
    {T_ROLLING_FREQ_SCALE, "ROLLING-FREQ-SCALE"},
    {T_ROLLING_RESISTANCE, "ROLLING-RESISTANCE"},
    {T_OPEN, "{"},
    {T_CLOSE, "}"},
};
const KeywordPair* g_TyreIndex[T_COUNT];

// The table is built on the first call and shared by all definitions after that.
const KeywordTable& TyreTable() {
    static const KeywordTable table(kTyreWords, T_COUNT, g_TyreIndex, "TyreModel::ReadScope");
    return table;
}

// Whether the model's definition read cleanly (the scope reader's verdict).
bool g_ScopeFailed = false;

// The search of one peak: from `from` while below `to` in steps of `step`, the input of
// the largest force magnitude (a strictly larger one replaces) and that magnitude.
template <class Force> float Search(float from, float to, float step, Force force, float* best) {
    // An empty range returns its start. Otherwise the first sample replaces the -1 even when its
    // force is zero, and of equal forces the one at the smallest input stays.
    float at = from;
    *best = -1.0f;
    for (float x = from; x < to; x += step) {
        const float f = std::fabs(force(x));
        if (f > *best) {
            *best = f;
            at = x;
        }
    }
    return at;
}

} // namespace

// ---- The model --------------------------------------------------------------------------

TyreModel::TyreModel() { snprintf(m_Name, sizeof(m_Name), "NONE"); }

// The generator and the archive belong to the model. The scene was looked up in the archive and is
// not deleted by itself.
TyreModel::~TyreModel() {
    delete m_MeshGenerator;
    m_MeshGenerator = nullptr;
    if (m_Archive) {
        DebugPrint("Unload Arch %s\n", m_Archive->GetFileName());
        ReleaseArchive(&m_Archive);
    }
}

bool TyreModel::ReadScript(ScriptReader& reader) {
    // A model without data of its own: the block is passed over.
    reader.NextToken();
    if (reader.TokenIs("{")) reader.SkipScope(0);
    return true;
}

// A name that is too long is replaced, not cut. For a model read through ReadTyreModelDefinition
// the name given here does not last, since that function writes the definition's own name over it.
void TyreModel::SetName(const char* name) {
    // Equal length is refused too, because the terminator needs a place.
    if (strlen(name) >= static_cast<size_t>(NAME_LENGTH)) {
        DebugPrint("VEH-ERROR: TyreModel: name too long.\n");
        snprintf(m_Name, sizeof(m_Name), "INVALID NAME");
        return;
    }
    snprintf(m_Name, sizeof(m_Name), "%s", name);
}

// A name that is too long leaves the archive already held in place.
void TyreModel::SetArchive(const char* name) {
    if (strlen(name) >= static_cast<size_t>(NAME_LENGTH)) {
        DebugPrint("Error in Tyre: Archive!!!\n");
        return;
    }
    // The old archive is given back first, or its pointer would be lost when the new one is
    // stored.
    if (m_Archive) ReleaseArchive(&m_Archive);
    m_Archive = LoadArchive(name);
    if (m_Archive) LoadArchiveNow(m_Archive);
    DebugPrint(" archive %d\n", m_Archive ? 1 : 0);
}

// The scene is searched for in the model's archive, so ARCHIVE has to stand before SCENE in the
// definition.
void TyreModel::LoadScene(const char* name) {
    if (m_Archive == nullptr) {
        DebugPrint("Error Can not load scene with no archive !!!\n");
        return;
    }
    if (strlen(name) >= static_cast<size_t>(NAME_LENGTH)) {
        DebugPrint("Error in Tyre: Scene name too long!!!\n");
        return;
    }
    // A failed search stores null over any earlier scene.
    m_Scene = static_cast<T_INSTANCE*>(m_Archive->GetInstance(name, false));
    if (m_Scene == nullptr) DebugPrint("No scene for Tyre found in archive %s !\n", m_Archive->GetFileName());
}

// The block is read by position alone: the words between the values are skipped without being
// compared, so a missing or extra word shifts everything after it. Only the closing brace is
// checked.
void TyreModel::ReadTyreGen(ScriptReader& reader) {
    // The fixed layout: three words, material A, a word, its value, two words, material
    // B, a word, its two values, a word, the three dimensions, a word, the point count
    // and the points (two numbers and a flag each), then "}".
    for (int i = 0; i < 3; ++i) reader.NextToken();
    reader.ReadString(m_MeshMaterials[0], NAME_LENGTH);
    reader.NextToken();
    m_MeshMaterialValues[0] = reader.ReadFloat();
    reader.NextToken();
    reader.NextToken();
    reader.ReadString(m_MeshMaterials[1], NAME_LENGTH);
    reader.NextToken();
    m_MeshMaterialValues[1] = reader.ReadFloat();
    m_MeshMaterialValues[2] = reader.ReadFloat();
    reader.NextToken();
    for (float& d : m_MeshDims) d = reader.ReadFloat();
    reader.NextToken();
    const int32_t count = reader.ReadInt();
    m_ProfileCount = 0;
    // The token test ends the loop when the script stops before the announced number of points.
    for (int32_t i = 0; i < count && reader.HasToken(); ++i) {
        const float a = reader.ReadFloat();
        const float b = reader.ReadFloat();
        const int32_t flag = reader.ReadInt();
        // Points past the profile's room are read and dropped.
        if (m_ProfileCount < MAX_PROFILE_POINTS) {
            m_Profile[m_ProfileCount][0] = a;
            m_Profile[m_ProfileCount][1] = b;
            m_ProfileFlags[m_ProfileCount] = flag != 0;
            ++m_ProfileCount;
        }
    }
    if (count > MAX_PROFILE_POINTS) {
        DebugPrint("VEH-WARN: TYREGEN: %d profile points; the first %d are kept\n", count, MAX_PROFILE_POINTS);
    }
    // A second TYREGEN in the same definition replaces the first generator.
    delete m_MeshGenerator;
    m_MeshGenerator = GrCreateMesh();
    // Makes Tyre::CreateMesh look up the two materials by name in the vehicle's archives.
    m_MeshMaterialsSet = 0;
    if (m_MeshGenerator) {
        m_MeshGenerator->ClearProfile();
        for (int32_t i = 0; i < m_ProfileCount; ++i) {
            // This generator is the pattern; each tyre clones it and sets colour and size on its
            // own copy.
            m_MeshGenerator->AddProfilePoint(m_Profile[i][0], m_Profile[i][1], m_ProfileFlags[i] != 0);
        }
        m_MeshGenerator->FinishProfile();
    }
    reader.NextToken();
    if (!reader.TokenIs("}")) {
        DebugPrint("Error in TYREGEN: Data not terminated properly\n");
        // A missing brace means that the reader has lost its place, so the whole definition is
        // given up. The generator made above goes with the model when CreateTyreModel deletes it.
        g_ScopeFailed = true;
        return;
    }
    m_HasTyreGen = 1;
}

// Reads up to the closing brace; the opening one is already taken by the caller. Failure is
// reported through g_ScopeFailed, which CreateTyreModel clears before the call and checks after
// it.
void TyreModel::ReadScope(ScriptReader& reader) {
    const KeywordTable& table = TyreTable();
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("TyreModel: end of the script inside a tyre definition");
            DebugPrint("VEH-ERROR: TyreModel (%s): the script ends inside its definition\n", m_Name);
            g_ScopeFailed = true;
            return;
        }
        const uint32_t word = table.Find(reader.GetToken());
        if (word == T_CLOSE) break;
        switch (word) {
        case T_NAME: {
            char name[SCRIPT_TOKEN_SIZE];
            reader.ReadString(name, sizeof(name));
            SetName(name);
            break;
        }
        case T_ARCHIVE: {
            char name[SCRIPT_TOKEN_SIZE];
            reader.ReadString(name, sizeof(name));
            SetArchive(name);
            break;
        }
        case T_SCENE: {
            char name[SCRIPT_TOKEN_SIZE];
            reader.ReadString(name, sizeof(name));
            LoadScene(name);
            break;
        }
        case T_MASS: m_Mass = reader.ReadFloat(); break;
        case T_INERTIA: m_Inertia = reader.ReadFloat(); break;
        case T_RADIUS: m_Radius = reader.ReadFloat(); break;
        case T_NUM_TYRES: {
            const int32_t count = reader.ReadInt();
            // Zero must not get in, because Tyre::Update divides the wheel's load by this count.
            if (count > 0) {
                m_NumTyres = count;
            } else {
                DebugPrint("VEH-ERROR: TyreModel (%s): NUM-TYRES %d refused; it stays %d\n", m_Name, count,
                           m_NumTyres);
            }
            break;
        }
        case T_BRAKE_FORCE_COEFF: m_BrakeForceCoeff = reader.ReadFloat(); break;
        case T_TYREGEN: ReadTyreGen(reader); break;
        case T_DATA:
            // The concrete model reads its own coefficients here, and its refusal fails the whole
            // definition.
            if (!ReadScript(reader)) g_ScopeFailed = true;
            break;
        // The word alone is the switch; no value follows it.
        case T_KC2: m_UseBlendedStiffness = 1; break;
        case T_OVER_RIDE_PENETRATION_LIMIT: m_PenetrationLimit = reader.ReadFloat(); break;
        case T_MIN_SLIP_ANGLE_SCALE: m_MinSlipAngleScale = reader.ReadFloat(); break;
        case T_MIN_SLIP_TRACTION_SCALE: m_MinSlipTractionScale = reader.ReadFloat(); break;
        case T_MIN_SLIP_BRAKING_SCALE: m_MinSlipBrakingScale = reader.ReadFloat(); break;
        case T_MAX_SLIP_ANGLE_SCALE: m_MaxSlipAngleScale = reader.ReadFloat(); break;
        case T_MAX_SLIP_TRACTION_SCALE: m_MaxSlipTractionScale = reader.ReadFloat(); break;
        case T_MAX_SLIP_BRAKING_SCALE: m_MaxSlipBrakingScale = reader.ReadFloat(); break;
        case T_MIN_SLIP_ANGLE_LIMIT: m_MinSlipAngleLimit = reader.ReadFloat(); break;
        case T_MIN_SLIP_TRACTION_LIMIT: m_MinSlipTractionLimit = reader.ReadFloat(); break;
        case T_MIN_SLIP_BRAKING_LIMIT: m_MinSlipBrakingLimit = reader.ReadFloat(); break;
        case T_MAX_SLIP_ANGLE_LIMIT: m_MaxSlipAngleLimit = reader.ReadFloat(); break;
        case T_MAX_SLIP_TRACTION_LIMIT: m_MaxSlipTractionLimit = reader.ReadFloat(); break;
        case T_MAX_SLIP_BRAKING_LIMIT: m_MaxSlipBrakingLimit = reader.ReadFloat(); break;
        // These words are accepted and have no effect; no value is read after them.
        case T_SAKAI_SLIP:
        case T_SAE_SLIP:
        case T_SKID_DATA:
        case T_OPEN: break;
        case T_ROLLING_VOL: m_RollingVolume = reader.ReadFloat(); break;
        case T_ROLLING_FREQ_SCALE: m_RollingFreqScale = reader.ReadFloat(); break;
        case T_ROLLING_RESISTANCE: m_RollingResistanceCoeff = reader.ReadFloat(); break;
        default:
            // An unknown word is reported without failing the definition. Reading goes on with the
            // next word, so a number behind it is reported as unknown as well.
            reader.Error("TyreModel: Unknown Command");
            DebugPrint("VEH-ERROR: TyreModel: Unknown Command (%s)\n", reader.GetToken());
            break;
        }
    }
    // The tables need the finished model, its loads and coefficients included, so they come after
    // the closing brace and only for a definition without damage.
    if (!g_ScopeFailed) BuildPeakTables();
}

// Gives the table entry for a load in whole percent of m_MaxLoad: with a maximum of 8000, a load
// of 2000 gives 25. BuildPeakTables fills the entries by the same rule, so the two must change
// together.
int32_t TyreModel::PeakIndex(float load) const {
    // Written as a negation so that a maximum that is not a number also ends here, before the
    // division.
    if (!(m_MaxLoad > 0.0f)) return 0;
    const float capped = load < m_MaxLoad ? load : m_MaxLoad;
    const int32_t i = static_cast<int32_t>(capped / m_MaxLoad * 100.0f);
    // A load at or above the maximum comes out as 100 and is held to the last entry; a negative
    // load gets the first.
    return i < 0 ? 0 : i > PEAK_STEPS - 1 ? PEAK_STEPS - 1 : i;
}

// Finds the peaks by trial: a temporary tyre without a wheel is run through the model at each
// load, and the slip with the largest force is kept. Each peak is searched coarsely first and then
// finely one coarse step to either side, which takes far fewer evaluations than a fine sweep of
// the whole range.
void TyreModel::BuildPeakTables() {
    Tyre* tyre = Tyre::Create(this, nullptr, nullptr);
    if (tyre == nullptr) return;
    tyre->Reset();
    // About 3.5 degrees, against 0.35 for the fine step. The coarse sweep over 36 degrees
    // therefore takes 11 samples.
    constexpr float kAngleCoarse = 0.06159986f;
    constexpr float kAngleFine = 3.14159265f / 512.0f;
    for (int32_t i = 0; i < PEAK_STEPS; ++i) {
        const float byStep = static_cast<float>(i) * 0.01f * m_MaxLoad;
        // The first entry would otherwise be probed at zero load. With a nominal load of 5000 the
        // floor is 200, so for a maximum of 10000 the entries 0 and 1 are probed at 200 and entry
        // 3 at its own 300.
        const float least = 0.04f * m_NominalLoad;
        tyre->m_NormalLoad = byStep > least ? byStep : least;
        // The other slip is held at zero, so that each curve is measured alone. The model leaves
        // the force in the tyre, where it is picked up.
        auto lateral = [&](float angle) {
            Evaluate(tyre, angle, 0.0f, 0, -1.0f);
            return tyre->m_ForceLat;
        };
        auto longitudinal = [&](float ratio) {
            Evaluate(tyre, 0.0f, ratio, 0, -1.0f);
            return tyre->m_ForceLong;
        };
        float best = 0.0f;
        float peak = Search(0.0f, 0.6283185f, kAngleCoarse, lateral, &best);
        m_PeakSlipAngleTable[i] = Search(peak - kAngleCoarse, peak + kAngleCoarse, kAngleFine, lateral, &best);
        // Braking slip is negative, but the table holds its size. A coarse peak at -0.12 gives
        // 0.12, and the fine search then runs from -0.16 up to -0.08.
        peak = std::fabs(Search(-1.0f, 0.0f, 0.04f, longitudinal, &best));
        m_PeakBrakingSlipTable[i] = std::fabs(Search(-(peak + 0.04f), -(peak - 0.04f), 0.004f, longitudinal, &best));
        peak = Search(0.0f, 1.0f, 0.04f, longitudinal, &best);
        m_PeakDrivingSlipTable[i] = Search(peak - 0.04f, peak + 0.04f, 0.004f, longitudinal, &best);
    }
    // The probe also stands in the list of living tyres, and its destructor takes it out again.
    delete tyre;
}

// ---- The pool ------------------------------------------------------------------------------

TyreModel* CreateTyreModel(ScriptReader& reader, int32_t type) {
    TyreModel* model = nullptr;
    // Both Pacejka types give the same class, and the type is not handed on to it.
    if (type == TyreModel::TYPE_PACEJKA_COMBINED || type == TyreModel::TYPE_PACEJKA_PURE) {
        model = new Pacejka96Model();
    } else if (type == TyreModel::TYPE_STIREMOD) {
        model = new StiremodModel();
    } else {
        // An unknown type returns before anything is read, so the block is still waiting in the
        // reader.
        return nullptr;
    }
    // The flag is shared by all definitions; without this a damaged one would fail every
    // definition after it.
    g_ScopeFailed = false;
    model->ReadScope(reader);
    if (g_ScopeFailed) {
        DebugPrint("VEH-ERROR: TyreModel: a damaged definition gives no model\n");
        // Deleting the model also frees the archive and the mesh generator that the damaged
        // definition had already loaded.
        delete model;
        return nullptr;
    }
    model->m_Number = g_ModelCounter++;
    return model;
}

TyreModel* ReadTyreModelDefinition(ScriptReader& reader) {
    reader.NextToken();
    int32_t type = TyreModel::TYPE_PACEJKA_COMBINED;
    char name[TyreModel::NAME_LENGTH];
    // The type word is optional. Without one the current token is already the name and the type
    // stays TYPE_PACEJKA_COMBINED, as it does for both PACEJKA96 words.
    if (reader.TokenIs("STIREMOD")) {
        type = TyreModel::TYPE_STIREMOD;
        reader.NextToken();
    } else if (reader.TokenIs("PACEJKA96") || reader.TokenIs("PACEJKA96FAST")) {
        reader.NextToken();
    }
    if (!reader.HasToken()) {
        DebugPrint("VEH-ERROR: TyreModel: the script ends before the definition's name\n");
        return nullptr;
    }
    // The name is copied because the reader moves on to other tokens before it is used for the
    // last time.
    StrCopyCut(name, sizeof(name), reader.GetToken());
    // The pool is checked before the name, so with a full pool even a name it already holds gives
    // null. The block is skipped to leave the reader at the next definition.
    if (g_ModelPoolCount >= TyreModel::POOL_SIZE) {
        DebugPrint("VEH-ERROR: Too many tyre types (%d); (%s) is skipped\n", TyreModel::POOL_SIZE, name);
        if (reader.ExpectToken("{")) reader.SkipScope(0);
        return nullptr;
    }
    TyreModel* model = FindTyreModel(name, true);
    if (model == nullptr) {
        reader.NextToken();
        if (!reader.TokenIs("{")) {
            DebugPrint("VEH-ERROR: TyreModel (%s): expected \"{\", got (%s)\n", name, reader.GetToken());
            // The word is handed back for the caller to read again: if it is the next WHEEL,
            // ReadTyreDefinitions carries on from there.
            if (reader.HasToken()) reader.UngetToken();
            return nullptr;
        }
        model = CreateTyreModel(reader, type);
        if (model == nullptr) return nullptr;
        // The model enters the pool only after a clean read, so FindTyreModel does not meet a
        // half-read one.
        g_ModelPool[g_ModelPoolCount++] = model;
    } else {
        // The first definition of a name wins. Its model is returned, so the repeat still counts
        // as a success for the caller.
        DebugPrint("VEH-WARN: Tyre (%s) already exists; discarding rest of scope.\n", name);
        if (reader.ExpectToken("{")) reader.SkipScope(0);
    }
    // Written after the scope has been read, so this name replaces one set by NAME inside it, and
    // it is the one that FindTyreModel compares.
    snprintf(model->m_Name, sizeof(model->m_Name), "%s", name);
    return model;
}

// Upper and lower case matter in the comparison. The quiet form serves callers for whom a missing
// name is normal, such as the test for repeats above.
TyreModel* FindTyreModel(const char* name, bool quiet) {
    if (g_ModelPoolCount == 0) {
        if (!quiet) DebugPrint("VEH-ERROR: No tyre types exist.\n");
        return nullptr;
    }
    for (int32_t i = 0; i < g_ModelPoolCount; ++i) {
        if (strcmp(g_ModelPool[i]->m_Name, name) == 0) return g_ModelPool[i];
    }
    if (!quiet) DebugPrint("VEH-ERROR: Could not find tyre type - (%s)\n", name);
    return nullptr;
}

void ReleaseTyreModels() {
    for (int32_t i = 0; i < g_ModelPoolCount; ++i) {
        // A vehicle still in the world (the level's unload frees the definitions before
        // the world lets go of its vehicles) keeps its tyres, without their model.
        Tyre::ForgetModel(g_ModelPool[i]);
        // Only after the tyres and axles have let go, as they would otherwise keep pointers to
        // freed memory.
        delete g_ModelPool[i];
        g_ModelPool[i] = nullptr;
    }
    g_ModelPoolCount = 0;
    // Numbers start again from 0, and with them the tyres' priorities.
    g_ModelCounter = 0;
}

int32_t GetTyreModelCount() { return g_ModelPoolCount; }

// Returns how many definitions gave a model, repeats of a known name included. A definition that
// fails is not counted, but the loop goes on to the next one.
int32_t ReadTyreDefinitions(ScriptReader& reader) {
    int32_t count = 0;
    for (reader.NextToken(); reader.HasToken(); reader.NextToken()) {
        if (!reader.TokenIs("WHEEL")) {
            reader.Error("Tyres: expected WHEEL");
            DebugPrint("VEH-ERROR: Tyres: expected WHEEL, got (%s); the rest is not read\n", reader.GetToken());
            // Without WHEEL there is no telling where the next definition starts, so reading
            // stops; models read so far stay in the pool.
            break;
        }
        if (ReadTyreModelDefinition(reader)) ++count;
    }
    return count;
}
