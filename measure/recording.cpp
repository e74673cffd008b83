#include "measure/recording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "measure/measure_error.h"
#include "model/number_format.h"

namespace corvane::measure {
using analysis::FormatUtc;
using analysis::FormatUtcCompact;

namespace fs = std::filesystem;

double RawBytesPerHour(double sampleRate_Hz, SigmfType type) {
    return sampleRate_Hz * 3600.0 * static_cast<double>(SampleBytes(type));
}

namespace {

// Numbers in the files have "." as their decimal point whatever the locale: a window runs in
// the user's, and a "," would split a CSV column in two.
std::string Number(double value, int decimals) { return FormatFloat("%." + std::to_string(decimals) + "f", value); }

// Shortest text of so many significant digits.
std::string Significant(double value, int digits = 9) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
    return std::string(text, end);
}

std::string Why(int error) {
    if (error == ENOSPC) return "the disk is full";
    if (error == EDQUOT) return "the disk quota is used up";
    if (error == ENOENT) return "the folder has gone";
    return std::strerror(error);
}

}  // namespace

Recorder::Recorder(const RecordingSettings& settings, const RunDescription& run) : run_(run), folder_(settings.folder) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec || !fs::is_directory(folder_))
        throw MeasureError("cannot record into \"" + folder_ + "\": " + (ec ? ec.message() : "it is not a folder"));
    // Two runs started in the same second get "-2", "-3", ... rather than one over the other.
    std::string base = (fs::path(folder_) / FormatUtcCompact(run.startUtc_s)).string();
    for (int k = 2; fs::exists(base + "-power.csv", ec) && k < 1000; ++k)
        base = (fs::path(folder_) / (FormatUtcCompact(run.startUtc_s) + "-" + std::to_string(k))).string();
    powerPath_ = base + "-power.csv";
    spectraPath_ = base + "-spectra.csv";
    power_ = Create(powerPath_);
    spectra_ = Create(spectraPath_);
    using namespace analysis::format;
    std::string head = std::string(kPowerTitle) + " (" + EscapeHeaderValue(run.recorder) + ")\n";
    head += HeaderLine(kSource, run.source);
    head += HeaderLine(kCentre, Number(run.centre_Hz, 0));
    head += HeaderLine(kSampleRate, Number(run.sampleRate_Hz, 3));
    head += HeaderLine(kTau, Significant(run.tau_s));
    head += HeaderLine(kGain, std::isnan(run.gain_dB) ? std::string(kAutomaticGain) : Number(run.gain_dB, 1));
    head += HeaderLine(kStartUtc, FormatUtc(run.startUtc_s, 6));
    head += HeaderLine(kSamples, std::string(DatatypeName(run.rawType)) + ", " + ScalingText(run.rawType));
    head += HeaderLine(kPower, "mean I^2+Q^2 per sample after the DC offset is removed, in ADC LSB^2 (not calibrated)");
    if (!run.calibration.empty()) head += HeaderLine(kCalibration, run.calibration);
    const bool switched = run.switching.On();
    const std::string switching =
        switched ? HeaderLine(kSwitching, SwitchingText(run.switching, run.sampleRate_Hz)) : "";
    head += switching;
    head += HeaderLine(kTimes, "the middle of each integration; a gap row gives the samples lost before the next row");
    Put(power_.get(), head + std::string(kPowerColumns) + "\n", powerPath_);
    std::string spectraHead = std::string(kSpectraTitle) + " (" + EscapeHeaderValue(run.recorder) +
                              "): " + std::to_string(run.channels) +
                              " channels, Hann window, 50 % overlap, mean power per channel in ADC LSB^2\n";
    spectraHead += HeaderLine(kSource, run.source) + switching + std::string(kFrequencies);
    for (double f : ChannelFrequencies_Hz(run.channels, run.centre_Hz, run.sampleRate_Hz))
        spectraHead += "," + Number(f, 1);
    // A switched run's rows say their tuning; the reference's channels lie the offset higher.
    if (switched) {
        spectraHead += "\n" + std::string(kReferenceFrequencies);
        for (double f : ChannelFrequencies_Hz(run.channels, run.centre_Hz + run.switching.offset_Hz, run.sampleRate_Hz))
            spectraHead += "," + Number(f, 1);
    }
    spectraHead += "\n" + std::string(switched ? kSwitchedSpectraColumns : kSpectraColumns);
    for (std::size_t k = 0; k < run.channels; ++k) spectraHead += ",ch" + std::to_string(k);
    Put(spectra_.get(), spectraHead + "\n", spectraPath_);
    if (settings.raw) {
        rawBase_ = base;
        raw_ = Create(base + ".sigmf-data");
        meta_.type = run.rawType;
        meta_.sampleRate_Hz = run.sampleRate_Hz;
        meta_.description = "Corvane raw I/Q from " + run.source;
        // The tunings follow the sample index, so the schedule is all a reader needs to part them.
        if (switched)
            meta_.description +=
                "; frequency-switched, signal first: " + SwitchingText(run.switching, run.sampleRate_Hz);
        meta_.captures.push_back({0, run.centre_Hz, run.startUtc_s, 0});
        WriteMeta();
        rawBytes_.resize(65536 * SampleBytes(run.rawType));
    }
    Sync();
}

Recorder::~Recorder() {
    try {
        Sync();
    } catch (const MeasureError&) {
        // Already reported by the last write; closing still releases the files.
    }
}

Recorder::File Recorder::Create(const std::string& path) {
    File f(std::fopen(path.c_str(), "wx"));  // never over an existing recording
    if (!f) throw MeasureError("cannot record into \"" + path + "\": " + Why(errno));
    return f;
}

