// The spectra a run records ("<start>-spectra.csv") read back and averaged: the channels'
// frequencies from the header, and the mean of every spectrum, weighted by its frames. A
// frequency-switched run's signal and reference spectra are averaged apart.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_error.h"

namespace corvane::analysis {

struct AveragedSpectrum {
    std::vector<double> frequency_Hz;      // channel by channel, rising
    std::vector<double> power;             // mean power per channel, ADC LSB^2
    double firstUtc_s = 0, lastUtc_s = 0;  // of the spectra averaged
    std::size_t spectra = 0;
    // A frequency-switched run's reference: its channels' frequencies and mean power (empty for
    // a run that did not switch), and how many of its spectra went in.
    std::vector<double> referenceFrequency_Hz;
    std::vector<double> referencePower;
    std::size_t referenceSpectra = 0;
    // Spectra left out because they were measured at another centre than the first (a replay of
    // a recording of several captures): only the first centre's are averaged.
    std::size_t otherCentreSpectra = 0;
    std::string run;  // the run's identifier, as its power recording has it; empty in older recordings
    bool Switched() const { return !referenceFrequency_Hz.empty(); }
};

// Raises AnalysisError, naming the recording and the line, for a text that is not a Corvane
// spectra recording, a row of another width, or one with no spectrum at all.
// `keep` chooses the spectra by their elapsed time (s from the start); without it every one is
// averaged.
using SpectrumChoice = std::function<bool(double elapsed_s)>;
AveragedSpectrum ParseSpectraRecording(std::string_view text, const std::string& name, const SpectrumChoice& keep = {});
AveragedSpectrum ReadSpectraRecording(const std::string& path, const SpectrumChoice& keep = {});

// The spectra recorded beside a power recording: "...-power.csv" -> "...-spectra.csv"; empty
// for a name not ending so.
std::string SpectraPathOf(const std::string& powerPath);

}  // namespace corvane::analysis
