// rotctld over TCP: commands of Hamlib's rotctld(1), answers read by rotctld_reply.
#include "pointing/rotctld_client.h"

#include "pointing/rotctld_reply.h"

namespace corvane::pointing {

RotctldClient::RotctldClient(std::string host, std::uint16_t port, std::chrono::milliseconds timeout)
    : host_(std::move(host)), port_(port), timeout_(timeout) {
    try {
        socket_.emplace(host_, port_, timeout_);
    } catch (const PointingError& e) {
        throw PointingError("rotctld: " + e.Message());
    }
}

std::string RotctldClient::Where() const { return host_ + ":" + std::to_string(port_); }

PointingError RotctldClient::Failed(std::string_view command, const std::string& reason) {
    socket_.reset();
    return PointingError("rotctld at " + Where() + ", \"" + std::string(command) + "\": " + reason);
}

std::vector<std::string> RotctldClient::Exchange(std::string_view command, std::size_t lines) {
    std::vector<std::string> answer;
    try {
        if (!socket_) socket_.emplace(host_, port_, timeout_);
        socket_->WriteLine(command, timeout_);
        for (;;) {
            answer.push_back(socket_->ReadLine(timeout_));
            // A report ends every answer early: `p` sends one in place of its two lines when
            // the rotator cannot tell.
            if (ReportCode(answer.back()) || (lines > 0 && answer.size() == lines)) return answer;
        }
    } catch (const PointingError& e) {
        throw Failed(command, e.Message());
    }
}

PointingError RotctldClient::Unusable(std::string_view command, const std::string& firstLine,
                                      const std::string& reason) {
    // A refusal leaves the conversation in step; an answer of another shape does not.
    if (ReportCode(firstLine)) return PointingError("rotctld at " + Where() + ": " + reason);
    return Failed(command, reason);
}

void RotctldClient::Simple(std::string_view command) {
    const auto answer = Exchange(command, 1);
    try {
        CheckReport(answer.front(), command);
    } catch (const PointingError& e) {
        throw Unusable(command, answer.front(), e.Message());
    }
}

Position RotctldClient::GetPosition() {
    const auto answer = Exchange("p", 2);
    try {
        return ParsePosition(answer.front(), answer.size() > 1 ? answer[1] : std::string_view{});
    } catch (const PointingError& e) {
        throw Unusable("p", answer.front(), e.Message());
    }
}

void RotctldClient::SetPosition(Position target) { Simple(SetPositionCommand(target)); }
void RotctldClient::Stop() { Simple("S"); }
void RotctldClient::Park() { Simple("K"); }

RotatorLimits RotctldClient::Limits() {
    constexpr std::string_view kCommand = "\\dump_caps";
    // Hamlib 4 ends the capabilities with a report line, as every other answer.
    const auto answer = Exchange(kCommand, 0);
    try {
        CheckReport(answer.back(), kCommand);
    } catch (const PointingError& e) {
        throw Unusable(kCommand, answer.back(), e.Message());
    }
    std::string text;
    for (const auto& line : answer) text += line + "\n";
    try {
        return ParseDumpCaps(text);
    } catch (const PointingError& e) {
        throw Failed(kCommand, e.Message());
    }
}

}  // namespace corvane::pointing
