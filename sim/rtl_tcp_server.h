// A simulated receiver behind the rtl_tcp protocol: it greets as rtl_tcp does, obeys its
// commands, and streams the synthetic sky as unsigned 8-bit I/Q in rtl_tcp's 131 072-sample
// buffers, paced by the wall clock. Like rtl_tcp it drops its oldest buffers when a client falls
// more than a queue behind, and it serves one client at a time. The first frequency a client
// sets is where the sky's line is placed from; a later one moves the line in the band, from the
// next buffer on.
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "measure/rtl_tcp_protocol.h"
#include "measure/socket.h"
#include "sim/signal_generator.h"

namespace corvane::measure {

struct SimulatorSettings {
    SimulatedSky sky;
    std::string address = "127.0.0.1";
    std::uint16_t port = 1234;     // 0: any free port
    std::uint64_t stopAfter = 0;   // samples; 0 streams until stopped
    double disconnectAt_s = -1;    // close the client's connection once at this signal time
    double stallAt_s = -1;         // stop sending once at this signal time, the connection kept
    std::size_t queueLimit = 500;  // buffers a slow client may fall behind before drops
    std::uint32_t tunerType = 5;   // R820T
    std::uint32_t gainCount = 29;
    std::string commandLog;  // a file that gets each command as a line (CommandText); empty: none
};

class RtlTcpServer {
public:
    // Listens at once (Port() tells where); throws MeasureError when it cannot.
    explicit RtlTcpServer(SimulatorSettings settings);

    // Serves clients until RequestStop() or until stopAfter samples are sent.
    void Run();
    void RequestStop() { stop_ = true; }

    std::uint16_t Port() const { return port_; }
    std::uint64_t SamplesSent() const { return sent_.load(); }
    std::uint64_t SamplesDropped() const { return dropped_.load(); }
    // Samples of the sky that passed while no client was connected (after the first).
    std::uint64_t SamplesMissed() const { return missed_.load(); }
    int Connections() const { return connections_.load(); }
    double SampleRate_Hz() const { return rate_.load(); }
    std::vector<rtltcp::CommandMessage> Commands() const;

private:
    void Serve(Socket client);
    bool ReadCommands(const Socket& client, int wait_ms);
    void Stall(const Socket& client);
    void Apply(const rtltcp::CommandMessage& command);

    SimulatorSettings settings_;
    Socket listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0}, dropped_{0}, missed_{0};
    std::atomic<int> connections_{0};
    std::atomic<double> rate_;
    std::atomic<double> tuned_Hz_{0};
    double home_Hz_ = 0;  // the first frequency set
    bool disconnected_ = false;
    bool stalled_ = false;
    bool started_ = false;
    double start_s_ = 0;                 // steady time of the first sample
    std::uint64_t index_ = 0;            // the next sample of the sky
    std::vector<std::uint8_t> pending_;  // a command's bytes still to come
    mutable std::mutex mutex_;
    std::vector<rtltcp::CommandMessage> commands_;
    std::ofstream log_;
};

}  // namespace corvane::measure
