// The SoapySDR path through Soapy's own factory, with the simulated receiver loaded as a module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "analysis/power_recording.h"
#include "analysis/utc_time.h"
#include "loopback.h"
#include "measure/measure_error.h"
#include "measure/soapy_source.h"
#include "sim/galactic_line.h"

namespace corvane::measure {
namespace {

// The simulated device quantises as an RTL-SDR's 8-bit ADC does, read through SoapySDR as
// floats: noise of RMS sigma per component has mean power 2 (sigma^2 + 1/12), as through
// rtl_tcp. At sigma = 1 the rounding adds 8 %, far beyond the scatter of a second's samples.
TEST(Soapy, SimulatedNoiseHasTheRadiometersMeanPower) {
    for (const double rms : {1.0, 8.0}) {
        SCOPED_TRACE(rms);
        RunSettings settings;
        settings.source.sampleRate_Hz = 1e6;
        settings.tau_s = 0.01;
        settings.duration_s = 1.0;
        settings.channels = 1024;
        settings.framesPerSpectrum = 16;
        settings.recording.enabled = false;
        const std::string device = "driver=corvanesim,rms=" + std::to_string(int(rms));
        RadiometerRun run([&] { return std::make_unique<SoapySource>(device); }, settings);
        const auto s = testing::RunToEnd(run);
        ASSERT_EQ(s->status.state, RunState::kFinished) << s->status.message;
        EXPECT_EQ(s->status.source, "SoapySDR " + device);
        const auto all = testing::AllIntegrations(*s);
        ASSERT_GT(all.size(), 80u);
        double sum = 0, n = 0;
        for (const Integration& i : all) {
            sum += i.power * static_cast<double>(i.samples);
            n += static_cast<double>(i.samples);
        }
        EXPECT_NEAR(sum / n / (2 * (rms * rms + 1.0 / 12.0)), 1.0, 3.0 / std::sqrt(n));
        EXPECT_EQ(s->status.samplesLost, 0u);
    }
}

// Switched through Soapy's setFrequency by +200 kHz: the signal's spectrum has the line 100 kHz
// above the centre, the reference's 100 kHz below, each at its channel.
TEST(Soapy, SwitchingRetunesTheDevice) {
    RunSettings settings;
    settings.source.sampleRate_Hz = 1e6;
    settings.source.centre_Hz = 1420e6;
    settings.tau_s = 0.1;
    settings.duration_s = 4.0;
    settings.channels = 1000;  // 1 kHz each
    settings.framesPerSpectrum = 200;
    settings.recording.enabled = false;
    settings.switching = {200e3, 0.5, 0.1};
    RadiometerRun run(
        [] {
            return std::make_unique<SoapySource>(
                "driver=corvanesim,line_offset=100000,line_fwhm=20000,line_amplitude=3");
        },
        settings);
    const auto s = testing::RunToEnd(run);
    ASSERT_EQ(s->status.state, RunState::kFinished) << s->status.message;
    ASSERT_TRUE(s->spectrum && s->reference);
    const auto peak = [](const Spectrum& spectrum) {
        return std::max_element(spectrum.power.begin(), spectrum.power.end()) - spectrum.power.begin();
    };
    EXPECT_NEAR(static_cast<double>(peak(*s->spectrum)), 600, 5);   // +100 kHz
    EXPECT_NEAR(static_cast<double>(peak(*s->reference)), 400, 5);  // -100 kHz
}

// The test Galaxy's line through the module's arguments, toward l = 30 deg, b = 0 without a
// rotator: the spectrum rises by the model's T_B / Tsys in the receiver's frame, most near the
// tangent point and not at all beyond it; without a direction the device is refused.
TEST(Soapy, TheTestGalaxysLineWhereTheArgumentsPoint) {
    RunSettings settings;
    settings.source.sampleRate_Hz = 1e6;
    settings.source.centre_Hz = 1420e6;
    settings.tau_s = 0.1;
    settings.duration_s = 4.0;
    settings.channels = 1000;  // 1 kHz each
    settings.framesPerSpectrum = 3000;
    settings.recording.enabled = false;
    RadiometerRun run(
        [] { return std::make_unique<SoapySource>("driver=corvanesim,galaxy=yes,beam_lb=30:0,site=10:20:0,tsys=80"); },
        settings);
    const auto s = testing::RunToEnd(run);
    ASSERT_EQ(s->status.state, RunState::kFinished) << s->status.message;
    ASSERT_TRUE(s->spectrum);
    GalacticLineSettings model;
    model.site = {10, 20, 0};
    model.tsys_K = 80;
    const auto expected = GalacticSpectrumToward(model, {30, 0}, analysis::UtcNow_s());
    const auto& power = s->spectrum->power;
    const auto frequency = [](std::size_t k) { return 1420e6 + (static_cast<double>(k) - 500) * 1e3; };
    // The floor where the model has no line, then each channel's rise over it.
    double floor = 0;
    int free = 0;
    for (std::size_t k = 20; k < 980; ++k)
        if (expected->Rise(frequency(k)) < 1e-4) {
            floor += power[k];
            ++free;
        }
    ASSERT_GT(free, 100);
    floor /= free;
    std::size_t top = 20;
    for (std::size_t k = 20; k < 980; ++k)
        if (expected->Rise(frequency(k)) > expected->Rise(frequency(top))) top = k;
    EXPECT_GT(expected->Rise(frequency(top)), 1.0);
    EXPECT_NEAR(power[top] / floor - 1, expected->Rise(frequency(top)), 0.1 * expected->Rise(frequency(top)));

    SoapySource nowhere("driver=corvanesim,galaxy=yes");
    EXPECT_THROW(nowhere.Start(settings.source), MeasureError);
}

TEST(Soapy, ADeviceStringThatMatchesNothingSaysWhatThereIs) {
    SoapySource source("driver=nosuchthing");
    try {
        source.Start(SourceSettings{});
        ADD_FAILURE() << "no error";
    } catch (const MeasureError& e) {
        EXPECT_NE(e.Message().find("no SoapySDR device matches \"driver=nosuchthing\""), std::string::npos)
            << e.Message();
        EXPECT_NE(e.Message().find("driver=corvanesim"), std::string::npos) << e.Message();
    }
}

// The device's gain range and step, its bias tee only where it offers one, and a correction it
// cannot apply itself made by tuning off.
TEST(Soapy, TheReceiversSettingsAsTheDeviceTakesThem) {
    SourceSettings settings;
    settings.sampleRate_Hz = 1e6;
    settings.centre_Hz = 1420e6;
    settings.gain_dB = 30.04;
    settings.correction_ppm = 50;
    settings.biasTee = true;
    {
        SoapySource source("driver=corvanesim,biastee=yes");
        source.Start(settings);
        EXPECT_NEAR(source.Receiver().gain_dB, 30.0, 1e-9);
        EXPECT_TRUE(source.Receiver().biasTee);
        EXPECT_EQ(source.Receiver().correction_ppm, 50);
        EXPECT_NEAR(source.Centre_Hz(), 1420e6, 1e-3);  // the sky's frequency, not the tuning's
        source.Stop();
    }
    const struct {
        const char* device;
        double gain_dB;
        bool biasTee;
        const char* refusal;
    } refused[] = {
        {"driver=corvanesim", 30, true, "offers no bias tee"},
        {"driver=corvanesim,biastee=yes", 55, false, "a gain of 55 dB is outside the device's 0 to 49.6 dB"}};
    for (const auto& r : refused) {
        SoapySource source(r.device);
        settings.gain_dB = r.gain_dB;
        settings.biasTee = r.biasTee;
        try {
            source.Start(settings);
            ADD_FAILURE() << r.device << ": no refusal";
        } catch (const MeasureError& e) {
            EXPECT_NE(e.Message().find(r.refusal), std::string::npos) << e.Message();
        }
    }
}

TEST(Soapy, ARateTheDeviceRefusesNamesItsRanges) {
    SoapySource source("driver=corvanesim");
    SourceSettings settings;
    settings.sampleRate_Hz = 5e7;
    try {
        source.Start(settings);
        ADD_FAILURE() << "no error";
    } catch (const MeasureError& e) {
        EXPECT_NE(e.Message().find("cannot sample at 50000000 Hz: it takes 1000-10000000 Hz"), std::string::npos)
            << e.Message();
    }
}

// Each row's UTC is the middle of its integration on the device's own clock, within 10 ms,
// through SoapySDR as through rtl_tcp: the simulated device takes its first sample at a UTC
// instant it is given.
TEST(Soapy, EachRowIsTheMiddleOfItsIntegrationOnTheDevicesClock) {
    const double first = analysis::UtcNow_s() + 0.3;
    char device[96];
    std::snprintf(device, sizeof device, "driver=corvanesim,start_utc=%.6f", first);
    testing::TemporaryFolder folder;
    RunSettings settings;
    settings.source.sampleRate_Hz = 1.024e6;
    settings.tau_s = 0.1;
    settings.channels = 1024;
    settings.framesPerSpectrum = 16;
    settings.duration_s = 2.5;
    settings.recording.folder = folder.Path().string();
    RadiometerRun run([&] { return std::make_unique<SoapySource>(device); }, settings);
    const auto s = testing::RunToEnd(run);
    ASSERT_EQ(s->status.state, RunState::kFinished) << s->status.message;
    const analysis::PowerRecording rec = analysis::ReadPowerRecording(s->status.recordingPath);
    ASSERT_GT(rec.readings.size(), 10u);
    for (const analysis::PowerReading& row : rec.readings)
        EXPECT_NEAR(row.utc_s, first + row.elapsed_s, 0.010) << row.elapsed_s;
}

}  // namespace
}  // namespace corvane::measure
