// A radix-2 complex FFT of a fixed length for the simulator's spectral shaping, with its twiddles
// and bit reversal worked out once. The simulator's own, so that shaping noise never meets the
// planner of the measuring library's FFT library (whose planning is not thread-safe) in a
// process that runs both.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace corvane::measure {

class RadixTwoFft {
public:
    // n a power of two.
    explicit RadixTwoFft(std::size_t n) : n_(n), twiddles_(n / 2), reversed_(n) {
        constexpr double kTwoPi = 6.28318530717958647692;
        for (std::size_t k = 0; k < n / 2; ++k)
            twiddles_[k] = std::polar(1.0, -kTwoPi * static_cast<double>(k) / static_cast<double>(n));
        std::size_t bits = 0;
        while ((std::size_t{1} << bits) < n) ++bits;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t r = 0;
            for (std::size_t b = 0; b < bits; ++b)
                if (i & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
            reversed_[i] = r;
        }
    }

    std::size_t Size() const { return n_; }

    // In place: X[k] = sum x[n] exp(-2 pi i k n / N); the inverse without the 1/N.
    void Forward(std::vector<std::complex<double>>& x) const { Transform(x, false); }
    void Inverse(std::vector<std::complex<double>>& x) const { Transform(x, true); }

private:
    void Transform(std::vector<std::complex<double>>& x, bool inverse) const {
        for (std::size_t i = 0; i < n_; ++i)
            if (i < reversed_[i]) std::swap(x[i], x[reversed_[i]]);
        for (std::size_t span = 1; span < n_; span *= 2) {
            const std::size_t stride = n_ / (2 * span);
            for (std::size_t start = 0; start < n_; start += 2 * span)
                for (std::size_t k = 0; k < span; ++k) {
                    const std::complex<double> w = inverse ? std::conj(twiddles_[k * stride]) : twiddles_[k * stride];
                    const std::complex<double> v = x[start + k + span];
                    // Written out: std::complex's operator* checks for infinities on every call.
                    const std::complex<double> t(w.real() * v.real() - w.imag() * v.imag(),
                                                 w.real() * v.imag() + w.imag() * v.real());
                    x[start + k + span] = x[start + k] - t;
                    x[start + k] += t;
                }
        }
    }

    std::size_t n_;
    std::vector<std::complex<double>> twiddles_;
    std::vector<std::size_t> reversed_;
};

}  // namespace corvane::measure
