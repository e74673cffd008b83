// A client of Hamlib's rotator daemon, rotctld, over TCP: read the position, command one, stop,
// park, and read the rotator's range. Every answer is checked and every wait has a time limit;
// a failure is a PointingError naming the server, the command and the reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pointing/line_socket.h"
#include "pointing/pointing_error.h"
#include "pointing/position.h"

namespace corvane::pointing {

class RotctldClient {
public:
    static constexpr std::uint16_t kDefaultPort = 4533;  // rotctld's own default
    static constexpr std::chrono::milliseconds kDefaultTimeout{2000};

    // Connects at once, so that a wrong address is reported here.
    explicit RotctldClient(std::string host, std::uint16_t port = kDefaultPort,
                           std::chrono::milliseconds timeout = kDefaultTimeout);

    Position GetPosition();             // p
    void SetPosition(Position target);  // P az el; the rotator moves on its own after the answer
    void Stop();                        // S
    void Park();                        // K
    RotatorLimits Limits();             // \dump_caps

    // "127.0.0.1:4533".
    std::string Where() const;

private:
    // One command and its answer's lines: `lines` of them, or up to an "RPRT" line when
    // `lines` is 0. After any failure the connection is dropped, since a late answer would
    // otherwise be read as the next command's; the next command connects again.
    std::vector<std::string> Exchange(std::string_view command, std::size_t lines);
    void Simple(std::string_view command);
    // The error to throw, the connection dropped.
    PointingError Failed(std::string_view command, const std::string& reason);
    // The error for an answer that cannot be used: a refusal ("RPRT -n" first) keeps the
    // connection, anything else drops it.
    PointingError Unusable(std::string_view command, const std::string& firstLine, const std::string& reason);

    std::string host_;
    std::uint16_t port_;
    std::chrono::milliseconds timeout_;
    std::optional<LineSocket> socket_;
};

}  // namespace corvane::pointing
