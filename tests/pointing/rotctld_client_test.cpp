// The rotctld client against Hamlib's own dummy rotator (rotctld -m 1) on a loopback port, and
// against a fake server that answers wrongly, late, or not at all.
#include "pointing/rotctld_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "dummy_rotator.h"
#include "fake_server.h"
#include "pointing/pointing_error.h"

extern char** environ;

namespace corvane::pointing {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeRotctld;

// The dummy starts at 0, 0, and WaitFor polls until its predicate holds, returning the position it
// last read. A target of -1.5 in azimuth checks that the client passes a negative azimuth through
// unchanged rather than wrapping it to 358.5.
TEST_F(DummyRotator, GoesToAPositionAndReportsItThere) {
    const Position start = client_->GetPosition();
    EXPECT_TRUE(At(start, {0, 0})) << start.az_deg << ", " << start.el_deg;
    client_->SetPosition({2.5, 1.25});
    const Position there = WaitFor([](Position p) { return At(p, {2.5, 1.25}); });
    EXPECT_TRUE(At(there, {2.5, 1.25})) << there.az_deg << ", " << there.el_deg;
    // An azimuth in the overlap west of north is the dummy's to reach too.
    client_->SetPosition({-1.5, 1.25});
    const Position west = WaitFor([](Position p) { return At(p, {-1.5, 1.25}); });
    EXPECT_TRUE(At(west, {-1.5, 1.25})) << west.az_deg << ", " << west.el_deg;
}

// These four numbers are the dummy's range as its capability dump reports it. The dump spans many
// lines, so a later command only parses correctly if the client read the whole dump, up to and
// including its closing report.
TEST_F(DummyRotator, ReadsItsRangeFromTheCapabilities) {
    const RotatorLimits r = client_->Limits();
    EXPECT_EQ(r.minAz_deg, -180);
    EXPECT_EQ(r.maxAz_deg, 450);
    EXPECT_EQ(r.minEl_deg, 0);
    EXPECT_EQ(r.maxEl_deg, 90);
    // The conversation is still in step after the long answer.
    EXPECT_NO_THROW(client_->GetPosition());
}

// Elevation 95 is above the maximum of 90, and azimuth 500 is above the maximum of 450, so the
// dummy rejects each with RPRT -1.
TEST_F(DummyRotator, ARefusedTargetIsAnErrorNamingItAndTheConnectionGoesOn) {
    for (const Position target : {Position{10, 95}, Position{500, 45}}) {
        try {
            client_->SetPosition(target);
            ADD_FAILURE() << "the dummy took " << target.az_deg << ", " << target.el_deg;
        } catch (const PointingError& e) {
            // The expected text rebuilds the command the client sent, with three decimals, so {10,
            // 95} becomes "P 10.000 95.000". int() is exact here only because both targets are
            // whole numbers.
            const std::string expected = "the rotator refused \"P " + std::to_string(int(target.az_deg)) + ".000 " +
                                         std::to_string(int(target.el_deg)) + ".000\": RPRT -1, invalid parameter";
            EXPECT_NE(e.Message().find(expected), std::string::npos) << e.Message();
            // The message also carries the client's Where() text, which names the endpoint.
            EXPECT_NE(e.Message().find(client_->Where()), std::string::npos) << e.Message();
        }
    }
    // Both refusals left the connection usable and the rotator where it started.
    EXPECT_TRUE(At(client_->GetPosition(), {0, 0}));
}

TEST_F(DummyRotator, StopsWhereItIsAndParksTowardZero) {
    // The dummy moves about 6 deg/s, so 30 deg takes around five seconds. Stopping once azimuth
    // reaches 1 therefore lands well short of 29.
    client_->SetPosition({30, 30});  // five seconds away: stopped long before
    const Position moving = WaitFor([](Position p) { return p.az_deg >= 1; });
    client_->Stop();
    const Position stopped = client_->GetPosition();
    EXPECT_GE(stopped.az_deg, moving.az_deg);
    EXPECT_LT(stopped.az_deg, 29);
    // After 300 ms the position must not have changed, which shows that S halted the motion and
    // did not merely slow it.
    std::this_thread::sleep_for(300ms);
    const Position later = client_->GetPosition();
    EXPECT_TRUE(At(later, stopped)) << "moved on from " << stopped.az_deg << " to " << later.az_deg << " after S";

    // Park drives both axes back to 0, 0.
    client_->Park();
    const Position parked = WaitFor([](Position p) { return At(p, {0, 0}); });
    EXPECT_TRUE(At(parked, {0, 0})) << parked.az_deg << ", " << parked.el_deg;
}

// The message of what `f` throws, or "" when it throws nothing.
std::string Thrown(const std::function<void()>& f) {
    // Only PointingError is caught; any other exception escapes and fails the test.
    try {
        f();
    } catch (const PointingError& e) {
        return e.Message();
    }
    return "";
}

bool Has(const std::string& message, const std::string& part) { return message.find(part) != std::string::npos; }

// Each case starts a fresh fake server that gives the same FakeAnswer to every line. The client's
// 300 ms timeout is what surfaces in the "no answer within 300 ms" cases.
TEST(MisbehavingRotctld, EachFailureIsAnErrorNotAHang) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        std::function<void(RotctldClient&)> command;
        const char* expected;
    } cases[] = {
        {"garbage for a position",
         {"hello\nworld\n"},
         [](RotctldClient& c) { c.GetPosition(); },
         "\"p\": \"hello\" came where the azimuth in degrees belongs"},
        {"half a position", {"12.00\n"}, [](RotctldClient& c) { c.GetPosition(); }, "\"p\": no answer within 300 ms"},
        {"garbage for a report",
         {"OK\n"},
         [](RotctldClient& c) { c.Stop(); },
         "\"S\": the answer to \"S\" was \"OK\", not a report (RPRT n)"},
        {"a report of failure",
         {"RPRT -6\n"},
         [](RotctldClient& c) { c.Park(); },
         "the rotator refused \"K\": RPRT -6, input/output error"},
        {"a failed position",
         {"RPRT -9\n"},
         [](RotctldClient& c) { c.GetPosition(); },
         "the rotator could not give its position: RPRT -9, command rejected by the rotator"},
        {"no answer",
         {"", 0ms},
         [](RotctldClient& c) {
             // The empty answer with no delay means the server sends nothing, so the client times
             // out waiting for a report.
             c.SetPosition({1, 2});
         },
         "\"P 1.000 2.000\": no answer within 300 ms"},
        {"hanging up", {"", 0ms, true}, [](RotctldClient& c) { c.GetPosition(); }, "\"p\": the connection was closed"},
        {"capabilities without a range",
         {"Model name:\tDummy\nRPRT 0\n"},
         [](RotctldClient& c) { c.Limits(); },
         "\"\\dump_caps\": the capabilities have no \"Min Azimuth:\" line"},
        {"an endless line",
         {std::string(70000, '7')},
         [](RotctldClient& c) { c.GetPosition(); },
         "\"p\": a line longer than 64 KiB arrived"},
        {"capabilities never ended",
         {"Model name:\tDummy\n"},
         [](RotctldClient& c) { c.Limits(); },
         "\"\\dump_caps\": no answer within 300 ms"},
    };
    for (const auto& c : cases) {
        // The answer is copied into the server's callback so that the callback holds its own value
        // for the whole case.
        const FakeAnswer answer = c.answer;
        FakeRotctld server([answer](int, const std::string&) { return answer; });
        RotctldClient client("127.0.0.1", server.Port(), 300ms);
        // Each command is run on a client that has not yet sent anything, so each failure is the
        // first exchange on that connection.
        const std::string message = Thrown([&] { c.command(client); });
        EXPECT_TRUE(Has(message, c.expected)) << c.name << ": got \"" << message << "\"";
        // Every message also names the server's host and port.
        EXPECT_TRUE(Has(message, "rotctld at 127.0.0.1:" + std::to_string(server.Port()))) << c.name << ": " << message;
    }
}

