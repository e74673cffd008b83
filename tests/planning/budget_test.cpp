// The station budget against the published and derived reference values (reference values V1-V16
// of docs/physics.md and its station E1), each within its stated tolerance.
#include <gtest/gtest.h>

#include <functional>

#include "planning/budget.h"
#include "planning/physics.h"
#include "planning/sky.h"

namespace corvane {
namespace {

TEST(NoiseTemperature, ConvertsBothWays) {
    EXPECT_NEAR(NoiseTemperature(0.5), 35.385, 0.001);  // reference value V1
    EXPECT_NEAR(NoiseTemperature(1.0), 75.088, 0.001);
    EXPECT_NEAR(NoiseFigure(35), 0.4949, 0.0001);  // reference value V2
}

TEST(FriisCascade, ReferenceReceiver) {  // reference value V3
    const Cascade c = FriisCascade(ReferenceStation().chain);
    ASSERT_EQ(c.contributions.size(), 3u);
    EXPECT_NEAR(c.contributions[0], 27.979, 0.001);
    EXPECT_NEAR(c.contributions[1], 0.8645, 0.0001);
    EXPECT_NEAR(c.contributions[2], 6.1300, 0.0001);
    EXPECT_NEAR(c.temperature_K, 34.973, 0.01);
    // With a 15 dB LNA the SDR would bring 194 K.
    std::vector<Stage> weak = ReferenceStation().chain;
    weak[0].gain_dB = 15;
    EXPECT_NEAR(FriisCascade(weak).contributions[2], 194, 1);
}

TEST(FeedLoss, AheadOfTheLna) {  // reference value V4
    EXPECT_NEAR(Stage({"feed", Stage::Kind::Loss, 0, 0, 0.3, 290}).Temperature(), 20.741, 0.002);
}

TEST(Sky, CmbAndGalaxy) {
    EXPECT_NEAR(physics::kTcmb, 2.72548, 0.00057);  // reference value V5
    struct Row {
        double f_GHz, t_K;
    };
    for (const Row r : {Row{0.408, 2.7157}, Row{1.4204, 2.6915}, Row{5, 2.6073}, Row{10, 2.4926}, Row{12, 2.4477}})
        EXPECT_NEAR(CmbRayleighJeans(r.f_GHz * 1e9), r.t_K, 0.0005) << r.f_GHz << " GHz";  // reference value V6
    EXPECT_NEAR(GalacticBackground(23.9, 2.695, 1420.405751768), 0.7342, 0.0005);          // reference value V7
    EXPECT_NEAR(GalacticBackground(23.9, 2.55, 1420.405751768), 0.8797, 0.0005);
    EXPECT_NEAR(GalacticBackground(23.9, 2.81, 1420.405751768), 0.6360, 0.0005);
    EXPECT_EQ(kSkyRegions[0].t408_K, 23.9);  // reference value V8, the published cold sky
    EXPECT_TRUE(kSkyRegions[0].published);
    EXPECT_NEAR(P372GalacticFam(100), 6.0, 0.05);  // reference value V14
    EXPECT_NEAR(P372GalacticTemperature(100), 1154, 1);
}

// The ITU's own validation values of the specific attenuation (reference values V9, V10), 0.1 %.
struct ItuRow {
    double f_GHz, oxygen, water, total;
};
class ItuValidation : public ::testing::TestWithParam<ItuRow> {};
TEST_P(ItuValidation, SpecificAttenuation) {
    const ItuRow r = GetParam();
    const SpecificAttenuation g = GaseousAttenuation(r.f_GHz, kStandardAtmosphere);
    EXPECT_NEAR(g.oxygen_dBkm, r.oxygen, r.oxygen * 1e-3);
    EXPECT_NEAR(g.waterVapour_dBkm, r.water, r.water * 1e-3);
    EXPECT_NEAR(g.Total(), r.total, r.total * 1e-3);
}
INSTANTIATE_TEST_SUITE_P(P676, ItuValidation,
                         ::testing::Values(ItuRow{1, 0.0053887, 0.000050905, 0.0054396},
                                           ItuRow{2, 0.0067160, 0.00020438, 0.0069204},
                                           ItuRow{5, 0.0074004, 0.0013135, 0.0087139},
                                           ItuRow{10, 0.0082244, 0.0059741, 0.0141985},
                                           ItuRow{12, 0.0086983, 0.0095354, 0.0182337}));

TEST(Atmosphere, ZenithAndSlant) {
    EXPECT_NEAR(MeanRadiatingTemperature(288.15), 270.74, 0.01);                  // reference value V11
    EXPECT_NEAR(ZenithAttenuation(1.4204, kStandardAtmosphere), 0.0338, 0.0005);  // reference value V12
    EXPECT_NEAR(EquivalentHeight(1.4204, kStandardAtmosphere).oxygen_km, 5.415, 0.001);
    EXPECT_TRUE(EquivalentHeight(0.408, kStandardAtmosphere).clamped);
    const double slant = SlantAttenuation(ZenithAttenuation(1.4204, kStandardAtmosphere), 45);
    EXPECT_NEAR(AtmosphereNoise(slant, 288.15), 2.964, 0.02);  // reference value V13
    // The derived zenith table: T_atm at the zenith, 30 and 10 deg.
    struct Row {
        double f, zenith, t90, t30, t10;
    };
    for (const Row r : {Row{1.0, 0.0312, 1.94, 3.86, 10.96}, Row{5.0, 0.0395, 2.45, 4.88, 13.83},
                        Row{12.0, 0.0612, 3.79, 7.52, 21.09}}) {
        const double a = ZenithAttenuation(r.f, kStandardAtmosphere);
        EXPECT_NEAR(a, r.zenith, 0.0005) << r.f;
        EXPECT_NEAR(AtmosphereNoise(SlantAttenuation(a, 90), 288.15), r.t90, 0.01) << r.f;
        EXPECT_NEAR(AtmosphereNoise(SlantAttenuation(a, 30), 288.15), r.t30, 0.01) << r.f;
        EXPECT_NEAR(AtmosphereNoise(SlantAttenuation(a, 10), 288.15), r.t10, 0.02) << r.f;
    }
}

TEST(Budget, ReferenceStationE1) {  // reference values V15, V16 and the E1 table
    const Budget b = ComputeBudget(ReferenceStation());
    EXPECT_NEAR(b.cmb_K, 2.6915, 0.0005);
    EXPECT_NEAR(b.galaxy_K, 0.7342, 0.0005);
    EXPECT_NEAR(b.zenithAttenuation_dB, 0.03380, 0.0005);
    EXPECT_NEAR(b.slantAttenuation_dB, 0.04780, 0.0005);
    EXPECT_NEAR(b.atmosphere_K, 2.964, 0.02);
    EXPECT_NEAR(b.skyBehind_K, 3.388, 0.005);
    EXPECT_DOUBLE_EQ(b.spill_K, 8.7);
    EXPECT_NEAR(b.antenna_K, 15.052, 0.02);
    EXPECT_NEAR(b.feedLoss_K, 20.741, 0.005);
    EXPECT_NEAR(b.receiver_K, 37.474, 0.01);
    EXPECT_NEAR(b.tsys_K, 73.267, 0.05);
    EXPECT_NEAR(b.tsysLna_K, 68.377, 0.05);
    EXPECT_NEAR(b.gain_dBi, 30.401, 0.005);
    EXPECT_NEAR(b.gOverT_dBK, 11.752, 0.01);
    EXPECT_NEAR(b.sefd_Jy, 52039, 52039 * 0.002);
    EXPECT_NEAR(b.receiverNoiseFigure_dB, 0.7945, 0.001);
    EXPECT_NEAR(b.systemNoiseFigure_dB, 0.9783, 0.001);
    EXPECT_NEAR(b.effectiveArea_m2, 3.8877, 0.0001);
    EXPECT_TRUE(b.warnings.empty());
}

TEST(Budget, WarnsWhereModelsAreStretchedAndRefusesWhatCannotBe) {
    BudgetInputs in = ReferenceStation();
    in.frequency_MHz = 408;
    in.elevation_deg = 3;
    EXPECT_EQ(ComputeBudget(in).warnings.size(), 2u);
    in.frequency_MHz = 8000;
    in.elevation_deg = 45;
    EXPECT_EQ(ComputeBudget(in).warnings.size(), 1u);
    in.feedLoss_dB = -0.3;
    in.elevation_deg = 95;
    const auto problems = CheckBudget(in);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].input, "elevation");
    EXPECT_EQ(problems[1].message, "The feed loss must lie from 0 to 30 dB.");
}

