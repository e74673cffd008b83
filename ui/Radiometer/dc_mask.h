// The centre of a spectrum as shown: an SDR's direct-conversion mixer leaks its local oscillator
// and the I/Q offsets into channel N/2 and its neighbours as a spike at 0 Hz, and removing the
// mean leaves a dip there instead. The chart bridges those channels with a straight line between
// their neighbours; recordings keep every channel as measured.
#pragma once

#include <cstddef>
#include <vector>

namespace corvane {

// The channels bridged when `masked` centre channels of `channels` are masked: [first, end),
// centred on channel channels / 2 (0 Hz). Empty when masked is 0 or leaves no neighbours.
struct ChannelSpan {
    std::size_t first = 0, end = 0;
};
ChannelSpan DcChannels(std::size_t channels, int masked);

// A copy of `power` with those channels replaced by the straight line between the channel
// before and the channel after them.
std::vector<float> MaskDc(const std::vector<float>& power, int masked);

}  // namespace corvane
