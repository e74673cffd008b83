// Reading and averaging the spectra CSV a run records.
#include "analysis/channel_averages.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "model/text_to_float.h"

namespace corvane::analysis {
namespace {

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

double Number(std::string_view field) { return TextToDouble(field, '.'); }

// The mean of a tuning's spectra, weighted by their frames.
struct Sums {
    std::vector<double> sum;
    double frames = 0;
    std::size_t spectra = 0;
    void Add(const std::vector<std::string_view>& f, std::size_t first, double weight) {
        for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += weight * Number(f[first + k]);
        frames += weight;
        ++spectra;
    }
    std::vector<double> Mean() const {
        std::vector<double> mean(sum.size());
        for (std::size_t k = 0; k < sum.size(); ++k) mean[k] = sum[k] / frames;
        return mean;
    }
};

std::vector<double> Frequencies(std::string_view line) {
    std::vector<double> f;
    const auto fields = Fields(line.substr(2));
    for (std::size_t k = 1; k < fields.size(); ++k) f.push_back(Number(fields[k]));
    return f;
}

}  // namespace

AveragedSpectrum ParseSpectraRecording(std::string_view text, const std::string& name, const SpectrumChoice& keep) {
    AveragedSpectrum s;
    Sums signal, reference;
    bool columns = false, switched = false;
    std::size_t lineNumber = 0;
    const auto fail = [&](const std::string& what) {
        throw AnalysisError("The spectra \"" + name + "\" " + what + " (line " + std::to_string(lineNumber) + ").");
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        try {
            if (line.rfind(std::string(format::kFrequencies) + ",", 0) == 0) {
                s.frequency_Hz = Frequencies(line);
                continue;
            }
            if (line.rfind(std::string(format::kReferenceFrequencies) + ",", 0) == 0) {
                s.referenceFrequency_Hz = Frequencies(line);
                continue;
            }
            if (line[0] == '#') continue;
            if (!columns) {
                switched = line.rfind(std::string(format::kSwitchedSpectraColumns) + ",", 0) == 0;
                if (!switched && line.rfind(std::string(format::kSpectraColumns) + ",", 0) != 0)
                    fail("is not a Corvane spectra recording");
                if (s.frequency_Hz.empty()) fail("is not a Corvane spectra recording");
                if (switched != !s.referenceFrequency_Hz.empty() ||
                    (switched && s.referenceFrequency_Hz.size() != s.frequency_Hz.size()))
                    fail("does not say the reference's channels of its switched spectra");
                columns = true;
                signal.sum.assign(s.frequency_Hz.size(), 0.0);
                reference.sum.assign(s.frequency_Hz.size(), 0.0);
                continue;
            }
            const auto f = Fields(line);
            const std::size_t first = switched ? 4 : 3;
            if (f.size() != first + signal.sum.size())
                fail("has a row of " + std::to_string(f.size()) + " fields, not " +
                     std::to_string(first + signal.sum.size()));
            const std::optional<double> utc = ParseUtc(std::string(f[0]));
            if (!utc) fail("has a time that is not UTC as 2026-12-12T21:13:58.250Z");
            if (switched && f[3] != format::kSignalTuning && f[3] != format::kReferenceTuning)
                fail("has a tuning that is neither signal nor reference");
            if (keep && !keep(Number(f[1]))) continue;
            const double weight = Number(f[2]);
            if (!(weight >= 1 && weight < 1e12)) fail("has a spectrum of no frames");
            if (switched && f[3] == format::kReferenceTuning) {
                reference.Add(f, first, weight);
                continue;
            }
            signal.Add(f, first, weight);
            if (signal.spectra == 1) s.firstUtc_s = *utc;
            s.lastUtc_s = *utc;
        } catch (const AnalysisError&) {
            throw;
        } catch (const Exception&) {
            fail("has a field that is not a number");
        }
    }
    if (!columns) fail("is not a Corvane spectra recording");
    const char* outside = keep ? " outside the loads' intervals" : "";
    if (signal.spectra == 0)
        fail(std::string(switched ? "holds no spectrum of the signal" : "holds no spectrum") + outside);
    if (switched && reference.spectra == 0) fail(std::string("holds no spectrum of the reference") + outside);
    for (const auto* f : {&s.frequency_Hz, &s.referenceFrequency_Hz})
        for (std::size_t k = 1; k < f->size(); ++k)
            if (!((*f)[k] > (*f)[k - 1])) fail("has channel frequencies that do not rise");
    s.spectra = signal.spectra;
    s.power = signal.Mean();
    if (switched) {
        s.referenceSpectra = reference.spectra;
        s.referencePower = reference.Mean();
    }
    for (const auto* p : {&s.power, &s.referencePower})
        for (double v : *p)
            if (!std::isfinite(v)) fail("has a channel that is not finite");
    return s;
}

AveragedSpectrum ReadSpectraRecording(const std::string& path, const SpectrumChoice& keep) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw AnalysisError("The spectra \"" + path + "\" cannot be opened.");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParseSpectraRecording(text, path, keep);
}

std::string SpectraPathOf(const std::string& powerPath) {
    using format::kPowerSuffix;
    if (powerPath.size() <= kPowerSuffix.size() ||
        powerPath.compare(powerPath.size() - kPowerSuffix.size(), kPowerSuffix.size(), kPowerSuffix))
        return "";
    return powerPath.substr(0, powerPath.size() - kPowerSuffix.size()) + std::string(format::kSpectraSuffix);
}

}  // namespace corvane::analysis
