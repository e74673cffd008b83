// A single-producer, single-consumer ring of preallocated sample blocks. The acquisition thread
// fills the next free block and commits it; the processing thread reads the oldest and releases
// it. Neither ever waits on the other or allocates: a producer that finds the ring full says so
// and the caller counts the loss.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "measure/iq_block.h"

namespace corvane::measure {

class BlockRing {
public:
    BlockRing(std::size_t blocks, std::size_t samplesPerBlock) : blocks_(blocks + 1, IqBlock(samplesPerBlock)) {}

    // Producer: the block to fill next, or nullptr while the ring is full.
    IqBlock* FreeBlock() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (Next(head) == tail_.load(std::memory_order_acquire)) return nullptr;
        return &blocks_[head];
    }
    // Producer: hands the block FreeBlock() gave on to the consumer.
    void Commit() { head_.store(Next(head_.load(std::memory_order_relaxed)), std::memory_order_release); }

    // Consumer: the oldest committed block, or nullptr while there is none.
    const IqBlock* OldestBlock() const {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return nullptr;
        return &blocks_[tail];
    }
    // Consumer: gives the block OldestBlock() gave back to the producer.
    void Release() { tail_.store(Next(tail_.load(std::memory_order_relaxed)), std::memory_order_release); }

    std::size_t Capacity() const { return blocks_.size() - 1; }
    std::size_t SamplesPerBlock() const { return blocks_.front().samples.size(); }

private:
    std::size_t Next(std::size_t i) const { return i + 1 == blocks_.size() ? 0 : i + 1; }

    std::vector<IqBlock> blocks_;                   // one slot stays empty to tell full from empty
    alignas(64) std::atomic<std::size_t> head_{0};  // next slot the producer fills
    alignas(64) std::atomic<std::size_t> tail_{0};  // oldest slot the consumer has not released
};

}  // namespace corvane::measure
