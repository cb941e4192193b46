// The composite-slip tyre model (STIREMOD) and the race tyre's slip rules and limits.

#include "VehicleFixture.h"

#include "vehicle/CarChassis.h"
#include "vehicle/RaceCarTyre.h"
#include "vehicle/StiremodModel.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace race_tyre_test {

namespace {

// "STIREMOD <name> { NUM-TYRES 1 DATA STIREMOD { <n> name-value pairs } <after> }" with
// the values P1 ... Pn; pn = 100 + n unless given.
std::string StiremodText(const std::string& name, int count, const std::string& after = "") {
    std::string t = "STIREMOD " + name + " { NUM-TYRES 1 DATA STIREMOD { ";
    char buffer[48];
    for (int i = 1; i <= count; ++i) {
        snprintf(buffer, sizeof(buffer), "P%d %d ", i, 100 + i);
        t += buffer;
    }
    return t + "} " + after + " }";
}

struct TyreFixture : VehicleFixture {
    TyreModel* Define(const std::string& text) {
        scripts.push_back(text);
        reader.CloseAll();
        reader.OpenBuffer(scripts.back().data(), static_cast<int>(scripts.back().size()), "tyres.txt");
        return ReadTyreModelDefinition(reader);
    }
};

// A tyre of the default Stiremod model, loaded with `load` newtons, on full grip.
struct StiremodTyre {
    StiremodModel model;
    Tyre tyre{&model};
    void Evaluate(float load, float alpha, float kappa, float s2) {
        tyre.m_NormalLoad = load;
        tyre.m_LastForceLong = 0.0f;
        tyre.m_LastForceLat = 0.0f;
        tyre.m_RollingResistance = 1.0f;
        model.Evaluate(&tyre, alpha, kappa, 0, s2);
    }
};

} // namespace

TEST_F(TyreFixture, TheStiremodDefinitionReadsItsFortyTwoValuesInOrder) {
    TyreModel* model = Define(StiremodText("S1", 42, "RADIUS 0.31"));
    auto* s = ObjectCast<StiremodModel>(model);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_ModelType, TyreModel::TYPE_STIREMOD);
    EXPECT_FLOAT_EQ(s->m_ModelWords[0], 101.0f);
    EXPECT_FLOAT_EQ(s->m_PatchWidth, 105.0f);
    EXPECT_FLOAT_EQ(s->m_LongStiffnessK, 123.0f);
    EXPECT_FLOAT_EQ(s->m_FrictionNormLat, 124.0f);
    EXPECT_FLOAT_EQ(s->m_NominalLoad, 126.0f);
    EXPECT_FLOAT_EQ(s->m_SatLinear, 132.0f);
    EXPECT_FLOAT_EQ(s->m_RollingResistanceCoeff, 138.0f);
    EXPECT_FLOAT_EQ(s->m_MaxLoad, 139.0f);
    EXPECT_FLOAT_EQ(s->m_FrictionDivisor, 142.0f);
    EXPECT_FLOAT_EQ(s->m_Radius, 0.31f) << "the definition reads on after its DATA block";
    // A short block (or one not closed) gives no model, and the next definition is read.
    EXPECT_EQ(Define(StiremodText("S2", 30) + " WHEEL"), nullptr);
    EXPECT_EQ(Define(StiremodText("S3", 44)), nullptr);
    EXPECT_EQ(GetTyreModelCount(), 1);
}

TEST(StiremodTest, ALoadAboveTheCapIsEvaluatedAtTheCap) {
    StiremodTyre t;
    t.Evaluate(20000.0f, 0.05f, 0.0f, 1.0f);
    const float capped = 2000.0f * 9.8f * 0.4545454f;
    EXPECT_NEAR(t.tyre.m_NormalLoad, capped, 0.05f);
    const float fy = t.tyre.m_ForceLat;
    t.Evaluate(capped * 1.0001f, 0.05f, 0.0f, 1.0f);
    EXPECT_NEAR(t.tyre.m_ForceLat, fy, std::fabs(fy) * 1e-4f);
    EXPECT_LT(fy, 0.0f) << "a positive slip angle pushes the tyre back";
}

TEST(StiremodTest, SlipsSignsTheLockedWheelAndTheResetEvaluation) {
    StiremodTyre t;
    t.Evaluate(4000.0f, 0.0f, 0.2f, 1.0f);
    EXPECT_GT(t.tyre.m_ForceLong, 0.0f) << "driving slip drives";
    t.Evaluate(4000.0f, 0.0f, -0.2f, 1.0f);
    EXPECT_LT(t.tyre.m_ForceLong, 0.0f) << "braking slip brakes";
    // A locked wheel (kappa -1) is evaluated at s = 0.999, as kappa -0.999 is.
    t.Evaluate(4000.0f, 0.1f, -1.0f, 1.0f);
    const float fxLocked = t.tyre.m_ForceLong, fyLocked = t.tyre.m_ForceLat;
    t.Evaluate(4000.0f, 0.1f, -0.999f, 1.0f);
    EXPECT_NEAR(t.tyre.m_ForceLong, fxLocked, std::fabs(fxLocked) * 1e-5f);
    EXPECT_NEAR(t.tyre.m_ForceLat, fyLocked, std::fabs(fyLocked) * 1e-5f);
    EXPECT_TRUE(std::isfinite(fxLocked));
    // The reset evaluation (speedSquared -1) scales the side force by 1.5 over a standing one.
    t.Evaluate(4000.0f, 0.1f, 0.0f, 0.0f);
    const float standing = t.tyre.m_ForceLat, standingMax = t.tyre.m_MaxForceLat;
    t.Evaluate(4000.0f, 0.1f, 0.0f, -1.0f);
    EXPECT_NEAR(t.tyre.m_ForceLat, 1.5f * standing, std::fabs(standing) * 1e-4f);
    EXPECT_NEAR(t.tyre.m_MaxForceLat, 1.5f * standingMax, standingMax * 1e-4f);
}

