// Where samples come from: an rtl_tcp server, a SoapySDR device or a SigMF recording.
#pragma once

#include <limits>
#include <span>
#include <string>

#include "measure/frequency_switching.h"
#include "measure/iq_block.h"
#include "measure/sigmf.h"

namespace corvane::measure {

struct ReadResult {
    std::size_t count = 0;  // samples written; 0 at the end of a recording or after a quiet wait
    // Samples known to be missing before these (a recording's gaps); live sources leave the
    // count of what never came to the run's sample clock.
    std::uint64_t lostBefore = 0;
    // A recording's samples from here on were taken at another centre (NaN: not known): a new
    // capture of it. None of the samples of one read lie on both sides of a change.
    bool retuned = false;
    double centre_Hz = std::numeric_limits<double>::quiet_NaN();
};

class SampleSource {
public:
    virtual ~SampleSource() = default;

    // "rtl_tcp 127.0.0.1:1234", "SoapySDR driver=rtlsdr", "recording night.sigmf-meta".
    virtual std::string Describe() const = 0;
    // Connects or opens and applies the settings. Throws MeasureError with a message that says
    // what to do about it.
    virtual void Start(const SourceSettings& settings) = 0;
    // Waits for samples (at most about 0.2 s, so that a stop request is seen) and converts
    // them into out. Throws SourceLost when a live source goes away.
    virtual ReadResult Read(std::span<Sample> out) = 0;
    virtual void Stop() = 0;
    // Moves the tuning during a run (frequency switching); Centre_Hz() stays the one Start() set.
    // Samples already on their way are of the old tuning. A recording cannot be retuned: it
    // throws MeasureError; a live source that has gone throws SourceLost.
    virtual void Retune(double centre_Hz);

    // The rate and centre in force once started; a device may round the requested ones. A
    // recording that does not say its centre gives NaN.
    virtual double SampleRate_Hz() const = 0;
    virtual double Centre_Hz() const = 0;
    // The receiver's settings in force once started (a recording: what it was made with, where
    // it says so; nothing otherwise).
    virtual ReceiverSet Receiver() const { return {}; }
    // A recording says when it ended by reading nothing while AtEnd().
    virtual bool AtEnd() const { return false; }
    // A live source runs on the wall clock, so samples it never delivered are counted as lost;
    // a recording has its own clock.
    virtual bool Live() const = 0;
    // How raw samples of this source are recorded without loss: an RTL-SDR's own bytes as cu8,
    // anything else as floats.
    virtual SigmfType NativeType() const { return SigmfType::kCf32le; }
    // UTC of a recording's first sample (seconds since 1970); NaN for a live source and for a
    // recording that does not say when it was made.
    virtual double RecordedStart_s() const;
    // A recording of a frequency-switched run: its schedule. Off for anything else.
    virtual FrequencySwitching RecordedSwitching() const { return {}; }
    // A recording's own name ("night" for night.sigmf-meta), for the files of its replay when it
    // does not say when it was made; empty for a live source.
    virtual std::string RecordingName() const { return ""; }
};

}  // namespace corvane::measure
