// The simulated sky as a SoapySDR device, "driver=corvanesim", so that the SoapySDR path is
// measured through Soapy's own factory. Load it with SOAPY_SDR_PLUGIN_PATH set to its folder.
// Arguments: rms (LSB per component, default 10) and seed; biastee=yes offers a "biastee"
// setting, as an RTL-SDR Blog V3 does (without it the device has none).
#include <SoapySDR/Device.hpp>
#include <SoapySDR/Formats.hpp>
#include <SoapySDR/Registry.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "sim/signal_generator.h"

namespace {

using corvane::measure::SignalGenerator;
using corvane::measure::SimulatedSky;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class SimulatedDevice : public SoapySDR::Device {
public:
    explicit SimulatedDevice(const SoapySDR::Kwargs& args) {
        if (auto it = args.find("rms"); it != args.end()) sky_.noiseRms = std::stod(it->second);
        if (auto it = args.find("seed"); it != args.end()) sky_.seed = std::stoull(it->second);
        if (auto it = args.find("line_offset"); it != args.end()) sky_.lineOffset_Hz = std::stod(it->second);
        if (auto it = args.find("line_fwhm"); it != args.end()) sky_.lineFwhm_Hz = std::stod(it->second);
        if (auto it = args.find("line_amplitude"); it != args.end()) sky_.lineAmplitude = std::stod(it->second);
        if (auto it = args.find("bandpass"); it != args.end()) sky_.bandpass = std::stod(it->second);
        // The UTC (s since 1970) the stream's first sample is taken at, as a device started by a
        // clock: the stream waits for it. Otherwise the first sample is taken as the stream starts.
        if (auto it = args.find("start_utc"); it != args.end()) startUtc_ = std::stod(it->second);
        if (auto it = args.find("biastee"); it != args.end()) hasBiasTee_ = it->second == "yes";
    }

    std::string getDriverKey() const override { return "corvanesim"; }
    std::string getHardwareKey() const override { return "Corvane simulated receiver"; }
    size_t getNumChannels(const int) const override { return 1; }

    std::vector<std::string> getStreamFormats(const int, const size_t) const override { return {SOAPY_SDR_CF32}; }
    std::string getNativeStreamFormat(const int, const size_t, double& fullScale) const override {
        fullScale = 1.0;
        return SOAPY_SDR_CF32;
    }

    SoapySDR::RangeList getSampleRateRange(const int, const size_t) const override {
        return {SoapySDR::Range(1e3, 1e7)};
    }
    void setSampleRate(const int, const size_t, const double rate) override { sky_.sampleRate_Hz = rate; }
    double getSampleRate(const int, const size_t) const override { return sky_.sampleRate_Hz; }

    // The first tuning is where the sky's line is placed from; a later one moves it in the band.
    void setFrequency(const int, const size_t, const double frequency, const SoapySDR::Kwargs&) override {
        if (!home_) home_ = frequency;
        frequency_ = frequency;
        if (generator_) generator_->Retune(frequency_ - *home_);
    }
    double getFrequency(const int, const size_t) const override { return frequency_; }

    bool hasGainMode(const int, const size_t) const override { return true; }
    void setGainMode(const int, const size_t, const bool) override {}
    void setGain(const int, const size_t, const double gain) override { gain_ = gain; }
    double getGain(const int, const size_t) const override { return gain_; }
    // An R820T's span in tenths of a dB, as SoapyRTLSDR lists it.
    SoapySDR::Range getGainRange(const int, const size_t) const override { return {0, 49.6, 0.1}; }

    SoapySDR::ArgInfoList getSettingInfo() const override {
        if (!hasBiasTee_) return {};
        SoapySDR::ArgInfo info;
        info.key = "biastee";
        info.type = SoapySDR::ArgInfo::BOOL;
        return {info};
    }
    void writeSetting(const std::string& key, const std::string& value) override {
        if (key == "biastee" && hasBiasTee_) biasTee_ = value;
    }
    std::string readSetting(const std::string& key) const override { return key == "biastee" ? biasTee_ : ""; }

    SoapySDR::Stream* setupStream(const int direction, const std::string& format, const std::vector<size_t>&,
                                  const SoapySDR::Kwargs&) override {
        if (direction != SOAPY_SDR_RX || format != SOAPY_SDR_CF32)
            throw std::runtime_error("the simulated receiver streams CF32 only");
        generator_ = std::make_unique<SignalGenerator>(sky_);
        if (home_) generator_->Retune(frequency_ - *home_);
        return reinterpret_cast<SoapySDR::Stream*>(this);
    }
    void closeStream(SoapySDR::Stream*) override { generator_.reset(); }
    int activateStream(SoapySDR::Stream*, const int, const long long, const size_t) override {
        start_ = Now();
        if (startUtc_) {
            using namespace std::chrono;
            start_ += *startUtc_ - duration<double>(system_clock::now().time_since_epoch()).count();
        }
        sent_ = 0;
        return 0;
    }
    int deactivateStream(SoapySDR::Stream*, const int, const long long) override { return 0; }

    // Paced by the wall clock, as a real device delivers.
    int readStream(SoapySDR::Stream*, void* const* buffs, const size_t numElems, int& flags, long long& timeNs,
                   const long timeoutUs) override {
        flags = 0;
        timeNs = 0;
        const double until = Now() + static_cast<double>(timeoutUs) * 1e-6;
        while (true) {
            const double due = (Now() - start_) * sky_.sampleRate_Hz - static_cast<double>(sent_);
            if (due >= 1.0) {
                const size_t n = std::min(numElems, static_cast<size_t>(due));
                generator_->NextFloats({static_cast<std::complex<float>*>(buffs[0]), n});
                sent_ += n;
                return static_cast<int>(n);
            }
            if (Now() >= until) return SOAPY_SDR_TIMEOUT;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    SimulatedSky sky_;
    double frequency_ = 1420.405751768e6;
    std::optional<double> home_;
    std::unique_ptr<SignalGenerator> generator_;
    double start_ = 0;
    std::optional<double> startUtc_;
    unsigned long long sent_ = 0;
    double gain_ = 0;
    bool hasBiasTee_ = false;
    std::string biasTee_ = "false";
};

SoapySDR::KwargsList Find(const SoapySDR::Kwargs& args) {
    if (auto it = args.find("driver"); it != args.end() && it->second != "corvanesim") return {};
    return {{{"driver", "corvanesim"}, {"label", "Corvane simulated receiver"}}};
}

SoapySDR::Device* Make(const SoapySDR::Kwargs& args) { return new SimulatedDevice(args); }

const SoapySDR::Registry registration("corvanesim", &Find, &Make, SOAPY_SDR_ABI_VERSION);

}  // namespace
