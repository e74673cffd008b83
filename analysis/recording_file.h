// A recording read from its file a line at a time: only a regular file is opened (a folder, a
// pipe or a device is refused before any read, so nothing waits for a writer or reads without
// end), and no line may run past a length no Corvane recording has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::analysis {

// A spectra row of 65 536 channels is under 1 MiB.
inline constexpr std::size_t kMaxRecordingLineBytes = 4u << 20;

class RecordingFile {
public:
    // `kind` names the file in messages: "recording", "spectra". Throws AnalysisError.
    RecordingFile(const std::string& path, std::string kind);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // The next line without its line break, valid until the next call; false at the end.
    // Throws AnalysisError for a line longer than kMaxRecordingLineBytes or a read that fails.
    bool NextLine(std::string_view& line);

    std::uint64_t Size() const { return size_; }
    // Bytes of the file handed out as lines so far.
    std::uint64_t Consumed() const { return consumed_; }

private:
    bool Fill();
    [[noreturn]] void TooLong() const;

    std::string path_, kind_;
    int fd_ = -1;
    std::uint64_t size_ = 0, consumed_ = 0;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
};

}  // namespace corvane::analysis
