// A spectral line read off an averaged spectrum: a polynomial baseline fitted over channels the
// user marks as free of the line (GSL's linear least squares) and taken off, then the line's
// peak, centre velocity, width and integral, and in kelvin the column density of the hydrogen
// it comes from.
#pragma once

#include <optional>
#include <vector>

#include "analysis/analysis_error.h"

namespace corvane::analysis {

// A spectrum that gives no line: no line-free channels to fit a baseline on, no line above the
// noise, a line running off the spectrum's edge.
class LineError : public AnalysisError {
    using AnalysisError::AnalysisError;
};

struct VelocityRange {
    double low_kms = 0, high_kms = 0;
};

struct LineAnalysis {
    std::vector<double> line;  // the spectrum less its baseline, channel by channel
    double baselineRms = 0;    // the scatter of the line-free channels about the baseline
    double peak = 0;           // in the spectrum's units (kelvin once calibrated)
    double centre_kms = 0;
    double centreError_kms = 0;
    double fwhm_kms = 0;  // peak and width from a Gaussian fitted to the line
    double fwhmError_kms = 0;
    double integral = 0;  // sum of line * channel width, in units x km/s
    double integralError = 0;
    std::optional<double> columnDensity_cm2;  // optically thin, when the spectrum is in kelvin
};

// The polynomial baseline of `order` through the channels within `lineFree`, at every channel;
// rms, when given, gets the line-free channels' scatter about it. Throws LineError for too few
// line-free channels.
std::vector<double> BaselineOf(const std::vector<double>& velocity_kms, const std::vector<double>& spectrum,
                               const std::vector<VelocityRange>& lineFree, int order, double* rms = nullptr);

// `velocity_kms` and `spectrum` channel by channel (in either order of velocity); the baseline is
// a polynomial of `order` over the channels within `lineFree`. With `inKelvin`, the column density
// follows from the integral.
LineAnalysis AnalyseLine(const std::vector<double>& velocity_kms, const std::vector<double>& spectrum,
                         const std::vector<VelocityRange>& lineFree, int order = 1, bool inKelvin = false);

}  // namespace corvane::analysis
