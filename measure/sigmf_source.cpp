/*
 * Replays a SigMF recording as a SampleSource, either from a metadata and data file pair or from
 * one archive whose data member is read in place. The constructor picks the layout, parses the
 * metadata and derives the whole-sample count from the data's byte size. Start opens the data file
 * and seeks to the data's offset. Each Read converts raw bytes into Samples and stops at every
 * capture boundary, so that StartOfCapture can report the loss and retune that belong to that
 * capture's first sample. Stop closes the file, and Read throws until Start has run again.
 */
#include "measure/sigmf_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "measure/measure_error.h"
#include "measure/sigmf_archive.h"

namespace corvane::measure {

namespace {

// Metadata above this size is not SigMF written by anyone sane; refusing it keeps a mistaken
// path (a device, a huge file) from being read into memory.
constexpr std::uintmax_t kMetaLimit = 16 * 1024 * 1024;

// Throws MeasureError, naming the file by its role in "what", unless the path exists and is a
// regular file. The stat result is returned so that callers can use its size without a second
// stat.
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
    // The size is checked before any reading, so a file over the limit is never loaded into
    // memory.
    if (static_cast<std::uintmax_t>(st.st_size) > kMetaLimit)
        throw MeasureError("the recording's metadata \"" + path + "\" is too large to be SigMF metadata");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) throw MeasureError("cannot read \"" + path + "\"");
    return text.str();
}

}  // namespace

SigmfSource::SigmfSource(const std::string& path, ReplayGiven given) : given_(given) {
    // Both branches fill meta_, dataPath_, dataName_ and dataBytes_; only the archive branch sets
    // dataOffset_, which otherwise stays 0.
    if (IsSigmfArchive(path))
        OpenArchive(path);
    else
        OpenPair(path);
    const std::size_t size = SampleBytes(meta_.type);
    // Integer division drops a trailing partial sample: 1001 bytes of ci16le at 4 bytes a sample
    // give 250 samples here, and below a notice of 1 extra byte.
    samples_ = dataBytes_ / size;
    if (samples_ == 0)
        throw MeasureError(dataName_ + " holds not one whole sample of " + DatatypeName(meta_.type) + " (" +
                           std::to_string(size) + " bytes)");
    if (const auto extra = dataBytes_ % size; extra != 0)
        notice_ = dataName_ + " ends " + std::to_string(extra) +
                  " bytes into a sample (the recording was cut short); the whole samples before it are replayed";
    const SigmfCapture& last = meta_.captures.back();
    // Only a later capture is checked. In a recording of one capture, last is the first capture,
    // and its sampleStart is not compared with the sample count.
    if (last.sampleStart >= samples_ && meta_.captures.size() > 1)
        throw MeasureError(dataName_ + " is truncated: it holds " + std::to_string(samples_) +
                           " samples, but capture " + std::to_string(meta_.captures.size()) + " starts at sample " +
                           std::to_string(last.sampleStart));
}

// The metadata and the data as two files side by side.
void SigmfSource::OpenPair(const std::string& path) {
    // Both file names come from the same base, so the metadata and the data always share one stem.
    const std::string base = SigmfBase(path);
    name_ = base + ".sigmf-meta";
    try {
        meta_ = ParseSigmfMeta(ReadText(name_));
    } catch (const MeasureError& e) {
        throw MeasureError("\"" + name_ + "\": " + e.Message());
    }
    dataPath_ = base + ".sigmf-data";
    dataName_ = "\"" + dataPath_ + "\"";
    // Only the data file's size is taken here; the file itself is opened in Start.
    dataBytes_ = static_cast<std::uint64_t>(RegularFile(dataPath_, "data file").st_size);
}

// Both in one tar: the samples are read where they lie in it.
void SigmfSource::OpenArchive(const std::string& path) {
    name_ = path;
    const struct stat st = RegularFile(path, "archive");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MeasureError("cannot open \"" + path + "\": " + std::strerror(errno));
    // Declared outside the try: if ReadSigmfArchive throws, metaName stays empty and the message
    // carries only the archive path. It gains the member's name only when ParseSigmfMeta fails.
    SigmfArchive archive;
    try {
        archive = ReadSigmfArchive(in, static_cast<std::uint64_t>(st.st_size), kMetaLimit);
        meta_ = ParseSigmfMeta(archive.metaText);
    } catch (const MeasureError& e) {
        throw MeasureError("\"" + path + "\" " + (archive.metaName.empty() ? "" : archive.metaName + ": ") +
                           e.Message());
    }
    // The samples are read from the archive file itself, starting dataOffset_ bytes in.
    dataPath_ = path;
    dataName_ = "\"" + archive.dataName + "\" in \"" + path + "\"";
    dataOffset_ = archive.dataOffset;
    dataBytes_ = archive.dataSize;
}

std::string SigmfSource::Describe() const { return "recording " + name_; }

double SigmfSource::RecordedStart_s() const {
    // A finite start given by the user wins. Otherwise the first capture's own time is used, or
    // NaN when it has none.
    if (std::isfinite(given_.startUtc_s)) return given_.startUtc_s;
    return meta_.captures.front().utc_s.value_or(std::numeric_limits<double>::quiet_NaN());
}

