#include "measure/sigmf_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "measure/measure_error.h"

namespace corvane::measure {

namespace {

// Metadata above this size is not SigMF written by anyone sane; refusing it keeps a mistaken
// path (a device, a huge file) from being read into memory.
constexpr std::uintmax_t kMetaLimit = 16 * 1024 * 1024;

struct stat RegularFile(const std::string& path, const char* what) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw MeasureError("cannot open the recording's " + std::string(what) + " \"" + path +
                           "\": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw MeasureError("the recording's " + std::string(what) + " \"" + path + "\" is not a regular file");
    return st;
}

std::string ReadText(const std::string& path) {
    const struct stat st = RegularFile(path, "metadata");
    if (static_cast<std::uintmax_t>(st.st_size) > kMetaLimit)
        throw MeasureError("the recording's metadata \"" + path + "\" is too large to be SigMF metadata");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) throw MeasureError("cannot read \"" + path + "\"");
    return text.str();
}

}  // namespace

SigmfSource::SigmfSource(const std::string& path) : base_(SigmfBase(path)) {
    const std::string metaPath = base_ + ".sigmf-meta";
    try {
        meta_ = ParseSigmfMeta(ReadText(metaPath));
    } catch (const MeasureError& e) {
        throw MeasureError("\"" + metaPath + "\": " + e.Message());
    }
    const std::string dataPath = base_ + ".sigmf-data";
    const struct stat st = RegularFile(dataPath, "data file");
    const std::size_t size = SampleBytes(meta_.type);
    samples_ = static_cast<std::uint64_t>(st.st_size) / size;
    if (const auto extra = static_cast<std::uint64_t>(st.st_size) % size; extra != 0)
        notice_ = "\"" + dataPath + "\" ends " + std::to_string(extra) +
                  " bytes into a sample (the recording was cut short); the whole samples before it are replayed";
    const SigmfCapture& last = meta_.captures.back();
    if (last.sampleStart >= samples_ && meta_.captures.size() > 1)
        throw MeasureError("\"" + dataPath + "\" is truncated: it holds " + std::to_string(samples_) +
                           " samples, but capture " + std::to_string(meta_.captures.size()) + " starts at sample " +
                           std::to_string(last.sampleStart));
}

std::string SigmfSource::Describe() const { return "recording " + base_ + ".sigmf-meta"; }

void SigmfSource::Start(const SourceSettings&) {
    const std::string dataPath = base_ + ".sigmf-data";
    data_.reset(std::fopen(dataPath.c_str(), "rb"));
    if (!data_) throw MeasureError("cannot open \"" + dataPath + "\": " + std::strerror(errno));
    position_ = 0;
    nextCapture_ = 1;
    bytes_.assign(65536 * SampleBytes(meta_.type), 0);
}

ReadResult SigmfSource::Read(std::span<Sample> out) {
    if (!data_) throw MeasureError(Describe() + " is not open");
    ReadResult r;
    // A read ends at the next capture, so that the gap before it lands on the right sample.
    std::uint64_t end = samples_;
    if (nextCapture_ < meta_.captures.size()) {
        const SigmfCapture& next = meta_.captures[nextCapture_];
        if (position_ == next.sampleStart) {
            const SigmfCapture& previous = meta_.captures[nextCapture_ - 1];
            r.lostBefore = next.lostBefore;
            if (r.lostBefore == 0) {  // no count written: the capture times tell
                const double gap = (next.utc_s - previous.utc_s) * meta_.sampleRate_Hz -
                                   static_cast<double>(next.sampleStart - previous.sampleStart);
                r.lostBefore = gap > 0.5 ? static_cast<std::uint64_t>(std::llround(gap)) : 0;
            }
            ++nextCapture_;
        }
        if (nextCapture_ < meta_.captures.size()) end = std::min(end, meta_.captures[nextCapture_].sampleStart);
    }
    const std::size_t size = SampleBytes(meta_.type);
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>({out.size(), bytes_.size() / size, end - std::min(end, position_)}));
    if (want == 0) return r;
    const std::size_t got = std::fread(bytes_.data(), size, want, data_.get());
    if (got < want && std::ferror(data_.get()))
        throw MeasureError("cannot read " + Describe() + ": " + std::strerror(errno));
    if (got < want) samples_ = position_ + got;  // the file shrank under us: its end is here
    for (std::size_t k = 0; k < got; ++k) {
        float i, q;
        if (meta_.type == SigmfType::kCu8) {
            i = static_cast<float>(bytes_[2 * k]) - 127.5f;
            q = static_cast<float>(bytes_[2 * k + 1]) - 127.5f;
        } else {
            float v[2];
            std::memcpy(v, &bytes_[8 * k], 8);  // little-endian, as this machine
            i = v[0] * 128.0f;
            q = v[1] * 128.0f;
        }
        if (!std::isfinite(i) || !std::isfinite(q)) {  // a broken float counts as clipped
            i = q = kClipLevel;
        }
        out[k] = {i, q};
    }
    r.count = got;
    position_ += got;
    return r;
}

void SigmfSource::Stop() { data_.reset(); }

}  // namespace corvane::measure
