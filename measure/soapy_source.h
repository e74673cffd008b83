// Samples from any SoapySDR device ("driver=rtlsdr", "driver=airspy", ...), read as floats.
#pragma once

#include <string>
#include <vector>

#include "measure/sample_source.h"

namespace SoapySDR {
class Device;
class Stream;
}  // namespace SoapySDR

namespace corvane::measure {

class SoapySource : public SampleSource {
public:
    explicit SoapySource(std::string args);
    ~SoapySource() override;

    std::string Describe() const override { return "SoapySDR " + args_; }
    void Start(const SourceSettings& settings) override;
    ReadResult Read(std::span<Sample> out) override;
    void Stop() override;
    void Retune(double centre_Hz) override;
    double SampleRate_Hz() const override { return rate_Hz_; }
    double Centre_Hz() const override { return centre_Hz_; }
    bool Live() const override { return true; }
    ReceiverSet Receiver() const override { return receiver_; }

private:
    void SetReceiver(const SourceSettings& settings);
    double TunedFor(double centre_Hz) const;

    std::string args_;
    SoapySDR::Device* device_ = nullptr;
    SoapySDR::Stream* stream_ = nullptr;
    double rate_Hz_ = 0;
    double centre_Hz_ = 0;
    ReceiverSet receiver_;
    // The correction is applied by tuning off by it where the device cannot correct itself.
    double tuningFactor_ = 1;
};

// The devices SoapySDR finds, one "key=value, ..." line each, for a message or a list.
std::vector<std::string> SoapyDevices();

}  // namespace corvane::measure
