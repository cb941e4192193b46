#pragma once
// An engine's running sound as up to twelve looping samples ("layers"), each with a
// volume and pitch curve over engine speed through three points and a weighting by
// engine load. Read from an EngineProfile body:
//
//   [Version v] { LAYER dir\name (rpm vol pitch loadWeight [fadeTime]) x3 baseRpm
//                 exp01 exp12 [x x x]  SAMPLE name a b c flags  SETTING f ... }
//
// (the bracketed fields from version 1.1, SAMPLE lines from 1.2). After loading, the
// point volumes are scaled so that the loudest point of the profile is 16383.
//
// Main thread only.

#include "sound/Sound3d.h"

#include <cstdint>

class ScriptReader;

struct EngineProfilePoint {
    float rpm = 1000.0f;
    float volume = 0.0f;
    float pitch = 1.0f;
    float loadWeight = 0.0f;
    float fadeTime = 0.0f;
};

struct EngineProfileLayer {
    static constexpr int32_t NAME_LENGTH = 16; // 15 characters

    // The layer's pitch factor and volume at an engine speed and load (0..1); true when
    // it is audible (volume of 1 % of full scale or more). Advances the load fade by
    // one step of `stepTime`.
    bool Evaluate(float rpm, float load, float stepTime, float* pitch, float* volume);

    char name[NAME_LENGTH] = {};
    EngineProfilePoint points[3];
    float baseRpm = 1000.0f;
    float curveExponent01 = 1.0f;
    float curveExponent12 = 1.0f;
    float loadFade = 0.0f;
    Sound3d voice;
};

struct EngineProfileSample {
    float values[3] = {0.0f, 0.0f, 0.0f};
    uint8_t flags[2] = {0, 0};
    char name[258] = {};
};

class EngineProfile {
public:
    static constexpr int32_t MAX_LAYERS = 12;
    static constexpr int32_t MAX_SAMPLES = 12;

    EngineProfile() = default;
    ~EngineProfile();
    EngineProfile(const EngineProfile&) = delete;
    EngineProfile& operator=(const EngineProfile&) = delete;

    // Reads a profile body from the reader at its position, or with a file name from
    // that file through a reader of its own. A second load replaces the first. Lines
    // past the twelfth LAYER or SAMPLE are read and dropped (logged); a body that ends
    // before its "}" keeps what it read (logged). False when a named file cannot be
    // opened.
    bool Load(ScriptReader* reader, const char* fileName);

    EngineProfileLayer layers[MAX_LAYERS];
    EngineProfileSample samples[MAX_SAMPLES];
    float setting = 7500.0f;
    int32_t layerCount = 0;
    int32_t sampleCount = 0;
    float version = 1.2f;

private:
    void ReadBody(ScriptReader& reader);
    void ReadLayer(ScriptReader& reader, float version);
    void ReadSampleLine(ScriptReader& reader);
    void Normalise();
};
