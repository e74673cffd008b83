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

// An integration as the charts keep it: sixteen bytes, so that a night of them (432,000 at
// 0.1 s) takes 7 MB. Single precision is plenty for a chart: 1 part in 10^7.
struct KeptIntegration {
    std::uint64_t firstIndex : 63;  // on the run's sample clock
    std::uint64_t gapBefore : 1;    // samples were lost just before it
    float power;                    // LSB^2
    float samples;                  // exact up to 2^24; its middle to a part in 10^7 beyond
};
static_assert(sizeof(KeptIntegration) == 16);

// The extremes of 2^level consecutive integrations (fewer in the newest bucket of each level).
struct EnvelopeBucket {
    float lo = 0, hi = 0;
    std::uint32_t loAfter = 0, hiAfter = 0;  // where in the bucket they are; the first of equals
    bool gapBefore = false;                  // its first integration follows a gap
    bool gapWithin = false;                  // one of its later integrations does
};

// A frozen picture of the history: it never changes once made.
struct HistoryView {
    Chunks<KeptIntegration> chunks;  // every chunk full but the last
    // levels[k]: buckets of 2^(kFirstEnvelopeLevel + k) integrations, from the first on
    std::vector<Chunks<EnvelopeBucket>> levels;
    std::size_t size = 0;

    const KeptIntegration& At(std::size_t n) const { return (*chunks[n / kHistoryChunk])[n % kHistoryChunk]; }
    const EnvelopeBucket& Bucket(int level, std::size_t b) const {
        return (*levels[static_cast<std::size_t>(level)][b / kHistoryChunk])[b % kHistoryChunk];
    }
};

// The middle of a kept integration, in elapsed seconds.
inline double Middle(const KeptIntegration& i, double rate_Hz) {
    return (static_cast<double>(i.firstIndex) + static_cast<double>(i.samples) / 2.0) / rate_Hz;
}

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
    Level<KeptIntegration> integrations_;
    std::vector<Level<EnvelopeBucket>> levels_;
    std::size_t size_ = 0;
};

}  // namespace corvane::measure
