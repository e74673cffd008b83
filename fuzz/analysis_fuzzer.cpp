// libFuzzer target: the analysis of a recording's readings (the drift-scan fit, the cross-scan
// fit, a map gridded and fitted, the hot/cold calibration and a line's baseline and fit) on
// random readings, the power and spectra recordings they are read from, the intervals and
// velocity ranges a user types, and where a kept calibration was made. Each gives an answer with
// finite figures or refuses with a reason, never a crash and never a number from a failed fit.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/channel_averages.h"
#include "analysis/cross_scan.h"
#include "analysis/drift_fit.h"
#include "analysis/line_analysis.h"
#include "analysis/map_fit.h"
#include "analysis/map_grid.h"
#include "analysis/power_recording.h"
#include "analysis/recording_analysis.h"
#include "analysis/switched_difference.h"

namespace {

void Finite(double v) {
    if (!std::isfinite(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane::analysis;
    std::vector<double> t, p;
    double now = 0;
    for (std::size_t i = 0; i + 2 <= size && t.size() < 4096; i += 2) {
        now += 0.05 + data[i] / 2550.0;  // rising times, a little uneven
        t.push_back(now);
        p.push_back(100 + data[i + 1]);
    }
    try {
        const DriftScanFit fit = FitDriftScan(t, p);
        for (double v : {fit.peak, fit.centre_s, fit.fwhm_s, fit.peakError, fit.centreError_s, fit.fwhmError_s})
            Finite(v);
    } catch (const FitError&) {
    }
    // The same readings as a cross scan over offsets in degrees, and gridded as rows of a small
    // map and fitted.
    try {
        CrossScan scan;
        for (std::size_t i = 0; i < t.size(); ++i) {
            scan.offset_deg.push_back(t[i] - now / 2);
            scan.power.push_back(p[i]);
        }
        const CrossScanFit fit = FitCrossScan(scan, data[0] % 2 ? 0.0 : 1 + data[0] / 50.0);
        for (const Measured& m : {fit.offset_deg, fit.fwhm_deg, fit.peak}) {
            Finite(m.value);
            Finite(m.error);
        }
    } catch (const FitError&) {
    }
    try {
        MapSamples samples;
        for (std::size_t i = 0; i < p.size(); ++i) {
            samples.x_deg.push_back(double(i % 32) * 0.25 - 4);
            samples.y_deg.push_back(double(i / 32) * 0.25 - 4);
            samples.value.push_back(p[i]);
        }
        const GriddedMap map = GridSamples(samples, {32, 32, -4, -4, 0.25}, {1.0});
        const MapSourceFit fit = FitMapSource(map, data[0] % 2 ? 0.0 : map.mapBeam_deg);
        for (const Measured& m : {fit.x0_deg, fit.y0_deg, fit.fwhmX_deg, fit.fwhmY_deg, fit.peak}) {
            Finite(m.value);
            Finite(m.error);
        }
    } catch (const AnalysisError&) {
    }
    std::vector<PowerReading> cold, hot;
    for (std::size_t i = 0; i < p.size(); ++i)
        (i < p.size() / 2 ? cold : hot).push_back({0, double(i), p[i], std::sqrt(p[i] / 2), data[0] / 255.0});
    try {
        const HotColdCalibration cal = CalibrateHotCold(cold, hot, 10, 290);
        for (double v : {cal.y, cal.yError, cal.receiver_K, cal.receiverError_K}) Finite(v);
    } catch (const CalibrationError&) {
    }
    try {
        std::vector<double> v;
        for (std::size_t k = 0; k < p.size(); ++k) v.push_back(-100 + double(k));
        const LineAnalysis line = AnalyseLine(v, p, {{-100, -100 + double(p.size()) / 4}}, data[0] % 4, true);
        for (double x : {line.peak, line.centre_kms, line.fwhm_kms, line.integral, *line.columnDensity_cm2}) Finite(x);
    } catch (const LineError&) {
    }
    try {
        const PowerRecording r =
            ParsePowerRecording(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz-power.csv");
        for (const PowerReading& reading : r.readings) Finite(reading.utc_s);
        // The first two readings' times bound the loads, as a user might mark them.
        if (r.readings.size() >= 2) {
            const double a = r.readings[0].elapsed_s, b = r.readings[1].elapsed_s;
            const HotColdCalibration cal =
                CalibrateRecording(r, LoadIntervals{{{0, a}}}, LoadIntervals{{{a + 1e-9, b}}}, 10, 290);
            for (double v : {cal.y, cal.yError, cal.receiver_K, cal.receiverError_K}) Finite(v);
        }
    } catch (const AnalysisError&) {
    }
    try {
        const AveragedSpectrum s =
            ParseSpectraRecording(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz-spectra.csv");
        if (s.power.size() != s.frequency_Hz.size()) std::abort();
        for (double p : s.power) Finite(p);
        if (s.Switched()) {
            if (s.referencePower.size() != s.power.size()) std::abort();
            const SwitchedSpectrum d = SwitchedSpectrumOf(s.frequency_Hz, s.power, s.referencePower,
                                                          s.referenceFrequency_Hz[0] - s.frequency_Hz[0]);
            if (d.ratio.size() != d.frequency_Hz.size() || d.foldedEnd > d.ratio.size()) std::abort();
            for (double r : d.ratio) Finite(r);
        }
    } catch (const AnalysisError&) {
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto ranges = VelocityRangesOf(text))
        for (const VelocityRange& r : *ranges)
            if (!(r.high_kms > r.low_kms)) std::abort();
    if (const auto interval = IntervalOf(text))
        if (!(interval->to_s > interval->from_s)) std::abort();
    // Several intervals of a load: each whole, none overlapping another.
    if (const auto load = IntervalsOf(text)) {
        if (load->parts.empty()) std::abort();
        for (std::size_t k = 0; k < load->parts.size(); ++k) {
            if (!(load->parts[k].to_s > load->parts[k].from_s)) std::abort();
            const LoadIntervals others{{load->parts.begin() + static_cast<std::ptrdiff_t>(k) + 1, load->parts.end()}};
            if (LoadIntervals{{load->parts[k]}}.Overlaps(others)) std::abort();
        }
    }
    // Where a kept calibration was made: read back as written, whatever its values held.
    if (const auto origin = OriginOf(text)) {
        const auto again = OriginOf(OriginText(*origin));
        if (!again || again->receiver.size() > origin->receiver.size()) std::abort();
    }
    return 0;
}
