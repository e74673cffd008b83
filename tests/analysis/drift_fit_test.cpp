// The drift-scan fit: a bump of known width and centre measured through the real rtl_tcp
// protocol from the simulated receiver, with and without a gain drift, and every scan that
// cannot give an answer refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "analysis/drift_fit.h"
#include "loopback.h"

namespace corvane::analysis {
namespace {

using namespace corvane::measure;
using namespace corvane::analysis;

using measure::testing::AllIntegrations;
using measure::testing::MeasureSky;

struct Scan {
    std::vector<double> t, p;
};

Scan Measured(double drift_perHour) {
    SimulatorSettings s;
    s.sky.sampleRate_Hz = 1.024e6;
    s.sky.noiseRms = 10;
    s.sky.bumpAmplitude = 0.5;
    s.sky.bumpFwhm_s = 1.0;
    s.sky.bumpCentre_s = 2.5;
    s.sky.gainDrift_perHour = drift_perHour;
    s.stopAfter = std::uint64_t(5 * 1.024e6);
    RunSettings r;
    r.tau_s = 0.05;
    r.duration_s = 5;
    r.channels = 1024;
    Scan scan;
    for (const Integration& i : AllIntegrations(*MeasureSky(s, r))) {
        scan.t.push_back((double(i.firstIndex) + double(i.samples) / 2) / 1.024e6);
        scan.p.push_back(i.power);
    }
    return scan;
}

// A bump of FWHM 1 s at 2.5 s comes back within 1 % and 0.5 s; a linear gain drift of 2 % over
// the scan moves neither, the baseline's slope taking it.
TEST(DriftFit, RecoversAKnownBumpWithAndWithoutDrift) {
    for (const double drift : {0.0, 0.02 / (5.0 / 3600)}) {
        SCOPED_TRACE(drift);
        const Scan scan = Measured(drift);
        ASSERT_GE(scan.t.size(), 90u);
        const DriftScanFit fit = FitDriftScan(scan.t, scan.p);
        EXPECT_NEAR(fit.fwhm_s, 1.0, 0.01);
        EXPECT_NEAR(fit.centre_s, 2.5, 0.5);
        EXPECT_GT(fit.fwhmError_s, 0);
        EXPECT_LT(fit.fwhmError_s, 0.01);
        EXPECT_NEAR(fit.peak / fit.baseline, 0.5, 0.02);
        EXPECT_EQ(fit.residuals.size(), scan.t.size());
        if (drift > 0) {
            EXPECT_NEAR(fit.slope * 5 / fit.baseline, 0.02, 0.005);
        }
    }
}

TEST(DriftFit, ScansWithoutAnAnswerAreRefused) {
    std::vector<double> t, flat, edge;
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, 0.01);
    for (int i = 0; i < 200; ++i) {
        t.push_back(i * 0.05);
        const double noise = gauss(random);
        flat.push_back(100 * (1 + noise));
        const double u = (t.back() - 9.9) / 1.0;  // a bump centred on the scan's last point
        edge.push_back(100 * (1 + noise + 0.5 * std::exp(-2.772588722 * u * u)));
    }
    const auto refused = [](const std::vector<double>& tt, const std::vector<double>& pp, const char* why) {
        try {
            FitDriftScan(tt, pp);
            ADD_FAILURE() << "no error: " << why;
        } catch (const FitError& e) {
            EXPECT_NE(e.Message().find(why), std::string::npos) << e.Message();
        }
    };
    refused({0, 1, 2}, {1, 2, 1}, "too few points");
    refused(t, flat, "no bump");
    refused(t, edge, "no whole bump");
    std::vector<double> broken = flat;
    broken[5] = std::numeric_limits<double>::quiet_NaN();
    refused(t, broken, "must be a number");
}

// The curve drawn over a scan is the fitted model across all of it: from its first reading to its
// last, highest at the bump's centre with the baseline and the bump's height there, and passing
// through every reading less its residual. A bump of 50 on a baseline of 100 rising 0.1 a second,
// 8 s wide at 30 s, read every 0.25 s for 60 s.
TEST(DriftFit, CurveSpansTheScanThroughItsReadingsLessTheirResiduals) {
    std::vector<double> t, p;
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0, 0.5);
    for (int i = 0; i <= 240; ++i) {
        t.push_back(i * 0.25);
        const double u = (t.back() - 30) / 8;
        p.push_back(100 + 0.1 * t.back() + 50 * std::exp(-2.772588722 * u * u) + gauss(random));
    }
    const DriftScanFit fit = FitDriftScan(t, p);
    ASSERT_EQ(fit.curveTime_s.size(), fit.curvePower.size());
    ASSERT_GT(fit.curveTime_s.size(), t.size());  // smoother than the readings
    EXPECT_EQ(fit.curveTime_s.front(), t.front());
    EXPECT_EQ(fit.curveTime_s.back(), t.back());
    const auto top = std::max_element(fit.curvePower.begin(), fit.curvePower.end()) - fit.curvePower.begin();
    EXPECT_NEAR(fit.curveTime_s[std::size_t(top)], 30, 0.2);
    EXPECT_NEAR(fit.curvePower[std::size_t(top)], 100 + 0.1 * 30 + 50, 0.5);
    std::size_t shared = 0;  // readings at a time the curve is drawn at too
    for (std::size_t i = 0; i < t.size(); ++i)
        for (std::size_t k = 0; k < fit.curveTime_s.size(); ++k)
            if (std::abs(fit.curveTime_s[k] - t[i]) < 1e-9) {
                EXPECT_NEAR(p[i] - fit.residuals[i], fit.curvePower[k], 1e-9) << t[i];
                ++shared;
            }
    EXPECT_GT(shared, 10u);
}

}  // namespace
}  // namespace corvane::analysis
