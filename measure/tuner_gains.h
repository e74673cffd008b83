// The gains an RTL-SDR's tuner can be set to. rtl_tcp's greeting names the tuner and the number
// of its gain steps but not the steps themselves: they are fixed by the tuner's driver in
// librtlsdr (osmocom rtl-sdr, tuner_r82xx.c, tuner_e4k.c, tuner_fc001x.c), and a gain asked for
// between two steps is set to the nearest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::measure {

// The tuner's gain steps in dB, ascending; empty for an unknown tuner.
std::vector<double> RtlTunerGains_dB(std::uint32_t tunerType);

// The step nearest to the gain asked for. Throws MeasureError, naming the range, for a gain
// more than a tenth of a dB outside the steps, or when there are no steps.
double NearestGainStep(const std::vector<double>& steps_dB, double asked_dB, const std::string& device);

// "0, 0.9, 1.4 … 49.6 dB" as a device's steps are listed to a user.
std::string GainStepsText(const std::vector<double>& steps_dB);

}  // namespace corvane::measure
