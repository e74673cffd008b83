#include "measure/welch_average.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "measure/measure_error.h"
#include "planning/hydrogen_line.h"

namespace corvane::measure {

namespace {

constexpr double kPi = 3.14159265358979323846;

// FFTW's planner is not thread-safe; its plans, once made, are.
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

// The two loops every frame runs, as flat runs of floats the compiler vectorises.
void WindowTail(float* in, const float* x, const float* w, const float* dcw, std::size_t n) {
#pragma omp simd
    for (std::size_t k = 0; k < n; ++k) in[k] = x[k] * w[k] - dcw[k];
}

void AddSquares(float* sum, const float* out, std::size_t n) {
#pragma omp simd
    for (std::size_t k = 0; k < n; ++k) sum[k] += out[k] * out[k];
}

}  // namespace

struct Spectrometer::Fft {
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

std::size_t FramesPerSpectrum(double seconds, double rate_Hz, std::size_t channels) {
    const double hop = static_cast<double>(channels) / 2.0;
    return static_cast<std::size_t>(std::max(1.0, std::round((seconds * rate_Hz - hop) / hop)));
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
        windowPower_ += w * w;
    }
    pending_.reserve(n_);
    sum_.assign(n_, 0.0);
    partial_.assign(2 * n_, 0.0f);
    window2_.resize(2 * n_);
    for (std::size_t i = 0; i < n_; ++i) window2_[2 * i] = window2_[2 * i + 1] = window_[i];
    dcWindow_.assign(2 * n_, 0.0f);
    fft_ = std::make_unique<Fft>(n_);
}

Spectrometer::~Spectrometer() = default;

void Spectrometer::SetOverlap(bool half) {
    hop_ = half ? n_ / 2 : n_;
    Restart();
}

void Spectrometer::Restart() {
    pending_.clear();
    frames_ = 0;
    std::fill(sum_.begin(), sum_.end(), 0.0);
    std::fill(partial_.begin(), partial_.end(), 0.0f);
    partialFrames_ = 0;
}

void Spectrometer::FlushPartial() {
    for (std::size_t i = 0; i < n_; ++i) sum_[i] += static_cast<double>(partial_[2 * i]) + partial_[2 * i + 1];
    std::fill(partial_.begin(), partial_.end(), 0.0f);
    partialFrames_ = 0;
}

// Frames are taken straight from the block where they lie in it; only the few that straddle two
// blocks are put together from the samples kept back from the last one.
void Spectrometer::Add(std::span<const Sample> x, Sample dc, std::uint64_t firstIndex, std::uint64_t lostBefore) {
    if (lostBefore > 0) Restart();
    if (pending_.empty()) nextStart_ = firstIndex;
    std::size_t at = 0;
    while (!pending_.empty()) {
        const std::size_t need = n_ - pending_.size();
        if (x.size() < need) {
            AppendPending(x, dc);
            return;
        }
        Transform(pending_, x.first(need), dc);
        if (hop_ >= pending_.size()) {
            at = hop_ - pending_.size();
            pending_.clear();
        } else {
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(hop_));
        }
    }
    for (; at + n_ <= x.size(); at += hop_) Transform({}, x.subspan(at, n_), dc);
    AppendPending(x.subspan(at), dc);
}

void Spectrometer::AppendPending(std::span<const Sample> x, Sample dc) {
    for (const Sample& s : x) pending_.push_back(s - dc);
}

void Spectrometer::Transform(std::span<const Sample> head, std::span<const Sample> tail, Sample dc) {
    if (frames_ == 0) spectrumStart_ = nextStart_;
    // Interleaved I/Q as one run of floats against a window stored twice over: no shuffles.
    float* in = reinterpret_cast<float*>(fft_->in);
    const float* w = window2_.data();
    const float* a = reinterpret_cast<const float*>(head.data());
    const std::size_t h = 2 * head.size();
#pragma omp simd
    for (std::size_t k = 0; k < h; ++k) in[k] = a[k] * w[k];  // already without its offset
    // (x - dc) w = x w - dc w, the second term made once a block.
    if (dc != dcOfWindow_) {
        dcOfWindow_ = dc;
        for (std::size_t k = 0; k < 2 * n_; k += 2) {
            dcWindow_[k] = dc.real() * w[k];
            dcWindow_[k + 1] = dc.imag() * w[k + 1];
        }
    }
    WindowTail(in + h, reinterpret_cast<const float*>(tail.data()), w + h, dcWindow_.data() + h, 2 * tail.size());
    fftwf_execute(fft_->plan);
    // Squares of re and im summed apart (one flat run again), added up per channel later.
    AddSquares(partial_.data(), reinterpret_cast<const float*>(fft_->out), 2 * n_);
    // Single precision holds a few hundred frames exactly enough; longer averages go on in double.
    if (++partialFrames_ == 256) FlushPartial();
    ++frames_;
    frameEnd_ = nextStart_ + n_;
    nextStart_ += hop_;
    if (frames_ == k_) Emit();
}

void Spectrometer::Cut() {
    if (frames_ > 0) Emit();
    Restart();
}

void Spectrometer::Emit() {
    FlushPartial();
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->firstIndex = spectrumStart_;
    spectrum->endIndex = frameEnd_;
    spectrum->frames = frames_;
    spectrum->tuning = tuning_;
    spectrum->power.resize(n_);
    // FFTW puts DC first and the negative frequencies in the upper half: turn it round so that
    // channel 0 is the lowest frequency.
    const double scale = 1.0 / (static_cast<double>(frames_) * windowPower_);
    for (std::size_t i = 0; i < n_; ++i) spectrum->power[i] = static_cast<float>(sum_[(i + n_ - n_ / 2) % n_] * scale);
    frames_ = 0;
    std::fill(sum_.begin(), sum_.end(), 0.0);
    sink_(std::move(spectrum));
}

}  // namespace corvane::measure