void Recorder::Put(std::FILE* f, const std::string& text, const std::string& path) {
    const long before = std::ftell(f);
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) {
        const int error = errno;
        // Whatever part of the rows got out is taken back, so that the file ends on a whole row.
        if (before >= 0 && ::ftruncate(::fileno(f), before) != 0) {
            // Nothing more to do: a reader skips a last line without its newline.
        }
        throw MeasureError("the recording \"" + path + "\" stopped: " + Why(error));
    }
    bytes_ += text.size();
}

double Recorder::Utc(std::uint64_t index) const { return run_.startUtc_s + Elapsed(index); }
double Recorder::Elapsed(std::uint64_t index) const { return static_cast<double>(index) / run_.sampleRate_Hz; }

void Recorder::WriteIntegration(const Integration& in) {
    std::string rows;
    if (in.lostBefore > 0) {
        const std::uint64_t gapStart = in.firstIndex - std::min(in.firstIndex, in.lostBefore);
        rows += FormatUtc(Utc(gapStart)) + "," + Number(Elapsed(gapStart), 4) + ",,,,0,gap," +
                std::to_string(in.lostBefore) + "\n";
    }
    if (in.samples == 0) {  // the run ended in the gap
        Put(power_.get(), rows, powerPath_);
        return;
    }
    const double middle = static_cast<double>(in.firstIndex) + static_cast<double>(in.samples) / 2.0;
    const double elapsed = middle / run_.sampleRate_Hz;
    rows += FormatUtc(run_.startUtc_s + elapsed) + "," + Number(elapsed, 4) + "," + Significant(in.power) + "," +
            Number(in.adcRms, 4) + "," + Significant(in.clippedFraction) + "," + std::to_string(in.samples) + "," +
            (in.clippedFraction > 0 ? "clip" : "") + ",0\n";
    Put(power_.get(), rows, powerPath_);
}

void Recorder::WriteSpectrum(const Spectrum& s) {
    const double elapsed =
        (static_cast<double>(s.firstIndex) + static_cast<double>(s.endIndex)) / 2.0 / run_.sampleRate_Hz;
    std::string row = FormatUtc(run_.startUtc_s + elapsed) + "," + Number(elapsed, 4) + "," + std::to_string(s.frames);
    if (s.tuning != Tuning::kOnly)
        row += "," + std::string(s.tuning == Tuning::kSignal ? analysis::format::kSignalTuning
                                                             : analysis::format::kReferenceTuning);
    for (float p : s.power) row += "," + Significant(p, 7);
    Put(spectra_.get(), row + "\n", spectraPath_);
}

void Recorder::WriteCalibration(const std::string& text) {
    Put(power_.get(), analysis::format::HeaderLine(analysis::format::kCalibration, text), powerPath_);
}

void Recorder::WriteMeta() {
    // A new metadata file replaces the old one whole, so a reader never sees half of it.
    const std::string path = rawBase_ + ".sigmf-meta", temporary = path + ".part";
    {
        File f(std::fopen(temporary.c_str(), "w"));
        if (!f) throw MeasureError("cannot write \"" + temporary + "\": " + Why(errno));
        const std::string json = SigmfMetaJson(meta_, run_.recorder);
        if (std::fwrite(json.data(), 1, json.size(), f.get()) != json.size() || std::fflush(f.get()) != 0 ||
            ::fsync(::fileno(f.get())) != 0)
            throw MeasureError("cannot write \"" + temporary + "\": " + Why(errno));
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw MeasureError("cannot write \"" + path + "\": " + Why(errno));
}

void Recorder::WriteRaw(std::span<const Sample> samples, std::uint64_t firstIndex, std::uint64_t lostBefore) {
    if (!raw_) return;
    if (lostBefore > 0 && rawSamples_ > 0) {
        meta_.captures.push_back({rawSamples_, run_.centre_Hz, Utc(firstIndex), lostBefore});
        WriteMeta();
    }
    const std::size_t size = SampleBytes(run_.rawType);
    for (std::size_t at = 0; at < samples.size();) {
        const std::size_t n = std::min(samples.size() - at, rawBytes_.size() / size);
        for (std::size_t k = 0; k < n; ++k) {
            const Sample s = samples[at + k];
            if (run_.rawType == SigmfType::kCu8) {
                rawBytes_[2 * k] = static_cast<std::uint8_t>(std::lround(std::clamp(s.real() + 127.5f, 0.0f, 255.0f)));
                rawBytes_[2 * k + 1] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(s.imag() + 127.5f, 0.0f, 255.0f)));
            } else {
                const float v[2] = {s.real() / 128.0f, s.imag() / 128.0f};
                std::memcpy(&rawBytes_[8 * k], v, 8);
            }
        }
        if (std::fwrite(rawBytes_.data(), size, n, raw_.get()) != n)
            throw MeasureError("the raw recording \"" + rawBase_ + ".sigmf-data\" stopped: " + Why(errno));
        bytes_ += n * size;
        rawSamples_ += n;
        at += n;
    }
}

void Recorder::Sync() {
    for (auto [file, path] :
         {std::pair{power_.get(), &powerPath_}, {spectra_.get(), &spectraPath_}, {raw_.get(), &rawBase_}}) {
        if (!file) continue;
        if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)
            throw MeasureError("the recording \"" + *path + "\" stopped: " + Why(errno));
    }
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::stat(powerPath_.c_str(), &st) != 0)
        throw MeasureError("the recording stopped: its folder \"" + folder_ + "\" has gone");
}

}  // namespace corvane::measure
