// Noise figure and noise temperature, and the Friis cascade of a receiver chain.
#pragma once

#include <string>
#include <vector>

namespace corvane {

// Te = T0 (10^(NF/10) - 1), T0 = 290 K; and back.
double NoiseTemperature(double noiseFigure_dB);
double NoiseFigure(double noiseTemperature_K);

// The shortest noise-figure text (dB, "." decimals) whose noise temperature rounds to the same
// 4 decimals as `noiseTemperature_K`: the most a window shows of a temperature.
std::string NoiseFigureText(double noiseTemperature_K);

// One stage of a receiver chain: an amplifier (gain and noise figure) or a matched passive loss
// at a physical temperature, which has G = 1/L and Te = (L - 1) Tphys.
struct Stage {
    enum class Kind { Amplifier, Loss };
    std::string name;
    Kind kind = Kind::Amplifier;
    double gain_dB = 0;         // amplifier
    double noiseFigure_dB = 0;  // amplifier
    double loss_dB = 0;         // loss, >= 0
    double physical_K = 290;    // loss

    double Gain() const;         // linear available gain
    double Temperature() const;  // its own noise temperature at its input, K
};

struct Cascade {
    double temperature_K = 0;           // the whole chain referred to its input
    std::vector<double> contributions;  // each stage's share, referred to the chain's input
    double gain_dB = 0;                 // the chain's gain
};

// T = T1 + T2/G1 + T3/(G1 G2) + ...
Cascade FriisCascade(const std::vector<Stage>& stages);

}  // namespace corvane
