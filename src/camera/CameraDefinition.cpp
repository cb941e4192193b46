// Camera definitions: defaults, the script sections and the accessors.

#include "camera/CameraDefinition.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"

#include <cstring>

namespace {

// Named locals fix the reading order as x, y, z; as function arguments the three reads could run
// in any order.
Vec3 ReadThree(ScriptReader& reader) {
    const float x = reader.ReadFloat();
    const float y = reader.ReadFloat();
    const float z = reader.ReadFloat();
    return Vec3{x, y, z};
}

// Reads the rest of a scope whose word (the current token) was not known, up to its
// "}" (an unknown "{" opens a scope of its own inside it).
void SkipRest(ScriptReader& reader) { reader.SkipScope(reader.TokenIs("{") ? 1 : 0); }

// The next token, which should be "}"; otherwise the word is logged with the class name
// and the scope is skipped to its "}".
void ReadClosing(ScriptReader& reader, const char* className) {
    // Used where nothing but the closing brace may follow. A script that ends here is not
    // reported: the function returns quietly and the caller tests HasToken itself.
    reader.NextToken();
    if (reader.TokenIs("}") || !reader.HasToken()) return;
    DebugPrint("Error: Unknown command %s in %s\n", reader.GetToken(), className);
    SkipRest(reader);
}

// Listed in the order of VectorIndex, so a new index needs its row at the same place. With
// ACTIVE_SCALE at zero the in-cab sway stays still until a script sets a scale.
const Vec3 kVectorDefaults[CameraDefinition::VECTOR_COUNT] = {
    {0.0f, 2.75f, -6.0f},     {0.0f, 2.75f, -6.0f},     {0.0f, 0.0f, 0.0f},       {0.0f, 0.0f, 0.0f},
    {100.0f, 100.0f, 100.0f}, {100.0f, 100.0f, 100.0f}, {0.05f, 0.05f, 0.05f},    {0.05f, 0.05f, 0.05f},
    {0.0f, 0.0f, 0.0f},       {0.0f, 0.0f, 0.0f},       {0.0f, 0.0f, 0.0f},       {0.0f, 0.0f, 1.0f},
    {0.0f, 1.5f, 1.5f},       {0.0f, 0.0f, -1.0f},      {0.0f, 0.0f, 0.0f},       {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f},       {0.0f, 0.0f, -2.0f},      {0.0f, 0.0f, -0.15f},
};

// The GENERIC keywords that set one vector (the plain ones also set its forward copy).
struct VectorWord {
    const char* word;
    int32_t index;
    // True only for words whose forward twin is the next index, because the reader writes index +
    // 1. A new pair must therefore stay adjacent in VectorIndex.
    bool alsoForward;
};
// A plain word overwrites its forward copy as well, so a script that wants a different forward
// value has to give the "-FORWARD" word after the plain one.
const VectorWord kVectorWords[] = {
    {"OFFSET", CameraDefinition::OFFSET, true},
    {"ACTIVE-SCALE", CameraDefinition::ACTIVE_SCALE, true},
    {"ACTIVE-LIMIT", CameraDefinition::ACTIVE_LIMIT, true},
    {"ACTIVE-DELAY", CameraDefinition::ACTIVE_DELAY, true},
    {"LOOK-AT-OFFSET", CameraDefinition::LOOK_AT_OFFSET, true},
    {"OFFSET-FORWARD", CameraDefinition::OFFSET_FORWARD, false},
    {"ACTIVE-SCALE-FORWARD", CameraDefinition::ACTIVE_SCALE_FORWARD, false},
    {"ACTIVE-LIMIT-FORWARD", CameraDefinition::ACTIVE_LIMIT_FORWARD, false},
    {"ACTIVE-DELAY-FORWARD", CameraDefinition::ACTIVE_DELAY_FORWARD, false},
    {"LOOK-BACK-OFFSET-LEFT", CameraDefinition::LOOK_BACK_OFFSET_LEFT, false},
    {"LOOK-BACK-OFFSET-RIGHT", CameraDefinition::LOOK_BACK_OFFSET_RIGHT, false},
    {"LOOK-BACK-OFFSET-TOP", CameraDefinition::LOOK_BACK_OFFSET_TOP, false},
    {"LOOK-BACK-OFFSET-BEHIND", CameraDefinition::LOOK_BACK_OFFSET_BEHIND, false},
    {"LOOK-AT-OFFSET-FORWARD", CameraDefinition::LOOK_AT_OFFSET_FORWARD, false},
    {"LOOK-BACK-LOOK-AT-LEFT", CameraDefinition::LOOK_BACK_LOOK_AT_LEFT, false},
    {"LOOK-BACK-LOOK-AT-RIGHT", CameraDefinition::LOOK_BACK_LOOK_AT_RIGHT, false},
    {"LOOK-BACK-LOOK-AT-TOP", CameraDefinition::LOOK_BACK_LOOK_AT_TOP, false},
    {"LOOK-BACK-LOOK-AT-BEHIND", CameraDefinition::LOOK_BACK_LOOK_AT_BEHIND, false},
};

// Returns true when the index must be refused, so callers leave at once. The highest valid index
// is count - 1: for the 19 vectors, 18 passes and 19 is logged.
bool IndexOutside(int32_t index, int32_t count, const char* what) {
    if (index >= 0 && index < count) return false;
    DebugPrint("ERROR: %s: index %d is outside 0..%d; refused\n", what, index, count - 1);
    return true;
}

} // namespace

