/*
 * Streams a simulated rtl_tcp receiver to one client at a time. Run accepts connections and hands
 * each to Serve, which sends the header, waits briefly for the first commands, and then streams
 * generated 8-bit I/Q buffers paced by the steady clock. ReadCommands passes whole commands to
 * Apply, which records them under mutex_ and updates rate_ and tuned_Hz_; Serve's loop rechecks
 * those values before each buffer. index_ and start_s_ carry over between connections, so the
 * sky's time keeps running while no client is connected.
 */
#include "sim/rtl_tcp_server.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include <sys/socket.h>

#include "measure/measure_error.h"

namespace corvane::measure {

using namespace std::chrono_literals;

namespace {

double SteadyNow() {
    using namespace std::chrono;
    // Steady-clock seconds as a double, the time base for start_s_ and for pacing.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr std::size_t kBuffer = rtltcp::kServerBufferSamples;

}  // namespace

RtlTcpServer::RtlTcpServer(SimulatorSettings settings)
    : settings_(std::move(settings)),
      listener_(ListenTcp(settings_.address, settings_.port)),
      port_(LocalPort(listener_)),
      rate_(settings_.sky.sampleRate_Hz) {
    // An empty path means no log; otherwise the file is opened for appending.
    if (!settings_.commandLog.empty()) {
        log_.open(settings_.commandLog, std::ios::app);
        if (!log_) throw MeasureError("cannot write the command log " + settings_.commandLog);
    }
}

// Returns a copy taken under the lock, so another thread can read it while Apply appends.
std::vector<rtltcp::CommandMessage> RtlTcpServer::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void RtlTcpServer::Run() {
    while (!stop_) {
        // The 100 ms wait lets a stop request end the loop even when no client arrives.
        if (!WaitReadable(listener_, 100ms)) continue;
        Socket client(::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) continue;
        ++connections_;
        Serve(std::move(client));
        // Once stopAfter samples have gone out, no further client is accepted.
        if (settings_.stopAfter > 0 && sent_ >= settings_.stopAfter) break;
    }
}

void RtlTcpServer::Apply(const rtltcp::CommandMessage& command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
        if (log_.is_open()) log_ << rtltcp::CommandText(command) << std::endl;  // flushed: a test reads it live
    }
    // As rtl_tcp: a rate librtlsdr refuses leaves the old one.
    if (command.id == static_cast<std::uint8_t>(rtltcp::Command::kSampleRate) &&
        rtltcp::SampleRateAccepted(command.parameter))
        rate_ = command.parameter;
    if (command.id == static_cast<std::uint8_t>(rtltcp::Command::kFrequency)) {
        // Zero means not yet set, so only the first frequency becomes the reference for later
        // retunes.
        if (home_Hz_ == 0) home_Hz_ = command.parameter;
        tuned_Hz_ = command.parameter;
    }
}

bool RtlTcpServer::ReadCommands(const Socket& client, int wait_ms) {
    std::uint8_t bytes[512];
    auto wait = std::chrono::milliseconds(wait_ms);
    while (WaitReadable(client, wait)) {
        // Only the first wait may block; later rounds just drain data that is already waiting.
        wait = 0ms;
        const ssize_t n = ::recv(client.fd(), bytes, sizeof bytes, 0);
        if (n <= 0) return false;  // the client closed
        pending_.insert(pending_.end(), bytes, bytes + n);
        std::size_t at = 0;
        // Applies only whole commands. A partial command's bytes stay in pending_ until the next
        // recv completes it.
        for (; at + rtltcp::kCommandSize <= pending_.size(); at += rtltcp::kCommandSize)
            Apply(rtltcp::ParseCommand(
                std::span<const std::uint8_t, rtltcp::kCommandSize>(&pending_[at], rtltcp::kCommandSize)));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return true;
}

// A device that hangs: the connection stays open and nothing comes, until the client gives up.
void RtlTcpServer::Stall(const Socket& client) {
    // Keeps reading and logging commands without sending samples, until the client closes or a
    // stop is requested.
    while (!stop_ && ReadCommands(client, 100)) {
    }
}

void RtlTcpServer::Serve(Socket client) {
    // Clears the previous client's unfinished command bytes so they cannot join this client's
    // first command.
    pending_.clear();
    const auto header = rtltcp::EncodeHeader({settings_.tunerType, settings_.gainCount});
    if (!WriteAll(client, header)) return;
    // A client sets its rate and frequency at once; let those arrive before the first buffer.
    if (!ReadCommands(client, 200)) return;
    const double now = SteadyNow();
    // Set only at the first connection, so every later connection shares one time base.
    if (!started_) {
        started_ = true;
        start_s_ = now;
    }
    double rate = rate_;
    SimulatedSky sky = settings_.sky;
    sky.sampleRate_Hz = rate;
    sky.steadyAtZero_s = start_s_;
    // Offsetting the seed by the connection count gives each connection different noise.
    sky.seed += static_cast<std::uint64_t>(connections_);
    auto generator = std::make_unique<SignalGenerator>(sky);
    double tuned = 0;
    const auto follow = [&] {
        // Setting tuned to 0 forces this to retune a freshly made generator.
        if (home_Hz_ == 0 || tuned == tuned_Hz_) return;
        tuned = tuned_Hz_;
        generator->Retune(tuned - home_Hz_);
        generator->SetCentre(tuned);
    };
    follow();
    // The sky went on turning while nobody listened: begin where it is now.
    const auto due = static_cast<std::uint64_t>(std::max(0.0, (now - start_s_) * rate));
    if (due > index_ && sent_ > 0) missed_ += due - index_;
    index_ = std::max(index_, due);
    generator->Skip(index_);
    std::vector<std::uint8_t> buffer(2 * kBuffer);
    while (!stop_) {
        if (!ReadCommands(client, 0)) return;
        if (rate_ != rate) {  // a new rate: the same sky at the same moment of its own time, sampled anew
            // Keeps the sky time. For example, index_ 2.4e6 at 2.4 MHz is 1 s, which becomes
            // index_ 1.2e6 at a new rate of 1.2 MHz.
            const double skyTime_s = static_cast<double>(index_) / rate;
            rate = rate_;
            sky.sampleRate_Hz = rate;
            index_ = static_cast<std::uint64_t>(std::llround(skyTime_s * rate));
            generator = std::make_unique<SignalGenerator>(sky);
            generator->Skip(index_);
            tuned = 0;
        }
        follow();
        // A buffer is ready once the clock passes the time of its last sample. Each sleep lasts at
        // most 10 ms, so commands and stop requests are still polled.
        const double ready = start_s_ + static_cast<double>(index_ + kBuffer) / rate;
        const double t = SteadyNow();
        if (t < ready) {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ready - t, 0.01)));
            continue;
        }
        // A client this far behind has a full queue at rtl_tcp: the oldest buffers go.
        const auto behind = static_cast<std::uint64_t>((t - ready) * rate / static_cast<double>(kBuffer));
        if (behind > settings_.queueLimit) {
            const std::uint64_t drop = (behind - settings_.queueLimit) * kBuffer;
            generator->Skip(drop);
            index_ += drop;
            dropped_ += drop;
        }
        // The stall and the disconnect each happen once per server, and a later client gets a
        // normal stream.
        if (settings_.stallAt_s >= 0 && !stalled_ && static_cast<double>(index_) / rate >= settings_.stallAt_s) {
            stalled_ = true;
            Stall(client);
            return;
        }
        if (settings_.disconnectAt_s >= 0 && !disconnected_ &&
            static_cast<double>(index_) / rate >= settings_.disconnectAt_s) {
            disconnected_ = true;
            return;  // closes the connection
        }
        std::size_t n = kBuffer;
        if (settings_.stopAfter > 0)
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, settings_.stopAfter - sent_));
        generator->NextBytes(std::span(buffer.data(), 2 * n));
        if (!WriteAll(client, std::span<const std::uint8_t>(buffer.data(), 2 * n))) return;
        sent_ += n;
        index_ += n;
        if (settings_.stopAfter > 0 && sent_ >= settings_.stopAfter) return;
    }
}

}  // namespace corvane::measure
