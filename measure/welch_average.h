// Averaged power spectra by Welch's method (1967) with FFTW: Hann-windowed frames of N channels
// overlapping by half, K frames averaged, the DC offset removed, channels from the lowest frequency up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "measure/frequency_switching.h"
#include "measure/iq_block.h"

namespace corvane::measure {

inline constexpr std::size_t kMinChannels = 256;
inline constexpr std::size_t kMaxChannels = 65536;

struct Spectrum {
    std::uint64_t firstIndex = 0;  // first and one past the last sample that went in
    std::uint64_t endIndex = 0;
    std::size_t frames = 0;
    Tuning tuning = Tuning::kOnly;  // which centre, when the run switches between two
    // Mean power per channel in the units of total power (LSB^2): white noise of power P reads
    // P in every channel. Channel k is centre + (k - N/2) fs/N.
    std::vector<float> power;
};

// The frequency of each channel, and its radio velocity of the 21 cm line (v = c (1 - f/f0)).
std::vector<double> ChannelFrequencies_Hz(std::size_t channels, double centre_Hz, double sampleRate_Hz);
std::vector<double> ChannelVelocities_kms(const std::vector<double>& frequencies_Hz);

// Frames of N channels, overlapping by half, that fill the given time at the given rate.
std::size_t FramesPerSpectrum(double seconds, double rate_Hz, std::size_t channels);

class Spectrometer {
public:
    using Sink = std::function<void(std::shared_ptr<const Spectrum>)>;
    // Makes the FFTW plan once, here. Throws MeasureError for a channel count outside 256-65 536
    // or no frames.
    Spectrometer(std::size_t channels, std::size_t framesPerSpectrum, Sink sink);
    ~Spectrometer();
    Spectrometer(const Spectrometer&) = delete;
    Spectrometer& operator=(const Spectrometer&) = delete;

    // Adds samples from firstIndex on with the offset dc removed. A gap drops the frame and the
    // spectrum in progress, so that no spectrum straddles a gap.
    void Add(std::span<const Sample> x, Sample dc, std::uint64_t firstIndex, std::uint64_t lostBefore);
    // 50 % overlap by default; 0 for the non-overlapping frames whose scatter is exactly 1/sqrt(K).
    void SetOverlap(bool half);
    // The samples stop here and go on later (the other tuning's turn): the frame in progress is
    // dropped, the spectrum in progress goes on.
    void DropFrame() { pending_.clear(); }
    // The tuning changes here: the spectrum in progress ends early with the frames it has (none:
    // nothing is made), and the frame in progress is dropped.
    void Cut();
    // Marks the spectra it makes.
    void SetTuning(Tuning tuning) { tuning_ = tuning; }

    std::size_t Channels() const { return n_; }
    std::size_t FramesPerSpectrum() const { return k_; }

private:
    // One frame: head (offset removed already) followed by tail (offset dc still in it).
    void Transform(std::span<const Sample> head, std::span<const Sample> tail, Sample dc);
    void AppendPending(std::span<const Sample> x, Sample dc);
    void Restart();
    void FlushPartial();
    void Emit();

    std::size_t n_;
    std::size_t k_;
    Sink sink_;
    std::size_t hop_;
    std::vector<float> window_;
    double windowPower_ = 0;       // sum of w^2
    std::vector<Sample> pending_;  // samples of the next frame not yet complete, offset removed
    std::uint64_t nextStart_ = 0;  // the next frame's first sample
    std::vector<double> sum_;
    std::vector<float> partial_;   // the last frames' squares of re and im, before they join sum_
    std::vector<float> window2_;   // the window, each value twice, for interleaved I/Q
    std::vector<float> dcWindow_;  // the offset times the window
    Sample dcOfWindow_{0.0f, 0.0f};
    std::size_t partialFrames_ = 0;
    std::size_t frames_ = 0;
    std::uint64_t spectrumStart_ = 0;
    std::uint64_t frameEnd_ = 0;  // one past the last frame's last sample
    Tuning tuning_ = Tuning::kOnly;
    struct Fft;
    std::unique_ptr<Fft> fft_;
};

}  // namespace corvane::measure
