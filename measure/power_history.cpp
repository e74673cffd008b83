/*
 * Append stores each integration and updates one bucket on every envelope level. Level k buckets
 * cover 16·2^k integrations. View hands out the frozen chunks as shared pointers and copies only
 * each open chunk, so a snapshot stays fixed while appending goes on.
 */
#include "measure/power_history.h"

namespace corvane::measure {

template <class T>
void PowerHistory::Level<T>::Push(const T& entry) {
    // A full open chunk becomes an immutable shared chunk; views holding it keep it alive.
    if (open.size() == kHistoryChunk) {
        frozen.push_back(std::make_shared<const std::vector<T>>(std::move(open)));
        // Resets the moved-from vector to a known empty state.
        open = {};
    }
    if (open.empty()) open.reserve(kHistoryChunk);
    open.push_back(entry);
}

PowerHistory::PowerHistory() : levels_(kEnvelopeLevels) {}

void PowerHistory::Append(const Integration& integration) {
    // n is this integration's index, counted before size_ grows.
    const std::uint64_t n = size_;
    const auto p = static_cast<float>(integration.power);
    const bool gap = integration.lostBefore > 0;
    integrations_.Push(KeptIntegration{integration.firstIndex, gap, p, static_cast<float>(integration.samples)});
    for (int k = 0; k < kEnvelopeLevels; ++k) {
        Level<EnvelopeBucket>& level = levels_[static_cast<std::size_t>(k)];
        const std::uint64_t size = std::uint64_t{1} << (kFirstEnvelopeLevel + k);
        // Every size-th integration starts a new bucket, whose gapBefore is its own.
        if (n % size == 0) {
            level.Push(EnvelopeBucket{p, p, 0, 0, gap, false});
            continue;
        }
        // Push freezes only before adding, so the bucket opened at n - n % size is still in open.
        EnvelopeBucket& b = level.open.back();  // the newest bucket is never frozen
        // For example, at level 0 with n = 37, after is 37 % 16 = 5.
        const auto after = static_cast<std::uint32_t>(n % size);
        // Strict comparisons keep the first of equal values.
        if (p < b.lo) {
            b.lo = p;
            b.loAfter = after;
        }
        if (p > b.hi) {
            b.hi = p;
            b.hiAfter = after;
        }
        b.gapWithin = b.gapWithin || gap;
    }
    ++size_;
}

HistoryView PowerHistory::View() const {
    HistoryView v;
    v.size = size_;
    const auto freeze = [](const auto& level, auto& chunks) {
        chunks = level.frozen;
        if (!level.open.empty())
            chunks.push_back(std::make_shared<const std::decay_t<decltype(level.open)>>(level.open));
    };
    freeze(integrations_, v.chunks);
    v.levels.resize(levels_.size());
    for (std::size_t k = 0; k < levels_.size(); ++k) freeze(levels_[k], v.levels[k]);
    return v;
}

}  // namespace corvane::measure
