// The simulated receiver served on a loopback port from a thread of the test, and a run that
// measures it through the real rtl_tcp protocol.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "measure/radiometer_run.h"
#include "measure/rtl_tcp_source.h"
#include "sim/rtl_tcp_server.h"

namespace corvane::measure::testing {

class ServedSky {
public:
    explicit ServedSky(SimulatorSettings settings)
        : server_([&] {
              settings.port = 0;
              return settings;
          }()),
          thread_([this] { server_.Run(); }) {}
    ~ServedSky() {
        server_.RequestStop();
        thread_.join();
    }
    std::uint16_t Port() const { return server_.Port(); }
    RtlTcpServer& Server() { return server_; }
    RadiometerRun::SourceFactory Factory() const {
        const std::uint16_t port = server_.Port();
        return [port] { return std::make_unique<RtlTcpSource>("127.0.0.1", port); };
    }

private:
    RtlTcpServer server_;
    std::thread thread_;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() {
        char pattern[] = "/tmp/corvane-measure-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TemporaryFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A listening TCP socket on a free loopback port, for servers written in the tests.
inline int ListenOnLoopback(std::uint16_t& port, int backlog) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, backlog);
    socklen_t length = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    return listener;
}

// Every integration of a finished run, in order, as the run's history keeps them (power in
// single precision; the clipping is not kept).
inline std::vector<Integration> AllIntegrations(const Snapshot& s) {
    std::vector<Integration> all;
    std::uint64_t end = 0;
    for (const auto& chunk : s.history.chunks)
        for (const KeptIntegration& kept : *chunk) {
            Integration i;
            i.firstIndex = kept.firstIndex;
            i.samples = static_cast<std::uint64_t>(kept.samples);
            i.power = kept.power;
            i.adcRms = std::sqrt(i.power / 2.0);
            i.lostBefore = i.firstIndex - end;
            end = i.firstIndex + i.samples;
            all.push_back(i);
        }
    return all;
}

// Runs until the run ends by itself (duration, end of recording, failure) or the limit passes.
inline std::shared_ptr<const Snapshot> RunToEnd(RadiometerRun& run, double limit_s = 60) {
    run.Start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
    while (!run.Ended() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run.RequestStop();
    run.Wait();
    return run.Latest();
}

// A whole run of the simulated sky `sky` through the real protocol, nothing recorded: the
// settings' sample rate is the sky's.
inline std::shared_ptr<const Snapshot> MeasureSky(const SimulatorSettings& sky, RunSettings settings) {
    ServedSky served(sky);
    TemporaryFolder folder;
    settings.source.sampleRate_Hz = sky.sky.sampleRate_Hz;
    settings.recording.enabled = false;
    settings.recording.folder = folder.Path().string();
    RadiometerRun run(served.Factory(), settings);
    return RunToEnd(run);
}

}  // namespace corvane::measure::testing
