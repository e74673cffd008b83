// A synthetic sky for tests and demonstrations: complex Gaussian noise whose power follows a
// drift scan, a gain drift and a hot/cold switch, with an optional hydrogen line, quantised as
// an RTL-SDR's 8-bit ADC quantises it. corvane-sim serves it over rtl_tcp, the SoapySDR module
// through Soapy's factory.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sim/noise_random.h"

namespace corvane::measure {

struct SimulatedSky {
    double sampleRate_Hz = 2.4e6;
    double noiseRms = 10.0;  // per component, in LSB, at the cold level without the bump
    double dcOffset = -0.1;  // the RTL-SDR's ADC sits about 0.1 LSB below the middle
    // A source drifting through the beam: the power rises by amplitude (1 = doubles) at centre.
    double bumpAmplitude = 0.0;
    double bumpFwhm_s = 60.0;
    double bumpCentre_s = 0.0;
    double gainDrift_perHour = 0.0;  // relative change of gain per hour, linear
    // A hot/cold switch: the level is cold until the first time, hot until the second, ...
    double hotRatio = 1.0;  // P_hot / P_cold
    std::vector<double> switchTimes_s;
    // A spectral line: its offset from the centre, its FWHM and its peak over the noise floor
    // (1 = the line's spectral density equals the noise's at its peak).
    double lineOffset_Hz = 0.0;
    double lineFwhm_Hz = 0.0;
    double lineAmplitude = 0.0;
    // A receiver's passband, falling towards the band's edges: y[n] = (x[n] + a x[n-1]) /
    // sqrt(1 + a^2), whose gain is (1 + a^2 + 2a cos(2 pi f/fs)) / (1 + a^2) at f from the centre.
    double bandpass = 0.0;
    std::uint64_t seed = 1;
    // A sky that answers the pointing: its rise over the cold level (1 = doubles) at a moment of
    // the steady clock, the moment of the sample at time t being steadyAtZero_s + t. Empty: none.
    std::function<double(double steady_s)> pointedRise;
    double steadyAtZero_s = 0;
};

class SignalGenerator {
public:
    explicit SignalGenerator(const SimulatedSky& sky);

    // The power gain over the cold, flat sky at time t since the start.
    double PowerFactor(double t_s) const;
    // The next samples, continuing the stream; `skip` moves the clock on first (a gap).
    void Skip(std::uint64_t samples);
    void NextBytes(std::span<std::uint8_t> iq);          // cu8, two bytes a sample
    void NextFloats(std::span<std::complex<float>> iq);  // the same 8-bit steps, full scale 1.0
    // The receiver tuned shift_Hz above where it started: the sky's line moves down by as much in
    // the band, the receiver's passband stays.
    void Retune(double shift_Hz);
    std::uint64_t Index() const { return index_; }

private:
    std::complex<double> Next();
    void MakeLineFilter(double offset_Hz);

    SimulatedSky sky_;
    NormalRandom random_;
    std::uint64_t index_ = 0;
    std::vector<std::complex<double>> taps_;     // the line's filter, empty without a line
    std::vector<std::complex<double>> history_;  // the line's noise input, a circular buffer
    std::size_t historyAt_ = 0;
    double lineScale_ = 0;
    double amplitude_ = 0;
    std::complex<double> previous_{0.0, 0.0};  // the passband's memory
};

}  // namespace corvane::measure