// An answer that comes after the client gave up must not be read as the next command's: the
// client starts a fresh connection instead.
TEST(MisbehavingRotctld, ALateAnswerIsNotTakenForTheNextOne) {
    // Only the first connection answers late, after 500 ms, and with 1, 1; every later connection
    // answers at once with 2, 3. Reading 2, 3 therefore proves the client dropped the first
    // connection instead of taking the stale 1, 1 as its answer.
    FakeRotctld server([](int connection, const std::string&) {
        return connection == 0 ? FakeAnswer{"1.00\n1.00\n", 500ms} : FakeAnswer{"2.00\n3.00\n"};
    });
    RotctldClient client("127.0.0.1", server.Port(), 200ms);
    EXPECT_TRUE(Has(Thrown([&] { client.GetPosition(); }), "no answer within 200 ms"));
    // The sleep lets the stale reply arrive on the old connection before the next question is
    // asked.
    std::this_thread::sleep_for(500ms);  // the late answer is sent meanwhile
    const Position p = client.GetPosition();
    EXPECT_EQ(p.az_deg, 2.0);
    EXPECT_EQ(p.el_deg, 3.0);
}

TEST(MisbehavingRotctld, NothingListeningIsSaidSo) {
    // No server is started on this port, so connecting is refused.
    const std::uint16_t port = FreePort();
    const std::string message = Thrown([&] { RotctldClient client("127.0.0.1", port, 300ms); });
    EXPECT_TRUE(Has(message, "nothing is listening on 127.0.0.1:" + std::to_string(port))) << message;
    // Names under .invalid are reserved never to resolve, so the lookup itself fails.
    EXPECT_TRUE(Has(Thrown([] { RotctldClient client("no-such-host.invalid", 4533, 300ms); }), "cannot find the host"));
}

}  // namespace
}  // namespace corvane::pointing
