// Upgrade definitions: the classes' words, the definition reader, the initial-value
// tables and the pool.

#include "vehicle/Upgrades.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"

#include <algorithm>
#include <cstdio>

namespace {

// The pool owns its upgrades. Slots from 0 up to the count hold live pointers in the order the
// definitions were added, and the slots after them are null. AddUpgradeDefinition fills it,
// ReleaseUpgrades deletes its contents, and Upgrades::Get lends the pointers out by slot number.
Upgrade* g_UpgradePool[Upgrades::POOL_SIZE] = {};
int32_t g_UpgradePoolCount = 0;

// Entries accepted by UPGRADE-INIT for each category, in the order of kCategoryWords. CLUTCH and
// GENERIC have 0, meaning no table, so for them UPGRADE-INIT takes the path of an ordinary
// definition with a scope.
constexpr int32_t kInitSizes[Upgrade::CATEGORY_COUNT] = {2, 4, 0, 2, 7, 1, 14, 0};
// The width of every row. It must not be less than the largest number in kInitSizes, here the 14
// of SUSPENSION, because indexes are checked against kInitSizes and not against this.
constexpr int32_t kInitMax = 14;
UpgradeInitEntry g_InitTables[Upgrade::CATEGORY_COUNT][kInitMax];

// A word's position here is the category number used for MakeUpgrade, kInitSizes and g_InitTables,
// so the three must change together.
const char* const kCategoryWords[Upgrade::CATEGORY_COUNT] = {"ENGINE",  "TYRE",         "CLUTCH",     "BRAKES",
                                                             "GEARBOX", "AERODYNAMICS", "SUSPENSION", "GENERIC"};
// The position of a word is stored as a modifier's attribute and later indexes m_Attributes, so a
// change of order would move values to other attributes.
const char* const kAttributeWords[Upgrade::ATTRIBUTE_COUNT] = {"TOP-SPEED", "ACCELERATION", "RESPONSE",
                                                               "GRIP",      "STABILITY",    "DECELERATION"};

int32_t FindWord(const char* const* words, int32_t count, const char* token) {
    for (int32_t i = 0; i < count; ++i) {
        if (StrEqual(words[i], token)) return i;
    }
    return -1;
}

// The caller owns the new object. ReadUpgradeDefinition uses the result without a null check, so
// every word in kCategoryWords needs a case here.
Upgrade* MakeUpgrade(int32_t category) {
    switch (category) {
    case Upgrade::ENGINE: return new EngineUpgrade;
    case Upgrade::TYRE: return new TyreUpgrade;
    case Upgrade::CLUTCH: return new ClutchUpgrade;
    case Upgrade::BRAKES: return new BrakeUpgrade;
    case Upgrade::GEARBOX: return new GearboxUpgrade;
    case Upgrade::AERODYNAMICS: return new AeroUpgrade;
    case Upgrade::SUSPENSION: return new SuspensionUpgrade;
    case Upgrade::GENERIC: return new Upgrade(Upgrade::GENERIC);
    default: return nullptr;
    }
}

// UPGRADE-INIT <category> index number int int int int.
void ReadInitEntry(ScriptReader& reader, int32_t category) {
    // The whole entry is read before anything is checked, so the reader ends up past it even when
    // the entry is refused.
    const int32_t index = reader.ReadInt();
    UpgradeInitEntry entry;
    entry.value = reader.ReadFloat();
    for (int32_t& i : entry.ints) i = reader.ReadInt();
    const int32_t size = kInitSizes[category];
    if (category == Upgrade::AERODYNAMICS) {
        // The one entry takes the number and the first two integers, whatever the index.
        g_InitTables[category][0].value = entry.value;
        // The other integers of the entry are read from the script but not stored for this
        // category.
        g_InitTables[category][0].ints[0] = entry.ints[0];
        g_InitTables[category][0].ints[1] = entry.ints[1];
        return;
    }
    // The limit is the category's own size and not the row width: GEARBOX takes indexes 0 to 6,
    // and 7 is refused although the row has room for it.
    if (index < 0 || index >= size) {
        DebugPrint("UPG-WARN: UPGRADE-INIT %s %d: the table holds %d entries; the entry is refused\n",
                   kCategoryWords[category], index, size);
        return;
    }
    // A later entry with the same index replaces the earlier one.
    g_InitTables[category][index] = entry;
}

} // namespace

// ---- Upgrade ----------------------------------------------------------------------------------

