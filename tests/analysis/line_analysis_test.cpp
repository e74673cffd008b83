// The hydrogen line read off a spectrum measured through the real rtl_tcp protocol: a line
// injected by the simulated receiver comes back at its velocity within one channel and with its
// integral within 2 %; spectra that give no line are refused with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "analysis/line_analysis.h"
#include "loopback.h"
#include "planning/hydrogen_line.h"

namespace corvane::analysis {
namespace {

using namespace corvane::measure;
using namespace corvane::analysis;

using measure::testing::MeasureSky;

TEST(LineAnalysis, RecoversAnInjectedLine) {
    // 50 kHz above the rest frequency, 15 kHz wide, as high as the noise at its peak; sampled at
    // 250 kS/s, which every build processes as fast as it comes, sanitizers included.
    constexpr double kRate = 250e3;
    SimulatorSettings s;
    s.sky.sampleRate_Hz = kRate;
    s.sky.noiseRms = 10;
    s.sky.lineOffset_Hz = 50e3;
    s.sky.lineFwhm_Hz = 15e3;
    s.sky.lineAmplitude = 1.0;
    RunSettings r;
    r.source.centre_Hz = hi::kRestFrequency_Hz;
    r.tau_s = 0.1;
    r.duration_s = 2.0;
    r.channels = 256;
    r.framesPerSpectrum = 1500;
    const auto snapshot = MeasureSky(s, r);
    ASSERT_TRUE(snapshot->spectrum) << snapshot->status.message;
    const std::vector<double>& v = *snapshot->velocities_kms;
    std::vector<double> spectrum(snapshot->spectrum->power.begin(), snapshot->spectrum->power.end());
    // In units of the noise floor, so that the line's integral is amplitude x 1.064467 x FWHM.
    const double floor = 2 * (100 + 1.0 / 12.0);
    for (double& p : spectrum) p /= floor;
    // Line-free: away from the line and from the band's edges, where the filter falls.
    const std::vector<VelocityRange> lineFree{{-24, -20}, {0, 24}};
    const LineAnalysis a = AnalyseLine(v, spectrum, lineFree, 1);
    const double channel_kms = hi::VelocityResolution_kms(kRate / 256);
    EXPECT_NEAR(a.centre_kms, hi::RadioVelocity_kms(hi::kRestFrequency_Hz + 50e3), channel_kms);
    const double fwhm_kms = hi::VelocityResolution_kms(15e3);
    EXPECT_NEAR(a.fwhm_kms, fwhm_kms, 2 * channel_kms);
    const double expected = 1.0 * 1.064467 * fwhm_kms;
    EXPECT_NEAR(a.integral, expected, 0.02 * expected);
    EXPECT_FALSE(a.columnDensity_cm2);
    EXPECT_NEAR(*AnalyseLine(v, spectrum, lineFree, 1, true).columnDensity_cm2, hi::ColumnDensity_cm2(a.integral), 1);
}

// Noise shared by neighbouring channels, as a Hann-windowed spectrum's is (each channel 2/3 of
// its own and 1/6 of each neighbour's: a correlation of 4/9 at one channel), under a line 8
// channels wide on a sloping baseline: over many spectra the integrals and centres scatter as
// their stated errors say.
TEST(LineAnalysis, StatedErrorsAreTheScatterOfCorrelatedChannels) {
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    std::vector<double> v;
    for (int k = 0; k < 400; ++k) v.push_back(-200 + k);
    const std::vector<VelocityRange> free{{-200, -60}, {60, 199}};
    std::vector<double> integrals, centres, integralErrors, centreErrors;
    for (int run = 0; run < 300; ++run) {
        std::vector<double> e(v.size() + 2);
        for (double& x : e) x = normal(random);
        std::vector<double> s;
        for (std::size_t k = 0; k < v.size(); ++k) {
            const double line = 0.5 * std::exp(-4 * std::log(2.0) * v[k] * v[k] / 64);
            s.push_back(1 + 1e-4 * v[k] + line + 0.02 * (e[k] / 6 + 2 * e[k + 1] / 3 + e[k + 2] / 6));
        }
        const LineAnalysis a = AnalyseLine(v, s, free, 1);
        integrals.push_back(a.integral);
        centres.push_back(a.centre_kms);
        integralErrors.push_back(a.integralError);
        centreErrors.push_back(a.centreError_kms);
    }
    const auto mean = [](const std::vector<double>& x) {
        return std::accumulate(x.begin(), x.end(), 0.0) / double(x.size());
    };
    const auto scatter = [&](const std::vector<double>& x) {
        const double m = mean(x);
        double sum = 0;
        for (double y : x) sum += (y - m) * (y - m);
        return std::sqrt(sum / double(x.size() - 1));
    };
    // Unbiased: the mean within three standard errors of the line's integral.
    EXPECT_NEAR(mean(integrals), 0.5 * 8 * 1.064467, 3 * scatter(integrals) / std::sqrt(double(integrals.size())));
    EXPECT_NEAR(scatter(integrals) / mean(integralErrors), 1.0, 0.15);
    EXPECT_NEAR(scatter(centres) / mean(centreErrors), 1.0, 0.15);
}

TEST(LineAnalysis, SpectraWithoutALineAreRefused) {
    std::vector<double> v, flat, edge;
    for (int k = 0; k < 200; ++k) {
        v.push_back(-100 + k);
        flat.push_back(1 + 0.01 * std::sin(k * 2.3));
        const double u = (v.back() - 99) / 10;
        edge.push_back(flat.back() + std::exp(-2.772588722 * u * u));
    }
    const auto refused = [](const auto& call, const char* why) {
        try {
            call();
            ADD_FAILURE() << "no error: " << why;
        } catch (const LineError& e) {
            EXPECT_NE(e.Message().find(why), std::string::npos) << e.Message();
        }
    };
    refused([&] { AnalyseLine(v, flat, {}); }, "too few line-free channels");
    refused([&] { AnalyseLine(v, flat, {{-100, -50}, {50, 100}}); }, "no line");
    refused([&] { AnalyseLine(v, edge, {{-100, -50}}); }, "runs off the edge");
}

}  // namespace
}  // namespace corvane::analysis
