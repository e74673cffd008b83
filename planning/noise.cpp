// Noise temperatures and the Friis cascade.
#include "planning/noise.h"

#include <cmath>
#include <cstdio>

#include "model/text_to_float.h"
#include "planning/physics.h"

namespace corvane {

namespace physics {
double ToDecibels(double ratio) { return 10 * std::log10(ratio); }
double FromDecibels(double dB) { return std::pow(10.0, dB / 10); }
}  // namespace physics

using namespace physics;

double NoiseTemperature(double noiseFigure_dB) { return kT0 * (FromDecibels(noiseFigure_dB) - 1); }
double NoiseFigure(double noiseTemperature_K) { return ToDecibels(1 + noiseTemperature_K / kT0); }

std::string NoiseFigureText(double noiseTemperature_K) {
    // Temperatures are compared as integers of 1e-4 K, so tiny differences between doubles do not
    // decide a match.
    const auto shown = [](double kelvin) { return std::llround(kelvin * 1e4); };
    char text[40] = "";
    // Tries 1 to 12 decimals and stops at the first text whose read-back temperature rounds the
    // same. If none matches, the 12-decimal text is returned.
    for (int decimals = 1; decimals <= 12; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, NoiseFigure(noiseTemperature_K));
        if (shown(NoiseTemperature(TextToDouble(text, '.'))) == shown(noiseTemperature_K)) break;
    }
    return text;
}

// A loss passes 1/L of the power, so a 3 dB loss passes about half.
double Stage::Gain() const { return kind == Kind::Amplifier ? FromDecibels(gain_dB) : 1 / FromDecibels(loss_dB); }

double Stage::Temperature() const {
    // (L - 1) Tphys: a 3 dB loss at 290 K adds about 289 K.
    return kind == Kind::Amplifier ? NoiseTemperature(noiseFigure_dB) : (FromDecibels(loss_dB) - 1) * physical_K;
}

Cascade FriisCascade(const std::vector<Stage>& stages) {
    Cascade c;
    double gainBefore = 1;
    for (const Stage& s : stages) {
        // Each stage's own temperature is divided by the gain of all stages before it. gainBefore
        // is updated after the share is taken, so the first stage counts in full. After a 20 dB
        // amplifier, the next share is a hundredth of its temperature. An empty chain gives 0 K
        // and 0 dB.
        const double share = s.Temperature() / gainBefore;
        c.contributions.push_back(share);
        c.temperature_K += share;
        gainBefore *= s.Gain();
    }
    c.gain_dB = ToDecibels(gainBefore);
    return c;
}

}  // namespace corvane
