// A synthetic sky for tests and demonstrations: complex Gaussian noise whose power follows a
// drift scan, a gain drift and a hot/cold switch, with an optional hydrogen line, quantised as
// an RTL-SDR's 8-bit ADC quantises it. corvane-sim serves it over rtl_tcp, the SoapySDR module
// through Soapy's factory.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "sim/fft.h"
#include "sim/noise_random.h"

namespace corvane::measure {

// A line's spectral density over the noise's (1 = doubles it) against the sky frequency, as the
// receiver sees it (topocentric): what a sky that follows the pointing gives the generator.
struct LineSpectrum {
    virtual ~LineSpectrum() = default;
    virtual double Rise(double skyFrequency_Hz) const = 0;
};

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
    // A line that follows the pointing (the test Galaxy's hydrogen): the newest spectrum, asked
    // for by the streaming thread once a block of the shaping filter; it must not wait long.
    // The filter is designed anew when the pointer it returns changes. Empty: none.
    std::function<std::shared_ptr<const LineSpectrum>()> pointedLine;
    double centre_Hz = 1420405751.768;  // the sky frequency the receiver is tuned to at the start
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
    // The sky frequency the receiver is tuned to now, for the line that follows the pointing.
    void SetCentre(double centre_Hz);
    std::uint64_t Index() const { return index_; }

    // The shaping filter's length in samples and the FFT it runs in.
    static constexpr std::size_t kShapeFft = 4096;
    static constexpr std::size_t kShapeTaps = kShapeFft / 2;

private:
    std::complex<double> Next();
    void MakeLineFilter(double offset_Hz);
    std::complex<double> NextShaped();
    void ShapeBlock();
    void DesignShape(const LineSpectrum& spectrum);

    SimulatedSky sky_;
    NormalRandom random_;
    std::uint64_t index_ = 0;
    std::vector<std::complex<double>> taps_;     // the line's filter, empty without a line
    std::vector<std::complex<double>> history_;  // the line's noise input, a circular buffer
    std::size_t historyAt_ = 0;
    double lineScale_ = 0;
    double amplitude_ = 0;
    std::complex<double> previous_{0.0, 0.0};  // the passband's memory
    // The line that follows the pointing: noise shaped by a filter designed from its spectrum by
    // frequency sampling, run as overlap-save fast convolution. All of it the streaming thread's.
    std::unique_ptr<RadixTwoFft> fft_;
    std::shared_ptr<const LineSpectrum> shapedFor_;  // the spectrum the filter was designed from
    bool reshape_ = false;                           // the centre moved: design again
    double centre_Hz_ = 0;
    std::vector<std::complex<double>> shape_;        // the filter's response, FFT order; empty: no line
    std::vector<std::complex<double>> shapeInput_;   // the last kShapeTaps - 1 inputs, then the new ones
    std::vector<std::complex<double>> shapeOutput_;  // the block's filtered samples
    std::size_t shapeAt_ = 0;                        // the next of them
};

}  // namespace corvane::measure