bool Upgrade::ReadScript(ScriptReader& reader) {
    // The keyword is already the reader's current token. True means the word and its values were
    // consumed. False leaves the token current, so the caller can tell the closing brace from an
    // unknown word. The derived classes try their own words first and end up here with the rest.
    if (reader.TokenIs("NAME")) {
        m_Name = reader.ReadInt();
    } else if (reader.TokenIs("COST")) {
        m_Cost = reader.ReadFloat();
    } else if (reader.TokenIs("SIZE-RESTRICTION")) {
        m_SizeRestriction = reader.ReadFloat();
    } else if (reader.TokenIs("MASS")) {
        m_Mass = reader.ReadFloat();
    } else if (reader.TokenIs("C-O-G")) {
        m_CentreOfGravity = reader.ReadFloat();
    } else if (reader.TokenIs("LOCATION")) {
        reader.NextToken();
        if (reader.TokenIs("FRONT")) {
            m_Location = LOCATION_FRONT;
        } else if (reader.TokenIs("REAR")) {
            m_Location = LOCATION_REAR;
        } else {
            // The unknown word is consumed and the location keeps its previous value; the
            // definition reads on.
            DebugPrint("Error in Upgrade: Unknown location\n");
        }
    } else if (reader.TokenIs("CATEGORY")) {
        m_Category = reader.ReadInt();
    } else if (reader.TokenIs("ATTRIBUTES")) {
        // The braces round the six numbers (a missing one is not taken for a number).
        reader.ExpectToken("{");
        for (float& a : m_Attributes) a = reader.ReadFloat();
        reader.ExpectToken("}");
    } else if (reader.TokenIs("COLOURABLE")) {
        m_Colour = 0;
    } else {
        // The closing brace also gives false but is the normal end, so only other words are
        // logged.
        if (!reader.TokenIs("}")) DebugPrint("Error in Upgrade: Unknown command : %s\n", reader.GetToken());
        return false;
    }
    return true;
}

// ---- Modifiable upgrade ----------------------------------------------------------------------------

void ModifiableUpgrade::RecomputeAttributes() {
    // The sums are rebuilt from zero, so repeated calls do not count a modifier twice. This also
    // discards numbers that an earlier ATTRIBUTES block put there, while an ATTRIBUTES block read
    // after the last modifier replaces the sums.
    std::fill(std::begin(m_Attributes), std::end(m_Attributes), 0.0f);
    for (int32_t i = 0; i < m_ModifierCount; ++i) {
        const Modifier& m = m_Modifiers[i];
        // No definition is given custom settings: each modifier counts at its high end.
        const float t = 1.0f;
        // With t at 1 the low end drops out: low 0.2 and high 0.5 add 0 * 0.2 + 1 * 0.5 = 0.5.
        // Modifiers of the same attribute add up, so a second one with high 0.25 makes 0.75.
        m_Attributes[m.attribute] += (1.0f - t) * m.low + t * m.high;
    }
}

