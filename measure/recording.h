// What a run writes to disk: total power as CSV (one row an integration, flushed at once and
// synced every few seconds), spectra as CSV (one row a spectrum) and, when asked, the raw I/Q as
// SigMF. Every row is complete on disk before the next is begun, so a kill at any moment
// leaves a file whose rows all read back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "measure/frequency_switching.h"
#include "measure/iq_block.h"
#include "measure/power.h"
#include "measure/sigmf.h"
#include "measure/welch_average.h"

namespace corvane::measure {

struct RecordingSettings {
    bool enabled = true;
    std::string folder;  // made when missing
    bool raw = false;    // raw I/Q as SigMF too
};

// What the files' headers say about the run.
struct RunDescription {
    std::string source;
    double centre_Hz = 0;  // NaN: not known (a recording that does not say it)
    double sampleRate_Hz = 0;
    double tau_s = 0;
    std::size_t channels = 0;
    std::size_t framesPerSpectrum = 0;
    double startUtc_s = 0;  // of sample 0; NaN: not known, and the rows' times are from the start
    // A replayed recording's own name: its files are named from it when its start is not known.
    std::string name;
    SigmfType rawType = SigmfType::kCu8;
    std::string recorder;                                       // "Corvane 2.2"
    std::string calibration;                                    // CalibrationText(), or empty: uncalibrated
    double gain_dB = std::numeric_limits<double>::quiet_NaN();  // NaN: the tuner's automatic gain
    // The receiver's correction and bias tee; a replay knows neither (NaN, nothing said).
    double correction_ppm = std::numeric_limits<double>::quiet_NaN();
    std::optional<bool> biasTee;
    FrequencySwitching switching;
    std::string run;  // the identifier both recordings of the run carry; made by the Recorder when empty
};

// Sixteen hex digits, new for every run: two recordings with the same are of one run.
std::string NewRunIdentifier();

// Raw I/Q at 8-bit as an RTL-SDR delivers it, per hour: 2 bytes a sample (2.4 MS/s: 17.3 GB).
double RawBytesPerHour(double sampleRate_Hz, SigmfType type);

class Recorder {
public:
    // Makes the folder and opens the files "<start>-power.csv", "<start>-spectra.csv" and, with
    // raw, "<start>.sigmf-meta/-data", where <start> is the UTC of the first sample
    // ("20261212T210000Z") or, when that is not known, "<name>-replay". Throws MeasureError when
    // the folder cannot be written.
    Recorder(const RecordingSettings& settings, const RunDescription& run);
    ~Recorder();

    void WriteIntegration(const Integration& integration);
    void WriteSpectrum(const Spectrum& spectrum);
    // "# calibration: ..." between the power rows, from this row on.
    void WriteCalibration(const std::string& text);
    // A replayed recording's next capture is at another centre: the power rows say so from here
    // on, the spectra rows that follow have their channels' frequencies anew, and the raw
    // recording begins a capture.
    void WriteCentre(double centre_Hz);
    void WriteRaw(std::span<const Sample> samples, std::uint64_t firstIndex, std::uint64_t lostBefore);
    // Flushes to the disk itself and checks that the folder is still there. Throws MeasureError.
    void Sync();

    const std::string& PowerPath() const { return powerPath_; }
    const std::string& Folder() const { return folder_; }
    std::uint64_t BytesWritten() const { return bytes_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    using File = std::unique_ptr<std::FILE, Closer>;

    File Create(const std::string& path);
    void Put(std::FILE* f, const std::string& text, const std::string& path);
    void WriteMeta();
    std::string UtcText(std::uint64_t index) const;
    std::optional<double> Utc(std::uint64_t index) const;
    double Elapsed(std::uint64_t index) const;

    RunDescription run_;
    std::string folder_;
    std::string powerPath_, spectraPath_, rawBase_;
    File power_, spectra_, raw_;
    SigmfMeta meta_;
    std::uint64_t rawSamples_ = 0;
    bool captureDue_ = false;  // the next raw samples begin a capture
    std::uint64_t bytes_ = 0;
    std::vector<std::uint8_t> rawBytes_;
};

}  // namespace corvane::measure
