/*
 * Opens a recording without blocking, refuses anything fstat does not call a regular file, then
 * hands out lines from one growing buffer. NextLine looks for a line break in the unread bytes
 * between begin_ and end_; when there is none, Fill moves those bytes to the front, doubles the
 * buffer if it is full, and reads more. Each line is a view into buffer_, so the next call's
 * memmove or resize can invalidate it. A carriage return before a break stays in the line.
 */
#include "analysis/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "analysis/analysis_error.h"

namespace corvane::analysis {
namespace {

// The buffer starts at 1 MiB and doubles only while a single line does not fit in it.
constexpr std::size_t kChunkBytes = 1u << 20;

const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

RecordingFile::RecordingFile(const std::string& path, std::string kind) : path_(path), kind_(std::move(kind)) {
    const auto fail = [&](const std::string& what) {
        throw AnalysisError("The " + kind_ + " \"" + path_ + "\" " + what);
    };
    // Opened without waiting (a FIFO would wait for a writer), then looked at before any read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) fail(std::string("cannot be opened: ") + std::strerror(errno) + ".");
    struct stat st {};
    const bool stated = ::fstat(fd_, &st) == 0;
    // The error text is taken before close, which may change errno.
    const std::string why = stated ? "" : std::strerror(errno);
    if (!stated || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        if (!stated) fail("cannot be opened: " + why + ".");
        // fail throws, so this is reached only when fstat succeeded and the mode is known.
        fail(std::string("is ") + KindOfFile(st.st_mode) + ", not a file: recordings are read from files only.");
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    buffer_.resize(kChunkBytes);
}

RecordingFile::~RecordingFile() {
    if (fd_ >= 0) ::close(fd_);
}

void RecordingFile::TooLong() const {
    throw AnalysisError("The " + kind_ + " \"" + path_ + "\" has a line longer than " +
                        std::to_string(kMaxRecordingLineBytes >> 20) + " MiB: it is not a Corvane recording.");
}

bool RecordingFile::Fill() {
    if (eof_) return false;
    // Moving the unread tail to the front frees room at the end before any growth.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        // From 1 MiB the buffer grows to 2, 4 and then 8 MiB; a full 8 MiB buffer is over the 4
        // MiB limit and throws.
        if (buffer_.size() > kMaxRecordingLineBytes) TooLong();
        buffer_.resize(buffer_.size() * 2);
    }
    while (true) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw AnalysisError("The " + kind_ + " \"" + path_ + "\" could not be read: " + std::strerror(errno) + ".");
        // A read of zero sets eof_, so later calls return false without reading again.
        if (n == 0) eof_ = true;
        end_ += static_cast<std::size_t>(n);
        return n > 0;
    }
}

bool RecordingFile::NextLine(std::string_view& line) {
    std::size_t searched = begin_;
    while (true) {
        // The search starts at `searched`, so bytes already scanned in an earlier pass are not
        // scanned again.
        const void* found = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
        if (found) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
            if (at - begin_ > kMaxRecordingLineBytes) TooLong();
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            // The count includes the line break, so Consumed reaches Size once every line is
            // handed out.
            consumed_ += at + 1 - begin_;
            begin_ = at + 1;
            return true;
        }
        const std::size_t pending = end_ - begin_;
        if (pending > kMaxRecordingLineBytes) TooLong();
        if (!Fill()) {
            if (begin_ == end_) return false;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);  // the last line, unended
            consumed_ += end_ - begin_;
            begin_ = end_;
            return true;
        }
        // Fill has moved begin_ to 0, so the search resumes just past the `pending` bytes already
        // looked at.
        searched = begin_ + pending;
    }
}

}  // namespace corvane::analysis