// Reads the setting number, then groups of attribute word, low and high up to the closing brace.
// The modifiers of all CUSTOM-MODIFIER blocks go into one array, each tagged with its setting.
void ModifiableUpgrade::ReadCustomModifier(ScriptReader& reader) {
    const int32_t setting = reader.ReadInt();
    if (!reader.ExpectToken("{")) {
        DebugPrint("UPG-WARN: CUSTOM-MODIFIER %d: expected \"{\"\n", setting);
        return;
    }
    for (;;) {
        reader.NextToken();
        // Without this test a script that ends before the closing brace would keep the loop
        // running forever.
        if (!reader.HasToken()) {
            DebugPrint("UPG-WARN: CUSTOM-MODIFIER: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        const int32_t attribute = FindWord(kAttributeWords, ATTRIBUTE_COUNT, reader.GetToken());
        if (attribute < 0) {
            reader.Error("Error in ModifiableUpgrade: Modifier name is invalid!\n");
            DebugPrint("Error in ModifiableUpgrade: Modifier name is invalid!\n");
            continue;
        }
        // Both numbers are read before the test for a full array, so a dropped modifier does not
        // leave them behind to be taken for attribute words.
        const float low = reader.ReadFloat();
        const float high = reader.ReadFloat();
        if (m_ModifierCount >= MAX_MODIFIERS) {
            DebugPrint("UPG-WARN: CUSTOM-MODIFIER: %d modifiers are kept; one more is dropped\n", MAX_MODIFIERS);
            continue;
        }
        m_Modifiers[m_ModifierCount++] =
            Modifier{static_cast<uint16_t>(attribute), static_cast<uint16_t>(setting), low, high};
        // Recomputing after each modifier keeps m_Attributes in step with the array, with no
        // closing call needed at the end of the definition.
        RecomputeAttributes();
    }
}

bool ModifiableUpgrade::ReadScript(ScriptReader& reader) {
    if (reader.TokenIs("LOWER-CUSTOMISABLE-SETTINGS")) {
        m_FirstCustomSetting = reader.ReadInt();
    } else if (reader.TokenIs("CUSTOM-MODIFIER")) {
        ReadCustomModifier(reader);
    } else {
        return Upgrade::ReadScript(reader);
    }
    return true;
}

// ---- The classes ------------------------------------------------------------------------------------

void EngineUpgrade::SetKind(int32_t kind, bool nos) {
    // The first kind set is kept. Repeating that kind is accepted, which lets several
    // RPM-TORQUE-SCALE lines build one curve, but a second NOS is reported like a mix of kinds.
    // The callers store their values before calling, so the message does not undo them.
    if (m_EngineKind == KIND_NONE) {
        m_EngineKind = kind;
    } else if (nos || m_EngineKind != kind) {
        DebugPrint("Error in EngineUpgrade: Mixing of engine modifier types - type already created\n");
    }
}

// Reads the TURBO-DUMP scope, whose words may come in any order. It does not call SetKind, so a
// turbo can accompany any engine kind.
void EngineUpgrade::ReadTurbo(ScriptReader& reader) {
    if (!reader.ExpectToken("{")) {
        DebugPrint("UPG-WARN: TURBO-DUMP: expected \"{\"\n");
        return;
    }
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("UPG-WARN: TURBO-DUMP: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("TURBO-SAMPLE")) {
            reader.ReadString(m_Turbo.turboSample, NAME_LENGTH);
            m_Turbo.turboVolume = reader.ReadInt();
        } else if (reader.TokenIs("DUMPVALVE-SAMPLE")) {
            reader.ReadString(m_Turbo.dumpSample, NAME_LENGTH);
            m_Turbo.dumpVolume = reader.ReadInt();
        } else if (reader.TokenIs("TURBO-LAG")) {
            m_Turbo.lag = reader.ReadFloat();
        } else if (reader.TokenIs("MAX-BOOST-AT-RPM")) {
            // The script gives a whole number; it is kept as a float.
            m_Turbo.maxBoostAtRpm = static_cast<float>(reader.ReadInt());
        } else {
            DebugPrint("UPG-WARN: TURBO-DUMP: unknown word (%s)\n", reader.GetToken());
        }
    }
}

bool EngineUpgrade::ReadScript(ScriptReader& reader) {
    if (reader.TokenIs("RPM-TORQUE-SCALE")) {
        const float rpm = reader.ReadFloat();
        const float scale = reader.ReadFloat();
        // Each line adds a single point, so a curve takes one RPM-TORQUE-SCALE line per point.
        m_TorqueScale.AddPoint(rpm, scale);
        SetKind(KIND_RPM_TORQUE_SCALE, false);
    } else if (reader.TokenIs("REPLACE")) {
        reader.ReadString(m_Replacement, NAME_LENGTH);
        SetKind(KIND_REPLACE, false);
    } else if (reader.TokenIs("NOS")) {
        for (float& n : m_Nos) n = reader.ReadFloat();
        SetKind(KIND_NOS, true);
    } else if (reader.TokenIs("FLY-WHEEL-INERTIA")) {
        m_FlyWheelInertia = reader.ReadFloat();
        SetKind(KIND_FLY_WHEEL_INERTIA, false);
    } else if (reader.TokenIs("BACKFIRE")) {
        // The entry is read into a local first, so that a surplus one is still consumed in full
        // and the next word read is a keyword again.
        Backfire b = {};
        reader.ReadString(b.sample, NAME_LENGTH);
        b.minVolume = reader.ReadFloat();
        b.maxVolume = reader.ReadFloat();
        b.minPitch = reader.ReadFloat();
        b.maxPitch = reader.ReadFloat();
        b.duration = reader.ReadFloat();
        b.chance = reader.ReadFloat();
        if (m_BackfireCount < MAX_BACKFIRES) {
            m_Backfires[m_BackfireCount++] = b;
        } else {
            DebugPrint("Error in EngineUpgrade: Too many multisamples in exhaust pop script!!!\n");
        }
    } else if (reader.TokenIs("TURBO-DUMP")) {
        ReadTurbo(reader);
    } else if (reader.TokenIs("NUM-CUSTOM-SETTINGS")) {
        m_NumCustomSettings = reader.ReadInt();
    } else {
        return Upgrade::ReadScript(reader);
    }
    return true;
}

// The two scales and the alloy size set m_ScalesGiven; the materials and the number of custom
// settings leave it alone.
bool TyreUpgrade::ReadScript(ScriptReader& reader) {
    if (reader.TokenIs("SCALE-LONGITUDINAL")) {
        m_ScaleLongitudinal = reader.ReadFloat();
        m_ScalesGiven = true;
    } else if (reader.TokenIs("SCALE-LATERAL")) {
        m_ScaleLateral = reader.ReadFloat();
        m_ScalesGiven = true;
    } else if (reader.TokenIs("ALLOY-SIZE")) {
        m_AlloySize = reader.ReadInt();
        m_ScalesGiven = true;
    } else if (reader.TokenIs("NUM-CUSTOM-SETTINGS")) {
        m_NumCustomSettings = reader.ReadInt();
    } else if (reader.TokenIs("TREAD-MATERIAL")) {
        reader.ReadString(m_TreadMaterial, NAME_LENGTH);
    } else if (reader.TokenIs("SIDE-MATERIAL")) {
        reader.ReadString(m_SideMaterial, NAME_LENGTH);
    } else {
        return Upgrade::ReadScript(reader);
    }
    return true;
}

bool ClutchUpgrade::ReadScript(ScriptReader& reader) {
    // Other words go straight to the base reader, so CUSTOM-MODIFIER is an unknown word in a
    // clutch definition.
    if (!reader.TokenIs("MAX-TORQUE-CAPACITY")) return Upgrade::ReadScript(reader);
    m_MaxTorque = reader.ReadFloat();
    return true;
}

bool BrakeUpgrade::ReadScript(ScriptReader& reader) {
    // The fallback is the modifiable reader, so brakes also take CUSTOM-MODIFIER and
    // LOWER-CUSTOMISABLE-SETTINGS before the base words are tried.
    if (!reader.TokenIs("BRAKE-STRENGTH")) return ModifiableUpgrade::ReadScript(reader);
    m_BrakeStrength = reader.ReadFloat();
    return true;
}

bool GearboxUpgrade::ReadScript(ScriptReader& reader) {
    // The word is accepted without a value and changes nothing.
    if (reader.TokenIs("NONYET")) return true;
    if (reader.TokenIs("NUM-CUSTOM-SETTINGS")) {
        m_NumCustomSettings = reader.ReadInt();
        return true;
    }
    return ModifiableUpgrade::ReadScript(reader);
}

bool AeroUpgrade::ReadScript(ScriptReader& reader) {
    // The plain word and its -MIN form set the same field. DRAG alone therefore leaves the maximum
    // as it was, and if both forms appear the later one counts. DOWNFORCE works the same way.
    if (reader.TokenIs("DRAG") || reader.TokenIs("DRAG-MIN")) {
        m_DragMin = reader.ReadFloat();
    } else if (reader.TokenIs("DOWNFORCE") || reader.TokenIs("DOWNFORCE-MIN")) {
        m_DownforceMin = reader.ReadFloat();
    } else if (reader.TokenIs("DRAG-MAX")) {
        m_DragMax = reader.ReadFloat();
    } else if (reader.TokenIs("DOWNFORCE-MAX")) {
        m_DownforceMax = reader.ReadFloat();
    } else if (reader.TokenIs("NUM-CUSTOM-SETTINGS")) {
        m_NumCustomSettings = reader.ReadInt();
    } else {
        return Upgrade::ReadScript(reader);
    }
    return true;
}

bool SuspensionUpgrade::ReadScript(ScriptReader& reader) {
    if (reader.TokenIs("SPRING-SCALE")) {
        m_SpringScale = reader.ReadFloat();
    } else if (reader.TokenIs("DAMPING-SCALE")) {
        m_DampingScale = reader.ReadFloat();
    } else if (reader.TokenIs("ROLL-BAR-SCALE")) {
        m_RollBarScale = reader.ReadFloat();
    } else if (reader.TokenIs("NUM-CUSTOM-SETTINGS")) {
        m_NumCustomSettings = reader.ReadInt();
    } else {
        return ModifiableUpgrade::ReadScript(reader);
    }
    return true;
}

// ---- Reading and the pool -------------------------------------------------------------------------------

Upgrade* ReadUpgradeDefinition(ScriptReader& reader) {
    // The keyword must still be the current token on entry; it is tested here because NextToken
    // replaces it with the category word.
    const bool init = reader.TokenIs("UPGRADE-INIT");
    reader.NextToken();
    const int32_t category = FindWord(kCategoryWords, Upgrade::CATEGORY_COUNT, reader.GetToken());
    if (category < 0) {
        // The definition's scope is passed over, so that the VEHICLE scope stays in step.
        DebugPrint("UPG-WARN: Unknown upgrade category (%s); its definition is skipped\n", reader.GetToken());
        if (!reader.HasToken()) return nullptr;
        reader.NextToken();
        if (reader.TokenIs("{")) {
            reader.SkipScope(0);
        } else if (reader.HasToken()) {
            // A token that does not open a scope belongs to whatever follows, so it is handed back
            // for the caller to read.
            reader.UngetToken();
        }
        return nullptr;
    }
    // A table entry has no scope and yields no object, so null here is a normal result and not a
    // failure.
    if (init && kInitSizes[category] > 0) {
        ReadInitEntry(reader, category);
        return nullptr;
    }
    if (!reader.ExpectToken("{")) {
        // Without its scope no definition is made; the word is left for the VEHICLE scope.
        DebugPrint("UPG-WARN: %s: expected \"{\"; no definition is made\n", kCategoryWords[category]);
        return nullptr;
    }
    // From here on the function returns an object, which the caller owns.
    Upgrade* upgrade = MakeUpgrade(category);
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("UPG-WARN: %s: the script ends inside the definition\n", kCategoryWords[category]);
            // The upgrade is still returned, with whatever was read before the script ended.
            break;
        }
        // The virtual call sends each word to the reader of the category's class. False has two
        // meanings, which the lines below tell apart by the current token.
        if (upgrade->ReadScript(reader)) continue;
        if (reader.TokenIs("}")) break;
        // An unknown word (logged by the reader) is passed over, with a scope of its own,
        // and the definition reads on to its "}".
        if (reader.TokenIs("{")) reader.SkipScope(0);
    }
    // A name of -1 counts as unnamed. This is only logged, and the upgrade is returned all the
    // same.
    if (upgrade->m_Name == -1) DebugPrint("UPG-INFO: Error in Upgrade: Upgrade is unnamed!\n");
    return upgrade;
}