// Every input outside its range is named, and never used: temperatures of 1e308, a negative
// feed temperature, a spectral index of -5, a stage of -200 dB gain, an empty chain, 100 g/m^3
// of water vapour and 2 THz each give a problem, not a 300-digit Tsys.
TEST(Budget, EveryInputHasARange) {
    const std::vector<std::pair<std::string, std::function<void(BudgetInputs&)>>> cases{
        {"t408", [](BudgetInputs& in) { in.t408_K = 1e308; }},
        {"ground", [](BudgetInputs& in) { in.ground_K = 1e308; }},
        {"feedTemp", [](BudgetInputs& in) { in.feedPhysical_K = -5; }},
        {"beta", [](BudgetInputs& in) { in.beta = -5; }},
        {"chain",
         [](BudgetInputs& in) {
             in.chain[1] = {"Attenuator", Stage::Kind::Amplifier, -200, 3};
         }},
        {"chain", [](BudgetInputs& in) { in.chain.clear(); }},
        {"humidity", [](BudgetInputs& in) { in.atmosphere = Atmosphere::FromTotalPressure(1013.25, 288.15, 100); }},
        {"frequency", [](BudgetInputs& in) { in.frequency_MHz = 2e6; }},
    };
    for (const auto& [input, spoil] : cases) {
        BudgetInputs in = ReferenceStation();
        spoil(in);
        const auto problems = CheckBudget(in);
        ASSERT_EQ(problems.size(), 1u) << input;
        EXPECT_EQ(problems[0].input, input);
    }
    EXPECT_TRUE(CheckBudget(ReferenceStation()).empty());
}

}  // namespace
}  // namespace corvane
