// A line-oriented TCP connection with time limits (POSIX sockets and poll).
#include "pointing/line_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "pointing/pointing_error.h"

namespace corvane::pointing {

namespace {

// Bounds pending_: ReadLine gives up once this many bytes arrive without a newline, so a peer that
// never sends one cannot grow the buffer without end.
constexpr std::size_t kLongestLine = 64 * 1024;

std::string Ms(std::chrono::milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

// Waits for the events; the revents, 0 on time-out, -1 on a failure of poll itself.
int PollFor(int fd, short events, std::chrono::milliseconds limit) {
    pollfd p{fd, events, 0};
    // A deadline rather than a fixed timeout, so that a wait resumed after EINTR keeps to the
    // original limit instead of starting over.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A negative remainder is clamped to 0, which makes poll check once and return at once.
        const int r = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (r < 0 && errno == EINTR) continue;
        // A positive result is the revents, which may hold POLLERR or POLLHUP. Callers treat any
        // of these as ready and let the next send or recv report the error.
        return r < 0 ? -1 : (r == 0 ? 0 : p.revents);
    }
}

// One attempt on one address: the connected descriptor, or -1 with the errno that stopped it.
int TryConnect(const addrinfo& a, std::chrono::milliseconds limit, int& error) {
    // Non-blocking, so that connect returns EINPROGRESS instead of waiting for the system's own
    // time-out.
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            error = errno;
            ::close(fd);
            return -1;
        }
        // Writability means the handshake has ended, whether it succeeded or failed. A failure of
        // poll itself is reported as a time-out here.
        if (PollFor(fd, POLLOUT, limit) <= 0) {
            error = ETIMEDOUT;
            ::close(fd);
            return -1;
        }
        // SO_ERROR holds the handshake's result: 0 on success, otherwise the errno it failed with,
        // which is passed back through error.
        socklen_t len = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) {
            ::close(fd);
            return -1;
        }
    }
    // Reads and writes wait with poll and their own limits; the descriptor stays non-blocking so
    // that a full send buffer cannot block either.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace

LineSocket::LineSocket(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
    const std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // AF_UNSPEC lets getaddrinfo return IPv4 and IPv6 addresses alike. Its failures are described
    // by gai_strerror, not errno.
    if (const int r = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); r != 0)
        throw PointingError("cannot find the host \"" + host + "\": " + ::gai_strerror(r));
    int error = 0;
    // Tries each address in turn until one connects. Each attempt gets the full limit, and error
    // keeps the last attempt's errno for the message.
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) fd_ = TryConnect(*a, limit, error);
    ::freeaddrinfo(found);
    if (fd_ >= 0) return;
    if (error == ECONNREFUSED)
        throw PointingError("nothing is listening on " + where +
                            " (connection refused): start rotctld there, or check the port");
    if (error == ETIMEDOUT) throw PointingError("no answer from " + where + " within " + Ms(limit));
    throw PointingError("cannot connect to " + where + ": " + std::strerror(error));
}

// The moved-from socket is left holding -1, so its destructor closes nothing.
LineSocket::LineSocket(LineSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}

LineSocket& LineSocket::operator=(LineSocket&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor this object held before taking the other's, so that descriptor is
        // not leaked.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

LineSocket::~LineSocket() {
    if (fd_ >= 0) ::close(fd_);
}

void LineSocket::WriteLine(std::string_view text, std::chrono::milliseconds limit) {
    std::string line(text);
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The limit applies to each wait for buffer space, not to the line as a whole.
            if (PollFor(fd_, POLLOUT, limit) <= 0)
                throw PointingError("the command could not be sent within " + Ms(limit));
            continue;
        }
        if (n <= 0) throw PointingError(std::string("the connection is gone: ") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

std::string LineSocket::ReadLine(std::chrono::milliseconds limit) {
    // One deadline covers the whole line, however many recv calls it takes.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A line already buffered is returned without touching the socket, even with a limit of 0.
        // Any further lines stay in pending_ for later calls.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (pending_.size() > kLongestLine) throw PointingError("a line longer than 64 KiB arrived");
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Once the deadline has passed, poll is skipped and the wait counts as a time-out.
        const int events = left.count() > 0 ? PollFor(fd_, POLLIN, left) : 0;
        if (events == 0) throw PointingError("no answer within " + Ms(limit));
        if (events < 0) throw PointingError(std::string("the connection failed: ") + std::strerror(errno));
        char buffer[4096];
        ssize_t n;
        do {
            n = ::recv(fd_, buffer, sizeof buffer, 0);
        } while (n < 0 && errno == EINTR);
        // Readiness without data goes back to waiting, still within the same deadline.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // recv returning 0 means the peer has closed its end.
        if (n == 0) throw PointingError("the connection was closed");
        if (n < 0) throw PointingError(std::string("the connection failed: ") + std::strerror(errno));
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace corvane::pointing
