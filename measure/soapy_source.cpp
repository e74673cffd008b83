/*
 * Drives a SoapySDR receiver as a live SampleSource. Start checks that the arguments match a
 * device, opens it, checks the sample rate against the device's ranges and applies gain, frequency
 * correction and bias tee through SetReceiver. It then tunes, reads back the actual rate and
 * centre, and starts a complex-float stream. Read fills the caller's span and scales it to the
 * 8-bit ADC level; Retune moves the centre while the stream runs. Stop, which also runs from the
 * destructor and on any failure in Start, closes the stream and then the device, and leaves both
 * pointers null so that it can be called again.
 */
#include "measure/soapy_source.h"

#include <SoapySDR/Device.hpp>
#include <SoapySDR/Errors.hpp>
#include <SoapySDR/Formats.hpp>
#include <SoapySDR/Logger.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "measure/measure_error.h"
#include "measure/tuner_gains.h"

namespace corvane::measure {

namespace {

std::string Join(const SoapySDR::Kwargs& args) {
    std::string text;
    // Gives "key=value, key=value"; an empty Kwargs gives an empty string.
    for (const auto& [key, value] : args) text += (text.empty() ? "" : ", ") + key + "=" + value;
    return text;
}

std::string Hz(double value) {
    char text[32];
    // Rounded to whole hertz, with no decimals.
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string Ranges(const SoapySDR::RangeList& ranges) {
    std::string text;
    for (const SoapySDR::Range& r : ranges)
        text += (text.empty() ? "" : ", ") +
                (r.minimum() == r.maximum() ? Hz(r.minimum()) : Hz(r.minimum()) + "-" + Hz(r.maximum())) + " Hz";
    return text;
}

bool InRanges(const SoapySDR::RangeList& ranges, double value) {
    for (const SoapySDR::Range& r : ranges)
        if (value >= r.minimum() - 0.5 && value <= r.maximum() + 0.5) return true;
    // A device that reports no ranges accepts any value.
    return ranges.empty();
}

void Quiet() {
    // A function-local static is initialised once, so the log level is set only on the first call.
    static const bool once = [] {
        SoapySDR::setLogLevel(SOAPY_SDR_WARNING);
        return true;
    }();
    (void)once;
}

}  // namespace

std::vector<std::string> SoapyDevices() {
    Quiet();
    std::vector<std::string> found;
    for (const SoapySDR::Kwargs& k : SoapySDR::Device::enumerate()) found.push_back(Join(k));
    return found;
}

SoapySource::SoapySource(std::string args) : args_(std::move(args)) {}

SoapySource::~SoapySource() { Stop(); }

void SoapySource::Start(const SourceSettings& settings) {
    Quiet();
    Stop();
    // Enumerating with the arguments first means a missing device gets a list of the devices
    // present, not just make's error.
    if (SoapySDR::Device::enumerate(args_).empty()) {
        std::string found;
        for (const std::string& d : SoapyDevices()) found += "\n  " + d;
        throw MeasureError("no SoapySDR device matches \"" + args_ + "\"" +
                           (found.empty() ? "; SoapySDR finds no device at all (is its module installed?)"
                                          : "; the devices found are:" + found));
    }
    try {
        device_ = SoapySDR::Device::make(args_);
    } catch (const std::exception& e) {
        throw MeasureError("SoapySDR cannot open \"" + args_ + "\": " + e.what());
    }
    // make can also return null without throwing.
    if (!device_) throw MeasureError("SoapySDR cannot open \"" + args_ + "\"");
    try {
        const SoapySDR::RangeList rates = device_->getSampleRateRange(SOAPY_SDR_RX, 0);
        if (!InRanges(rates, settings.sampleRate_Hz))
            throw MeasureError("the device \"" + args_ + "\" cannot sample at " + Hz(settings.sampleRate_Hz) +
                               " Hz: it takes " + Ranges(rates));
        device_->setSampleRate(SOAPY_SDR_RX, 0, settings.sampleRate_Hz);
        SetReceiver(settings);
        device_->setFrequency(SOAPY_SDR_RX, 0, TunedFor(settings.centre_Hz));
        // Read back, because the device may settle on a rate or frequency other than the one asked
        // for.
        rate_Hz_ = device_->getSampleRate(SOAPY_SDR_RX, 0);
        // Multiplying by tuningFactor_ undoes TunedFor. With 10 ppm and 100 MHz asked, the device
        // is tuned to about 99,999,000 Hz, and the read-back times 1.00001 gives 100 MHz again.
        centre_Hz_ = device_->getFrequency(SOAPY_SDR_RX, 0) * tuningFactor_;  // what the sky gives there
        stream_ = device_->setupStream(SOAPY_SDR_RX, SOAPY_SDR_CF32);
        if (device_->activateStream(stream_) != 0)
            throw MeasureError("the device \"" + args_ + "\" does not start streaming");
    } catch (const MeasureError&) {
        // The device is closed before any error leaves. Other exceptions from SoapySDR become
        // MeasureError.
        Stop();
        throw;
    } catch (const std::exception& e) {
        Stop();
        throw MeasureError("the device \"" + args_ + "\" refused a setting: " + e.what());
    }
}

// With the crystal fast by e, tuning to f receives f(1 + e): a device that cannot correct itself
// is tuned to f / (1 + e).
double SoapySource::TunedFor(double centre_Hz) const { return centre_Hz / tuningFactor_; }

// The device's own gain range and step, its frequency correction (or a tuning offset where it
// has none) and its "biastee" setting where it offers one.
void SoapySource::SetReceiver(const SourceSettings& settings) {
    // Written as a negation so that a NaN correction is refused too.
    if (!(std::abs(settings.correction_ppm) <= kMostCorrection_ppm))
        throw MeasureError("a frequency correction of " + std::to_string(settings.correction_ppm) +
                           " ppm is beyond the ±200 ppm of any working crystal");
    receiver_ = ReceiverSet{};
    const SoapySDR::Range range = device_->getGainRange(SOAPY_SDR_RX, 0);
    // Steps are listed only when the step is positive and there are fewer than 1000 of them. For
    // example, 0 to 49.6 dB at 0.1 dB gives 497 entries.
    if (range.step() > 0 && (range.maximum() - range.minimum()) / range.step() < 1000)
        for (double g = range.minimum(); g <= range.maximum() + 1e-9; g += range.step())
            receiver_.gainSteps_dB.push_back(g);
    // A NaN gain selects the automatic mode where the device has one; otherwise no gain is set.
    if (std::isnan(settings.gain_dB)) {
        if (device_->hasGainMode(SOAPY_SDR_RX, 0)) device_->setGainMode(SOAPY_SDR_RX, 0, true);
    } else {
        // Refuses a gain outside the range; within it, a continuous range takes any gain.
        const double inRange = NearestGainStep({range.minimum(), range.maximum()}, settings.gain_dB, "the device");
        // With listed steps the gain snaps to the nearest one; without them it is clamped into the
        // range.
        receiver_.gain_dB = receiver_.gainSteps_dB.empty()
                                ? std::clamp(settings.gain_dB, range.minimum(), range.maximum())
                                : NearestGainStep(receiver_.gainSteps_dB, settings.gain_dB, "the device");
        (void)inRange;
        if (device_->hasGainMode(SOAPY_SDR_RX, 0)) device_->setGainMode(SOAPY_SDR_RX, 0, false);
        device_->setGain(SOAPY_SDR_RX, 0, receiver_.gain_dB);
    }
    receiver_.correction_ppm = settings.correction_ppm;
    // Reset on every Start, so the factor from an earlier run does not carry over.
    tuningFactor_ = 1;
    // A device that corrects itself gets the ppm directly, and the factor stays 1. Otherwise
    // TunedFor offsets every tuning by the factor.
    if (device_->hasFrequencyCorrection(SOAPY_SDR_RX, 0))
        device_->setFrequencyCorrection(SOAPY_SDR_RX, 0, settings.correction_ppm);
    else
        tuningFactor_ = 1 + settings.correction_ppm * 1e-6;
    bool hasBiasTee = false;
    for (const SoapySDR::ArgInfo& info : device_->getSettingInfo()) hasBiasTee = hasBiasTee || info.key == "biastee";
    if (settings.biasTee && !hasBiasTee)
        throw MeasureError("the device \"" + args_ + "\" offers no bias tee: untick it, or power the LNA otherwise");
    // The setting is written even when false, so a bias tee left on from before is switched off.
    if (hasBiasTee) device_->writeSetting("biastee", settings.biasTee ? "true" : "false");
    receiver_.biasTee = settings.biasTee;
}

void SoapySource::Retune(double centre_Hz) {
    // Failures here throw SourceLost, not MeasureError.
    if (!device_) throw SourceLost(Describe() + " is not open");
    try {
        device_->setFrequency(SOAPY_SDR_RX, 0, TunedFor(centre_Hz));
    } catch (const std::exception& e) {
        throw SourceLost(Describe() + " did not retune: " + e.what());
    }
}

ReadResult SoapySource::Read(std::span<Sample> out) {
    if (!stream_) throw SourceLost(Describe() + " is not open");
    // One buffer for channel 0, filled in CF32 straight into out.
    void* buffers[] = {out.data()};
    int flags = 0;
    long long timeNs = 0;
    // The time-out is 200000 µs, so a silent device returns within 0.2 s.
    const int n = device_->readStream(stream_, buffers, out.size(), flags, timeNs, 200000);
    // An overflow is the driver's own loss: the run's clock counts what never came.
    if (n == SOAPY_SDR_TIMEOUT || n == SOAPY_SDR_OVERFLOW) return {};
    // Any other negative code ends the stream as SourceLost, with the driver's text.
    if (n < 0) throw SourceLost(Describe() + " stopped: " + SoapySDR::errToStr(n));
    ReadResult r;
    r.count = static_cast<std::size_t>(n);
    // Full scale 1.0 becomes the 8-bit ADC's 128 LSB, so that levels read alike from any source.
    for (std::size_t k = 0; k < r.count; ++k) out[k] *= 128.0f;
    return r;
}

void SoapySource::Stop() {
    // The stream is deactivated and closed only while its device is still open.
    if (device_ && stream_) {
        device_->deactivateStream(stream_);
        device_->closeStream(stream_);
    }
    stream_ = nullptr;
    // unmake releases the device; the null pointers then let Stop run twice harmlessly.
    if (device_) SoapySDR::Device::unmake(device_);
    device_ = nullptr;
}

}  // namespace corvane::measure
