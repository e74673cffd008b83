// Frequency switching for a spectral line: the receiver is retuned back and forth between the
// signal's centre and a reference centre a fixed offset away, the two kinds of spectra averaged
// apart, and (signal - reference) / reference taken channel by channel. The receiver's bandpass
// is the same in both and divides out; the line is left, with a negative image of itself the
// offset away (Wilson, Rohlfs & Huttemeister, Tools of Radio Astronomy, on switched receivers;
// folding as the Green Bank Observatory's dysh does it for in-band switching).
//
// Which samples belong to which tuning is told by their place on the run's sample clock: the
// run spends `period` on each centre in turn, and drops the first `settle` of each from the
// spectra, for the tuner to settle and for the samples already on their way (an rtl_tcp server
// sends 131 072 at a time) to pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::measure {

enum class Tuning : std::uint8_t { kOnly, kSignal, kReference };

struct FrequencySwitching {
    double offset_Hz = 0;  // reference centre less signal centre; 0: no switching
    double period_s = 2;   // on each centre in turn
    double settle_s = 0;   // left out after each change; 0: SettleTime_s() chooses
    bool On() const { return offset_Hz != 0; }
};

// The time left out after each change unless one is given: at least 0.2 s, and three of rtl_tcp's
// 131 072-sample buffers at the rate.
double SettleTime_s(const FrequencySwitching& switching, double sampleRate_Hz);

// "reference at +1.000000 MHz, 2 s on each, the first 0.2 s after each change left out".
std::string SwitchingText(const FrequencySwitching& switching, double sampleRate_Hz);

// The tunings of a switched run on its sample clock: signal first.
class SwitchingSchedule {
public:
    // Throws MeasureError when the settling time leaves no half of each period.
    SwitchingSchedule(const FrequencySwitching& switching, double sampleRate_Hz);

    Tuning At(std::uint64_t index) const { return (index / period_) % 2 == 0 ? Tuning::kSignal : Tuning::kReference; }
    // Whether a sample goes into the spectra: past the settling time of its period.
    bool Settled(std::uint64_t index) const { return index % period_ >= settle_; }
    // The first sample of the next period after index.
    std::uint64_t NextChange(std::uint64_t index) const { return (index / period_ + 1) * period_; }
    // The first settled sample at or after index.
    std::uint64_t NextSettled(std::uint64_t index) const {
        return Settled(index) ? index : index - index % period_ + settle_;
    }
    std::uint64_t SettleSamples() const { return settle_; }

private:
    std::uint64_t period_;
    std::uint64_t settle_;
};

}  // namespace corvane::measure
