/*
 * Finds the centre channels to hide and draws a straight line across them in a copy of the
 * spectrum, leaving the input as measured.
 */
#include "dc_mask.h"

namespace corvane {

ChannelSpan DcChannels(std::size_t channels, int masked) {
    // There must be a channel left on each side: 6 of 8 channels can be masked, 7 cannot.
    if (masked <= 0 || static_cast<std::size_t>(masked) + 2 > channels) return {};
    const std::size_t n = static_cast<std::size_t>(masked);
    // Channel N/2 is 0 Hz; an even count takes one more channel below it than above.
    const std::size_t first = channels / 2 - n / 2;
    return {first, first + n};
}

std::vector<float> MaskDc(const std::vector<float>& power, int masked) {
    std::vector<float> shown = power;
    const ChannelSpan dc = DcChannels(power.size(), masked);
    if (dc.end == dc.first) return shown;
    const double before = power[dc.first - 1], after = power[dc.end];
    // The width counts the steps between the two neighbours. For channels 2 to 5, neighbours 1 and
    // 6 are five steps apart, so channel 2 takes a fifth of the way.
    const double width = static_cast<double>(dc.end - dc.first + 1);
    for (std::size_t k = dc.first; k < dc.end; ++k)
        shown[k] = static_cast<float>(before + (after - before) * static_cast<double>(k - dc.first + 1) / width);
    return shown;
}

}  // namespace corvane
