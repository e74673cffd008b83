// The rtl_tcp client against a server written here from rtl_tcp's own protocol, byte by byte:
// the greeting, the command ids and their big-endian parameters, and a stream whose bytes come
// in odd pieces. And the messages for servers that are not there or not rtl_tcp.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "loopback.h"
#include "measure/measure_error.h"
#include "measure/rtl_tcp_protocol.h"
#include "measure/rtl_tcp_source.h"

namespace corvane::measure {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A one-connection server on a free loopback port: sends `greeting`, reads `expect` bytes of
// commands (or until the client goes quiet for 0.5 s), then sends each piece of `stream`.
class ScriptedServer {
public:
    ScriptedServer(Bytes greeting, std::size_t expect, std::vector<Bytes> stream)
        : listener_(testing::ListenOnLoopback(port_, 1)),
          greeting_(std::move(greeting)),
          expect_(expect),
          stream_(std::move(stream)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    std::uint16_t Port() const { return port_; }
    // What the client sent, once the server is done.
    const Bytes& Received() {
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    void Serve() {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        const int c = ::accept(listener_, nullptr, nullptr);
        ::send(c, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
        std::uint8_t buffer[256];
        pollfd q{c, POLLIN, 0};
        while (received_.size() < expect_ && ::poll(&q, 1, 500) > 0) {
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received_.insert(received_.end(), buffer, buffer + n);
        }
        for (const Bytes& piece : stream_) {
            ::send(c, piece.data(), piece.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // separate TCP segments
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(c);
    }

    std::uint16_t port_ = 0;  // before the listener, which sets it
    int listener_;
    Bytes greeting_;
    std::size_t expect_;
    std::vector<Bytes> stream_;
    Bytes received_;
    std::thread thread_;
};

const Bytes kGreeting{'R', 'T', 'L', '0', 0, 0, 0, 5, 0, 0, 0, 29};  // R820T, 29 gain steps

TEST(RtlTcpClient, SpeaksRtlTcpsCommandsAndReassemblesOddPieces) {
    // rtl_tcp's command ids: 0x02 rate, 0x01 frequency, 0x05 correction, 0x08 AGC, 0x03 gain
    // mode, 0x04 gain in tenths of a dB, 0x0e bias tee; each parameter a big-endian 32-bit word.
    const Bytes expected{0x02, 0x00, 0x24, 0x9f, 0x00,   // 2 400 000 Hz
                         0x01, 0x54, 0xa9, 0xab, 0xf8,   // 1 420 405 752 Hz
                         0x05, 0xff, 0xff, 0xff, 0xfd,   // -3 ppm
                         0x08, 0x00, 0x00, 0x00, 0x00,   // the RTL2832's AGC off
                         0x03, 0x00, 0x00, 0x00, 0x01,   // manual gain
                         0x04, 0x00, 0x00, 0x01, 0x92,   // 40.2 dB
                         0x0e, 0x00, 0x00, 0x00, 0x00};  // bias tee off: a server keeps the last client's
    ScriptedServer server(kGreeting, expected.size(), {{127, 128, 0}, {255, 0}, {1}});
    RtlTcpSource source("127.0.0.1", server.Port());
    SourceSettings settings;
    settings.sampleRate_Hz = 2.4e6;
    settings.centre_Hz = 1420405751.768;
    settings.correction_ppm = -3;
    settings.gain_dB = 40.2;
    source.Start(settings);
    EXPECT_EQ(rtltcp::TunerName(source.ServerHeader().tunerType), "R820T");
    EXPECT_EQ(source.ServerHeader().gainCount, 29u);

    std::vector<Sample> samples;
    std::array<Sample, 16> out;
    for (int k = 0; k < 50 && samples.size() < 3; ++k) {
        const ReadResult r = source.Read(out);
        samples.insert(samples.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(r.count));
    }
    EXPECT_EQ(server.Received(), expected);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0], Sample(-0.5f, 0.5f));
    EXPECT_EQ(samples[1], Sample(-127.5f, 127.5f));
    EXPECT_EQ(samples[2], Sample(-127.5f, -126.5f));
    // The server closes: the source is lost, not silently at an end.
    EXPECT_THROW(
        {
            for (int k = 0; k < 50; ++k) source.Read(out);
        },
        SourceLost);
}

TEST(RtlTcpClient, AutomaticGainSendsGainModeZero) {
    ScriptedServer server(kGreeting, 30, {});
    RtlTcpSource source("127.0.0.1", server.Port());
    source.Start(SourceSettings{});
    const Bytes& got = server.Received();
    ASSERT_EQ(got.size(), 30u);
    EXPECT_EQ(Bytes(got.begin() + 20, got.begin() + 25), (Bytes{0x03, 0, 0, 0, 0}));
    EXPECT_TRUE(std::isnan(source.Receiver().gain_dB));
}

// The greeting names the tuner, whose gain steps are fixed: a gain between steps is set to the
// nearest, and the source says which; one outside them, or a correction no crystal needs, is
// refused before any command reaches the device.
TEST(RtlTcpClient, GainIsTheTunersNearestStep) {
    struct Case {
        std::uint8_t tuner;
        double gain_dB, ppm;
        std::uint32_t sentTenths;  // 0x04's parameter; 0 when refused
        const char* refusal;
    } const cases[] = {
        {5, 30.0, 0, 297, nullptr},  // R820T: 29.7 is nearer than 32.8
        {5, 49.6, 2, 496, nullptr},  // its top step
        {1, 30.0, 0, 290, nullptr},  // E4000: 29.0
        {5, 60.0, 0, 0, "a gain of 60 dB is outside the R820T's 0 to 49.6 dB"},
        {1, -5.0, 0, 0, "a gain of -5 dB is outside the E4000's -1 to 42 dB"},
        {5, 20.0, 250, 0, "beyond the ±200 ppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain_dB);
        Bytes greeting = kGreeting;
        greeting[7] = c.tuner;
        ScriptedServer server(greeting, 35, {});
        RtlTcpSource source("127.0.0.1", server.Port());
        SourceSettings settings;
        settings.gain_dB = c.gain_dB;
        settings.correction_ppm = c.ppm;
        if (c.refusal) {
            try {
                source.Start(settings);
                ADD_FAILURE() << "no refusal";
            } catch (const MeasureError& e) {
                EXPECT_NE(e.Message().find(c.refusal), std::string::npos) << e.Message();
            }
            source.Stop();
            EXPECT_TRUE(server.Received().empty()) << "the device was touched before the refusal";
            continue;
        }
        source.Start(settings);
        EXPECT_NEAR(source.Receiver().gain_dB, c.sentTenths / 10.0, 1e-9);
        const Bytes& got = server.Received();
        ASSERT_EQ(got.size(), 35u);
        const std::uint32_t tenths = (std::uint32_t(got[26]) << 24) | (got[27] << 16) | (got[28] << 8) | got[29];
        EXPECT_EQ(got[25], 0x04);
        EXPECT_EQ(tenths, c.sentTenths);
    }
}

// What a user is told instead of a hang or a crash.
TEST(RtlTcpClient, SaysWhatIsWrong) {
    struct Case {
        const char* what;
        Bytes greeting;
        double rate;
        const char* message;
    };
    const Case cases[] = {
        {"a web server",
         {'H', 'T', 'T', 'P', '/', '1', '.', '1', ' ', '4', '0', '0'},
         2.4e6,
         "it began with \"HTTP\" where rtl_tcp sends \"RTL0\""},
        {"a short greeting", {'R', 'T', 'L'}, 2.4e6, "closed the connection after 3 of 12 bytes"},
        {"a rate librtlsdr refuses", kGreeting, 5e6,
         "cannot sample at 5000000 Hz: it takes 225 001-300 000 Hz or 900 001-3 200 000 Hz"},
        {"a rate in the hole", kGreeting, 600e3, "cannot sample at 600000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.greeting, 0, {});
        RtlTcpSource source("127.0.0.1", server.Port());
        SourceSettings settings;
        settings.sampleRate_Hz = c.rate;
        try {
            source.Start(settings);
            ADD_FAILURE() << "no error";
        } catch (const MeasureError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
        if (c.rate == 5e6 || c.rate == 600e3) {  // refused before connecting: let the server go
            RtlTcpSource unblock("127.0.0.1", server.Port());
            try {
                unblock.Start(SourceSettings{});
            } catch (const MeasureError&) {
            }
        }
    }
}

TEST(RtlTcpClient, NothingListeningIsSaidAtOnce) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const std::uint16_t port = ntohs(a.sin_port);
    ::close(s);  // a port that was free a moment ago and has no listener
    RtlTcpSource source("127.0.0.1", port);
    try {
        source.Start(SourceSettings{});
        ADD_FAILURE() << "no error";
    } catch (const MeasureError& e) {
        EXPECT_NE(e.Message().find("nothing is listening on 127.0.0.1:" + std::to_string(port)), std::string::npos)
            << e.Message();
    }
    RtlTcpSource nowhere("no-such-host.invalid", 1234);
    EXPECT_THROW(nowhere.Start(SourceSettings{}), MeasureError);
}

TEST(RtlTcpProtocol, RatesLibrtlsdrTakes) {
    struct Case {
        double rate;
        bool accepted;
    };
    for (const Case c : {Case{225000, false},
                         {225001, true},
                         {300000, true},
                         {300001, false},
                         {900000, false},
                         {900001, true},
                         {2.4e6, true},
                         {3.2e6, true},
                         {3200001, false},
                         {NAN, false}}) {
        EXPECT_EQ(rtltcp::SampleRateAccepted(c.rate), c.accepted) << c.rate;
    }
}

}  // namespace
}  // namespace corvane::measure
