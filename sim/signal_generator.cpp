#include "sim/signal_generator.h"

#include <algorithm>
#include <cmath>

namespace corvane::measure {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

SignalGenerator::SignalGenerator(const SimulatedSky& sky) : sky_(sky), random_(sky.seed), centre_Hz_(sky.centre_Hz) {
    std::sort(sky_.switchTimes_s.begin(), sky_.switchTimes_s.end());
    MakeLineFilter(sky_.lineOffset_Hz);
    if (sky_.pointedLine) {
        fft_ = std::make_unique<RadixTwoFft>(kShapeFft);
        shapeInput_.assign(kShapeFft, {0.0, 0.0});
        shapeAt_ = shapeOutput_.size();  // the first sample makes the first block
    }
}

void SignalGenerator::SetCentre(double centre_Hz) {
    if (centre_Hz == centre_Hz_) return;
    centre_Hz_ = centre_Hz;
    reshape_ = true;
}

// Streaming thread, when the spectrum or the tuning changed (the pointed sky's designer sends a
// new spectrum about once a second): a filter whose power response is the spectrum's rise at
// each of the FFT's frequencies, by frequency sampling: the zero-phase impulse response of the
// square root of the rise, shortened to kShapeTaps with a Hann window (which smooths the
// response over a few of the FFT's bins, fs/kShapeFft apart) and made causal. Two FFTs: a
// fraction of a millisecond, against the seconds between designs.
void SignalGenerator::DesignShape(const LineSpectrum& spectrum) {
    const std::size_t n = kShapeFft;
    std::vector<std::complex<double>> h(n);
    bool any = false;
    for (std::size_t k = 0; k < n; ++k) {
        const double bin = k < n / 2 ? static_cast<double>(k) : static_cast<double>(k) - static_cast<double>(n);
        const double rise = spectrum.Rise(centre_Hz_ + bin * sky_.sampleRate_Hz / static_cast<double>(n));
        h[k] = std::sqrt(std::max(rise, 0.0));
        any = any || rise > 0;
    }
    if (!any) {
        shape_.clear();
        return;
    }
    fft_->Inverse(h);
    const std::size_t half = kShapeTaps / 2;
    std::vector<std::complex<double>> taps(n, {0.0, 0.0});
    for (std::size_t m = 0; m < kShapeTaps; ++m) {
        const double offset = static_cast<double>(m) - static_cast<double>(half);  // the tap's time from the middle
        const double window = 0.5 * (1 + std::cos(2 * kPi * offset / static_cast<double>(kShapeTaps)));
        taps[m] = h[(m + n - half) % n] * (window / static_cast<double>(n));
    }
    fft_->Forward(taps);
    shape_ = std::move(taps);
}

// Streaming thread: the next block of shaped noise. Overlap-save: the FFT of the last
// kShapeTaps - 1 inputs and the new ones, times the filter's response, transformed back; the
// outputs past the first kShapeTaps - 1 are the filter's, undisturbed by the circular wrap.
void SignalGenerator::ShapeBlock() {
    std::shared_ptr<const LineSpectrum> latest = sky_.pointedLine();
    if (latest != shapedFor_ || reshape_) {
        shapedFor_ = std::move(latest);
        reshape_ = false;
        if (shapedFor_)
            DesignShape(*shapedFor_);
        else
            shape_.clear();
    }
    const std::size_t n = kShapeFft, kept = kShapeTaps - 1, fresh = n - kept;
    std::copy(shapeInput_.end() - static_cast<std::ptrdiff_t>(kept), shapeInput_.end(), shapeInput_.begin());
    for (std::size_t k = kept; k < n; ++k) {
        double a, b;
        random_.Pair(a, b);
        shapeInput_[k] = {a, b};
    }
    shapeOutput_.assign(fresh, {0.0, 0.0});
    shapeAt_ = 0;
    if (shape_.empty()) return;
    std::vector<std::complex<double>> work = shapeInput_;
    fft_->Forward(work);
    for (std::size_t k = 0; k < n; ++k) {
        const std::complex<double> x = work[k], g = shape_[k];
        work[k] = {x.real() * g.real() - x.imag() * g.imag(), x.real() * g.imag() + x.imag() * g.real()};
    }
    fft_->Inverse(work);
    const double scale = 1.0 / static_cast<double>(n);
    for (std::size_t k = 0; k < fresh; ++k) shapeOutput_[k] = work[kept + k] * scale;
}

std::complex<double> SignalGenerator::NextShaped() {
    if (shapeAt_ >= shapeOutput_.size()) ShapeBlock();
    return shapeOutput_[shapeAt_++];
}

void SignalGenerator::MakeLineFilter(double offset_Hz) {
    if (!(sky_.lineAmplitude > 0 && sky_.lineFwhm_Hz > 0)) return;
    // A Gaussian filter moved to the line's offset: h(n) = exp(-n^2/(2 s^2)) has a Gaussian
    // response of sigma_f = fs/(2 pi s). The line's FWHM is its power's, the square of that
    // response, so the response is sqrt(2) wider.
    const double sigmaF = std::sqrt(2.0) * sky_.lineFwhm_Hz / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    const double s = sky_.sampleRate_Hz / (2.0 * kPi * sigmaF);
    const int half = static_cast<int>(std::ceil(4.0 * s));
    double sum = 0;
    taps_.clear();
    for (int n = -half; n <= half; ++n) {
        const double g = std::exp(-0.5 * n * n / (s * s));
        sum += g;
        taps_.push_back(g * std::polar(1.0, 2.0 * kPi * offset_Hz * n / sky_.sampleRate_Hz));
    }
    // Unit response at the line's centre, then the peak density over the noise's.
    lineScale_ = std::sqrt(sky_.lineAmplitude) / sum;
    if (history_.size() != taps_.size()) {
        history_.assign(taps_.size(), {0.0, 0.0});
        historyAt_ = 0;
    }
}

void SignalGenerator::Retune(double shift_Hz) { MakeLineFilter(sky_.lineOffset_Hz - shift_Hz); }

double SignalGenerator::PowerFactor(double t) const {
    double factor = 1.0 + sky_.gainDrift_perHour * t / 3600.0;
    if (sky_.bumpAmplitude != 0 && sky_.bumpFwhm_s > 0) {
        const double x = (t - sky_.bumpCentre_s) / sky_.bumpFwhm_s;
        factor *= 1.0 + sky_.bumpAmplitude * std::exp(-4.0 * std::log(2.0) * x * x);
    }
    if (sky_.pointedRise) factor *= 1.0 + sky_.pointedRise(sky_.steadyAtZero_s + t);
    const auto passed = std::upper_bound(sky_.switchTimes_s.begin(), sky_.switchTimes_s.end(), t);
    if ((passed - sky_.switchTimes_s.begin()) % 2 == 1) factor *= sky_.hotRatio;
    return std::max(factor, 0.0);
}

void SignalGenerator::Skip(std::uint64_t samples) {
    index_ += samples;
    amplitude_ = sky_.noiseRms * std::sqrt(PowerFactor(static_cast<double>(index_) / sky_.sampleRate_Hz));
}

std::complex<double> SignalGenerator::Next() {
    double a, b;
    random_.Pair(a, b);
    std::complex<double> x(a, b);
    if (!taps_.empty()) {
        double c, d;
        random_.Pair(c, d);
        history_[historyAt_] = {c, d};
        std::complex<double> line(0, 0);
        const std::size_t n = taps_.size();
        // history_[historyAt_] is the newest input; taps_[0] meets it.
        for (std::size_t k = 0, at = historyAt_; k < n; ++k, at = (at == 0 ? n - 1 : at - 1))
            line += taps_[k] * history_[at];
        historyAt_ = (historyAt_ + 1) % n;
        x += lineScale_ * line;
    }
    if (fft_) x += NextShaped();
    if (sky_.bandpass != 0) {
        const std::complex<double> y = (x + sky_.bandpass * previous_) / std::sqrt(1.0 + sky_.bandpass * sky_.bandpass);
        previous_ = x;
        x = y;
    }
    // The sky changes slowly against the sample rate: its level is set every 64 samples.
    if (index_ % 64 == 0)
        amplitude_ = sky_.noiseRms * std::sqrt(PowerFactor(static_cast<double>(index_) / sky_.sampleRate_Hz));
    ++index_;
    return x * amplitude_;
}

namespace {

// The 8-bit ADC of an RTL-SDR: the nearest of 256 steps, 127.5 steps being zero.
std::uint8_t Quantised(double x) { return static_cast<std::uint8_t>(std::clamp(std::round(x), 0.0, 255.0)); }

}  // namespace

void SignalGenerator::NextBytes(std::span<std::uint8_t> iq) {
    const double middle = 127.5 + sky_.dcOffset;
    for (std::size_t k = 0; k + 1 < iq.size(); k += 2) {
        const std::complex<double> x = Next();
        iq[k] = Quantised(middle + x.real());
        iq[k + 1] = Quantised(middle + x.imag());
    }
}

// The same 8-bit samples as floats, as an RTL-SDR read through SoapySDR gives them: full scale
// 1.0 is 128 steps. Quantised like the bytes, so that both simulated paths carry the ADC's
// rounding noise (1/12 of a step squared per component) and calibrate alike.
void SignalGenerator::NextFloats(std::span<std::complex<float>> iq) {
    const double middle = 127.5 + sky_.dcOffset;
    for (auto& v : iq) {
        const std::complex<double> x = Next();
        v = {static_cast<float>((Quantised(middle + x.real()) - 127.5) / 128.0),
             static_cast<float>((Quantised(middle + x.imag()) - 127.5) / 128.0)};
    }
}

}  // namespace corvane::measure
