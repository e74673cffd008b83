/*
 * Implements the TCP helpers over POSIX calls. Socket owns one descriptor: it closes it on
 * destruction or reset and hands it over on a move. ConnectTcp resolves the host and tries each
 * address with a non-blocking connect bounded by poll, then returns the socket to blocking mode
 * with Nagle's delay off. ListenTcp binds an IPv4 listener. Every read waits through PollFor, so
 * no wait is unbounded; ReadExactly spreads one deadline over repeated ReadSome calls, and
 * WriteAll repeats partial sends.
 */
#include "measure/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "measure/measure_error.h"

namespace corvane::measure {

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without the self-check, reset would close the descriptor that is about to be taken over.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

Socket::~Socket() { reset(); }

int Socket::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Socket::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

std::string Where(const std::string& host, std::uint16_t port) { return host + ":" + std::to_string(port); }

// Returns -1 on error, 0 on time-out, else the returned events. An interrupted poll restarts with
// the full limit.
int PollFor(int fd, short events, std::chrono::milliseconds limit) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(limit.count()));
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : (r == 0 ? 0 : p.revents);
}

// One attempt on one address; returns the connected socket or the errno that stopped it.
Socket TryConnect(const addrinfo& a, std::chrono::milliseconds limit, int& error) {
    // Non-blocking, so that connect returns EINPROGRESS and the wait can be bounded by poll.
    Socket s(::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol));
    if (!s.valid()) {
        error = errno;
        return {};
    }
    if (::connect(s.fd(), a.ai_addr, a.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            error = errno;
            return {};
        }
        // A poll error is reported as a time-out as well.
        if (PollFor(s.fd(), POLLOUT, limit) <= 0) {
            error = ETIMEDOUT;
            return {};
        }
        socklen_t len = sizeof error;
        ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) return {};
    }
    // Blocking again: reads and writes wait with poll and their own limits.
    ::fcntl(s.fd(), F_SETFL, ::fcntl(s.fd(), F_GETFL) & ~O_NONBLOCK);
    int one = 1;
    ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

}  // namespace

Socket ConnectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int r = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); r != 0)
        throw MeasureError("cannot find the host \"" + host + "\": " + ::gai_strerror(r));
    int error = 0;
    Socket s;
    // The loop stops at the first address that connects; error keeps the errno of the last failed
    // attempt.
    for (addrinfo* a = found; a && !s.valid(); a = a->ai_next) s = TryConnect(*a, limit, error);
    ::freeaddrinfo(found);
    if (s.valid()) return s;
    if (error == ECONNREFUSED)
        throw MeasureError("nothing is listening on " + Where(host, port) +
                           " (connection refused): start rtl_tcp or corvane-sim there, or check the port");
    if (error == ETIMEDOUT)
        throw MeasureError("no answer from " + Where(host, port) + " within " + std::to_string(limit.count()) + " ms");
    throw MeasureError("cannot connect to " + Where(host, port) + ": " + std::strerror(error));
}

Socket ListenTcp(const std::string& address, std::uint16_t port) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) throw MeasureError(std::string("cannot make a socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw MeasureError("\"" + address + "\" is not an IPv4 address");
    // The backlog of 4 bounds the pending connections the kernel queues.
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s.fd(), 4) != 0)
        throw MeasureError("cannot listen on " + Where(address, port) + ": " + std::strerror(errno));
    return s;
}

// After a bind to port 0, this gives the port the system picked.
std::uint16_t LocalPort(const Socket& socket) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

bool WaitReadable(const Socket& socket, std::chrono::milliseconds limit) {
    return PollFor(socket.fd(), POLLIN, limit) > 0;
}

std::size_t ReadSome(const Socket& socket, std::span<std::uint8_t> out, std::chrono::milliseconds limit) {
    // Hang-up and error events are positive as well, so they fall through to recv, which reports
    // the close or the failure.
    const int events = PollFor(socket.fd(), POLLIN, limit);
    if (events == 0) return 0;
    if (events < 0) throw SourceLost(std::string("the connection failed: ") + std::strerror(errno));
    ssize_t n;
    do {
        n = ::recv(socket.fd(), out.data(), out.size(), 0);
    } while (n < 0 && errno == EINTR);
    // recv returning 0 means the peer closed the connection in an orderly way.
    if (n == 0) throw SourceLost("the server closed the connection");
    if (n < 0) throw SourceLost(std::string("the connection failed: ") + std::strerror(errno));
    return static_cast<std::size_t>(n);
}

void ReadExactly(const Socket& socket, std::span<std::uint8_t> out, std::chrono::milliseconds limit) {
    // One deadline for the whole read: the time left is recomputed on each pass, so many partial
    // reads never exceed the limit in total.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t done = 0;
    while (done < out.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw MeasureError("the server sent " + std::to_string(done) + " of " + std::to_string(out.size()) +
                               " bytes within " + std::to_string(limit.count()) + " ms");
        try {
            // A time-out inside ReadSome adds 0 bytes, and the loop then throws on the exhausted
            // deadline.
            done += ReadSome(socket, out.subspan(done), left);
        } catch (const SourceLost& e) {
            // Loss of the connection becomes MeasureError, with how many bytes had arrived.
            throw MeasureError(e.Message() + " after " + std::to_string(done) + " of " + std::to_string(out.size()) +
                               " bytes");
        }
    }
}

bool WriteAll(const Socket& socket, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(socket.fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A send of 0 bytes is treated like an error, which ends the loop instead of spinning.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace corvane::measure
