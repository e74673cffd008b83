// Reading and averaging the spectra CSV a run records.
#include "analysis/channel_averages.h"

#include <cmath>

#include "analysis/recording_file.h"
#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "model/text_to_float.h"

namespace corvane::analysis {
namespace {

// Splits at every comma, with no quoting. A trailing comma yields an empty last field, and an
// empty line yields one empty field.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

// Reads with '.' as the decimal point. Line reports a failure here as a field that is not a
// number.
double Number(std::string_view field) { return TextToDouble(field, '.'); }

// The mean of a tuning's spectra, weighted by their frames.
struct Sums {
    // sum holds each channel's frame-weighted total and frames the total weight, so a spectrum of
    // 3 frames counts three times as much as one of 1.
    std::vector<double> sum;
    double frames = 0;
    std::size_t spectra = 0;
    void Add(const std::vector<std::string_view>& f, std::size_t first, double weight) {
        // f must hold sum.size() values from first on; Row checks the row's width before calling.
        for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += weight * Number(f[first + k]);
        frames += weight;
        ++spectra;
    }
    // Finish calls this only for a tuning with at least one spectrum, and Row accepts only weights
    // of 1 or more, so frames is never zero here.
    std::vector<double> Mean() const {
        std::vector<double> mean(sum.size());
        for (std::size_t k = 0; k < sum.size(); ++k) mean[k] = sum[k] / frames;
        return mean;
    }
};

std::vector<double> Frequencies(std::string_view line) {
    std::vector<double> f;
    // Skips the line's first two characters and its first field, the key; every later field is a
    // channel frequency.
    const auto fields = Fields(line.substr(2));
    for (std::size_t k = 1; k < fields.size(); ++k) f.push_back(Number(fields[k]));
    return f;
}

// Reads a spectra recording line by line: its channels from the header, the columns line that
// says whether it switched, then each spectrum into the sums of its tuning.
class SpectraReader {
public:
    SpectraReader(const std::string& name, const SpectrumChoice& keep) : name_(name), keep_(keep) {}

    void Line(std::string_view line) {
        // lineNumber_ counts every line, blank ones too, so messages point at the file's own line.
        // A trailing '\r' from CRLF files is dropped.
        ++lineNumber_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) return;
        try {
            if (line[0] == '#')
                HeaderLine(line);
            else if (!columns_)
                ColumnsLine(line);
            else
                Row(line);
        } catch (const AnalysisError&) {
            throw;
        } catch (const Exception&) {
            Fail("has a field that is not a number");
        }
    }

