// Row times against a receiver that knows when it took each sample: a server written here from
// rtl_tcp's protocol that has been running since before the client came. On connecting it sends
// at once what its buffers hold, then each piece as soon as its last sample is taken, and it may
// drop a stretch as rtl_tcp does when a client falls behind. Every power row's UTC is the middle
// of its integration on that receiver's clock.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "analysis/power_recording.h"
#include "loopback.h"
#include "measure/radiometer_run.h"
#include "measure/rtl_tcp_source.h"

namespace corvane::measure {
namespace {

using Clock = std::chrono::steady_clock;

class StampingServer {
public:
    // backlog: samples waiting in the receiver's buffers when the client comes; the samples in
    // [dropFrom, dropTo) of its clock are taken but never sent.
    StampingServer(double rate_Hz, std::uint64_t backlog, std::uint64_t dropFrom = 0, std::uint64_t dropTo = 0)
        : rate_(rate_Hz),
          backlog_(backlog),
          dropFrom_(dropFrom),
          dropTo_(dropTo),
          listener_(testing::ListenOnLoopback(port_, 4)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~StampingServer() {
        stop_ = true;
        thread_.join();
        if (client_ >= 0) ::close(client_);
        ::close(listener_);
    }
    RadiometerRun::SourceFactory Factory() const {
        return [port = port_] { return std::make_unique<RtlTcpSource>("127.0.0.1", port); };
    }
    // When the receiver took its first sample, UTC seconds; valid once a client has come.
    double FirstSampleUtc_s() const { return firstSampleUtc_s_.load(); }

private:
    void Serve() {
        const std::uint8_t greeting[12] = {'R', 'T', 'L', '0', 0, 0, 0, 5, 0, 0, 0, 29};
        constexpr std::uint64_t kPiece = 8192;
        std::vector<std::uint8_t> piece(2 * kPiece);
        for (std::size_t k = 0; k < piece.size(); ++k) piece[k] = static_cast<std::uint8_t>(120 + (k * 7919) % 16);
        std::uint64_t taken = 0;  // samples sent or dropped, on the receiver's clock
        Clock::time_point connected;
        while (!stop_) {
            if (client_ < 0) {
                pollfd p{listener_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                client_ = ::accept(listener_, nullptr, nullptr);
                connected = Clock::now();
                firstSampleUtc_s_ =
                    std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
                    static_cast<double>(backlog_) / rate_;
                ::send(client_, greeting, sizeof greeting, MSG_NOSIGNAL);
            }
            std::uint8_t commands[256];
            while (::recv(client_, commands, sizeof commands, MSG_DONTWAIT) > 0) {
            }
            // Every piece whose last sample has been taken by now.
            const double now = std::chrono::duration<double>(Clock::now() - connected).count();
            while ((taken + kPiece) <= static_cast<std::uint64_t>(backlog_ + now * rate_)) {
                if (taken + kPiece <= dropFrom_ || taken >= dropTo_)
                    ::send(client_, piece.data(), piece.size(), MSG_NOSIGNAL);
                taken += kPiece;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    double rate_;
    std::uint64_t backlog_, dropFrom_, dropTo_;
    std::uint16_t port_ = 0;  // before the listener, which sets it
    int listener_;
    int client_ = -1;
    std::atomic<double> firstSampleUtc_s_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(RowTimes, EachRowIsTheMiddleOfItsIntegrationOnTheReceiversClock) {
    struct Case {
        double rate_Hz;
        std::uint64_t backlog;
        double dropAt_s, drop_s;  // a stretch the receiver drops
        double duration_s;
        double checkFrom_s;  // rows from here on are checked (the loss is known by then)
    };
    for (const Case c : {Case{0.25e6, 98304, 0, 0, 2.5, 0}, Case{1.024e6, 98304, 0, 0, 2.5, 0},
                         Case{2.4e6, 262144, 0, 0, 2.5, 0}, Case{1.024e6, 98304, 2.0, 0.4, 9.0, 7.0}}) {
        SCOPED_TRACE(::testing::Message() << c.rate_Hz << " S/s, a drop of " << c.drop_s << " s");
        const auto at = [&](double t) { return static_cast<std::uint64_t>(t * c.rate_Hz); };
        StampingServer server(c.rate_Hz, c.backlog, at(c.dropAt_s), at(c.dropAt_s + c.drop_s));
        testing::TemporaryFolder folder;
        RunSettings r;
        r.source.sampleRate_Hz = c.rate_Hz;
        r.tau_s = 0.1;
        r.channels = 1024;
        r.framesPerSpectrum = 16;
        r.duration_s = c.duration_s;
        r.recording.folder = folder.Path().string();
        RadiometerRun run(server.Factory(), r);
        run.Start();
        run.Wait();
        const RunStatus s = run.Latest()->status;
        ASSERT_EQ(s.state, RunState::kFinished) << s.message;
        const analysis::PowerRecording rec = analysis::ReadPowerRecording(s.recordingPath);
        ASSERT_GT(rec.readings.size(), 10u);
        if (c.drop_s > 0) {
            // The drop and the part of an integration it cut short, as the gap's row counts them.
            EXPECT_GE(static_cast<double>(s.samplesLost), (c.drop_s - 0.02) * c.rate_Hz);
            EXPECT_LE(static_cast<double>(s.samplesLost), (c.drop_s + r.tau_s + 0.02) * c.rate_Hz);
        }
        int checked = 0;
        for (const analysis::PowerReading& row : rec.readings) {
            if (row.elapsed_s < c.checkFrom_s) continue;
            // The receiver's time of the row's middle: its elapsed time counts the samples lost.
            EXPECT_NEAR(row.utc_s, server.FirstSampleUtc_s() + row.elapsed_s, 0.010) << row.elapsed_s;
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }
}

}  // namespace
}  // namespace corvane::measure
