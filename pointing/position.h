// Where an az/el rotator points, and the range its own controller allows.
#pragma once

namespace corvane::pointing {

// Azimuth from north through east, elevation above the horizon, degrees. A rotator may report
// azimuths outside 0..360 (an overlap past north); a sky position's lies within 0..360.
struct Position {
    double az_deg = 0;
    double el_deg = 0;
};

// The rotator's own range as its controller reports it (rotctld's \dump_caps).
struct RotatorLimits {
    double minAz_deg = 0, maxAz_deg = 360;
    double minEl_deg = 0, maxEl_deg = 90;
};

}  // namespace corvane::pointing
