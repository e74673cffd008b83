/*
 * Turns a stream of complex samples into averaged power spectra. Add copies each block, minus its
 * DC offset, into a frame buffer. Each full frame is windowed, transformed by the FFTW plan in
 * Fft, and its squared magnitudes are added into sum_. After k_ frames, Transform scales and
 * reorders the sums and hands a Spectrum to the sink. Frames advance by hop_ samples, half a frame
 * by default, and the overlapping part is kept for the next frame. A loss reported before a block
 * discards both the partial frame and the partial average.
 */
#include "spectrometer.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "hydrogen_line.h"
#include "measure_error.h"

namespace corvane::measure {

namespace {

constexpr double kPi = 3.14159265358979323846;

// FFTW's planner is not thread-safe; its plans, once made, are.
std::mutex& PlannerMutex() {
    // A function-local static is built once, on first use, and is shared by every Fft, so plans
    // are made and destroyed one at a time across all instances.
    static std::mutex m;
    return m;
}

}  // namespace

struct Spectrometer::Fft {
    // The arrays are allocated before planning because FFTW_MEASURE runs trial transforms on them,
    // overwriting their contents, and can make construction slow.
    explicit Fft(std::size_t n) : in(fftwf_alloc_complex(n)), out(fftwf_alloc_complex(n)) {
        std::lock_guard lock(PlannerMutex());
        plan = fftwf_plan_dft_1d(static_cast<int>(n), in, out, FFTW_FORWARD, FFTW_MEASURE);
    }
    ~Fft() {
        std::lock_guard lock(PlannerMutex());
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
    fftwf_complex* in;
    fftwf_complex* out;
    fftwf_plan plan;
};

// Channel k lies at centre + (k - N/2)·fs/N. For example, N = 1024 and fs = 2.048 MHz give 2 kHz
// channels, with channel 0 at centre - 1.024 MHz and channel 512 at the centre.
std::vector<double> ChannelFrequencies_Hz(std::size_t channels, double centre_Hz, double sampleRate_Hz) {
    std::vector<double> f(channels);
    const double width = sampleRate_Hz / static_cast<double>(channels);
    for (std::size_t k = 0; k < channels; ++k)
        f[k] = centre_Hz + (static_cast<double>(k) - static_cast<double>(channels / 2)) * width;
    return f;
}

std::vector<double> ChannelVelocities_kms(const std::vector<double>& frequencies_Hz) {
    std::vector<double> v(frequencies_Hz.size());
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = hi::RadioVelocity_kms(frequencies_Hz[k]);
    return v;
}

Spectrometer::Spectrometer(std::size_t channels, std::size_t framesPerSpectrum, Sink sink)
    : n_(channels), k_(framesPerSpectrum), sink_(std::move(sink)), hop_(channels / 2) {
    if (channels < kMinChannels || channels > kMaxChannels)
        throw MeasureError("a spectrum has 256 to 65 536 channels, not " + std::to_string(channels));
    if (framesPerSpectrum < 1) throw MeasureError("a spectrum averages at least one frame");
    window_.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) {
        // The periodic Hann window, whose 50 % overlapped copies add to a constant.
        const double w = 0.5 * (1.0 - std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n_)));
        window_[i] = static_cast<float>(w);
        // The sum of w² later divides the summed power, so that white noise of power P reads P in
        // every channel.
        windowPower_ += w * w;
    }
    frame_.resize(n_);
    sum_.assign(n_, 0.0);
    fft_ = std::make_unique<Fft>(n_);
}

Spectrometer::~Spectrometer() = default;

// Restart is needed because the samples kept in frame_ were laid out for the old hop.
void Spectrometer::SetOverlap(bool half) {
    hop_ = half ? n_ / 2 : n_;
    Restart();
}

void Spectrometer::Restart() {
    filled_ = 0;
    frames_ = 0;
    std::fill(sum_.begin(), sum_.end(), 0.0);
}

void Spectrometer::Add(std::span<const Sample> x, Sample dc, std::uint64_t firstIndex, std::uint64_t lostBefore) {
    // Dropping the partial frame and sum here means no frame or spectrum mixes samples from both
    // sides of the loss.
    if (lostBefore > 0) Restart();
    std::size_t at = 0;
    while (at < x.size()) {
        // frameStart_ is set here only when a frame begins empty; after an overlapped transform,
        // Transform has already advanced it by hop_.
        if (filled_ == 0) frameStart_ = firstIndex + at;
        if (frames_ == 0 && filled_ == 0) spectrumStart_ = frameStart_;
        // This takes as much as fits. With n_ = 1024, filled_ = 512 and a 300-sample block, 300
        // samples are copied and the frame waits for the next block.
        const std::size_t n = std::min(n_ - filled_, x.size() - at);
        for (std::size_t k = 0; k < n; ++k) frame_[filled_ + k] = x[at + k] - dc;
        filled_ += n;
        at += n;
        if (filled_ == n_) Transform();
    }
}

void Spectrometer::Transform() {
    for (std::size_t i = 0; i < n_; ++i) {
        fft_->in[i][0] = frame_[i].real() * window_[i];
        fft_->in[i][1] = frame_[i].imag() * window_[i];
    }
    fftwf_execute(fft_->plan);
    for (std::size_t i = 0; i < n_; ++i)
        sum_[i] += static_cast<double>(fft_->out[i][0]) * fft_->out[i][0] +
                   static_cast<double>(fft_->out[i][1]) * fft_->out[i][1];
    ++frames_;
    // The end is taken before frameStart_ moves on, so it is one past this frame's last sample.
    const std::uint64_t frameEnd = frameStart_ + n_;
    // The next frame starts hop_ samples on: keep the overlapping part.
    if (hop_ < n_) std::memmove(frame_.data(), frame_.data() + hop_, (n_ - hop_) * sizeof(Sample));
    filled_ = n_ - hop_;
    frameStart_ += hop_;
    if (frames_ < k_) return;
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->firstIndex = spectrumStart_;
    spectrum->endIndex = frameEnd;
    spectrum->frames = frames_;
    spectrum->power.resize(n_);
    // FFTW puts DC first and the negative frequencies in the upper half: turn it round so that
    // channel 0 is the lowest frequency.
    const double scale = 1.0 / (static_cast<double>(frames_) * windowPower_);
    // Output channel i reads bin (i + N/2) mod N. For N = 256, channel 0 takes bin 128 (the most
    // negative frequency) and channel 128 takes bin 0 (DC).
    for (std::size_t i = 0; i < n_; ++i) spectrum->power[i] = static_cast<float>(sum_[(i + n_ - n_ / 2) % n_] * scale);
    frames_ = 0;
    std::fill(sum_.begin(), sum_.end(), 0.0);
    // The next spectrum starts where the next frame, already partly filled by the overlap, begins.
    spectrumStart_ = frameStart_;
    sink_(std::move(spectrum));
}

}  // namespace corvane::measure
