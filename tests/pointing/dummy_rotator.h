// Hamlib's dummy rotator (rotctld -m 1) on a free loopback port, started for each test and ended
// after it: the rotator every pointing test drives, through the real protocol.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "dummy_rotator_process.h"
#include "pointing/pointing_error.h"
#include "pointing/rotctld_client.h"

namespace corvane::pointing {

// Hamlib's dummy rotator served by rotctld, started for each test and ended after it.
class DummyRotator : public ::testing::Test {
protected:
    void SetUp() override {
        rotctld_ = std::make_unique<DummyRotatorProcess>();
        ASSERT_TRUE(rotctld_->Started()) << "rotctld did not start listening";
        port_ = rotctld_->Port();
        client_ = std::make_unique<RotctldClient>("127.0.0.1", port_);
    }
    void TearDown() override {
        client_.reset();
        rotctld_.reset();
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

    std::unique_ptr<DummyRotatorProcess> rotctld_;
    std::uint16_t port_ = 0;
    std::unique_ptr<RotctldClient> client_;
};

}  // namespace corvane::pointing