// The virtual readers run after this, so a keyword that the script leaves out keeps its default.
CameraDefinition::CameraDefinition() {
    strcpy(m_Name, "NO CAMERA NAME");
    for (int32_t i = 0; i < VECTOR_COUNT; ++i) m_Vectors[i] = kVectorDefaults[i];
}

// The pointer leads into this object's own table: writing through it changes the definition, and
// it lasts only as long as the definition does.
Vec3* CameraDefinition::GetVector(int32_t index) {
    if (IndexOutside(index, VECTOR_COUNT, "CameraDefinition::GetVector")) return nullptr;
    return &m_Vectors[index];
}

void CameraDefinition::SetVector(float x, float y, float z, int32_t index) {
    if (IndexOutside(index, VECTOR_COUNT, "CameraDefinition::SetVector")) return;
    m_Vectors[index] = Vec3{x, y, z};
}

// A missing brace is reported but tolerated: the word found in its place is put back, so that
// ReadGeneric can still recognise it as GENERIC. Only the end of the script makes this fail.
bool CameraDefinition::ReadOpening(ScriptReader& reader) {
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        reader.Error("Expected openscope in CAMERA scope.");
        DebugPrint("Expected openscope in CAMERA scope, WORD = %s/n\n", reader.GetToken());
        if (!reader.HasToken()) return false;
        reader.UngetToken();
    }
    return ReadGeneric(reader);
}

// Returns true both when the section was read and when there was none, since in either case the
// caller can go on with its own words. False means that the script ended and there is nothing left
// to read.
bool CameraDefinition::ReadGeneric(ScriptReader& reader) {
    reader.NextToken();
    if (!reader.TokenIs("GENERIC")) {
        // No section: the word is left to the definition's own reading.
        reader.Error("Expected GENERIC in CAMERA scope.");
        DebugPrint("Expected GENERIC in CAMERA scope, WORD = %s/n\n", reader.GetToken());
        if (!reader.HasToken()) return false;
        // For a chase view written as "{ LAG 1 2 3 }", LAG is put back here and
        // ExternalCamera::ReadScript then reads it as its first keyword.
        reader.UngetToken();
        return true;
    }
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        reader.Error("Expected openscope in CAMERA->GENERIC scope.");
        DebugPrint("Expected openscope in CAMERA->GENERIC scope.\n");
        if (!reader.HasToken()) return false;
        reader.UngetToken();
    }
    for (;;) {
        reader.NextToken();
        // Tested before the keywords, so a script cut off inside the section ends the loop instead
        // of turning in it forever.
        if (!reader.HasToken()) {
            reader.Error("Unexpected EOF found reading generic camera data.");
            DebugPrint("Unexpected EOF found reading generic camera data.\n");
            return false;
        }
        if (ReadGenericKeyword(reader)) continue;
        if (!reader.TokenIs("}")) {
            DebugPrint("Error: Unknown command %s in CameraParams\n", reader.GetToken());
            // Skipping uses up the section's own "}", so the section counts as finished and true
            // is returned. Keywords that stood after the unknown word are passed over and their
            // values stay as they were.
            SkipRest(reader);
        }
        return true;
    }
}

