// The detector-output mode undoes the flux mode's chain exactly: a voltage that the flux mode
// predicts for a source gives that source back.
#include <gtest/gtest.h>

#include "calculation_log.h"

namespace corvane::testing {
namespace {

struct RoundTrip {
    double jansky;
    AntennaMode antenna;
};

class DetectorInversion : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(DetectorInversion, GivesTheFluxBack) {
    SensitivityInputs in = DefaultInputs(SourceMode::Flux, GetParam().jansky);
    in.Antenna = GetParam().antenna;
    if (in.Antenna == AntennaMode::Beam) in.HPBW = 4.6;
    const AntennaFigures a = ComputeAntennaFigures(in, {});
    const double volts = ComputePrediction(in, a, {}, {}).DetVolts;

    in.SourceType = SourceMode::DetectorOutput;
    in.Source = volts;
    const PredictionFigures back = ComputePrediction(in, a, {}, {});
    EXPECT_NEAR(*back.SourceJy, GetParam().jansky, 1e-4 * GetParam().jansky) << "from " << volts << " V";
}

INSTANTIATE_TEST_SUITE_P(FluxAndAntenna, DetectorInversion,
                         ::testing::Values(RoundTrip{0.1, AntennaMode::Dish}, RoundTrip{10, AntennaMode::Dish},
                                           RoundTrip{1000, AntennaMode::Dish}, RoundTrip{1e5, AntennaMode::Dish},
                                           RoundTrip{0.1, AntennaMode::Beam}, RoundTrip{10, AntennaMode::Beam},
                                           RoundTrip{1000, AntennaMode::Beam}, RoundTrip{1e5, AntennaMode::Beam}));

TEST(DetectorInversion, ReadingBelowTheNoiseShowsANegativeSourceAndNoPower) {
    // 0.70 V lies below the 0.7052 V that the system noise alone gives.
    const CalculationLog log = RunCalculation(DefaultInputs(SourceMode::DetectorOutput, 0.70));
    EXPECT_TRUE(log.errorType.empty());
    EXPECT_TRUE(log.Shows("notice: log10: DOMAIN error"));
    EXPECT_TRUE(log.Shows("AntTemp=-1.6792"));
    EXPECT_TRUE(log.Shows("InputSrcTop=-557.7359"));
    EXPECT_TRUE(log.Shows("InputSrcBot=  -NAN"));
}

}  // namespace
}  // namespace corvane::testing