std::string SigmfSource::RecordingName() const {
    std::string name = SigmfBase(name_);
    // When an archive's base still ends in ".sigmf", those six characters are dropped. Only the
    // part after the last '/' is then kept.
    if (IsSigmfArchive(name_) && name.size() > 6 && name.compare(name.size() - 6, 6, ".sigmf") == 0)
        name.resize(name.size() - 6);
    const auto slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Uses the capture's own frequency, else the given centre, which is NaN unless the user supplied
// one.
double SigmfSource::CentreOf(std::size_t k) const { return meta_.captures[k].frequency_Hz.value_or(given_.centre_Hz); }

namespace {

// NaN never equals itself. Without this, two captures that both lack a centre would be reported as
// a retune.
bool SameCentre(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// What is said with the first samples of capture k: the samples missing before it, by the count
// the recorder wrote or else by the captures' times, and whether its centre is another.
ReadResult SigmfSource::StartOfCapture(std::size_t k) const {
    // k must be at least 1, because capture k - 1 is read. Read calls this only with nextCapture_,
    // which starts at 1.
    const SigmfCapture& next = meta_.captures[k];
    const SigmfCapture& previous = meta_.captures[k - 1];
    ReadResult r;
    r.lostBefore = next.lostBefore;
    if (r.lostBefore == 0 && next.utc_s && previous.utc_s) {
        // The gap is the time between the two captures in samples, minus the samples actually
        // recorded between them. At 1e6 samples/s, captures 2.0 s apart whose starts differ by
        // 1,900,000 samples give a gap of 100,000 lost samples.
        const double gap = (*next.utc_s - *previous.utc_s) * meta_.sampleRate_Hz -
                           static_cast<double>(next.sampleStart - previous.sampleStart);
        // A gap of half a sample or less, or a negative one (overlapping times), counts as no
        // loss.
        r.lostBefore = gap > 0.5 ? static_cast<std::uint64_t>(std::llround(gap)) : 0;
    }
    r.centre_Hz = CentreOf(k);
    r.retuned = !SameCentre(r.centre_Hz, CentreOf(k - 1));
    return r;
}

void SigmfSource::Start(const SourceSettings&) {
    // Every Start reopens the file and rewinds position_ and nextCapture_, so a replay always
    // begins at the first sample. The settings are not used.
    data_.reset(std::fopen(dataPath_.c_str(), "rb"));
    if (!data_) throw MeasureError("cannot open \"" + dataPath_ + "\": " + std::strerror(errno));
    if (::fseeko(data_.get(), static_cast<off_t>(dataOffset_), SEEK_SET) != 0)
        throw MeasureError("cannot read \"" + dataPath_ + "\": " + std::strerror(errno));
    position_ = 0;
    nextCapture_ = 1;
    // The buffer holds 65536 samples of the raw type, which caps how many samples one Read can
    // return.
    bytes_.assign(65536 * SampleBytes(meta_.type), 0);
}

// In 8-bit ADC steps, whatever the type (sigmf.h says how each is scaled). Little-endian types are
// read as this machine's own.
Sample SigmfSource::SampleAt(std::size_t k) const {
    float i = 0, q = 0;
    switch (meta_.type) {
        case SigmfType::kCu8:
            // Centring on 127.5 maps the unsigned range 0..255 to -127.5..127.5.
            i = static_cast<float>(bytes_[2 * k]) - 127.5f;
            q = static_cast<float>(bytes_[2 * k + 1]) - 127.5f;
            break;
        case SigmfType::kCi8:
            i = static_cast<float>(static_cast<std::int8_t>(bytes_[2 * k]));
            q = static_cast<float>(static_cast<std::int8_t>(bytes_[2 * k + 1]));
            break;
        case SigmfType::kCi16le: {
            std::int16_t v[2];
            std::memcpy(v, &bytes_[4 * k], 4);
            // Dividing by 256 maps the 16-bit range onto 8-bit steps: 32767 becomes about 128.
            i = static_cast<float>(v[0]) / 256.0f;
            q = static_cast<float>(v[1]) / 256.0f;
            break;
        }
        case SigmfType::kCf32le: {
            float v[2];
            std::memcpy(v, &bytes_[8 * k], 8);
            // A float full scale of 1.0 becomes 128, the same scale as the 8-bit types.
            i = v[0] * 128.0f;
            q = v[1] * 128.0f;
            break;
        }
    }
    // Both components are set to kClipLevel when either one is NaN or infinite.
    if (!std::isfinite(i) || !std::isfinite(q)) i = q = kClipLevel;  // a broken float counts as clipped
    return {i, q};
}

ReadResult SigmfSource::Read(std::span<Sample> out) {
    if (!data_) throw MeasureError(Describe() + " is not open");
    ReadResult r;
    // A read ends at the next capture, so that the gap before it lands on the right sample.
    std::uint64_t end = samples_;
    if (nextCapture_ < meta_.captures.size()) {
        // Capture information is attached only when the read begins exactly at that capture's
        // first sample; nextCapture_ then moves on to the next capture.
        if (position_ == meta_.captures[nextCapture_].sampleStart) r = StartOfCapture(nextCapture_++);
        // Ending at the following capture keeps any one read from spanning two captures.
        if (nextCapture_ < meta_.captures.size()) end = std::min(end, meta_.captures[nextCapture_].sampleStart);
    }
    const std::size_t size = SampleBytes(meta_.type);
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>({out.size(), bytes_.size() / size, end - std::min(end, position_)}));
    // The result can still carry a capture's loss and centre with a count of 0.
    if (want == 0) return r;
    const std::size_t got = std::fread(bytes_.data(), size, want, data_.get());
    if (got < want && std::ferror(data_.get()))
        throw MeasureError("cannot read " + Describe() + ": " + std::strerror(errno));
    // Lowering samples_ makes AtEnd true and caps every later read at the point where the data ran
    // out.
    if (got < want) samples_ = position_ + got;  // the file shrank under us: its end is here
    for (std::size_t k = 0; k < got; ++k) out[k] = SampleAt(k);
    r.count = got;
    position_ += got;
    return r;
}

// Only the data file is closed; the metadata and the counts stay for a later Start.
void SigmfSource::Stop() { data_.reset(); }

}  // namespace corvane::measure
