// Hot/cold calibration through the real rtl_tcp protocol: levels of a known ratio from the
// simulated receiver give Y and the receiver temperature, with the warnings where 8-bit
// sampling biases them; intervals that give no calibration are refused.
#include <gtest/gtest.h>

#include "analysis/calibration.h"
#include "loopback.h"

namespace corvane::analysis {
namespace {

using namespace corvane::measure;
using namespace corvane::analysis;

using measure::testing::AllIntegrations;
using measure::testing::MeasureSky;

// Cold for the first 2 s, hot for the next 2 s, at a true Y of 3.545: with the hot load at
// 290 K and the cold sky at 10 K that is a 100 K receiver.
HotColdCalibration Measured(double rms) {
    SimulatorSettings s;
    s.sky.sampleRate_Hz = 1.024e6;
    s.sky.noiseRms = rms;
    s.sky.hotRatio = 3.545;
    s.sky.switchTimes_s = {2.0};
    s.stopAfter = std::uint64_t(4 * 1.024e6);
    RunSettings r;
    r.tau_s = 0.05;
    r.duration_s = 4;
    r.channels = 1024;
    std::vector<PowerReading> cold, hot;
    for (const Integration& i : AllIntegrations(*MeasureSky(s, r))) {
        const double t = double(i.firstIndex) / 1.024e6;
        const PowerReading reading{0, t, i.power, i.adcRms, i.clippedFraction};
        if (t > 0.2 && t < 1.8) cold.push_back(reading);  // clear of the switch and the stream's start
        if (t > 2.2 && t < 3.9) hot.push_back(reading);
    }
    return CalibrateHotCold(cold, hot, 10, 290);
}

TEST(Calibration, HotColdGivesYAndTheReceiver) {
    const HotColdCalibration cal = Measured(10);
    EXPECT_NEAR(cal.y, 3.545, 3.545 * 2e-3);
    EXPECT_NEAR(cal.receiver_K, 100, 1);
    EXPECT_GT(cal.receiverError_K, 0);
    EXPECT_LT(cal.receiverError_K, 1);
    EXPECT_NEAR(cal.tsys_K, cal.receiver_K + 10, 1e-9);
    EXPECT_NEAR(cal.Kelvin(cal.coldPower), 10, 1e-9);
    EXPECT_NEAR(cal.Kelvin(cal.hotPower), 290, 1e-9);
    EXPECT_TRUE(cal.warnings.empty()) << cal.warnings.front();
}

// The cold sky before and after the hot load, typed as one load: the readings of both intervals
// count, as they would read together, and a cold interval over the hot load is refused.
TEST(Calibration, ALoadOfSeveralIntervalsTakesTheReadingsOfEach) {
    PowerRecording r;
    for (int k = 0; k < 300; ++k) {
        const bool hot = k >= 100 && k < 200;
        const double p = (hot ? 300.0 : 100.0) + (k % 2 ? 1.0 : -1.0) * (k % 3 == 0 ? 2.0 : 1.0);
        r.readings.push_back({0, k + 0.5, p, std::sqrt(p / 2), 0});
    }
    std::vector<PowerReading> cold, hot;
    for (const PowerReading& x : r.readings) (x.elapsed_s < 100 || x.elapsed_s >= 200 ? cold : hot).push_back(x);
    const HotColdCalibration both =
        CalibrateRecording(r, LoadIntervals{{{0, 100}, {200, 300}}}, LoadIntervals{{{100, 200}}}, 10, 290);
    const HotColdCalibration direct = CalibrateHotCold(cold, hot, 10, 290);
    EXPECT_DOUBLE_EQ(both.coldPower, direct.coldPower);
    EXPECT_DOUBLE_EQ(both.yError, direct.yError);
    const HotColdCalibration before =
        CalibrateRecording(r, LoadIntervals{{{0, 100}}}, LoadIntervals{{{100, 200}}}, 10, 290);
    EXPECT_LT(both.yError, before.yError);  // twice the cold readings
    EXPECT_THROW(CalibrateRecording(r, LoadIntervals{{{0, 100}, {150, 160}}}, LoadIntervals{{{100, 200}}}, 10, 290),
                 CalibrationError);
}

// 1 LSB is too coarse, 45 LSB clips the hot load: both are said.
TEST(Calibration, EightBitBiasIsSaid) {
    for (const double rms : {1.0, 45.0}) {
        SCOPED_TRACE(rms);
        const HotColdCalibration cal = Measured(rms);
        ASSERT_FALSE(cal.warnings.empty());
        EXPECT_NE(cal.warnings.front().find("outside 5 to 20 LSB"), std::string::npos) << cal.warnings.front();
    }
}

TEST(Calibration, IntervalsWithoutACalibrationAreRefused) {
    const auto level = [](double power, double scatter) {
        std::vector<PowerReading> interval;
        for (int i = 0; i < 20; ++i) interval.push_back({0, 0, power + (i % 2 ? scatter : -scatter), 10, 0});
        return interval;
    };
    const auto refused = [](const auto& call, const char* why) {
        try {
            call();
            ADD_FAILURE() << "no error: " << why;
        } catch (const CalibrationError& e) {
            EXPECT_NE(e.Message().find(why), std::string::npos) << e.Message();
        }
    };
    // Impossible loads, each refused by what is wrong with which load: the hot load no warmer, a
    // hot load that reads below the cold one, and Y = 35 where 290 K over 10 K allows at most 29
    // (a receiver of -1.8 K).
    refused([&] { CalibrateHotCold(level(200, 1), level(200.5, 1), 10, 290); }, "same level");
    refused([&] { CalibrateHotCold(level(200, 1), level(700, 1), 290, 10); }, "hot load (10.0 K) must be warmer");
    refused([&] { CalibrateHotCold(level(200, 1), level(700, 1), 290, 290); }, "hot load (290.0 K) must be warmer");
    refused([&] { CalibrateHotCold(level(700, 1), level(200, 1), 10, 290); }, "hot load reads no more power");
    refused([&] { CalibrateHotCold(level(20, 0.01), level(700, 0.01), 10, 290); }, "receiver colder than 0 K");
    refused([&] { CalibrateHotCold({}, level(700, 1), 10, 290); }, "at least two");
}

}  // namespace
}  // namespace corvane::analysis
