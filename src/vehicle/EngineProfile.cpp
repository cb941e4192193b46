// The engine sound profile: its text body and the evaluation of one layer.

#include "vehicle/EngineProfile.h"

#include "core/DebugPrint.h"
#include "core/Maths.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A token that reads as a number: an optional sign, digits with at most one point, and
// an optional exponent.
bool IsNumber(const char* t) {
    // The null and empty tests come first because strtod must not be handed a null pointer. The
    // end test then demands that the whole token was used, so "12" passes and "12abc" does not.
    if (t == nullptr || *t == '\0') return false;
    char* end = nullptr;
    std::strtod(t, &end);
    return end != t && *end == '\0';
}

// The next number of a line. A word that is no number (the body's "}", the next
// keyword, the end of the script) is left for the body and counted in `missing`.
float LineNumber(ScriptReader& reader, int32_t* missing) {
    // Once one number is missing, every later call for the same line returns 0 without touching
    // the reader. The word that stopped the line is therefore the next one ReadBody sees, and
    // `missing` works as a flag that never passes 1.
    if (*missing > 0) return 0.0f;
    reader.NextToken();
    if (!IsNumber(reader.GetToken())) {
        if (reader.HasToken()) reader.UngetToken();
        ++*missing;
        return 0.0f;
    }
    return static_cast<float>(std::atof(reader.GetToken()));
}

} // namespace

EngineProfile::~EngineProfile() {
    // Goes over the whole array rather than layerCount, because a second load with fewer layers
    // lowers the count while the later entries may still hold voices.
    for (EngineProfileLayer& layer : layers) layer.voice.Release();
}

bool EngineProfile::Load(ScriptReader* reader, const char* fileName) {
    layerCount = 0;
    sampleCount = 0;
    // A file name takes precedence: when both arguments are given, the caller's reader is not
    // moved.
    if (fileName) {
        ScriptReader own;
        if (!own.OpenFile(fileName)) {
            DebugPrint("VEH-ERROR: EngineProfile: cannot open %s\n", fileName);
            return false;
        }
        ReadBody(own);
        own.CloseAll();
        return true;
    }
    if (reader == nullptr) return false;
    ReadBody(*reader);
    return true;
}

void EngineProfile::ReadBody(ScriptReader& reader) {
    // A body without a Version line is read in the fullest layout, with fade times and SAMPLE
    // lines.
    version = 1.2f;
    reader.NextToken();
    if (reader.TokenIs("Version")) {
        version = reader.ReadFloat();
        reader.NextToken();
    }
    // Up to the opening brace; after "EngineProfile" the next word stands for it.
    for (;;) {
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: EngineProfile: the script ends before the profile's \"{\"\n");
            Normalise();
            return;
        }
        if (reader.TokenIs("{")) break;
        if (reader.TokenIs("EngineProfile")) {
            reader.NextToken();
            break;
        }
        if (reader.TokenIs("LAYER") || reader.TokenIs("SAMPLE") || reader.TokenIs("SETTING") ||
            reader.TokenIs("}")) {
            // A body without its "{": read it as if it had one.
            DebugPrint("VEH-ERROR: EngineProfile: expected \"{\", got %s\n", reader.GetToken());
            // The loop below begins with NextToken, so the keyword has to be put back or its line
            // would be lost.
            reader.UngetToken();
            break;
        }
        reader.NextToken();
    }
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: EngineProfile: the script ends inside the profile\n");
            break;
        }
        if (reader.TokenIs("}")) break;
        // A Version inside the braces takes effect from the next line on, as the layout is chosen
        // line by line.
        if (reader.TokenIs("Version")) {
            version = reader.ReadFloat();
        } else if (reader.TokenIs("LAYER")) {
            ReadLayer(reader, version);
        } else if (reader.TokenIs("SAMPLE") && version >= 1.2f) {
            ReadSampleLine(reader);
        } else if (reader.TokenIs("SETTING")) {
            setting = reader.ReadFloat();
        }
        // Any other word is passed over.
    }
    Normalise();
}

void EngineProfile::ReadLayer(ScriptReader& reader, float lineVersion) {
    EngineProfileLayer dropped;
    const bool kept = layerCount < MAX_LAYERS;
    if (!kept) DebugPrint("VEH-WARN: EngineProfile: more than %d LAYER lines; this one is dropped\n", MAX_LAYERS);
    // A surplus line is parsed into a local object, which consumes its words in the usual way
    // without writing past the array.
    EngineProfileLayer& layer = kept ? layers[layerCount] : dropped;
    reader.NextToken();
    const char* path = reader.GetToken();
    const char* slash = strchr(path, '\\');
    // A path without a backslash names its sample whole.
    const char* name = slash ? slash + 1 : path;
    // The name is copied before the next number is read, since `path` points at the reader's
    // current token. The cut is made at the first backslash: "a\b\c" gives "b\c".
    StrCopyCut(layer.name, sizeof(layer.name), name);
    const bool withFade = lineVersion >= 1.1f;
    // One counter serves the whole line, which holds 21 numbers from version 1.1 (3 x 5 + 3 + 3)
    // and 15 before it.
    int32_t missing = 0;
    for (EngineProfilePoint& p : layer.points) {
        p.rpm = LineNumber(reader, &missing);
        p.volume = LineNumber(reader, &missing);
        p.pitch = LineNumber(reader, &missing);
        p.loadWeight = LineNumber(reader, &missing);
        p.fadeTime = withFade ? LineNumber(reader, &missing) : 0.0f;
    }
    layer.baseRpm = LineNumber(reader, &missing);
    layer.curveExponent01 = LineNumber(reader, &missing);
    layer.curveExponent12 = LineNumber(reader, &missing);
    if (withFade) {
        // These three values are read only to move past them, yet a line that lacks them still
        // counts as short.
        for (int i = 0; i < 3; ++i) LineNumber(reader, &missing);
    }
    layer.loadFade = 0.0f;
    if (missing > 0) {
        // A short line makes a silent layer.
        DebugPrint("VEH-ERROR: EngineProfile: LAYER %s is short of numbers; it stays silent\n", layer.name);
        // With all volumes at 0 Evaluate can never report the layer audible, and the layer has no
        // influence on the loudest point found by Normalise.
        for (EngineProfilePoint& p : layer.points) p.volume = 0.0f;
        if (layer.baseRpm == 0.0f) layer.baseRpm = 1000.0f;
    }
    if (kept) ++layerCount;
}

