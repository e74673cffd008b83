// Replay of a SigMF recording (the metadata and data files, or both in one archive), so that any
// measurement can be run again from its file.
#pragma once

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "measure/sample_source.h"
#include "measure/sigmf.h"

namespace corvane::measure {

// What the user gives for what a recording leaves out or has wrong.
struct ReplayGiven {
    // The centre of every capture that gives no core:frequency; a capture's own one stands.
    double centre_Hz = std::numeric_limits<double>::quiet_NaN();
    // UTC of the first sample, over the recording's own core:datetime or in place of a missing
    // one. The times between captures still come from their own core:datetime.
    double startUtc_s = std::numeric_limits<double>::quiet_NaN();
};

class SigmfSource : public SampleSource {
public:
    // Reads the metadata at once: throws MeasureError for a broken or unusable recording.
    explicit SigmfSource(const std::string& path, ReplayGiven given = {});

    std::string Describe() const override;
    void Start(const SourceSettings& settings) override;
    ReadResult Read(std::span<Sample> out) override;
    void Stop() override;
    double SampleRate_Hz() const override { return meta_.sampleRate_Hz; }
    double Centre_Hz() const override { return CentreOf(0); }
    bool Live() const override { return false; }
    SigmfType NativeType() const override { return meta_.type; }
    bool AtEnd() const override { return position_ >= samples_; }
    double RecordedStart_s() const override;
    FrequencySwitching RecordedSwitching() const override { return meta_.switching; }
    std::string RecordingName() const override;

    const SigmfMeta& Meta() const { return meta_; }
    std::uint64_t SampleCount() const { return samples_; }
    // A note for the user when the data file ends inside a sample (a recording cut short).
    const std::string& Notice() const { return notice_; }

private:
    void OpenPair(const std::string& path);
    void OpenArchive(const std::string& path);
    Sample SampleAt(std::size_t k) const;
    // The centre of capture k: its own, or the one given, or NaN.
    double CentreOf(std::size_t k) const;
    ReadResult StartOfCapture(std::size_t k) const;

    std::string name_;      // the metadata's file, or the archive
    std::string dataPath_;  // the file the samples are read from
    std::string dataName_;  // the data, as messages name it
    std::uint64_t dataOffset_ = 0, dataBytes_ = 0;
    SigmfMeta meta_;
    ReplayGiven given_;
    std::uint64_t samples_ = 0;
    std::string notice_;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> data_;
    std::uint64_t position_ = 0;  // next sample to read
    std::size_t nextCapture_ = 1;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace corvane::measure
