// Fast Gaussian noise for the simulator: xoshiro256** (Blackman and Vigna 2018) and the polar
// method of Marsaglia and Bray (1964). The simulator makes millions of samples a second, more
// than std::normal_distribution over std::mt19937 leaves time for.
#pragma once

#include <cmath>
#include <cstdint>

namespace corvane::measure {

class NormalRandom {
public:
    explicit NormalRandom(std::uint64_t seed) {
        // splitmix64 spreads any seed over the state, as the xoshiro authors advise.
        for (auto& word : s_) {
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }

    // Two independent standard normal numbers.
    void Pair(double& a, double& b) {
        double u, v, s;
        do {
            u = 2.0 * Uniform() - 1.0;
            v = 2.0 * Uniform() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        a = u * f;
        b = v * f;
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t NextWord() {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }
    double Uniform() { return static_cast<double>(NextWord() >> 11) * 0x1.0p-53; }

    std::uint64_t s_[4];
};

}  // namespace corvane::measure
