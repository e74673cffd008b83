// Hamlib's dummy rotator (rotctld -m 1) on a free loopback port, started for each test and ended
// after it: the rotator every pointing test drives, through the real protocol.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "pointing/pointing_error.h"
#include "pointing/rotctld_client.h"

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

// Hamlib's dummy rotator served by rotctld, started for each test and ended after it.
class DummyRotator : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = FreePort();
        const std::string port = std::to_string(port_);
        const char* argv[] = {CORVANE_ROTCTLD, "-m", "1", "-t", port.c_str(), "-T", "127.0.0.1", nullptr};
        ASSERT_EQ(::posix_spawn(&pid_, CORVANE_ROTCTLD, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // rotctld listens a moment after it starts.
        for (int attempt = 0; attempt < 100 && !client_; ++attempt) {
            try {
                client_ = std::make_unique<RotctldClient>("127.0.0.1", port_);
            } catch (const PointingError&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        ASSERT_TRUE(client_) << "rotctld did not start listening on port " << port_;
    }
    void TearDown() override {
        client_.reset();
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Reads the position until `arrived` holds for it (the dummy moves 6 deg/s); gives up
    // after 20 s, which no test here comes near.
    Position WaitFor(const std::function<bool(Position)>& arrived) {
        Position p = client_->GetPosition();
        for (int i = 0; i < 200 && !arrived(p); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            p = client_->GetPosition();
        }
        return p;
    }
    static bool At(Position p, Position target) {
        return std::abs(p.az_deg - target.az_deg) < 0.005 && std::abs(p.el_deg - target.el_deg) < 0.005;
    }

    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::unique_ptr<RotctldClient> client_;
};

}  // namespace corvane::pointing
