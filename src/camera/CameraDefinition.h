#pragma once
// Camera definitions: the tuning values of one view of a vehicle, read from the
// vehicle's script. In-cab views are InternalCamera definitions, chase views
// ExternalCamera definitions; the in-game camera reads them when it switches to a view of
// the vehicle, and every camera has one default external definition of its own.
//
// A definition is read as "{" GENERIC "{" keywords "}" [external keywords] "}". Values
// that have a "-FORWARD" keyword exist twice, the plain value and the forward value (the
// plain keyword sets both). A word that a section does not know is reported and the rest
// of its scope is skipped to the scope's "}", so the words after it are never taken for
// the vehicle script's own.

#include "core/Maths.h"

#include <cstdint>

class ScriptReader;

class CameraDefinition {
public:
    static constexpr int32_t NAME_LENGTH = 32; // 31 characters
    // The table of vectors; index 18 holds the three look-back tilts (left, right, top).
    enum VectorIndex : int32_t {
        OFFSET = 0, OFFSET_FORWARD, ACTIVE_SCALE, ACTIVE_SCALE_FORWARD, ACTIVE_LIMIT, ACTIVE_LIMIT_FORWARD,
        ACTIVE_DELAY, ACTIVE_DELAY_FORWARD, LOOK_AT_OFFSET, LOOK_AT_OFFSET_FORWARD,
        LOOK_BACK_OFFSET_LEFT, LOOK_BACK_OFFSET_RIGHT, LOOK_BACK_OFFSET_TOP, LOOK_BACK_OFFSET_BEHIND,
        LOOK_BACK_LOOK_AT_LEFT, LOOK_BACK_LOOK_AT_RIGHT, LOOK_BACK_LOOK_AT_TOP, LOOK_BACK_LOOK_AT_BEHIND,
        LOOK_BACK_TILTS, VECTOR_COUNT
    };

    // Every value at its default.
    CameraDefinition();
    virtual ~CameraDefinition() = default;
    CameraDefinition(const CameraDefinition&) = delete;
    CameraDefinition& operator=(const CameraDefinition&) = delete;

    // Reads the definition from its "{" to its "}".
    virtual void ReadScript(ScriptReader& reader) = 0;
    // The vector at the index; null (logged) outside 0..18.
    virtual Vec3* GetVector(int32_t index);
    // Stores the vector at the index; an index outside 0..18 is refused (logged).
    virtual void SetVector(float x, float y, float z, int32_t index);

    const char* GetName() const { return m_Name; }

    char m_Name[NAME_LENGTH];
    float m_Fov = 68.0f;
    float m_FovForward = 68.0f;
    float m_NearZ = 0.4f;
    float m_NearZForward = 0.4f;
    Vec3 m_Vectors[VECTOR_COUNT];

protected:
    // The "{" that opens the definition and its GENERIC section; false when the script
    // ended inside it.
    bool ReadOpening(ScriptReader& reader);
    // Reads the GENERIC section (none when the word GENERIC is missing: reported, and the
    // word is left to the caller); false when the script ended inside it.
    bool ReadGeneric(ScriptReader& reader);
    // A GENERIC keyword (the current token) and its values; false when it is none.
    bool ReadGenericKeyword(ScriptReader& reader);
};

// An in-cab view: nothing beyond the base.
class InternalCamera : public CameraDefinition {
public:
    // The defaults, then the definition read from the script.
    explicit InternalCamera(ScriptReader& reader);
    void ReadScript(ScriptReader& reader) override;
};

// A chase view: the base and a table of 19 floats.
class ExternalCamera : public CameraDefinition {
public:
    enum FloatIndex : int32_t {
        TILT = 0, TILT_FORWARD = 1, TILT_THIRD = 2, SWAY = 3, SWAY_FORWARD = 6, LAG = 9, FALLOFF = 12, LIMIT = 15,
        MIN_MAX_DIFFERENCE = 18, FLOAT_COUNT = 19
    };

    // The defaults, then the definition read from the script.
    static ExternalCamera* Create(ScriptReader& reader);
    // The defaults only (each camera's own definition).
    static ExternalCamera* CreateDefault();

    void ReadScript(ScriptReader& reader) override;
    // The float at the index; null (logged) outside 0..18.
    virtual float* GetFloat(int32_t index);
    // An index outside 0..18 is refused (logged).
    virtual void SetFloat(float value, int32_t index);

    float m_Floats[FLOAT_COUNT];

private:
    ExternalCamera();
};
