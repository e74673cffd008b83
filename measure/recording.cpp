/*
 * Writes a run's results into one folder: a power CSV with a row per integration, a spectra CSV
 * with a row per spectrum and, when asked, raw I/Q as a SigMF data file beside a metadata file.
 * The Recorder constructor makes the folder, picks an unused base name, creates the files
 * exclusively and writes their headers. After that, WriteIntegration, WriteSpectrum,
 * WriteCalibration and WriteCentre append whole rows through Put, which flushes each one and cuts
 * back a partial write. WriteRaw encodes samples in the recording's type and opens a new metadata
 * capture after a gap or a centre change. Sync forces the files to disk and checks that the folder
 * and the power file still exist; the destructor calls it once more.
 */
#include "measure/recording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "measure/measure_error.h"
#include "model/number_format.h"

namespace corvane::measure {
using analysis::FormatUtc;
using analysis::FormatUtcCompact;

namespace fs = std::filesystem;
using namespace analysis::format;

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
    // General format with a precision writes at most that many significant digits and drops
    // trailing zeros, e.g. 0.1234567891 with 9 digits gives 0.123456789; 64 characters hold any
    // double at these precisions.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
    return std::string(text, end);
}

// A sample in the recording's type, as SigmfSource reads it back (sigmf.h): the steps of an
// 8-bit source as its own bytes, anything else without loss.
void EncodeSample(SigmfType type, Sample s, std::uint8_t* out) {
    // Scales, rounds and clamps each part into [-limit-1, limit], the full range of the signed
    // type, then copies the pair as two adjacent integers.
    const auto integers = [&](float scale, float limit, auto value) {
        decltype(value) v[2] = {
            static_cast<decltype(value)>(std::lround(std::clamp(s.real() * scale, -limit - 1, limit))),
            static_cast<decltype(value)>(std::lround(std::clamp(s.imag() * scale, -limit - 1, limit)))};
        std::memcpy(out, v, sizeof v);
    };
    switch (type) {
        case SigmfType::kCu8:
            // cu8 stores the value offset by 127.5 and clamped to 0..255: -0.5 becomes 127, and 0
            // rounds to 128.
            out[0] = static_cast<std::uint8_t>(std::lround(std::clamp(s.real() + 127.5f, 0.0f, 255.0f)));
            out[1] = static_cast<std::uint8_t>(std::lround(std::clamp(s.imag() + 127.5f, 0.0f, 255.0f)));
            break;
        case SigmfType::kCi8: integers(1.0f, 127.0f, std::int8_t{}); break;
        // ci16 scales by 256, so one 8-bit step becomes 256 steps, and the int16 range covers ±128
        // of those steps.
        case SigmfType::kCi16le: integers(256.0f, 32767.0f, std::int16_t{}); break;
        case SigmfType::kCf32le: {
            // cf32 divides by 128, so the 8-bit range falls near ±1.0.
            const float v[2] = {s.real() / 128.0f, s.imag() / 128.0f};
            std::memcpy(out, v, sizeof v);
            break;
        }
    }
}

// "2026-12-12T21:00:00.125Z" elapsed_s after the start, or nothing when the start is not known.
std::string TimeText(double startUtc_s, double elapsed_s) {
    return std::isfinite(startUtc_s) ? FormatUtc(startUtc_s + elapsed_s) : std::string();
}

// Plain words for three errors; any other errno gets the strerror text.
std::string Why(int error) {
    if (error == ENOSPC) return "the disk is full";
    if (error == EDQUOT) return "the disk quota is used up";
    if (error == ENOENT) return "the folder has gone";
    return std::strerror(error);
}

}  // namespace

