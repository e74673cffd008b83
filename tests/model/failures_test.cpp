// Where a calculation stops, which error or notices it gives, and what it had shown before.
#include <gtest/gtest.h>

#include <functional>

#include "calculation_log.h"

namespace corvane::testing {
namespace {

// Table-driven cases that each make one change to DefaultInputs and compare the whole short-form
// log from RunCalculation: the antenna figures, any source and prediction fields, and the error or
// notices where the run stops or goes on. The captions and antenna marker are left out of these
// logs, so a log starts at the first field. kAntenna, AfterAntenna and ThroughNoiseFloor build the
// shared heads of those logs, so that each case spells out only where it differs. The further
// tests check the log10 and pow notices, that a fault carries nothing into the next run, and that
// ComputeSweepGrid throws on a zero area or an overflow.
struct FailureCase {
    const char* name;
    // Edits a fresh copy of the default inputs in place, so each case names only the change that
    // makes it fail.
    std::function<void(SensitivityInputs&)> change;
    std::vector<std::string> events;  // the whole log from the first antenna figure on
};
// Lets gtest print a case by its name instead of its bytes; the instantiations also use the name
// as the test suffix, so each name must be unique and fit for an identifier.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTable, StopsAtTheFailingStep) {
    const FailureCase& c = GetParam();
    // With no arguments the source mode is Unselected, so a case that leaves SourceType alone runs
    // without source fields.
    SensitivityInputs in = DefaultInputs();
    c.change(in);
    // The whole log is compared, so an extra notice, or a field shown past the failure, fails a
    // case just as a wrong error type does.
    EXPECT_EQ(RunCalculation(in).events, c.events);
}

// These are the six figures that the default dish gives, in the order shown; every
// prediction-stage case starts with them.
const std::vector<std::string> kAntenna{"WaveLength=0.21", "AntennaAperature=8.31", "DishGain=33.69",
                                        "BeamWidth=3.10",  "SystemTemp=35.39",      "GoverT=66.11"};

// Takes the rest by value and appends it after the antenna head.
std::vector<std::string> AfterAntenna(std::vector<std::string> rest) {
    std::vector<std::string> all = kAntenna;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// The prediction up to RXfloorK, for a mode's source fields.
std::vector<std::string> ThroughNoiseFloor(std::vector<std::string> source, const char* detInput, const char* volts,
                                           const char* delta) {
    // The source fields go between the antenna figures and the detector fields; a mode that shows
    // no source fields passes an empty list.
    std::vector<std::string> all = AfterAntenna(std::move(source));
    // DetectorVoltageWO, RXfloordBm and RXfloorK are fixed in these cases, while the detector
    // input, the voltage and the change in voltage vary with the mode and the source.
    for (std::string e : {std::string("DetInputEdit=") + detInput, std::string("DetectorVoltage=") + volts,
                          std::string("DetectorVoltageWO=0.7052337333"), std::string("DeltaFluxV=") + delta,
                          std::string("RXfloordBm=-105.33"), std::string("RXfloorK=35.3854")})
        all.push_back(e);
    return all;
}

// Sets a source mode together with its value, the pair that most prediction cases change.
void Set(SensitivityInputs& in, SourceMode mode, double source) {
    in.SourceType = mode;
    in.Source = source;
}

// Here a zero frequency, beamwidth or diameter, or a wavelength beyond the range of a double,
// stops the run before any field is shown. A zero noise figure alone lets four figures and
// SystemTemp=0.00 through before GoverT fails.
INSTANTIATE_TEST_SUITE_P(
    Antenna, FailureTable,
    ::testing::Values(FailureCase{"ZeroFrequency", [](auto& in) { in.F0 = 0; }, {"error: EZeroDivide"}},
                      FailureCase{"ZeroBeamwidth",
                                  [](auto& in) {
                                      // Switches to Beam mode so that the zero half-power
                                      // beamwidth is the value in play.
                                      in.Antenna = AntennaMode::Beam;
                                      in.HPBW = 0;
                                  },
                                  {"error: EZeroDivide"}},
                      FailureCase{"ZeroDiameter", [](auto& in) { in.Dia = 0; }, {"error: EZeroDivide"}},
                      FailureCase{
                          "WavelengthBeyondDoubleRange", [](auto& in) { in.F0 = 1e-310; }, {"error: EOverflow"}},
                      FailureCase{"ZeroNoiseFigure",
                                  [](auto& in) { in.NF = 0; },
                                  {"WaveLength=0.21", "AntennaAperature=8.31", "DishGain=33.69", "BeamWidth=3.10",
                                   "SystemTemp=0.00", "error: EZeroDivide"}}),
    [](const auto& info) { return info.param.name; });

// In these cases every antenna figure is shown, and the log then stops where the source mode's
// chain divides by zero or meets an invalid operation.
INSTANTIATE_TEST_SUITE_P(
    Prediction, FailureTable,
    ::testing::Values(
        FailureCase{"FluxOfZero", [](auto& in) { Set(in, SourceMode::Flux, 0); }, AfterAntenna({"error: EZeroDivide"})},
        FailureCase{"NegativeFlux", [](auto& in) { Set(in, SourceMode::Flux, -1); },
                    AfterAntenna({"error: EInvalidOp"})},
        FailureCase{"DetectorSlopeZero",
                    [](auto& in) {
                        // A reading of 0.71 V with a zero slope makes the division by the slope
                        // raise EZeroDivide.
                        Set(in, SourceMode::DetectorOutput, 0.71);
                        in.DetSlope = 0;
                    },
                    AfterAntenna({"error: EZeroDivide"})},
        FailureCase{"DetectorSlopeZeroAtIntercept",
                    [](auto& in) {
                        // The reading equals DetInt, so the division by the zero slope is 0/0,
                        // which raises EInvalidOp instead of EZeroDivide.
                        Set(in, SourceMode::DetectorOutput, 1.20921);
                        in.DetSlope = 0;
                    },
                    AfterAntenna({"error: EInvalidOp"})},
        FailureCase{"DetectorOutputNoEfficiency",
                    [](auto& in) {
                        Set(in, SourceMode::DetectorOutput, 0.71);
                        // With no efficiency the aperture shows 0.00 while the other figures stay
                        // unchanged, so this case writes out its head instead of using
                        // AfterAntenna.
                        in.Eff = 0;
                    },
                    {"WaveLength=0.21", "AntennaAperature=0.00", "DishGain=33.69", "BeamWidth=3.10", "SystemTemp=35.39",
                     "GoverT=66.11", "error: EZeroDivide"}},
        FailureCase{"FluxNoBandwidth",
                    [](auto& in) {
                        Set(in, SourceMode::Flux, 10);
                        // Flux, feed power and detector output each fail on a zero bandwidth
                        // before any source field is shown.
                        in.DetBW = 0;
                    },
                    AfterAntenna({"error: EZeroDivide"})},
        FailureCase{"FeedPowerNoBandwidth",
                    [](auto& in) {
                        Set(in, SourceMode::FeedPower, -130);
                        in.DetBW = 0;
                    },
                    AfterAntenna({"error: EZeroDivide"})},
        FailureCase{"DetectorOutputNoBandwidth",
                    [](auto& in) {
                        Set(in, SourceMode::DetectorOutput, 0.71);
                        in.DetBW = 0;
                    },
                    AfterAntenna({"error: EZeroDivide"})},
        FailureCase{"DeltaTempNoBandwidth",
                    [](auto& in) {
                        // In DeltaTemp mode a zero bandwidth does not stop the run at once: log10
                        // of zero gives notices and shows -INF values, until a later step meets an
                        // invalid operation.
                        Set(in, SourceMode::DeltaTemp, 0.1);
                        in.DetBW = 0;
                    },
                    AfterAntenna({"notice: log10: SING error", "notice: log10: SING error", "AntTemp=0.1000",
                                  "InputSrcTop=33.2149", "InputSrcBot=  -INF", "DetInputEdit=  -INF",
                                  "notice: log10: SING error", "DetectorVoltage=       -INF",
                                  "DetectorVoltageWO=       -INF", "error: EInvalidOp"})},
        FailureCase{"UnselectedNoBandwidth", [](auto& in) { in.DetBW = 0; },
                    AfterAntenna({"DetInputEdit=-50.0000", "notice: log10: SING error", "DetectorVoltage=-0.0301900000",
                                  "DetectorVoltageWO=       -INF", "DeltaFluxV=       +INF", "error: EZeroDivide"})},
        FailureCase{"DeltaTempOfZero", [](auto& in) { Set(in, SourceMode::DeltaTemp, 0); },
                    AfterAntenna({"notice: log10: SING error", "AntTemp=0.0000", "InputSrcTop=0.0000",
                                  "InputSrcBot=  -INF", "DetInputEdit=-20.3315", "DetectorVoltage=0.7052337333",
                                  "DetectorVoltageWO=0.7052337333", "DeltaFluxV= 0.00000000", "RXfloordBm=-105.33",
                                  "RXfloorK=35.3854", "DeltaTedit=4.5682", "sweep"})},
        FailureCase{"NoIntegrationTime",
                    [](auto& in) {
                        // A zero integration time lets the whole flux chain reach RXfloorK, and
                        // the run fails only after it.
                        Set(in, SourceMode::Flux, 10);
                        in.IntTime = 0;
                    },
                    [] {
                        // These are the source fields for a flux of 10, followed by the detector
                        // fields and the noise-floor fields that ThroughNoiseFloor supplies.
                        auto e = ThroughNoiseFloor({"AntTemp=0.0301", "InputSrcTop=30.1069", "InputSrcBot=-136.03"},
                                                   "-20.3278", "0.7053252887", " 0.09155542");
                        e.push_back("error: EZeroDivide");
                        return e;
                    }()},
        FailureCase{"NoScansNoKs",
                    [](auto& in) {
                        // In the unselected mode the detector input shows -50.0000 and the voltage
                        // falls below zero; the run reaches the noise floor and then meets an
                        // invalid operation.
                        in.NumRecords = 0;
                        in.Ks = 0;
                    },
                    [] {
                        // An empty list, because the unselected mode shows no source fields.
                        auto e = ThroughNoiseFloor({}, "-50.0000", "-0.0301900000", "-735.42373329");
                        e.push_back("error: EInvalidOp");
                        return e;
                    }()}),
    [](const auto& info) { return info.param.name; });

TEST(Notices, NegativeTemperatureGivesDomainAndNegativeNaN) {
    const CalculationLog small = RunCalculation(DefaultInputs(SourceMode::DeltaTemp, -1));
    EXPECT_EQ(small.errorType, "");
    // Index 6 is the first event after the six antenna figures, so the notice comes before any
    // source field.
    EXPECT_EQ(small.events[6], "notice: log10: DOMAIN error");
    EXPECT_TRUE(small.Shows("InputSrcBot=  -NAN"));
    // The NaN does not stop the run: DeltaTedit is still shown and no error is recorded.
    EXPECT_TRUE(small.Shows("DeltaTedit=4.5682"));

    // Below -Tsys the chain through the total temperature gives a second notice.
    const CalculationLog large = RunCalculation(DefaultInputs(SourceMode::DeltaTemp, -100));
    EXPECT_EQ(large.events[6], "notice: log10: DOMAIN error");
    EXPECT_EQ(large.events[7], "notice: log10: DOMAIN error");
    // The NaN carries on into the detector input and the change in voltage, and still no error is
    // raised.
    EXPECT_TRUE(large.Shows("DetInputEdit=  -NAN"));
    EXPECT_TRUE(large.Shows("DeltaFluxV=       -NAN"));
    EXPECT_EQ(large.errorType, "");
}

TEST(Notices, NoiseFigureBeyondPowRange) {
    SensitivityInputs in = DefaultInputs();
    in.NF = 3100;
    const CalculationLog log = RunCalculation(in);
    // These are the first seven events: one notice and then the six antenna figures.
    const std::vector<std::string> head(log.events.begin(), log.events.begin() + 7);
    // Tsys is computed with the other figures, before any of them is shown.
    EXPECT_EQ(head, (std::vector<std::string>{"notice: pow: OVERFLOW error", "WaveLength=0.21", "AntennaAperature=8.31",
                                              "DishGain=33.69", "BeamWidth=3.10", "SystemTemp=+INF", "GoverT=0.00"}));

    in.NF = -3100;  // the power is 0 without a notice
    const CalculationLog low = RunCalculation(in);
    // With the power at 0 the system temperature comes out finite and negative rather than raising
    // an error.
    EXPECT_TRUE(low.Shows("SystemTemp=-290.00"));
    EXPECT_FALSE(low.Shows("notice: pow: OVERFLOW error"));
}

TEST(Notices, GainBeyondPowRangeGivesTwoNotices) {
    SensitivityInputs in = DefaultInputs();
    in.Dia = 2.7e153;  // G of about 3087 dBi
    NoticeHandler none;
    std::vector<std::string> notices;
    // The same recorder is passed to both calls, so the list below holds the notices of both.
    const NoticeHandler record = [&](const std::string& t) { notices.push_back(t); };
    const AntennaFigures a = ComputeAntennaFigures(in, record);
    EXPECT_GT(a.G, 3082.54);
    // An infinite G/T is formatted as +INF.
    EXPECT_EQ(FormatAntennaFigure(ComputeGoverT(a, record)), "+INF");
    EXPECT_EQ(notices, (std::vector<std::string>{"pow: OVERFLOW error", "pow: OVERFLOW error"}));
}

TEST(Faults, AFaultLeavesNothingBehindForTheNextCalculation) {
    SensitivityInputs bad = DefaultInputs();
    bad.F0 = 0;
    // The failing run goes first; the flux run after it must still reach DeltaTedit with no error,
    // so no fault state survives between runs.
    EXPECT_EQ(RunCalculation(bad).errorType, "EZeroDivide");
    const CalculationLog good = RunCalculation(DefaultInputs(SourceMode::Flux, 10));
    EXPECT_EQ(good.errorType, "");
    EXPECT_TRUE(good.Shows("DeltaTedit=4.5682"));
}

TEST(Faults, SweepFailsOnZeroArea) {
    // A zero area divides by zero, values near the limits of a double overflow, and a negative
    // first argument is accepted.
    EXPECT_THROW(ComputeSweepGrid(1, 35, 0), EZeroDivide);
    EXPECT_THROW(ComputeSweepGrid(1e300, 1e300, 1e-300), EOverflow);
    EXPECT_NO_THROW(ComputeSweepGrid(-1, 35, 8));
}

}  // namespace
}  // namespace corvane::testing
