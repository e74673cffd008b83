// Samples from an rtl_tcp server (rtl-sdr's rtl_tcp, or corvane-sim) over TCP.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/rtl_tcp_protocol.h"
#include "measure/sample_source.h"
#include "measure/socket.h"

namespace corvane::measure {

class RtlTcpSource : public SampleSource {
public:
    RtlTcpSource(std::string host, std::uint16_t port);

    std::string Describe() const override;
    void Start(const SourceSettings& settings) override;
    ReadResult Read(std::span<Sample> out) override;
    void Stop() override;
    void Retune(double centre_Hz) override;
    double SampleRate_Hz() const override { return rate_Hz_; }
    double Centre_Hz() const override { return centre_Hz_; }
    bool Live() const override { return true; }
    SigmfType NativeType() const override { return SigmfType::kCu8; }
    ReceiverSet Receiver() const override { return receiver_; }

    const rtltcp::Header& ServerHeader() const { return header_; }

private:
    void Send(rtltcp::Command command, std::uint32_t parameter);
    ReceiverSet ReceiverFor(const SourceSettings& settings) const;
    void SendReceiver();

    std::string host_;
    std::uint16_t port_;
    Socket socket_;
    rtltcp::Header header_;
    double rate_Hz_ = 0;
    double centre_Hz_ = 0;
    ReceiverSet receiver_;
    std::vector<std::uint8_t> bytes_;  // one read's worth, allocated at start
    bool haveOddByte_ = false;         // an I byte whose Q has not come yet
    std::uint8_t oddByte_ = 0;
};

}  // namespace corvane::measure
