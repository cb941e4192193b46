// Tyre model definitions and the Pacejka model: the definition's first words, the pool
// (duplicates, the 65th), the counts and loads it refuses, damaged definitions, the
// choice of the pure or combined variant, the forces against an independent evaluation
// of the formulas, the clamps and scales, and the peak-slip tables.

#include "TyreData.h"
#include "VehicleFixture.h"
#include "vehicle/Pacejka96Model.h"

#include <cmath>
#include <memory>
#include <string>

namespace tyre_model_test {

namespace {

using P = Pacejka96Model;

// Checks tyre definitions and the forces and peak tables computed from them, by turning short
// scripts into models and comparing the results with the formulas recomputed in double precision.
// The usual path is a TyreData edited coefficient by coefficient, its text read by Define, a Tyre
// given a load by hand, then Evaluate and a look at the two forces left in that Tyre. Models live
// in a pool shared by the whole process and are found by name, so each definition within a test
// needs a name of its own unless the duplicate is the point. The last test goes further and steps
// a whole vehicle while the pool is released under it.
struct TyreModels : VehicleFixture {
    // Each call overwrites `keep`, the storage the reader is reading from, so look at the tokens
    // after a definition before defining the next one.
    TyreModel* Define(const std::string& text) { return ReadDefinition(reader, &keep, text); }
    std::string keep;
};

// The formulas of the pure variant, on their own, in double precision (camber 0, grip 1).
struct Independent {
    // Held by reference: the TyreData must outlive this object, and a coefficient changed later
    // changes the results too.
    const TyreData& d;
    double Fx(double fz, double kappa, double alpha, bool shifts) const {
        const float* p = d.k;
        // The load's relative distance from nominal: 8000 against 20000 gives -0.6, and the
        // nominal load itself gives 0, which drops every load-dependent term.
        const double dfz = (fz - d.nominalLoad) / d.nominalLoad;
        const double shx = p[P::PHX1] + p[P::PHX2] * dfz;
        const double dx = (p[P::PDX2] * dfz + p[P::PDX1]) * fz;
        const double ex = p[P::PEX1] + p[P::PEX2] * dfz + p[P::PEX3] * dfz * dfz;
        const double kx = fz * (p[P::PKX1] + p[P::PKX2] * dfz) * std::exp(-p[P::PKX3] * dfz);
        // Stiffness over shape times peak, so a peak of 0 cannot be evaluated here; the test
        // without peak force compares with plain 0 instead.
        const double bx = kx / (p[P::PCX1] * dx);
        const double x = bx * (kappa + shx);
        (void)shifts;
        const double fx0 = std::sin(p[P::PCX1] * std::atan(x - ex * (x - std::atan(x))));
        // The cosine is the loss of longitudinal force to side slip. It is 1 at alpha 0; with RBX1
        // 8, RCX1 1 and alpha 0.08 it is cos(atan(0.64)), about 0.84.
        return std::cos(p[P::RCX1] * std::atan(p[P::RBX1] * alpha)) * dx * fx0;
    }
    double Fy(double fz, double kappa, double alpha, bool shifts) const {
        const float* p = d.k;
        const double dfz = (fz - d.nominalLoad) / d.nominalLoad;
        // Without shifts both the horizontal and the vertical offset go, so the curve passes
        // through zero force at alpha 0.
        const double shy = shifts ? p[P::PHY1] + p[P::PHY2] * dfz : 0.0;
        const double svy = shifts ? fz * (p[P::PVY1] + p[P::PVY2] * dfz) : 0.0;
        const double dy = fz * (p[P::PDY2] * dfz + p[P::PDY1]);
        // The last factor is a step and not a sign: 1 - PEY3 for a positive shifted angle, 1
        // otherwise. TyreData leaves PEY3 at 0, which makes it 1 on both sides.
        const double ey = (p[P::PEY1] + p[P::PEY2] * dfz) * (1.0 - p[P::PEY3] * (alpha + shy > 0.0 ? 1.0 : 0.0));
        // Cornering stiffness grows with load up to PKY2 times the nominal load and falls beyond
        // it. With the default data at 20000 N, sin(2 atan(0.5)) is 0.8, so ky is -10 * 20000 *
        // 0.8 = -160000.
        const double ky = p[P::PKY1] * d.nominalLoad * std::sin(2.0 * std::atan(fz / (p[P::PKY2] * d.nominalLoad)));
        const double by = ky / (p[P::PCY1] * dy);
        const double y = by * (alpha + shy);
        const double fy0 = std::sin(p[P::PCY1] * std::atan(y - ey * (y - std::atan(y))));
        // The vertical shift is added before the reduction by kappa, so slip weakens it as well.
        // RHY1 has to stay 0 in data compared with this, since a nonzero one selects the combined
        // variant.
        return std::cos(p[P::RCY1] * std::atan(p[P::RBY1] * (kappa + p[P::RHY1]))) * (dy * fy0 + svy);
    }
};

// Changes the first occurrence only. If `from` is absent the text comes back intact, and a case
// meant to be damaged then fails by yielding a model.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A tyre of the model under a load, evaluated once (no vehicle: no driver grip).
Tyre* Loaded(TyreModel* model, float load) {
    // The caller owns the returned tyre and deletes it. The load is written straight into the
    // field because no vehicle is there to supply one.
    Tyre* tyre = Tyre::Create(model, nullptr, nullptr);
    tyre->m_NormalLoad = load;
    return tyre;
}

} // namespace

TEST_F(TyreModels, TheFirstWordsChooseTheModelAndTheFirstDefinitionOfANameWins) {
    TyreData data;
    LogCapture log;
    TyreModel* a = Define(data.Text("A", "RADIUS 0.5 NUM-TYRES 2"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(ObjectCast<Pacejka96Model>(a));
    EXPECT_STREQ(a->GetName(), "A");
    EXPECT_EQ(a->m_NumTyres, 2);
    std::string fast = data.Text("B");
    // The first nine characters are the word PACEJKA96 itself; the same word inside the DATA block
    // stays as it was.
    fast.replace(0, 9, "PACEJKA96FAST");
    TyreModel* b = Define(fast);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_ModelType, a->m_ModelType) << "PACEJKA96FAST is the same model";
    std::string bare = data.Text("C");
    // Ten characters are the model word and the blank after it.
    bare.erase(0, 10); // "C { ... }": the first word is the name
    TyreModel* c = Define(bare);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->GetName(), "C");
    EXPECT_EQ(c->m_NumTyres, 1) << "NUM-TYRES defaults to 1";
    EXPECT_EQ(FindTyreModel("C", true), c);
    // The same name again: the first model, and the second scope skipped whole.
    EXPECT_EQ(Define(data.Text("A", "RADIUS 0.9") + " NEXT"), a);
    // The 0.9 of the second scope must not have reached the existing model.
    EXPECT_FLOAT_EQ(a->m_Radius, 0.5f);
    EXPECT_STREQ(reader.NextToken(), "NEXT");
    EXPECT_TRUE(log.contains("VEH-WARN: Tyre (A) already exists; discarding rest of scope.\n"));
    EXPECT_EQ(FindTyreModel("Z", false), nullptr);
    EXPECT_TRUE(log.contains("VEH-ERROR: Could not find tyre type - (Z)\n"));
    EXPECT_EQ(a->m_Number, 0);
    // Numbers follow the order of definition: A is 0, B is 1, C is 2.
    EXPECT_EQ(c->m_Number, 2);
    std::unique_ptr<Tyre> tyre(Tyre::Create(c, nullptr, nullptr));
    EXPECT_EQ(tyre->GetPriority(), 18502) << "after the wheel, axle and bars";
}

TEST_F(TyreModels, TheSixtyFifthDefinitionIsRefusedAndItsScopeSkipped) {
    TyreData data;
    for (int i = 0; i < 64; ++i) {
        std::string name("T");
        name += std::to_string(i);
        ASSERT_NE(Define(data.Text(name)), nullptr) << i;
    }
    // Opened after the loop, so the message looked for below can only come from the refused
    // definition.
    LogCapture log;
    EXPECT_EQ(Define(data.Text("T64") + " NEXT"), nullptr);
    EXPECT_STREQ(reader.NextToken(), "NEXT") << "its scope is not left to the caller";
    EXPECT_TRUE(log.contains("Too many tyre types"));
    EXPECT_EQ(GetTyreModelCount(), 64);
    ReleaseTyreModels();
    EXPECT_EQ(GetTyreModelCount(), 0);
    // The pool is usable again after a release, with numbering back at 0.
    EXPECT_EQ(Define(data.Text("Again"))->m_Number, 0) << "numbers restart";
}

TEST_F(TyreModels, RefusedCountsAndLoadsKeepTheirValuesAndDamagedDefinitionsGiveNoModel) {
    TyreData data;
    data.maxLoad = 0.0f;
    LogCapture log;
    // Both refused counts leave the default of 1 in place, and the definition still yields a
    // model.
    TyreModel* m = Define(data.Text("M", "NUM-TYRES 0 NUM-TYRES -2"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_NumTyres, 1);
    EXPECT_FLOAT_EQ(m->m_MaxLoad, 10000.0f) << "a maximum load of 0 is refused";
    EXPECT_TRUE(log.contains("NUM-TYRES 0 refused"));
    EXPECT_TRUE(log.contains("maxLoad of 0 refused"));
    // Built from a fresh TyreData, as `data` now carries the refused maximum load. It ends in a
    // blank and the closing brace of the scope, so cutting two characters leaves the DATA block
    // closed and the definition open.
    const std::string good = TyreData().Text("X");
    // Each text breaks at a different point. The second adds a V55 pair, a 56th value where the
    // closing brace is due; it depends on the last coefficient being 0, so that the text holds
    // "V54 0 }".
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a short DATA block", "PACEJKA96 S { RADIUS 0.4 DATA PACEJKA96 { FZ 1 MAX 2 } MASS 3 }", "DATA holds 2 of its 55"},
        {"DATA not closed", Replace(good, "V54 0 }", "V54 0 V55 7 }"), "Data terminated incorrectly"},
        {"the end of the script", good.substr(0, good.size() - 2), "the script ends inside its definition"},
        {"no scope", "PACEJKA96 N RADIUS", "expected \"{\""},
        {"a TYREGEN block not closed", "PACEJKA96 G { TYREGEN a b c MatA x 1 y z MatB w 1 2 v 0.3 0.5 0.5 u 1 0 0 0 X }",
         "Error in TYREGEN: Data not terminated properly"},
    };
    for (const auto& c : cases) {
        // A capture for each case keeps one case's message from satisfying another's check.
        LogCapture caseLog;
        // A failed definition must leave nothing in the pool. Two of the cases share the name X,
        // so a leftover from the first would be returned as a duplicate by the second.
        const int32_t before = GetTyreModelCount();
        EXPECT_EQ(Define(c.text), nullptr) << c.what;
        EXPECT_EQ(GetTyreModelCount(), before) << c.what;
        EXPECT_TRUE(caseLog.contains(c.message)) << c.what << "\n" << caseLog.text();
    }
}

TEST_F(TyreModels, ZeroCombinedCoefficientsChooseThePureVariantAndAnyOtherTheCombined) {
    TyreData data;
    LogCapture log;
    EXPECT_EQ(Define(data.Text("Pure"))->m_ModelType, TyreModel::TYPE_PACEJKA_PURE);
    // Has to be checked before the second definition, because the same capture collects both.
    EXPECT_FALSE(log.contains("Using Slower Pacejka Model"));
    // One small coefficient is enough to switch. RBX1, RCX1, RBY1 and RCY1 do not count for this:
    // the next test sets all four and still gets the pure variant.
    data.k[P::RHY1] = 0.01f;
    EXPECT_EQ(Define(data.Text("Combined"))->m_ModelType, TyreModel::TYPE_PACEJKA_COMBINED);
    EXPECT_TRUE(log.contains("VEH-INFO: Using Slower Pacejka Model.\n"));
}

TEST_F(TyreModels, ThePureForcesMatchTheFormulasAndTheLateralShiftsVanishUnderTruckHandling) {
    TyreData data;
    data.k[P::PKX1] = 20.0f;
    // Makes the peak depend on load: the factor is 1.06 at 8000 N, 1 at 20000 N and 0.945 at 31000
    // N.
    data.k[P::PDX2] = -0.1f;
    data.k[P::PHY1] = 0.01f;
    // At 20000 N this shift alone is 400 N, or 800 N after the lateral scale, far outside the
    // tolerance of 0.5, so a shift wrongly kept or dropped shows.
    data.k[P::PVY1] = 0.02f;
    data.k[P::RBX1] = 8.0f;
    data.k[P::RCX1] = 1.0f;
    data.k[P::RBY1] = 6.0f;
    data.k[P::RCY1] = 1.0f;
    TyreModel* model = Define(data.Text("Pure"));
    ASSERT_EQ(model->m_ModelType, TyreModel::TYPE_PACEJKA_PURE);
    const Independent formula{data};
    // Below, at and above the nominal load, giving relative distances of -0.6, 0 and 0.55.
    for (const float load : {8000.0f, 20000.0f, 31000.0f}) {
        Tyre* tyre = Loaded(model, load);
        // At speed (s2 above 1) the direction scales apply in full: 1.2 either way, 2.0 lateral.
        model->Evaluate(tyre, 0.0f, 0.1f, 0, 4.0f);
        EXPECT_NEAR(tyre->m_ForceLong, 1.2 * formula.Fx(load, 0.1, 0.0, false), 0.5) << load;
        model->Evaluate(tyre, 0.05f, 0.0f, 0, 4.0f);
        // A longitudinal slip of 0 is expected to count as 0.001, hence the different kappa in the
        // formula.
        EXPECT_NEAR(tyre->m_ForceLat, 2.0 * formula.Fy(load, 0.001, 0.05, false), 0.5) << load;
        // Both slips at once, so each force is cut by the other's: by about 0.84 for the
        // longitudinal and, with 6 * 0.3 = 1.8, about 0.49 for the lateral.
        model->Evaluate(tyre, 0.08f, -0.3f, 0, 4.0f);
        EXPECT_NEAR(tyre->m_ForceLong, 1.2 * formula.Fx(load, -0.3, 0.08, false), 0.5) << "combined slip";
        EXPECT_NEAR(tyre->m_ForceLat, 2.0 * formula.Fy(load, -0.3, 0.08, false), 0.5) << "combined slip";
        delete tyre;
    }
    // Another handling type keeps the shifts.
    Chassis::ResetPhysicsType();
    // The model is the one defined before the handling changed, so the choice about the shifts is
    // not fixed by the definition.
    Tyre* tyre = Loaded(model, 20000.0f);
    model->Evaluate(tyre, 0.05f, 0.0f, 0, 4.0f);
    EXPECT_NEAR(tyre->m_ForceLat, 2.0 * formula.Fy(20000.0, 0.001, 0.05, true), 0.5);
    delete tyre;
}

TEST_F(TyreModels, SlipsAreClampedScalesBlendInWithSpeedAndNoPeakForceGivesNoForce) {
    TyreData data;
    TyreModel* model = Define(data.Text("M"));
    Tyre* tyre = Loaded(model, 20000.0f);
    const Independent formula{data};
    model->Evaluate(tyre, 0.0f, -5.0f, 0, 4.0f);
    EXPECT_NEAR(tyre->m_ForceLong, 1.2 * formula.Fx(20000.0, -0.999, 0.0, false), 0.5) << "at -0.999";
    model->Evaluate(tyre, 3.0f, 0.0f, 0, 4.0f);
    // The bound is a quarter turn less 0.001 radians: 1.5707963 - 0.001.
    EXPECT_NEAR(tyre->m_ForceLat, 2.0 * formula.Fy(20000.0, 0.001, 1.5697963, false), 0.5) << "at the bound";
    // Half the squared speed: halfway from 1 to each scale; unknown (-1): the full scale.
    model->Evaluate(tyre, 0.0f, 0.1f, 0, 0.5f);
    // 1 + 0.5 * (1.2 - 1) = 1.1.
    EXPECT_NEAR(tyre->m_ForceLong, 1.1 * formula.Fx(20000.0, 0.1, 0.0, false), 0.5);
    model->Evaluate(tyre, 0.05f, 0.0f, 0, -1.0f);
    EXPECT_NEAR(tyre->m_ForceLat, 2.0 * formula.Fy(20000.0, 0.001, 0.05, false), 0.5);
    // At the maximum load the tables' last entry.
    EXPECT_EQ(model->PeakIndex(model->m_MaxLoad), 100);
    // A load beyond the maximum must stay on the last entry and not index past the table.
    EXPECT_EQ(model->PeakIndex(model->m_MaxLoad * 3.0f), 100);
    delete tyre;
    // With both peaks 0 the stiffness-over-peak division has no divisor, and the model must still
    // return exact zeros.
    data.k[P::PDX1] = 0.0f;
    data.k[P::PDY1] = 0.0f;
    // A new name is needed: "M" would return the model already in the pool, with its old peaks.
    TyreModel* flat = Define(data.Text("Flat"));
    tyre = Loaded(flat, 20000.0f);
    flat->Evaluate(tyre, 0.1f, 0.2f, 0, 4.0f);
    EXPECT_EQ(tyre->m_ForceLong, 0.0f);
    EXPECT_EQ(tyre->m_ForceLat, 0.0f);
    delete tyre;
}

TEST_F(TyreModels, ThePeakTablesHoldTheSlipOfTheLargestForceFromFourPerCentOfTheNominalLoad) {
    TyreData data;
    // Asymmetric: a longitudinal shift moves the driving and braking peaks apart.
    data.k[P::PKX1] = 20.0f;
    // The curve peaks at a shifted slip of about 0.102, so this shift puts the driving peak near
    // 0.072 and the braking peak near 0.132.
    data.k[P::PHX1] = 0.03f;
    data.nominalLoad = 4000.0f;
    data.maxLoad = 8000.0f;
    TyreModel* model = Define(data.Text("Peaks"));
    const Independent formula{data};
    auto check = [&](int32_t i, float load) {
        // The largest force on a fine scan of our own, against the stored slip.
        double best = -1.0, at = 0.0;
        // The scan starts at 0 but evaluates at no less than 0.001, the same floor the model
        // applies to small slips.
        for (double k = 0.0; k < 1.0; k += 0.0005) {
            const double f = std::fabs(formula.Fx(load, std::max(k, 0.001), 0.0, false));
            if (f > best) best = f, at = k;
        }
        EXPECT_NEAR(model->m_PeakDrivingSlipTable[i], at, 2 * 0.004) << "driving, load " << load;
        best = -1.0;
        for (double k = -1.0; k < 0.0; k += 0.0005) {
            const double f = std::fabs(formula.Fx(load, std::min(k, -0.001), 0.0, false));
            // The table stores braking slip as a positive amount, so the sign is dropped here.
            if (f > best) best = f, at = -k;
        }
        EXPECT_NEAR(model->m_PeakBrakingSlipTable[i], at, 2 * 0.004) << "braking, load " << load;
        best = -1.0;
        // Up to 0.7 radians is enough: with these coefficients the peaks lie near 0.22, 0.27 and
        // 0.43 for the three loads checked.
        for (double a = 0.0; a < 0.7; a += 0.0005) {
            const double f = std::fabs(formula.Fy(load, 0.001, a, false));
            if (f > best) best = f, at = a;
        }
        EXPECT_NEAR(model->m_PeakSlipAngleTable[i], at, 2 * 3.14159265 / 512) << "angle, load " << load;
    };
    // The first entry stands for 4% of the nominal load, 160 N, and not for a load of 0.
    check(0, 0.04f * 4000.0f);
    check(50, 4000.0f);
    check(100, 8000.0f);
    // The two peaks should differ by twice the shift, about 0.06, which leaves room for the
    // tables' resolution.
    EXPECT_GT(model->m_PeakBrakingSlipTable[50] - model->m_PeakDrivingSlipTable[50], 0.03f)
        << "the shift makes braking peak later than driving";
}

// The level's unload frees the shared vehicle definitions while its vehicles still stand
// in the world: their tyres let go of the freed models (no force, no read of freed
// memory), and a tyre on a model of its own keeps it.
TEST_F(TyreModels, ReleasingTheDefinitionsDetachesTheTyresOfVehiclesStillInTheWorld) {
    const TyreData data;
    // Has to come before the vehicle is read, since the axle names this model in its WHEEL word.
    ASSERT_NE(Define(data.Text("Pooled", "MASS 60 RADIUS 0.5 NUM-TYRES 1")), nullptr);
    VehicleMover* truck = Read("MOVER { DYNAMICS MASS 8000 DIMENTIONS 2.5 3.2 7.0 0 0 0 } VEHICLE-MOVER {"
                               " AXLE { WHEEL-BASE-OFFSET 2.6 TRACK-WIDTH 2.1 NUMBER-OF-WHEELS 2 WHEEL Pooled"
                               " MASS 400 SPRING-STIFFNESS 300000 RIDE-HEIGHT 0.6 } }");
    // A second axle whose tyre model is not in the pool, so the release must leave its two wheels
    // alone.
    Axle* own = AddAxle(truck, -2.0f, 2, 60.0f, 0.5f, 300000.0f);
    truck->SetPosition(Vec3{0.0f, 2.0f, 0.0f});
    truck->Enable();
    Step(3);
    int pooled = 0;
    // Counts by pointer and expects 2 of the 4 wheels, proving that the release below has
    // something to detach.
    truck->ForEachWheel([&](Wheel* w) { pooled += w->m_Tyre && w->m_Tyre->m_Model == FindTyreModel("Pooled", true); });
    ASSERT_EQ(pooled, 2);

    ReleaseVehicleDefinitions();
    EXPECT_EQ(GetTyreModelCount(), 0);
    int detached = 0, kept = 0;
    truck->ForEachWheel([&](Wheel* w) {
        // Inside a lambda this leaves only the current wheel's call, so a missing tyre also shows
        // up in the counts below.
        ASSERT_NE(w->m_Tyre, nullptr);
        if (w->m_Tyre->m_Model == nullptr) ++detached;
        if (w->m_Tyre->m_Model == own->m_TyreModel) ++kept;
    });
    EXPECT_EQ(detached, 2);
    EXPECT_EQ(kept, 2);
    // The vehicle steps and resets on (under the address sanitizer a freed model read
    // here fails the run).
    Step(3);
    // A reset goes through the wheels too, so it has to cope with tyres that no longer have a
    // model.
    truck->Reset();
    Step(1);
}

} // namespace tyre_model_test
