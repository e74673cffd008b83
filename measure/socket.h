// Small TCP helpers over POSIX sockets: a descriptor that closes itself, connecting with a
// time limit, listening on a local port, and reads and writes that give up after a while
// instead of hanging.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corvane::measure {

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// Connects to host:port within the time limit. Throws MeasureError saying why not ("nothing is
// listening", "no such host", "no answer within 3 s").
Socket ConnectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit);

// Listens on the given address and port (0: any free port).
Socket ListenTcp(const std::string& address, std::uint16_t port);
std::uint16_t LocalPort(const Socket& socket);

// Waits up to the limit for the socket to be readable (true) or not (false).
bool WaitReadable(const Socket& socket, std::chrono::milliseconds limit);

// Reads what is there, at most out.size() bytes, waiting at most the limit. Returns the count,
// 0 on time-out; throws SourceLost when the peer closed or reset the connection.
std::size_t ReadSome(const Socket& socket, std::span<std::uint8_t> out, std::chrono::milliseconds limit);
// Reads exactly out.size() bytes within the limit or throws (MeasureError on time-out).
void ReadExactly(const Socket& socket, std::span<std::uint8_t> out, std::chrono::milliseconds limit);
// Writes all bytes; false when the peer has gone. Never raises SIGPIPE.
bool WriteAll(const Socket& socket, std::span<const std::uint8_t> bytes);

}  // namespace corvane::measure