TEST(StiremodTest, NoLoadOrNoFrictionGivesNoForce) {
    StiremodTyre t;
    t.Evaluate(0.0f, 0.2f, 0.1f, 1.0f);
    EXPECT_FLOAT_EQ(t.tyre.m_ForceLong, 0.0f);
    EXPECT_FLOAT_EQ(t.tyre.m_ForceLat, 0.0f);
    t.tyre.m_Grip = 0.0f;
    t.Evaluate(4000.0f, 0.2f, 0.1f, 1.0f);
    EXPECT_FLOAT_EQ(t.tyre.m_ForceLong, 0.0f);
    EXPECT_FLOAT_EQ(t.tyre.m_ForceLat, 0.0f);
    EXPECT_TRUE(std::isfinite(t.tyre.m_RollingResistance));
}

TEST(RaceCarTyreTest, TheSlipAngleAndRatioAtLowSpeed) {
    TyreModel model;
    RaceCarTyre tyre(&model);
    tyre.m_PeakSlipAngle = 0.1f;
    EXPECT_FLOAT_EQ(tyre.ComputeSlipAngle(0.0f, 2.5f, 2.5f), std::atan(1.0f)) << "the plain angle from 2.5 m/s";
    for (float u : {0.0f, 0.5f, 1.0f, 2.4f}) {
        EXPECT_LE(std::fabs(tyre.ComputeSlipAngle(0.0f, u, 5.0f)), 0.35f) << u;
    }
    // A stationary wheel with no drive: within -L..L, L = (1 + 2.5 min(peak, 0.2)) x 0.0144.
    tyre.m_PeakBrakingSlip = 0.1f;
    const float limit = (1.0f + 2.5f * 0.1f) * 0.0144f;
    const float k = tyre.ComputeSlipRatio(0.0f, 0.3f, 0.0f);
    EXPECT_LE(std::fabs(k), limit + 1e-7f);
    EXPECT_NEAR(tyre.ComputeSlipRatio(0.0f, 0.3f, -5.0f), -limit, 1e-6f);
}

TEST_F(TyreFixture, TheRaceTyreLimitsOpenWithTheHandbrakeAndKeepTheirPeakNames) {
    Chassis::ResetPhysicsType();
    Chassis::SetPhysicsType(3);
    VehicleMover* v = Read("MOVER { DYNAMICS MASS 1000 DIMENTIONS 2 1 4 0 0 0 } VEHICLE-MOVER { }", 0);
    AddAxle(v, 1.4f, 2, 20.0f, 0.3f, 30000.0f);
    v->m_Chassis->Setup();
    auto* tyre = ObjectCast<RaceCarTyre>(v->m_Axles[0]->m_Wheels[0]->m_Tyre);
    ASSERT_NE(tyre, nullptr) << "the race handling fits race tyres";
    ASSERT_FLOAT_EQ(tyre->m_SlipScaleBlend, 0.0f);
    ASSERT_FLOAT_EQ(tyre->m_SlipLimitBlend, 1.0f);
    tyre->m_PeakSlipAngle = 0.1f;
    tyre->m_PeakBrakingSlip = 0.1f;
    tyre->m_PeakTractionSlip = 0.3f;
    // At 2000 (above 1400) the blends are the tyre's own: scales at their minimum, limits
    // at their minimum (angle 1.25, traction 2.5, braking 1.0 with the model's defaults).
    float alpha = 1.0f, kappa = 0.5f;
    tyre->LimitSlip(&alpha, &kappa, 2000.0f);
    EXPECT_FLOAT_EQ(tyre->m_ScaleBlendNow, 0.0f);
    EXPECT_FLOAT_EQ(tyre->m_LimitBlendNow, 1.0f);
    EXPECT_NEAR(alpha, 0.125f, 1e-6f);
    EXPECT_FLOAT_EQ(tyre->m_SlipLimited, 1.0f);
    EXPECT_NEAR(kappa, 0.25f, 1e-6f) << "driving slip: from the braking peak, capped at 2.5 x 0.1";
    kappa = -0.5f;
    alpha = 0.0f;
    tyre->LimitSlip(&alpha, &kappa, 2000.0f);
    EXPECT_NEAR(kappa, -0.3f, 1e-6f) << "braking slip: (-0.5 + 0.3) x 0.75 - 0.3, capped at 1.0 x 0.3";
    // The full handbrake opens every limit by (1 - 0.99)^-2 = 10000 and moves the scales
    // 0.99 of the way to their maxima.
    v->m_Handbrake = 1.0f;
    alpha = 1.0f;
    kappa = 0.0f;
    tyre->LimitSlip(&alpha, &kappa, 2000.0f);
    EXPECT_NEAR(alpha, 0.1f + 0.9f * (0.25f + 0.75f * 0.99f), 1e-5f);
    kappa = -50.0f;
    alpha = 0.0f;
    tyre->LimitSlip(&alpha, &kappa, 2000.0f);
    const float sB = 0.75f + 0.25f * 0.99f;
    EXPECT_NEAR(kappa, (-50.0f + 0.3f) * sB - 0.3f, 1e-3f) << "10000 x 0.3 does not bind";
}

} // namespace race_tyre_test