void EngineProfile::ReadSampleLine(ScriptReader& reader) {
    EngineProfileSample dropped;
    const bool kept = sampleCount < MAX_SAMPLES;
    if (!kept) DebugPrint("VEH-WARN: EngineProfile: more than %d SAMPLE lines; this one is dropped\n", MAX_SAMPLES);
    EngineProfileSample& sample = kept ? samples[sampleCount] : dropped;
    reader.ReadString(sample.name, static_cast<int>(sizeof(sample.name)));
    int32_t missing = 0;
    for (float& v : sample.values) v = LineNumber(reader, &missing);
    // A flags word past the int range (a damaged script) saturates instead of overflowing.
    const int32_t flags = TruncToInt(LineNumber(reader, &missing));
    // Only the two lowest bits are kept, one per entry: a word of 2 gives {0, 1}, and 3 gives {1,
    // 1}.
    sample.flags[0] = static_cast<uint8_t>(flags & 1);
    sample.flags[1] = static_cast<uint8_t>((flags >> 1) & 1);
    if (missing > 0) DebugPrint("VEH-ERROR: EngineProfile: SAMPLE %s is short of numbers\n", sample.name);
    if (kept) ++sampleCount;
}

void EngineProfile::Normalise() {
    float loudest = 0.0f;
    for (int32_t i = 0; i < layerCount; ++i) {
        for (const EngineProfilePoint& p : layers[i].points) loudest = std::fmax(loudest, p.volume);
    }
    // A profile without a positive volume keeps its volumes as read.
    if (!(loudest > 0.0f)) {
        if (layerCount > 0) DebugPrint("VEH-WARN: EngineProfile: no point has a volume; nothing is scaled\n");
        return;
    }
    // With a loudest volume of 200, a point of 50 becomes 50 / 200 * 16383 = 4095.75. One factor
    // for all layers keeps their balance.
    const float scale = 1.0f / loudest;
    for (int32_t i = 0; i < layerCount; ++i) {
        for (EngineProfilePoint& p : layers[i].points) p.volume = p.volume * scale * 16383.0f;
    }
}

bool EngineProfileLayer::Evaluate(float rpm, float load, float stepTime, float* pitch, float* volume) {
    const EngineProfilePoint* a = nullptr;
    const EngineProfilePoint* b = nullptr;
    float exponent = 1.0f;
    // The ranges are half open, so an rpm equal to the middle point belongs to the second segment.
    // They also guarantee b->rpm > a->rpm, which keeps the division for `t` away from zero.
    // Outside both ranges the outputs and loadFade are left untouched, so callers must check the
    // result first.
    if (points[0].rpm <= rpm && rpm < points[1].rpm) {
        a = &points[0];
        b = &points[1];
        exponent = curveExponent01;
    } else if (points[1].rpm <= rpm && rpm < points[2].rpm) {
        a = &points[1];
        b = &points[2];
        exponent = curveExponent12;
    } else {
        return false;
    }
    const float t = (rpm - a->rpm) / (b->rpm - a->rpm);
    const float fade = a->fadeTime + (b->fadeTime - a->fadeTime) * t;
    const float w = a->loadWeight + (b->loadWeight - a->loadWeight) * t;
    if (fade > 0.0f) {
        // A negative weight marks a layer for low load, so its target is mirrored: load 0.3 gives
        // 0.7. With a fade time of 0.5 and a step of 0.02, loadFade moves by 0.04 per call.
        const float target = w >= 0.0f ? load : 1.0f - load;
        if (target <= loadFade) {
            loadFade -= stepTime / fade;
        } else {
            loadFade += stepTime / fade;
        }
        if (loadFade <= 0.0f) loadFade = 0.0f;
        if (loadFade >= 1.0f) loadFade = 1.0f;
    } else {
        loadFade = 1.0f;
    }
    const float base = baseRpm != 0.0f ? baseRpm : 1000.0f;
    *pitch = (a->pitch + (b->pitch - a->pitch) * t) / base * rpm;
    // The exponent bends the curve from the quieter end in both directions. Between 0 and 16000
    // with exponent 2, the midpoint gives 4000 whether the volume rises or falls.
    float v = b->volume < a->volume ? std::pow(1.0f - t, exponent) * (a->volume - b->volume) + b->volume
                                    : std::pow(t, exponent) * (b->volume - a->volume) + a->volume;
    // Weight 0 ignores the load, 1 gives v * load and -1 gives v * (1 - load). For weight 0.5 and
    // load 0.2 the factor is 1 - 0.5 + 0.1 = 0.6.
    v = w < 0.0f ? v * (1.0f + w * load) : v * (1.0f - w + w * load);
    v *= loadFade;
    if (v > 16383.0f) v = 16383.0f;
    *volume = v;
    return v >= 163.83f;
}
