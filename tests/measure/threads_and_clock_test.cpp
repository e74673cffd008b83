// The ring between acquisition and processing under two real threads (run under
// ThreadSanitizer too), and the sample clock's account of lost samples.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "measure/block_ring.h"
#include "measure/rtl_tcp_protocol.h"
#include "measure/sample_clock.h"

namespace corvane::measure {
namespace {

TEST(BlockRing, EveryCommittedBlockArrivesOnceInOrderOrIsCountedAsDropped) {
    BlockRing ring(8, 16);
    constexpr std::uint64_t kBlocks = 200000;
    std::atomic<std::uint64_t> dropped{0};
    std::thread producer([&] {
        for (std::uint64_t b = 0; b < kBlocks; ++b) {
            IqBlock* block = ring.FreeBlock();
            if (!block) {
                ++dropped;  // as acquisition does: never wait
                continue;
            }
            block->firstIndex = b;
            block->count = 16;
            for (std::size_t k = 0; k < 16; ++k)
                block->samples[k] = Sample(static_cast<float>(b % 1000), static_cast<float>(k));
            ring.Commit();
        }
    });
    std::uint64_t received = 0, last = 0;
    bool inOrder = true, intact = true, first = true;
    while (received + dropped < kBlocks || ring.OldestBlock()) {
        const IqBlock* block = ring.OldestBlock();
        if (!block) {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && (first || block->firstIndex > last);
        first = false;
        last = block->firstIndex;
        for (std::size_t k = 0; k < 16; ++k)
            intact = intact &&
                     block->samples[k] == Sample(static_cast<float>(block->firstIndex % 1000), static_cast<float>(k));
        ++received;
        ring.Release();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(intact);
    EXPECT_EQ(received + dropped, kBlocks);
    EXPECT_EQ(ring.Capacity(), 8u);
}

constexpr double kRate = 2.4e6;
constexpr std::size_t kBuffer = rtltcp::kServerBufferSamples;

// Buffers of rtl_tcp arriving in pieces at their time, some late, some dropped.
TEST(SampleClock, CountsDroppedBuffersAndNotTheNetworksJitter) {
    SampleClock clock(kRate, kBuffer);
    const double buffer_s = kBuffer / kRate;
    std::uint64_t lost = 0;
    double t = 100.0;
    int k = 0;
    auto deliver = [&](double late_s) {
        t += buffer_s;
        // A buffer comes in three pieces, a little late at times.
        lost += clock.Arrived(40000, t + late_s);
        lost += clock.Arrived(40000, t + late_s + 1e-4);
        lost += clock.Arrived(kBuffer - 80000, t + late_s + 2e-4);
        ++k;
    };
    for (int b = 0; b < 200; ++b) deliver((b % 7) * 0.01);  // up to 60 ms of jitter
    EXPECT_EQ(lost, 0u);
    t += 3 * buffer_s;  // rtl_tcp dropped three buffers
    for (int b = 0; b < 200; ++b) deliver((b % 5) * 0.01);
    EXPECT_NEAR(static_cast<double>(lost), 3.0 * kBuffer, 0.001 * kRate);
    EXPECT_NEAR(static_cast<double>(clock.Lost()), 3.0 * kBuffer, 0.001 * kRate);
    EXPECT_EQ(clock.NextIndex(), static_cast<std::uint64_t>(k + 3) * kBuffer + (clock.Lost() - 3 * kBuffer));
}

// A server that stalls and then sends faster than real time until it has caught up loses
// nothing, however slowly it catches up; the samples it then drops are counted.
TEST(SampleClock, AStallThatCatchesUpIsNoLossButADropAfterItIs) {
    for (const double speed : {4.0, 1.25, 1.1}) {
        SCOPED_TRACE(speed);
        SampleClock clock(kRate, kBuffer);
        const double buffer_s = kBuffer / kRate;
        std::uint64_t lost = 0;
        double t = 50.0;
        for (int b = 0; b < 100; ++b) lost += clock.Arrived(kBuffer, t += buffer_s);
        double behind_s = 0.4;  // the server stalls, then sends each buffer in 1/speed of its time
        t += behind_s;
        while (behind_s > 0) {
            lost += clock.Arrived(kBuffer, t += buffer_s / speed);
            behind_s -= buffer_s - buffer_s / speed;
        }
        for (int b = 0; b < 100; ++b) lost += clock.Arrived(kBuffer, t += buffer_s);
        EXPECT_EQ(lost, 0u);
        t += 5 * buffer_s;  // and now five buffers never come
        for (int b = 0; b < 100; ++b) lost += clock.Arrived(kBuffer, t += buffer_s);
        EXPECT_NEAR(static_cast<double>(lost), 5.0 * kBuffer, 0.01 * kRate);
    }
}

TEST(SampleClock, ADeviceClockAFewPpmOffIsNoLoss) {
    SampleClock clock(kRate, kBuffer);
    const double buffer_s = kBuffer / (kRate * (1 - 50e-6));  // the dongle runs 50 ppm slow
    std::uint64_t lost = 0;
    for (int b = 0; b < 3 * 3600 / 0.055; ++b) lost += clock.Arrived(kBuffer, 10.0 + b * buffer_s);  // three hours
    EXPECT_EQ(lost, 0u);
}

TEST(SampleClock, AReconnectionLosesTheTimeAway) {
    SampleClock clock(kRate, kBuffer);
    const double buffer_s = kBuffer / kRate;
    double t = 0;
    for (int b = 0; b < 20; ++b) clock.Arrived(kBuffer, t += buffer_s);
    clock.Reconnected();
    t += 1.5;  // away for a second and a half; the new stream's first piece is part of a buffer
    const std::uint64_t lost = clock.Arrived(1000, t + buffer_s);
    EXPECT_NEAR(static_cast<double>(lost), 1.5 * kRate, 0.001 * kRate);
}

}  // namespace
}  // namespace corvane::measure
