#pragma once
// Tyre definitions for the tests: the text of a PACEJKA96 definition from its 55 data
// values, and a pure set of coefficients (a truck tyre of nominal load 20 kN).

#include "core/ScriptReader.h"
#include "vehicle/Pacejka96Model.h"
#include "vehicle/TyreModel.h"

#include <cstdio>
#include <string>
#include <vector>

struct TyreData {
    float words[4] = {220300.0f, 500.0f, 0.91f, 0.2f};
    float nominalLoad = 20000.0f;
    float maxLoad = 60000.0f;
    float normLat = 1.0f;
    float normLong = 1.0f;
    // PCX1 ... RVY6 in their order.
    float k[Pacejka96Model::COEFFICIENT_COUNT] = {};

    TyreData() {
        using P = Pacejka96Model;
        k[P::PCX1] = 1.65f;
        k[P::PDX1] = 1.0f;
        k[P::PEX1] = -0.5f;
        k[P::PKX1] = 0.5f; // soft enough for the fixed step at any speed
        k[P::PCY1] = 1.3f;
        k[P::PDY1] = 0.9f;
        k[P::PEY1] = -1.0f;
        k[P::PKY1] = -10.0f;
        k[P::PKY2] = 2.0f;
    }

    // "WHEEL-less" definition text: "PACEJKA96 <name> { <extra> DATA PACEJKA96 { ... } <after> }".
    std::string Text(const std::string& name, const std::string& extra = "", const std::string& after = "") const {
        std::string t = "PACEJKA96 " + name + " { " + extra + " DATA PACEJKA96 { ";
        std::vector<float> values(words, words + 4);
        for (float v : {nominalLoad, maxLoad, normLat, normLong}) values.push_back(v);
        for (float v : k) values.push_back(v);
        char buffer[64];
        for (size_t i = 0; i < values.size(); ++i) {
            snprintf(buffer, sizeof(buffer), "V%zu %.9g ", i, static_cast<double>(values[i]));
            t += buffer;
        }
        return t + "} " + after + " }";
    }
};

// Reads one definition from text; the reader stays open on `keep` for the test's look.
inline TyreModel* ReadDefinition(ScriptReader& reader, std::string* keep, const std::string& text) {
    *keep = text;
    reader.CloseAll();
    reader.OpenBuffer(keep->data(), static_cast<int>(keep->size()), "tyres.txt");
    return ReadTyreModelDefinition(reader);
}
