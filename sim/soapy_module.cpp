// The simulated sky as a SoapySDR device, "driver=corvanesim", so that the SoapySDR path is
// measured through Soapy's own factory. Load it with SOAPY_SDR_PLUGIN_PATH set to its folder.
// Arguments: rms (LSB per component, default 10) and seed; biastee=yes offers a "biastee"
// setting, as an RTL-SDR Blog V3 does (without it the device has none). A sky that answers the
// pointing takes corvane-sim's options as arguments, a value's numbers separated by colons since
// Soapy separates arguments by commas: rotator=HOST:PORT (rotctld), site=LAT:LON:H,
// pointing_error=DAZ:DEL, collimation, dish, hpbw, tsys (degrees, metres, kelvin), and
// galaxy=yes for the test Galaxy's hydrogen line where the beam looks (toward beam_lb=L:B
// without a rotator).
#include <SoapySDR/Device.hpp>
#include <SoapySDR/Formats.hpp>
#include <SoapySDR/Registry.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "sim/galactic_line.h"
#include "sim/number_list.h"
#include "sim/pointed_sky.h"
#include "sim/signal_generator.h"

namespace {

using corvane::measure::GalacticLine;
using corvane::measure::GalacticLineSettings;
using corvane::measure::NumberList;
using corvane::measure::PointedSky;
using corvane::measure::PointedSkySettings;
using corvane::measure::SignalGenerator;
using corvane::measure::SimulatedSky;

// A device argument's numbers, or a failure Soapy's factory reports. Soapy splits its arguments
// at commas, so a value's numbers are separated by colons: site=52:5:50.
std::vector<double> NumbersOf(const SoapySDR::Kwargs& args, const std::string& key, std::size_t count) {
    std::string text = args.at(key);
    std::replace(text.begin(), text.end(), ':', ',');
    std::vector<double> numbers;
    if (!NumberList(text, numbers, count))
        throw std::runtime_error("corvanesim: " + key + "=" + args.at(key) + " is not " + std::to_string(count) +
                                 " number(s) separated by colons");
    return numbers;
}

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
        MakePointedSky(args);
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
        if (generator_) {
            generator_->Retune(frequency_ - *home_);
            generator_->SetCentre(frequency_);
        }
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
        MakeGenerator();
        return reinterpret_cast<SoapySDR::Stream*>(this);
    }
    void closeStream(SoapySDR::Stream*) override { generator_.reset(); }
    int activateStream(SoapySDR::Stream*, const int, const long long, const size_t) override {
        start_ = Now();
        if (startUtc_) {
            using namespace std::chrono;
            start_ += *startUtc_ - duration<double>(system_clock::now().time_since_epoch()).count();
        }
        if (generator_ && (sky_.pointedRise || sky_.pointedLine)) MakeGenerator();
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
    // The constructing thread: the sky that follows the rotator, and the test Galaxy's line.
    void MakePointedSky(const SoapySDR::Kwargs& args) {
        PointedSkySettings pointed;
        if (args.count("site")) {
            const auto n = NumbersOf(args, "site", 3);
            pointed.site = {n[0], n[1], n[2]};
        }
        if (args.count("pointing_error")) {
            const auto n = NumbersOf(args, "pointing_error", 2);
            pointed.azError_deg = n[0];
            pointed.elError_deg = n[1];
        }
        if (args.count("collimation")) pointed.collimation_deg = NumbersOf(args, "collimation", 1)[0];
        if (args.count("dish")) pointed.dish_m = NumbersOf(args, "dish", 1)[0];
        if (args.count("hpbw")) pointed.hpbw_deg = NumbersOf(args, "hpbw", 1)[0];
        if (args.count("tsys")) pointed.tsys_K = NumbersOf(args, "tsys", 1)[0];
        if (!(pointed.tsys_K > 0 && pointed.dish_m > 0))
            throw std::runtime_error("corvanesim: tsys and dish must be > 0");
        try {
            if (auto it = args.find("rotator"); it != args.end()) {
                const auto colon = it->second.rfind(':');
                pointed.rotatorHost = it->second.substr(0, colon);
                if (colon != std::string::npos) {
                    std::vector<double> port;
                    if (!NumberList(it->second.substr(colon + 1), port, 1) || port[0] < 1 || port[0] > 65535)
                        throw std::runtime_error("corvanesim: rotator=" + it->second + " is not HOST:PORT");
                    pointed.rotatorPort = static_cast<std::uint16_t>(port[0]);
                }
                pointed_ = std::make_unique<PointedSky>(pointed);
                sky_.pointedRise = [sky = pointed_.get()](double steady_s) { return sky->RiseAt(steady_s); };
            }
            if (auto it = args.find("galaxy"); it != args.end() && it->second == "yes") {
                GalacticLineSettings g;
                g.site = pointed.site;
                g.tsys_K = pointed.tsys_K;
                if (pointed_) {
                    g.hpbw_deg = pointed_->Hpbw_deg();
                    line_ = std::make_unique<GalacticLine>(g, *pointed_);
                } else if (args.count("beam_lb")) {
                    const auto lb = NumbersOf(args, "beam_lb", 2);
                    line_ = std::make_unique<GalacticLine>(g, corvane::pointing::Galactic{lb[0], lb[1]});
                } else {
                    throw std::runtime_error("corvanesim: galaxy=yes needs rotator=HOST:PORT or beam_lb=L:B");
                }
                sky_.pointedLine = [line = line_.get()] { return line->Latest(); };
            }
        } catch (const corvane::Exception& e) {
            throw std::runtime_error("corvanesim: " + e.Message());
        }
    }

    // The generator for a stream that starts now (the pointed sky's rise is read at its samples'
    // moments of the steady clock).
    void MakeGenerator() {
        SimulatedSky sky = sky_;
        sky.steadyAtZero_s = start_;
        generator_ = std::make_unique<SignalGenerator>(sky);
        if (home_) generator_->Retune(frequency_ - *home_);
        generator_->SetCentre(frequency_);
    }

    std::unique_ptr<PointedSky> pointed_;
    std::unique_ptr<GalacticLine> line_;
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