namespace {

// "20261212T210000Z", or the recording's own name when its start is not known.
std::string FileStem(const RunDescription& run) {
    if (std::isfinite(run.startUtc_s)) return FormatUtcCompact(run.startUtc_s);
    // A replay with no name is called "recording-replay".
    return (run.name.empty() ? std::string("recording") : run.name) + "-replay";
}

// Two runs started in the same second get "-2", "-3", ... rather than one over the other.
std::string UnusedBase(const std::string& folder, const std::string& stem) {
    std::error_code ec;
    std::string base = (fs::path(folder) / stem).string();
    // Tries stem, then stem-2, stem-3 and so on while that base's -power.csv exists; it stops at
    // stem-999. Only the power file is checked, and an error from exists counts as free.
    for (int k = 2; fs::exists(base + "-power.csv", ec) && k < 1000; ++k)
        base = (fs::path(folder) / (stem + "-" + std::to_string(k))).string();
    return base;
}

std::string CentreText(double centre_Hz) {
    // Whole hertz: 1420.405751768 MHz is written as 1420405752.
    if (std::isfinite(centre_Hz)) return Number(centre_Hz, 0);
    return "unknown: the recording does not say it, so the spectra's channels are offsets from it and have no "
           "velocities";
}

std::string StartText(double startUtc_s) {
    if (std::isfinite(startUtc_s)) return FormatUtc(startUtc_s, 6);
    return "unknown: the recording does not say when it was made, so the utc column is empty and elapsed_s counts "
           "from its first sample";
}

// The channels' frequencies as a line of the spectra recording, or their offsets from a centre
// that is not known.
std::string ChannelsLine(std::string_view key, const RunDescription& run, double centre_Hz) {
    const bool known = std::isfinite(centre_Hz);
    // With an unknown centre, the line is keyed as frequency offsets and the channels are computed
    // about 0 Hz; each value has one decimal.
    std::string line(known ? key : kFrequencyOffsets);
    for (double f : ChannelFrequencies_Hz(run.channels, known ? centre_Hz : 0.0, run.sampleRate_Hz))
        line += "," + Number(f, 1);
    return line + "\n";
}

// A fixed order of header lines; correction, bias tee, calibration and switching appear only when
// known or set, and the column names end it.
std::string PowerHeader(const RunDescription& run) {
    std::string head = std::string(kPowerTitle) + " (" + EscapeHeaderValue(run.recorder) + ")\n";
    head += HeaderLine(kRun, run.run);
    head += HeaderLine(kSource, run.source);
    head += HeaderLine(kCentre, CentreText(run.centre_Hz));
    head += HeaderLine(kSampleRate, Number(run.sampleRate_Hz, 3));
    head += HeaderLine(kTau, Significant(run.tau_s));
    head += HeaderLine(kGain, std::isnan(run.gain_dB) ? std::string(kAutomaticGain) : Number(run.gain_dB, 1));
    if (std::isfinite(run.correction_ppm)) head += HeaderLine(kCorrection, Number(run.correction_ppm, 1));
    if (run.biasTee) head += HeaderLine(kBiasTee, *run.biasTee ? "on" : "off");
    head += HeaderLine(kStartUtc, StartText(run.startUtc_s));
    head += HeaderLine(kSamples, std::string(DatatypeName(run.rawType)) + ", " + ScalingText(run.rawType));
    head += HeaderLine(kPower, "mean I^2+Q^2 per sample after the DC offset is removed, in ADC LSB^2 (not calibrated)");
    if (!run.calibration.empty()) head += HeaderLine(kCalibration, run.calibration);
    if (run.switching.On()) head += HeaderLine(kSwitching, SwitchingText(run.switching, run.sampleRate_Hz));
    head += HeaderLine(kTimes, "the middle of each integration; a gap row gives the samples lost before the next row");
    return head + std::string(kPowerColumns) + "\n";
}

std::string SpectraHeader(const RunDescription& run) {
    const bool switched = run.switching.On();
    std::string head = std::string(kSpectraTitle) + " (" + EscapeHeaderValue(run.recorder) +
                       "): " + std::to_string(run.channels) +
                       " channels, Hann window, 50 % overlap, mean power per channel in ADC LSB^2\n";
    head += HeaderLine(kRun, run.run);
    head += HeaderLine(kSource, run.source);
    if (switched) head += HeaderLine(kSwitching, SwitchingText(run.switching, run.sampleRate_Hz));
    // A replay whose centre is unknown gets an offsets line here too.
    head += ChannelsLine(kFrequencies, run, run.centre_Hz);
    // A switched run's rows say their tuning; the reference's channels lie the offset higher.
    if (switched) head += ChannelsLine(kReferenceFrequencies, run, run.centre_Hz + run.switching.offset_Hz);
    head += std::string(switched ? kSwitchedSpectraColumns : kSpectraColumns);
    // One column per channel, ch0 to ch(channels-1), matching the power values in each row.
    for (std::size_t k = 0; k < run.channels; ++k) head += ",ch" + std::to_string(k);
    return head + "\n";
}

// Turns NaN or infinity into nothing, so an unknown centre or time is left out of a SigMF capture.
std::optional<double> Known(double value) { return std::isfinite(value) ? std::optional(value) : std::nullopt; }

}  // namespace

std::string NewRunIdentifier() {
    std::random_device random;
    char id[17];
    // Two 32-bit draws, eight hex digits each, give sixteen characters, which with the terminator
    // fill the 17-byte buffer.
    std::snprintf(id, sizeof id, "%08x%08x", random(), random());
    return id;
}

