// Replay of a SigMF recording (the metadata and data files, or both in one archive), so that any
// measurement can be run again from its file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "measure/sample_source.h"
#include "measure/sigmf.h"

namespace corvane::measure {

class SigmfSource : public SampleSource {
public:
    // Reads the metadata at once: throws MeasureError for a broken or unusable recording.
    explicit SigmfSource(const std::string& path);

    std::string Describe() const override;
    void Start(const SourceSettings& settings) override;
    ReadResult Read(std::span<Sample> out) override;
    void Stop() override;
    double SampleRate_Hz() const override { return meta_.sampleRate_Hz; }
    double Centre_Hz() const override { return meta_.captures.front().frequency_Hz; }
    bool Live() const override { return false; }
    SigmfType NativeType() const override { return meta_.type; }
    bool AtEnd() const override { return position_ >= samples_; }
    double RecordedStart_s() const override { return meta_.captures.front().utc_s; }

    const SigmfMeta& Meta() const { return meta_; }
    std::uint64_t SampleCount() const { return samples_; }
    // A note for the user when the data file ends inside a sample (a recording cut short).
    const std::string& Notice() const { return notice_; }

private:
    void OpenPair(const std::string& path);
    void OpenArchive(const std::string& path);
    Sample SampleAt(std::size_t k) const;

    std::string name_;      // the metadata's file, or the archive
    std::string dataPath_;  // the file the samples are read from
    std::string dataName_;  // the data, as messages name it
    std::uint64_t dataOffset_ = 0, dataBytes_ = 0;
    SigmfMeta meta_;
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