// Tries the vector table first, then the single values. On false the current token has not been
// consumed, which lets ReadGeneric compare it with "}" or print it.
bool CameraDefinition::ReadGenericKeyword(ScriptReader& reader) {
    for (const VectorWord& w : kVectorWords) {
        if (!reader.TokenIs(w.word)) continue;
        const Vec3 v = ReadThree(reader);
        m_Vectors[w.index] = v;
        if (w.alsoForward) m_Vectors[w.index + 1] = v;
        return true;
    }
    if (reader.TokenIs("NAME")) {
        reader.NextToken();
        // A name of 31 characters and its terminator fill the 32 bytes of m_Name; one of 32
        // characters is replaced as a whole, not cut short.
        if (strlen(reader.GetToken()) >= static_cast<size_t>(NAME_LENGTH)) {
            strcpy(m_Name, "INVALID NAME");
            DebugPrint("CameraParams::ReadScript() Name too long!!!\n");
        } else {
            strcpy(m_Name, reader.GetToken());
        }
    } else if (reader.TokenIs("FOV")) {
        m_Fov = m_FovForward = reader.ReadFloat();
    } else if (reader.TokenIs("NEAR-Z")) {
        m_NearZ = m_NearZForward = reader.ReadFloat();
    } else if (reader.TokenIs("FOV-FORWARD")) {
        m_FovForward = reader.ReadFloat();
    } else if (reader.TokenIs("NEAR-Z-FORAWRD")) { // the keyword is spelled so
        m_NearZForward = reader.ReadFloat();
    } else if (reader.TokenIs("LOOK-BACK-TILT-LEFT")) {
        // The three tilts share one vector: x is left, y is right and z is top. LookBackView picks
        // the component by the look-back direction.
        m_Vectors[LOOK_BACK_TILTS].x = reader.ReadFloat();
    } else if (reader.TokenIs("LOOK-BACK-TILT-RIGHT")) {
        m_Vectors[LOOK_BACK_TILTS].y = reader.ReadFloat();
    } else if (reader.TokenIs("LOOK-BACK-TILT-TOP")) {
        m_Vectors[LOOK_BACK_TILTS].z = reader.ReadFloat();
    } else if (reader.TokenIs("FAST-THRESH")) {
        // The value is read and dropped. The word has to stay known all the same: as an unknown
        // word it would end the whole section, and its number must not be taken for the next
        // keyword.
        reader.ReadFloat();
    } else if (reader.TokenIs("SPEED-RANGE") || reader.TokenIs("SPEED-RANGE-MPH") ||
               reader.TokenIs("SPEED-RANGE-KPH")) {
        // A range has two numbers, and both are consumed without being stored.
        reader.ReadFloat();
        reader.ReadFloat();
    } else if (reader.TokenIs("FORCE-VIEW")) {
        reader.ReadInt();
    } else {
        return false;
    }
    return true;
}

// ---- In-cab views ----------------------------------------------------------------------

InternalCamera::InternalCamera(ScriptReader& reader) { ReadScript(reader); }

// Called from the constructor, when the base has already set every default, so a definition that
// breaks off early is still complete.
void InternalCamera::ReadScript(ScriptReader& reader) {
    if (!ReadOpening(reader)) return;
    ReadClosing(reader, "InternalCamera");
    // ReadClosing says nothing when the script ends, so the missing end is reported here.
    if (!reader.HasToken()) {
        reader.Error("Unexpected EOF found reading internal camera data.");
        DebugPrint("Unexpected EOF found reading internal camera data.\n");
    }
}

// ---- Chase views ---------------------------------------------------------------------------