Recorder::Recorder(const RecordingSettings& settings, const RunDescription& run) : run_(run), folder_(settings.folder) {
    if (run_.run.empty()) run_.run = NewRunIdentifier();
    std::error_code ec;
    // Errors come back through ec rather than as an exception; is_directory catches an existing
    // path that is not a folder.
    fs::create_directories(folder_, ec);
    if (ec || !fs::is_directory(folder_))
        throw MeasureError("cannot record into \"" + folder_ + "\": " + (ec ? ec.message() : "it is not a folder"));
    // The stem comes from the run as passed, so a name clash uses the same start time as the
    // headers.
    const std::string base = UnusedBase(folder_, FileStem(run));
    powerPath_ = base + "-power.csv";
    spectraPath_ = base + "-spectra.csv";
    power_ = Create(powerPath_);
    spectra_ = Create(spectraPath_);
    Put(power_.get(), PowerHeader(run_), powerPath_);
    Put(spectra_.get(), SpectraHeader(run_), spectraPath_);
    if (settings.raw) {
        rawBase_ = base;
        raw_ = Create(base + ".sigmf-data");
        meta_.type = run.rawType;
        meta_.sampleRate_Hz = run.sampleRate_Hz;
        meta_.description = "Corvane raw I/Q from " + run.source;
        // The tunings follow the sample index, so the schedule is all a reader needs to split them.
        if (run.switching.On())
            meta_.description +=
                "; frequency-switched, signal first: " + SwitchingText(run.switching, run.sampleRate_Hz);
        meta_.switching = run.switching;
        // The first capture starts at sample 0 with the centre and start time; either is left out
        // when unknown. The metadata is written at once, so the data file never lacks it.
        meta_.captures.push_back({0, Known(run.centre_Hz), Utc(0), 0});
        WriteMeta();
        // Room for 65536 encoded samples; WriteRaw encodes in chunks of this size.
        rawBytes_.resize(65536 * SampleBytes(run.rawType));
    }
    // Makes the headers durable and checks the folder before the first row.
    Sync();
}

Recorder::~Recorder() {
    try {
        // A destructor must not throw, so an error from this last sync is swallowed; the File
        // members still close the files.
        Sync();
    } catch (const MeasureError&) {
        // Already reported by the last write; closing still releases the files.
    }
}

Recorder::File Recorder::Create(const std::string& path) {
    // The C11 "x" mode fails when the file exists, so a second run racing for the same name is
    // reported instead of overwriting.
    File f(std::fopen(path.c_str(), "wx"));  // never over an existing recording
    if (!f) throw MeasureError("cannot record into \"" + path + "\": " + Why(errno));
    return f;
}

void Recorder::Put(std::FILE* f, const std::string& text, const std::string& path) {
    // The position before the write is kept so that a short write or a failed flush can cut the
    // file back to it.
    const long before = std::ftell(f);
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) {
        // errno is saved before ftruncate can change it.
        const int error = errno;
        // Whatever part of the rows got out is taken back, so that the file ends on a whole row.
        if (before >= 0 && ::ftruncate(::fileno(f), before) != 0) {
            // Nothing more to do: a reader skips a last line without its newline.
        }
        throw MeasureError("the recording \"" + path + "\" stopped: " + Why(error));
    }
    // Counts only text that was fully written and flushed.
    bytes_ += text.size();
}

std::optional<double> Recorder::Utc(std::uint64_t index) const { return Known(run_.startUtc_s + Elapsed(index)); }

// The utc column: empty when the start is not known.
std::string Recorder::UtcText(std::uint64_t index) const {
    const std::optional<double> utc = Utc(index);
    return utc ? FormatUtc(*utc) : std::string();
}
// Sample index over rate: index 4 800 000 at 2.4e6 S/s is 2.0 s.
double Recorder::Elapsed(std::uint64_t index) const { return static_cast<double>(index) / run_.sampleRate_Hz; }

