// Hamlib's dummy rotator (rotctld -m 1) on a free loopback port: started by the constructor,
// ended by the destructor.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

extern char** environ;

namespace corvane::pointing {

// A loopback port nobody listens on now (the system's choice of a free one).
inline std::uint16_t FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(s);
    return ntohs(a.sin_port);
}

class DummyRotatorProcess {
public:
    DummyRotatorProcess() : port_(FreePort()) {
        const std::string port = std::to_string(port_);
        const char* argv[] = {CORVANE_ROTCTLD, "-m", "1", "-t", port.c_str(), "-T", "127.0.0.1", nullptr};
        if (::posix_spawn(&pid_, CORVANE_ROTCTLD, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        // rotctld listens a moment after it starts.
        for (int attempt = 0; attempt < 100 && pid_ > 0 && !Listening(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~DummyRotatorProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    DummyRotatorProcess(const DummyRotatorProcess&) = delete;
    DummyRotatorProcess& operator=(const DummyRotatorProcess&) = delete;

    bool Started() const { return pid_ > 0 && Listening(); }
    std::uint16_t Port() const { return port_; }

private:
    bool Listening() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port_);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return ok;
    }

    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace corvane::pointing