    // Call once, after the last line: it moves the averaged spectrum out.
    AveragedSpectrum Finish() {
        if (!columns_) Fail("is not a Corvane spectra recording");
        const char* outside = keep_ ? " outside the loads' intervals" : "";
        if (signal_.spectra == 0)
            Fail(std::string(switched_ ? "holds no spectrum of the signal" : "holds no spectrum") + outside);
        if (switched_ && reference_.spectra == 0) Fail(std::string("holds no spectrum of the reference") + outside);
        // Both the signal's and the reference's channels must rise strictly; an equal or NaN
        // neighbour fails.
        for (const auto* f : {&s_.frequency_Hz, &s_.referenceFrequency_Hz})
            for (std::size_t k = 1; k < f->size(); ++k)
                if (!((*f)[k] > (*f)[k - 1])) Fail("has channel frequencies that do not rise");
        s_.spectra = signal_.spectra;
        s_.power = signal_.Mean();
        if (switched_) {
            s_.referenceSpectra = reference_.spectra;
            s_.referencePower = reference_.Mean();
        }
        // referencePower is empty for a run that did not switch, so only the signal is checked
        // then.
        for (const auto* p : {&s_.power, &s_.referencePower})
            for (double v : *p)
                if (!std::isfinite(v)) Fail("has a channel that is not finite");
        return std::move(s_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw AnalysisError("The spectra \"" + name_ + "\" " + what + " (line " + std::to_string(lineNumber_) + ").");
    }

    // Between rows, the channels of the rows that follow: those of another centre than the
    // first's are not averaged with them.
    void HeaderLine(std::string_view line) {
        const bool frequencies = line.rfind(std::string(format::kFrequencies) + ",", 0) == 0;
        const bool offsets = line.rfind(std::string(format::kFrequencyOffsets) + ",", 0) == 0;
        // Before the columns line, the first frequencies set the channels. After it, each
        // frequencies or offsets line says whether the rows that follow share the first centre:
        // offsets always count as another centre, frequencies only when they differ exactly.
        if (columns_) {
            if (frequencies || offsets) otherCentre_ = offsets || Frequencies(line) != s_.frequency_Hz;
        } else if (frequencies) {
            s_.frequency_Hz = Frequencies(line);
        } else if (offsets) {
            offsets_ = true;
        } else if (line.rfind(std::string(format::kReferenceFrequencies) + ",", 0) == 0) {
            s_.referenceFrequency_Hz = Frequencies(line);
        } else if (std::string key, value; format::ParseHeaderLine(line, key, value) && key == format::kRun) {
            s_.run = value;
        }
    }

    void ColumnsLine(std::string_view line) {
        // The first non-header line is the columns line, and it fixes the layout of every row
        // after it.
        switched_ = line.rfind(std::string(format::kSwitchedSpectraColumns) + ",", 0) == 0;
        if (!switched_ && line.rfind(std::string(format::kSpectraColumns) + ",", 0) != 0)
            Fail("is not a Corvane spectra recording");
        if (s_.frequency_Hz.empty() && offsets_)
            Fail(
                "has no channel frequencies: it was measured from a recording that does not say its centre "
                "(replay that with its frequency given)");
        if (s_.frequency_Hz.empty()) Fail("is not a Corvane spectra recording");
        // A switched recording must give reference frequencies, as many as the signal's; one that
        // did not switch must give none.
        if (switched_ != !s_.referenceFrequency_Hz.empty() ||
            (switched_ && s_.referenceFrequency_Hz.size() != s_.frequency_Hz.size()))
            Fail("does not say the reference's channels of its switched spectra");
        columns_ = true;
        // Both sums are sized now, so Row's width check uses the channel count.
        signal_.sum.assign(s_.frequency_Hz.size(), 0.0);
        reference_.sum.assign(s_.frequency_Hz.size(), 0.0);
    }

    void Row(std::string_view line) {
        const auto f = Fields(line);
        // Each row starts with the time, elapsed seconds and frames, plus the tuning in a switched
        // run; the channels follow.
        const std::size_t first = switched_ ? 4 : 3;
        if (f.size() != first + signal_.sum.size())
            Fail("has a row of " + std::to_string(f.size()) + " fields, not " +
                 std::to_string(first + signal_.sum.size()));
        if (f[0].empty()) Fail(format::NoUtcText());
        const std::optional<double> utc = ParseUtc(std::string(f[0]));
        if (!utc) Fail("has a time that is not UTC as 2026-12-12T21:13:58.250Z");
        if (switched_ && f[3] != format::kSignalTuning && f[3] != format::kReferenceTuning)
            Fail("has a tuning that is neither signal nor reference");
        // Rows are validated before the choice, so a malformed row outside the chosen intervals
        // still fails; rows not chosen are counted nowhere.
        if (keep_ && !keep_(Number(f[1]))) return;
        // Rows at another centre are counted but not averaged, until a later header line brings
        // back the first centre's frequencies.
        if (otherCentre_) {
            ++s_.otherCentreSpectra;
            return;
        }
        const double weight = Number(f[2]);
        // Written as !(...) so that a NaN weight fails too.
        if (!(weight >= 1 && weight < 1e12)) Fail("has a spectrum of no frames");
        if (switched_ && f[3] == format::kReferenceTuning) {
            reference_.Add(f, first, weight);
            return;
        }
        signal_.Add(f, first, weight);
        // Only signal spectra set the time span; reference spectra do not move it.
        if (signal_.spectra == 1) s_.firstUtc_s = *utc;
        s_.lastUtc_s = *utc;
    }

    // name_ and keep_ are references: the reader must not outlive the arguments it was built from,
    // as holds in the two functions below.
    const std::string& name_;
    const SpectrumChoice& keep_;
    AveragedSpectrum s_;
    Sums signal_, reference_;
    bool columns_ = false, switched_ = false;
    bool offsets_ = false;      // the header gave offsets from an unknown centre
    bool otherCentre_ = false;  // the rows now are of another centre than the first's
    std::size_t lineNumber_ = 0;
};

}  // namespace

AveragedSpectrum ParseSpectraRecording(std::string_view text, const std::string& name, const SpectrumChoice& keep) {
    SpectraReader reader(name, keep);
    // Splits on '\n'; the last line need not end with one, and a trailing newline adds no empty
    // line.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        reader.Line(text.substr(at, end - at));
        at = end + 1;
    }
    return reader.Finish();
}

AveragedSpectrum ReadSpectraRecording(const std::string& path, const SpectrumChoice& keep) {
    // The same reader, fed line by line by RecordingFile, with the path as the name in messages.
    RecordingFile file(path, "spectra");
    SpectraReader reader(path, keep);
    std::string_view line;
    while (file.NextLine(line)) reader.Line(line);
    return reader.Finish();
}

std::string SpectraPathOf(const std::string& powerPath) {
    using format::kPowerSuffix;
    // The name needs a non-empty stem before the power suffix; a name that is only the suffix, or
    // that ends otherwise, gives an empty path.
    if (powerPath.size() <= kPowerSuffix.size() ||
        powerPath.compare(powerPath.size() - kPowerSuffix.size(), kPowerSuffix.size(), kPowerSuffix))
        return "";
    return powerPath.substr(0, powerPath.size() - kPowerSuffix.size()) + std::string(format::kSpectraSuffix);
}

}  // namespace corvane::analysis