void Recorder::WriteIntegration(const Integration& in) {
    std::string rows;
    if (in.lostBefore > 0) {
        // The gap row is dated where the lost samples began: firstIndex 1000 with 300 lost gives
        // 700, and min keeps this from going below 0. Power, RMS and clipping are empty, the
        // sample count is 0, and the lost count goes in the last column.
        const std::uint64_t gapStart = in.firstIndex - std::min(in.firstIndex, in.lostBefore);
        rows += UtcText(gapStart) + "," + Number(Elapsed(gapStart), 4) + ",,,,0,gap," + std::to_string(in.lostBefore) +
                "\n";
    }
    // Only the gap row is written.
    if (in.samples == 0) {  // the run ended in the gap
        Put(power_.get(), rows, powerPath_);
        return;
    }
    // The row is timed at the middle: firstIndex 0 with 2 400 000 samples at 2.4e6 S/s gives 1.2
    // s.
    const double middle = static_cast<double>(in.firstIndex) + static_cast<double>(in.samples) / 2.0;
    const double elapsed = middle / run_.sampleRate_Hz;
    // "clip" marks a row with any clipped samples, and the last column is 0 because no samples
    // were lost.
    rows += TimeText(run_.startUtc_s, elapsed) + "," + Number(elapsed, 4) + "," + Significant(in.power) + "," +
            Number(in.adcRms, 4) + "," + Significant(in.clippedFraction) + "," + std::to_string(in.samples) + "," +
            (in.clippedFraction > 0 ? "clip" : "") + ",0\n";
    Put(power_.get(), rows, powerPath_);
}

void Recorder::WriteSpectrum(const Spectrum& s) {
    // Timed midway between the first and end indices, like the power rows.
    const double elapsed =
        (static_cast<double>(s.firstIndex) + static_cast<double>(s.endIndex)) / 2.0 / run_.sampleRate_Hz;
    std::string row = TimeText(run_.startUtc_s, elapsed) + "," + Number(elapsed, 4) + "," + std::to_string(s.frames);
    // Only a switched run's rows carry a tuning column, matching the switched header's columns.
    if (s.tuning != Tuning::kOnly)
        row += "," + std::string(s.tuning == Tuning::kSignal ? kSignalTuning : kReferenceTuning);
    for (float p : s.power) row += "," + Significant(p, 7);
    Put(spectra_.get(), row + "\n", spectraPath_);
}

void Recorder::WriteCalibration(const std::string& text) {
    Put(power_.get(), HeaderLine(kCalibration, text), powerPath_);
}

void Recorder::WriteCentre(double centre_Hz) {
    // run_ keeps the new centre so that WriteRaw's next capture and later channel lines carry it.
    run_.centre_Hz = centre_Hz;
    Put(power_.get(), HeaderLine(kCentre, CentreText(centre_Hz)), powerPath_);
    // A NaN centre writes an offsets line.
    Put(spectra_.get(), ChannelsLine(kFrequencies, run_, centre_Hz), spectraPath_);
    // The capture is left to the next WriteRaw, which knows the file position where the new centre
    // begins.
    captureDue_ = true;
}

void Recorder::WriteMeta() {
    // A new metadata file replaces the old one whole, so a reader never sees half of it.
    const std::string path = rawBase_ + ".sigmf-meta", temporary = path + ".part";
    {
        // The file is flushed and fsynced before the block closes it, and only then renamed, so
        // the name always points at a complete file.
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
    // Without raw recording, this does nothing.
    if (!raw_) return;
    // A capture starts at rawSamples_, the count of samples already in the data file, and not at
    // the stream index, since lost samples are absent from the file. Before any raw sample is
    // written, no capture is added.
    if ((lostBefore > 0 || captureDue_) && rawSamples_ > 0) {
        meta_.captures.push_back({rawSamples_, Known(run_.centre_Hz), Utc(firstIndex), lostBefore});
        WriteMeta();
    }
    // Cleared even when no capture was added.
    captureDue_ = false;
    const std::size_t size = SampleBytes(run_.rawType);
    for (std::size_t at = 0; at < samples.size();) {
        // Chunks of at most the buffer's capacity: with 2-byte samples, 65536 samples a pass.
        const std::size_t n = std::min(samples.size() - at, rawBytes_.size() / size);
        for (std::size_t k = 0; k < n; ++k) EncodeSample(run_.rawType, samples[at + k], &rawBytes_[size * k]);
        // fwrite counts whole samples of size bytes, so n means every byte of the chunk was
        // written.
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
        // fflush moves the C library's buffer to the system, and fsync moves it to the disk; files
        // not open, such as the raw file without raw recording, are skipped.
        if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)
            throw MeasureError("the recording \"" + *path + "\" stopped: " + Why(errno));
    }
    struct stat st {};
    // Writes through open descriptors can still succeed after a folder is removed, so the folder
    // and the power file are looked up by path.
    if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::stat(powerPath_.c_str(), &st) != 0)
        throw MeasureError("the recording stopped: its folder \"" + folder_ + "\" has gone");
}

}  // namespace corvane::measure
