// A line-oriented TCP connection over POSIX sockets, every wait bounded: connecting, writing a
// line and reading one each give up after a time limit instead of hanging.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::pointing {

class LineSocket {
public:
    // Connects within the limit; throws PointingError saying why not ("nothing is listening",
    // "no such host", "no answer within 2000 ms").
    LineSocket(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit);
    LineSocket(LineSocket&& other) noexcept;
    LineSocket& operator=(LineSocket&& other) noexcept;
    LineSocket(const LineSocket&) = delete;
    LineSocket& operator=(const LineSocket&) = delete;
    ~LineSocket();

    // Sends the text and a newline; throws PointingError when the peer has gone or takes
    // nothing within the limit. Never raises SIGPIPE.
    void WriteLine(std::string_view text, std::chrono::milliseconds limit);
    // The next line without its "\n" (and a "\r" before it). Throws PointingError when nothing
    // complete arrives within the limit, when the peer closes, or past 64 KiB without a newline.
    std::string ReadLine(std::chrono::milliseconds limit);

private:
    int fd_ = -1;
    std::string pending_;  // received bytes after the last line handed out
};

}  // namespace corvane::pointing
