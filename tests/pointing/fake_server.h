// A misbehaving rotctld for the client's tests: a loopback server on a thread of the test that
// answers each line it receives as the test says: garbage, late, nothing, or by hanging up.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace corvane::pointing::testing {

struct FakeAnswer {
    std::string text;  // sent as it is (with its own newlines)
    std::chrono::milliseconds delay{0};
    bool hangUp = false;  // close the connection instead of answering
};

class FakeRotctld {
public:
    // `answer` is given the connection's number (0 for the first) and the line received.
    using Answer = std::function<FakeAnswer(int connection, const std::string& line)>;

    explicit FakeRotctld(Answer answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeRotctld() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t Port() const { return port_; }

private:
    // Waits in short steps, so that the test's end stops the server promptly.
    bool Readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 20) > 0;
    }
    void Serve() {
        for (int connection = 0; !stop_;) {
            if (!Readable(listener_)) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            Converse(fd, connection++);
            ::close(fd);
        }
    }
    void Converse(int fd, int connection) {
        std::string received;
        while (!stop_) {
            if (!Readable(fd)) continue;
            char buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            received.append(buffer, static_cast<std::size_t>(n));
            for (auto end = received.find('\n'); end != std::string::npos; end = received.find('\n')) {
                const FakeAnswer a = answer_(connection, received.substr(0, end));
                received.erase(0, end + 1);
                if (a.hangUp) return;
                std::this_thread::sleep_for(a.delay);
                ::send(fd, a.text.data(), a.text.size(), MSG_NOSIGNAL);
            }
        }
    }

    Answer answer_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace corvane::pointing::testing
