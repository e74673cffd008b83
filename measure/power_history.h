// A run's integrations as the window keeps them for a night: frozen chunks that every snapshot
// shares, and over them the least and the greatest power of every 16, 32, 64, ... consecutive
// integrations, kept up to date as integrations come. A chart of any zoom then reads a few
// values per pixel column, however long the run has been.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "measure/power.h"

namespace corvane::measure {

constexpr std::size_t kHistoryChunk = 1024;  // entries in one frozen piece
constexpr int kFirstEnvelopeLevel = 4;       // the finest buckets hold 2^4 integrations
constexpr int kEnvelopeLevels = 24;          // the coarsest 2^27: above a year at 0.1 s

template <class T>
using Chunks = std::vector<std::shared_ptr<const std::vector<T>>>;

// The extremes of 2^level consecutive integrations (fewer in the newest bucket of each level).
struct EnvelopeBucket {
    double lo = 0, hi = 0;
    std::uint64_t loAt = 0, hiAt = 0;  // the integrations they came from; the first of equals
    bool gapBefore = false;            // its first integration follows a gap
    bool gapWithin = false;            // one of its later integrations does
};

// A frozen picture of the history: it never changes once made.
struct HistoryView {
    Chunks<Integration> chunks;  // every chunk full but the last
    // levels[k]: buckets of 2^(kFirstEnvelopeLevel + k) integrations, from the first on
    std::vector<Chunks<EnvelopeBucket>> levels;
    std::size_t size = 0;

    const Integration& At(std::size_t n) const { return (*chunks[n / kHistoryChunk])[n % kHistoryChunk]; }
    const EnvelopeBucket& Bucket(int level, std::size_t b) const {
        return (*levels[static_cast<std::size_t>(level)][b / kHistoryChunk])[b % kHistoryChunk];
    }
};

// Appended to by one thread (the run's processing); View() is the picture for a snapshot.
class PowerHistory {
public:
    PowerHistory();
    void Append(const Integration& integration);
    // Shares every full chunk and copies only the newest, still growing, of each level.
    HistoryView View() const;
    std::size_t Size() const { return size_; }

private:
    template <class T>
    struct Level {
        Chunks<T> frozen;
        std::vector<T> open;
        void Push(const T& entry);
    };
    Level<Integration> integrations_;
    std::vector<Level<EnvelopeBucket>> levels_;
    std::size_t size_ = 0;
};

}  // namespace corvane::measure
