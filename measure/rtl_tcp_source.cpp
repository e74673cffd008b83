#include "measure/rtl_tcp_source.h"

#include <cmath>

#include "measure/measure_error.h"
#include "measure/tuner_gains.h"

namespace corvane::measure {

using namespace std::chrono_literals;

namespace {

// The RTL-SDR's bytes as samples: the raw value less the middle of the range, so that the
// device's own offset (about -0.1 LSB) is left for processing to measure and remove.
inline Sample FromBytes(std::uint8_t i, std::uint8_t q) {
    return {static_cast<float>(i) - 127.5f, static_cast<float>(q) - 127.5f};
}

}  // namespace

RtlTcpSource::RtlTcpSource(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

std::string RtlTcpSource::Describe() const { return "rtl_tcp " + host_ + ":" + std::to_string(port_); }

void RtlTcpSource::Send(rtltcp::Command command, std::uint32_t parameter) {
    const auto bytes = rtltcp::EncodeCommand(command, parameter);
    if (!WriteAll(socket_, bytes)) throw SourceLost("the server closed the connection while it was being set up");
}

void RtlTcpSource::Start(const SourceSettings& settings) {
    if (!rtltcp::SampleRateAccepted(settings.sampleRate_Hz))
        throw MeasureError("an RTL-SDR cannot sample at " + std::to_string(std::llround(settings.sampleRate_Hz)) +
                           " Hz: it takes " + rtltcp::kAcceptedRates);
    if (!(settings.centre_Hz > 0 && settings.centre_Hz < 4.295e9))
        throw MeasureError("an rtl_tcp server cannot tune to " + std::to_string(settings.centre_Hz) + " Hz");
    socket_ = ConnectTcp(host_, port_, 3000ms);
    std::array<std::uint8_t, rtltcp::kHeaderSize> header{};
    try {
        ReadExactly(socket_, header, 3000ms);
    } catch (const MeasureError& e) {
        throw MeasureError(Describe() + ": " + e.Message());
    }
    header_ = rtltcp::ParseHeader(header);
    receiver_ = ReceiverFor(settings);
    Send(rtltcp::Command::kSampleRate, static_cast<std::uint32_t>(std::llround(settings.sampleRate_Hz)));
    Send(rtltcp::Command::kFrequency, static_cast<std::uint32_t>(std::llround(settings.centre_Hz)));
    SendReceiver();
    rate_Hz_ = std::round(settings.sampleRate_Hz);
    centre_Hz_ = std::round(settings.centre_Hz);
    bytes_.assign(2 * rtltcp::kServerBufferSamples, 0);
    haveOddByte_ = false;
}

// The settings as this tuner takes them, checked before anything is sent: librtlsdr takes whole
// ppm, and a gain is set to the tuner's nearest step.
ReceiverSet RtlTcpSource::ReceiverFor(const SourceSettings& settings) const {
    if (!(std::abs(settings.correction_ppm) <= kMostCorrection_ppm))
        throw MeasureError("a frequency correction of " + std::to_string(settings.correction_ppm) +
                           " ppm is beyond the ±200 ppm of any working crystal");
    ReceiverSet r;
    r.tuner = rtltcp::TunerName(header_.tunerType);
    r.gainSteps_dB = RtlTunerGains_dB(header_.tunerType);
    r.correction_ppm = static_cast<double>(std::lround(settings.correction_ppm));
    // An unknown tuner's steps are not known here: the server rounds the gain itself.
    if (!std::isnan(settings.gain_dB))
        r.gain_dB = r.gainSteps_dB.empty() ? settings.gain_dB
                                           : NearestGainStep(r.gainSteps_dB, settings.gain_dB, "the " + r.tuner);
    r.biasTee = settings.biasTee;
    return r;
}

// The server keeps a device's settings from one client to the next, so each is sent every time,
// off or zero included.
void RtlTcpSource::SendReceiver() {
    const auto signedWord = [](double x) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(x)); };
    Send(rtltcp::Command::kFrequencyCorrection, signedWord(receiver_.correction_ppm));
    Send(rtltcp::Command::kAgc, 0);  // the RTL2832's own AGC would change the gain under a measurement
    if (std::isnan(receiver_.gain_dB)) {
        Send(rtltcp::Command::kGainMode, 0);
    } else {
        Send(rtltcp::Command::kGainMode, 1);
        Send(rtltcp::Command::kGain, signedWord(static_cast<double>(std::lround(receiver_.gain_dB * 10))));
    }
    Send(rtltcp::Command::kBiasTee, receiver_.biasTee ? 1 : 0);
}

void RtlTcpSource::Retune(double centre_Hz) {
    if (!(centre_Hz > 0 && centre_Hz < 4.295e9))
        throw MeasureError("an rtl_tcp server cannot tune to " + std::to_string(centre_Hz) + " Hz");
    if (!socket_.valid()) throw SourceLost(Describe() + " is not connected");
    const auto bytes =
        rtltcp::EncodeCommand(rtltcp::Command::kFrequency, static_cast<std::uint32_t>(std::llround(centre_Hz)));
    if (!WriteAll(socket_, bytes)) throw SourceLost("the server closed the connection");
}

ReadResult RtlTcpSource::Read(std::span<Sample> out) {
    if (!socket_.valid()) throw SourceLost(Describe() + " is not connected");
    std::size_t want = std::min(bytes_.size(), 2 * out.size()) - (haveOddByte_ ? 1 : 0);
    std::size_t got = ReadSome(socket_, std::span(bytes_).subspan(haveOddByte_ ? 1 : 0, want), 200ms);
    if (got == 0) return {};
    if (haveOddByte_) {
        bytes_[0] = oddByte_;
        ++got;
    }
    haveOddByte_ = (got % 2) != 0;
    if (haveOddByte_) oddByte_ = bytes_[got - 1];
    ReadResult r;
    r.count = got / 2;
    for (std::size_t k = 0; k < r.count; ++k) {
        out[k] = FromBytes(bytes_[2 * k], bytes_[2 * k + 1]);
    }
    return r;
}

void RtlTcpSource::Stop() { socket_.reset(); }

}  // namespace corvane::measure
