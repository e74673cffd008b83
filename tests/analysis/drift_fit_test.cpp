// The drift-scan fit: a bump of known width and centre measured through the real rtl_tcp
// protocol from the simulated receiver, with and without a gain drift, and every scan that
// cannot give an answer refused with a reason.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvane::analysis