void AddUpgradeDefinition(ScriptReader& reader) {
    Upgrade* upgrade = ReadUpgradeDefinition(reader);
    // Null covers UPGRADE-INIT entries as well as skipped definitions; none of them takes a slot.
    if (upgrade == nullptr) return;
    // The room is tested only after reading, so the script moves past the refused definition. The
    // pool has not taken the upgrade over at this point, so it is deleted here.
    if (g_UpgradePoolCount >= Upgrades::POOL_SIZE) {
        DebugPrint("UPG-WARN: The upgrade pool holds %d definitions; one more is refused\n", Upgrades::POOL_SIZE);
        delete upgrade;
        return;
    }
    g_UpgradePool[g_UpgradePoolCount++] = upgrade;
}

// Pointers obtained from Upgrades::Get are dangling after this call. The count returns to 0, so
// the pool can be filled again.
void ReleaseUpgrades() {
    if (g_UpgradePoolCount > 0) DebugPrint("UPG-INFO: %d upgrade definitions released\n", g_UpgradePoolCount);
    for (int32_t i = 0; i < g_UpgradePoolCount; ++i) {
        delete g_UpgradePool[i];
        g_UpgradePool[i] = nullptr;
    }
    g_UpgradePoolCount = 0;
    // The initial values are reset along with the pool, so entries of one load do not carry over
    // into the next.
    for (auto& table : g_InitTables) {
        for (UpgradeInitEntry& entry : table) entry = UpgradeInitEntry{};
    }
}

// A category out of range gives 0, the same as one without a table.
int32_t Upgrades::InitTableSize(int32_t category) {
    return category >= 0 && category < Upgrade::CATEGORY_COUNT ? kInitSizes[category] : 0;
}

const UpgradeInitEntry* Upgrades::GetInitEntry(int32_t category, int32_t index) {
    // This also covers a bad category: its size is 0, so every index fails before the table is
    // touched.
    if (index < 0 || index >= InitTableSize(category)) return nullptr;
    // The pointer leads into the live table, so a later UPGRADE-INIT for the same entry, or
    // ReleaseUpgrades, changes what it shows.
    return &g_InitTables[category][index];
}

int32_t Upgrades::GetCount() { return g_UpgradePoolCount; }

// Null for an index outside the filled slots. The pool keeps ownership, so callers must not delete
// the result.
Upgrade* Upgrades::Get(int32_t index) { return index >= 0 && index < g_UpgradePoolCount ? g_UpgradePool[index] : nullptr; }
