// Live runs whose source stops sending: a server written here from rtl_tcp's protocol that greets
// every client and then sends samples for a while, or nothing, keeping its connection open. The
// run still ends at its duration on the wall clock, with the silence as a gap row, and a Stop
// ends it within a second.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "analysis/power_recording.h"
#include "loopback.h"
#include "measure/radiometer_run.h"
#include "measure/rtl_tcp_source.h"

namespace corvane::measure {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Greets each client as an R820T; the first is sent samples of noise at the rate for
// `sending_s`, at the pace of a real receiver, and then nothing, as every later one is.
class FallsSilentServer {
public:
    FallsSilentServer(double rate_Hz, double sending_s)
        : rate_(rate_Hz), sending_(sending_s), listener_(testing::ListenOnLoopback(port_, 4)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~FallsSilentServer() {
        stop_ = true;
        thread_.join();
        for (int c : clients_) ::close(c);
        ::close(listener_);
    }
    RadiometerRun::SourceFactory Factory() const {
        return [port = port_] { return std::make_unique<RtlTcpSource>("127.0.0.1", port); };
    }

private:
    void Serve() {
        const std::uint8_t greeting[12] = {'R', 'T', 'L', '0', 0, 0, 0, 5, 0, 0, 0, 29};
        std::vector<std::uint8_t> piece(16384);
        for (std::size_t k = 0; k < piece.size(); ++k) piece[k] = static_cast<std::uint8_t>(120 + (k * 7919) % 16);
        double sent = 0;  // samples sent to the first client
        Clock::time_point start;
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                clients_.push_back(::accept(listener_, nullptr, nullptr));
                ::send(clients_.back(), greeting, sizeof greeting, MSG_NOSIGNAL);
                if (clients_.size() == 1) start = Clock::now();
            }
            for (int c : clients_) {  // commands are read and forgotten
                std::uint8_t commands[256];
                while (::recv(c, commands, sizeof commands, MSG_DONTWAIT) > 0) {
                }
            }
            if (clients_.size() != 1 || sent >= sending_ * rate_) continue;
            while (sent < std::min(SecondsSince(start), sending_) * rate_) {
                ::send(clients_.front(), piece.data(), piece.size(), MSG_NOSIGNAL);
                sent += static_cast<double>(piece.size()) / 2;
            }
        }
    }

    double rate_, sending_;
    std::uint16_t port_ = 0;  // before the listener, which sets it
    int listener_;
    std::vector<int> clients_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

RunSettings Live(double duration_s, const std::filesystem::path& folder) {
    RunSettings r;
    r.source.sampleRate_Hz = 0.25e6;
    r.tau_s = 0.1;
    r.channels = 1024;
    r.framesPerSpectrum = 16;
    r.duration_s = duration_s;
    r.silenceLimit_s = 0.5;
    r.recording.folder = folder.string();
    return r;
}

TEST(LiveSource, ASourceThatFallsSilentEndsAtTheDurationWithTheSilenceAsAGap) {
    FallsSilentServer server(0.25e6, 1.0);
    testing::TemporaryFolder folder;
    RadiometerRun run(server.Factory(), Live(3.0, folder.Path()));
    const auto start = Clock::now();
    run.Start();
    run.Wait();
    EXPECT_LT(SecondsSince(start), 3.0 + 2.5);
    const RunStatus s = run.Latest()->status;
    EXPECT_EQ(s.state, RunState::kFinished) << s.message;
    const analysis::PowerRecording r = analysis::ReadPowerRecording(s.recordingPath);
    ASSERT_FALSE(r.readings.empty());
    EXPECT_GE(r.gaps, 1);
    // The rows and the gap at the end make up the run's three seconds of samples.
    std::ifstream csv(s.recordingPath);
    std::string line, last;
    while (std::getline(csv, line))
        if (!line.empty()) last = line;
    EXPECT_NE(last.find(",gap,"), std::string::npos) << last;
    const std::uint64_t trailing = std::stoull(last.substr(last.rfind(',') + 1));
    EXPECT_NEAR(static_cast<double>(trailing), 2.0 * 0.25e6, 0.3 * 0.25e6);
}

TEST(LiveSource, ASourceThatNeverSendsEndsAtTheDurationHavingMeasuredNothing) {
    FallsSilentServer server(0.25e6, 0.0);
    testing::TemporaryFolder folder;
    RadiometerRun run(server.Factory(), Live(2.0, folder.Path()));
    const auto start = Clock::now();
    run.Start();
    run.Wait();
    EXPECT_LT(SecondsSince(start), 2.0 + 2.5);
    const RunStatus s = run.Latest()->status;
    EXPECT_EQ(s.state, RunState::kFailed);
    EXPECT_NE(s.message.find("no samples came from rtl_tcp 127.0.0.1"), std::string::npos) << s.message;
    EXPECT_EQ(s.samplesReceived, 0u);
}

TEST(LiveSource, StopEndsARunWithinASecondWhileItsSourceIsSilent) {
    FallsSilentServer server(0.25e6, 0.5);
    testing::TemporaryFolder folder;
    RadiometerRun run(server.Factory(), Live(std::numeric_limits<double>::infinity(), folder.Path()));
    run.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // silent, and reconnecting
    const auto stop = Clock::now();
    run.RequestStop();
    run.Wait();
    EXPECT_LT(SecondsSince(stop), 1.0);
}

}  // namespace
}  // namespace corvane::measure