ExternalCamera::ExternalCamera() {
    // In the order of FloatIndex: three tilts, sway, forward sway, lag, falloff, limit (three
    // floats each) and the difference. The sway entries are in stored form, one minus the script's
    // number.
    const float defaults[FLOAT_COUNT] = {1.0f,  1.0f, 1.0f,  0.99f,  0.7f, 0.0f, 0.99f, 0.7f, 0.0f, 0.8f,
                                         0.0f, 0.5f, 0.125f, 0.35f, 0.75f, 0.01f, 0.2f,  1.05f, 1.5f};
    memcpy(m_Floats, defaults, sizeof(m_Floats));
}

// Hands over a heap object that nothing here keeps, so the caller has to delete it. It is returned
// even if the script was broken, with defaults for whatever was not read.
ExternalCamera* ExternalCamera::Create(ScriptReader& reader) {
    ExternalCamera* camera = new ExternalCamera;
    camera->ReadScript(reader);
    return camera;
}

ExternalCamera* ExternalCamera::CreateDefault() { return new ExternalCamera; }

float* ExternalCamera::GetFloat(int32_t index) {
    if (IndexOutside(index, FLOAT_COUNT, "ExternalCamera::GetFloat")) return nullptr;
    return &m_Floats[index];
}

void ExternalCamera::SetFloat(float value, int32_t index) {
    if (IndexOutside(index, FLOAT_COUNT, "ExternalCamera::SetFloat")) return;
    m_Floats[index] = value;
}

// Reads chase keywords until the closing brace, the end of the script or an unknown word; each of
// these ends the definition with the values gathered so far.
void ExternalCamera::ReadScript(ScriptReader& reader) {
    if (!ReadOpening(reader)) return;
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("Unexpected EOF found reading external camera data.");
            DebugPrint("Unexpected EOF found reading external camera data.\n");
            return;
        }
        if (reader.TokenIs("SWAY") || reader.TokenIs("SWAY-FORWARD")) {
            // Decided while the keyword is still the current token, before its numbers are read.
            const bool both = reader.TokenIs("SWAY");
            const Vec3 v = ReadThree(reader);
            // The table holds one minus the script's number: "SWAY 0.01 0.3 1" is stored as 0.99,
            // 0.7, 0, which are also the defaults.
            const float sway[3] = {1.0f - v.x, 1.0f - v.y, 1.0f - v.z};
            for (int32_t j = 0; j < 3; ++j) {
                if (both) m_Floats[SWAY + j] = sway[j];
                m_Floats[SWAY_FORWARD + j] = sway[j];
            }
        } else if (reader.TokenIs("TILT")) {
            m_Floats[TILT] = m_Floats[TILT_FORWARD] = m_Floats[TILT_THIRD] = reader.ReadFloat();
        } else if (reader.TokenIs("TILT-FORWARD")) {
            m_Floats[TILT_FORWARD] = reader.ReadFloat();
        } else if (reader.TokenIs("LAG") || reader.TokenIs("FALLOFF") || reader.TokenIs("LIMIT")) {
            // LAG, FALLOFF and LIMIT each name the first of three neighbouring floats, so x, y and
            // z go to at, at + 1 and at + 2; FALLOFF fills 12, 13 and 14.
            const int32_t at = reader.TokenIs("LAG") ? LAG : reader.TokenIs("FALLOFF") ? FALLOFF : LIMIT;
            const Vec3 v = ReadThree(reader);
            m_Floats[at] = v.x;
            m_Floats[at + 1] = v.y;
            m_Floats[at + 2] = v.z;
        } else if (reader.TokenIs("MINMAXDIFFERENCE")) {
            m_Floats[MIN_MAX_DIFFERENCE] = reader.ReadFloat();
        } else {
            // Both cases leave the loop: the brace ends the definition, and after an unknown word
            // SkipRest has already gone past that brace.
            if (!reader.TokenIs("}")) {
                DebugPrint("Error: Unknown command %s in ExternalCamera\n", reader.GetToken());
                SkipRest(reader);
            }
            return;
        }
    }
}
