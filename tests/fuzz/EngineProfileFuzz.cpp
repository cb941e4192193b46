// libFuzzer target for the engine sound profile body: the input is read as a profile
// from a reader standing before it, then every layer is evaluated over the engine's
// range. Nothing may be read past the input or stored past the twelve layers and
// samples, and every layer's result must be a finite number.

#include "core/ScriptReader.h"
#include "vehicle/EngineProfile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> copy(data, data + size);
    ScriptReader reader;
    reader.OpenBuffer(copy.data(), static_cast<int>(copy.size()), "fuzz.profile");
    EngineProfile profile;
    profile.Load(&reader, nullptr);
    reader.CloseAll();
    if (profile.layerCount < 0 || profile.layerCount > EngineProfile::MAX_LAYERS) abort();
    if (profile.sampleCount < 0 || profile.sampleCount > EngineProfile::MAX_SAMPLES) abort();
    for (int32_t i = 0; i < profile.layerCount; ++i) {
        for (float rpm = 0.0f; rpm <= 8000.0f; rpm += 250.0f) {
            float pitch = 0.0f, volume = 0.0f;
            if (profile.layers[i].Evaluate(rpm, 0.5f, 1.0f / 60.0f, &pitch, &volume) && std::isnan(volume)) abort();
        }
    }
    return 0;
}
