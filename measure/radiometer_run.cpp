#include "measure/radiometer_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "analysis/utc_time.h"
#include "measure/measure_error.h"
#include "measure/sample_clock.h"
#include "model/number_format.h"

namespace corvane::measure {
using analysis::UtcNow_s;

namespace {

constexpr std::size_t kBlockSamples = 65536;
constexpr std::size_t kRingBlocks = 64;  // 1.7 s at 2.4 MS/s
constexpr double kPublishEvery_s = 0.05;
constexpr double kSyncEvery_s = 3.0;
// How late a live source's samples may come before a run at its duration stops waiting for them.
constexpr double kLateness_s = 1.5;
// How long a live run's arrivals bound its start in UTC before the recording is opened with it.
constexpr double kStartBound_s = 1.0;
// Raw samples waiting for the disk beyond this (about 4 GB of memory at 8 bytes a sample) are
// not kept: the raw recording marks the hole, the measurement goes on.
constexpr std::size_t kRawBacklog = 1u << 29;
// Rows a replay lets wait for the disk before it waits for the writer: a replay runs as fast as
// the disk allows, and a night replayed keeps no more of it in memory than a minute does.
constexpr std::size_t kReplayBacklog = 4096;

double SteadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

const char* RunStateName(RunState state) {
    switch (state) {
        case RunState::kConnecting: return "connecting";
        case RunState::kRunning: return "running";
        case RunState::kReconnecting: return "reconnecting";
        case RunState::kFinished: return "finished";
        case RunState::kFailed: return "failed";
    }
    return "";
}

std::size_t Snapshot::Integrations() const { return history.size; }

struct RadiometerRun::WriterItem {
    // kRetune: a recording's next capture is at another centre, from the rows that follow.
    enum class Kind { kIntegration, kSpectrum, kRaw, kCalibration, kRetune } kind;
    Integration integration;
    std::shared_ptr<const Spectrum> spectrum;
    std::vector<Sample> raw;
    std::uint64_t firstIndex = 0;
    std::uint64_t lostBefore = 0;
    std::string calibration;
    double centre_Hz = 0;
};

struct RadiometerRun::Acquisition {
    std::unique_ptr<SampleSource> source;  // null between connections
    std::unique_ptr<SampleClock> clock;    // live sources only
    std::optional<SwitchingSchedule> schedule;
    Tuning tuned = Tuning::kSignal;
    bool started = false;  // a first connection has been made
    bool live = true;
    double lastData_s = 0;   // steady time of the last samples, or of the connection
    double firstData_s = 0;  // steady time of the first samples
};

RadiometerRun::RadiometerRun(SourceFactory factory, RunSettings settings)
    : factory_(std::move(factory)),
      settings_(std::move(settings)),
      ring_(kRingBlocks, kBlockSamples),
      scratch_(kBlockSamples) {
    if (!(settings_.tau_s > 0) || !std::isfinite(settings_.tau_s) || settings_.tau_s > 3600)
        throw MeasureError("the integration time is a number of seconds above 0 and up to 3600");
    if (settings_.channels < kMinChannels || settings_.channels > kMaxChannels)
        throw MeasureError("a spectrum has 256 to 65 536 channels, not " + std::to_string(settings_.channels));
    if (settings_.framesPerSpectrum < 1) throw MeasureError("a spectrum averages at least one frame");
    if (!(settings_.spectrum_s >= 0) || !std::isfinite(settings_.spectrum_s))
        throw MeasureError("a spectrum averages a number of seconds");
    if (!(settings_.duration_s > 0)) throw MeasureError("a run lasts more than 0 seconds");
    if (settings_.switching.On()) {
        if (!std::isfinite(settings_.switching.offset_Hz) || std::abs(settings_.switching.offset_Hz) > 1e9)
            throw MeasureError("frequency switching moves the centre by less than 1 GHz");
        SwitchingSchedule(settings_.switching, settings_.source.sampleRate_Hz);  // throws when it cannot work
    }
    recordRaw_ = settings_.recording.enabled && settings_.recording.raw;
    snapshot_ = std::make_shared<const Snapshot>();
}

std::shared_ptr<const Snapshot> RadiometerRun::Latest() const {
    Lock lock(snapshotMutex_);
    return snapshot_;
}

RadiometerRun::~RadiometerRun() {
    RequestStop();
    Wait();
}

void RadiometerRun::Start() {
    acquisition_ = std::thread([this] { Acquire(); });
    processing_ = std::thread([this] { Process(); });
    writer_ = std::thread([this] { Write(); });
}

void RadiometerRun::RequestStop() { stop_ = true; }

void RadiometerRun::NoteCalibration(std::string text) {
    WriterItem item{WriterItem::Kind::kCalibration, {}, {}, {}, 0, 0, std::move(text)};
    Queue(std::move(item));
}

void RadiometerRun::Wait() {
    for (std::thread* t : {&acquisition_, &processing_, &writer_})
        if (t->joinable()) t->join();
}

void RadiometerRun::SetState(RunState state, std::string message) {
    Lock lock(mutex_);
    status_.state = state;
    status_.message = std::move(message);
}

// False when the run is to end instead: a stop, or a live run's duration reached.
bool RadiometerRun::Sleep(double seconds) {
    const double until = std::min(SteadyNow() + seconds, deadline_s_);
    while (!stop_ && SteadyNow() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !stop_ && SteadyNow() < deadline_s_;
}

// ---- acquisition -------------------------------------------------------------------------

void RadiometerRun::Acquire() {
    onAcquisition_.Assume();
    if (std::isfinite(settings_.duration_s)) deadline_s_ = SteadyNow() + settings_.duration_s + kLateness_s;
    Acquisition a;
    while (!stop_) {
        if (PastDuration(a)) {
            EndAtDuration(a);
            break;
        }
        if (!a.source && !Open(a)) {
            if (a.started && a.live && !stop_) continue;  // the duration ran out while reconnecting
            break;
        }
        ReadResult r;
        const ReadOutcome outcome = ReadFrom(a, r);
        if (outcome == ReadOutcome::kEnd) break;
        if (outcome == ReadOutcome::kSamples && !Take(a, r)) break;
        if (a.live && a.firstData_s > 0 && SteadyNow() - a.firstData_s >= kStartBound_s) startKnown_ = true;
    }
    FinishAcquisition(a.source.get());
}

bool RadiometerRun::PastDuration(const Acquisition& a) const {
    return a.started && a.live && SteadyNow() >= deadline_s_;
}

// A live run ends at its duration on the wall clock, whatever its source does: the samples that
// had not come by then are a gap at the end, and a run that never had one has measured nothing.
void RadiometerRun::EndAtDuration(const Acquisition& a) {
    CommitBlock();
    if (!a.clock || !a.clock->Started()) {
        std::string source;
        {
            Lock lock(mutex_);
            source = status_.source;
        }
        SetState(RunState::kFailed, "no samples came from " + source + " in the run's " +
                                        FormatFloat("%.0f", settings_.duration_s) + " s");
        return;
    }
    // acquiredIndex_ already counts the samples lost and not yet handed on (pendingLost_).
    if (acquiredIndex_ < durationSamples_ || pendingLost_ > 0)
        DeliverGap(durationSamples_ - std::min(durationSamples_, acquiredIndex_));
    SetState(RunState::kFinished, "the run has lasted its duration");
}

// A block of no samples that carries a gap to processing.
void RadiometerRun::DeliverGap(std::uint64_t lost) {
    pendingLost_ += lost;
    acquiredIndex_ += lost;
    while (!(block_ = ring_.FreeBlock())) {
        if (stop_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    block_->count = 0;
    block_->firstIndex = acquiredIndex_;
    block_->lostBefore = pendingLost_;
    pendingLost_ = 0;
    block_->retuned = false;
    ring_.Commit();
    block_ = nullptr;
}

// Connects, or reconnects after a loss; false when the run ends here.
bool RadiometerRun::Open(Acquisition& a) {
    if (!Connect(a.source, a.started)) return false;
    a.lastData_s = SteadyNow();
    a.tuned = Tuning::kSignal;
    if (a.started) {
        if (a.clock) a.clock->Reconnected();
        return true;
    }
    a.started = true;
    return FirstConnection(a);
}

bool RadiometerRun::Connect(std::unique_ptr<SampleSource>& source, bool started) {
    double pause = 0.5;
    while (!stop_) {
        try {
            source = factory_();
            source->Start(settings_.source);
            Lock lock(mutex_);
            status_.state = RunState::kRunning;
            status_.message.clear();
            if (!started) {
                status_.source = source->Describe();
                status_.centre_Hz = source->Centre_Hz();
                firstCentre_Hz_ = status_.centre_Hz;
                status_.sampleRate_Hz = source->SampleRate_Hz();
            } else {
                ++status_.reconnections;
            }
            return true;
        } catch (const MeasureError& e) {
            source.reset();
            // A source that never came ends the run: nothing was measured to carry on.
            if (!started) {
                SetState(RunState::kFailed, e.Message());
                return false;
            }
            SetState(RunState::kReconnecting,
                     "Lost the source (" + e.Message() + "); trying again in " + FormatFloat("%.1f s", pause));
            if (!Sleep(pause)) return false;
            pause = std::min(pause * 2, 10.0);
        }
    }
    return false;
}

// The first connection fixes the run's rate, its length in samples, its clock and what its raw
// recording holds.
bool RadiometerRun::FirstConnection(Acquisition& a) {
    SampleSource& source = *a.source;
    a.live = source.Live();
    rate_Hz_ = source.SampleRate_Hz();
    durationSamples_ = std::isfinite(settings_.duration_s)
                           ? static_cast<std::uint64_t>(std::llround(settings_.duration_s * rate_Hz_))
                           : std::numeric_limits<std::uint64_t>::max();
    if (a.live) a.clock = std::make_unique<SampleClock>(rate_Hz_, 131072);
    if (settings_.switching.On()) {
        if (!a.live) {
            SetState(RunState::kFailed, source.Describe() +
                                            " cannot be frequency-switched: a recording holds the frequencies it "
                                            "was made at");
            return false;
        }
        a.schedule.emplace(settings_.switching, rate_Hz_);
    }
    // A switched run's recording is split into its tunings as the run split it.
    const FrequencySwitching switching = a.live ? settings_.switching : source.RecordedSwitching();
    try {
        if (switching.On()) SwitchingSchedule(switching, rate_Hz_);
    } catch (const MeasureError& e) {
        SetState(RunState::kFailed, source.Describe() + ": " + e.Message());
        return false;
    }
    Lock lock(mutex_);
    switching_ = switching;
    recordingName_ = source.RecordingName();
    status_.startUtc_s = a.live ? std::numeric_limits<double>::quiet_NaN() : source.RecordedStart_s();
    status_.recording = settings_.recording.enabled;
    status_.live = a.live;
    status_.receiver = source.Receiver();
    replaying_ = !a.live;
    startKnown_ = !a.live;  // a recording says when it began
    rawType_ = source.NativeType();
    framesPerSpectrum_ = settings_.spectrum_s > 0
                             ? FramesPerSpectrum(settings_.spectrum_s, rate_Hz_, settings_.channels)
                             : settings_.framesPerSpectrum;
    return true;
}

RadiometerRun::ReadOutcome RadiometerRun::ReadFrom(Acquisition& a, ReadResult& r) {
    try {
        if (a.schedule) Retune(*a.source, *a.schedule, a.tuned);
        r = a.source->Read(scratch_);
        // A device or server that keeps its connection but sends nothing is as good as gone
        // (rtl_tcp itself drops a client that stops reading for 5 s).
        if (a.live && r.count == 0 && SteadyNow() - a.lastData_s > settings_.silenceLimit_s)
            throw SourceLost("no samples came for " + FormatFloat("%.0f", settings_.silenceLimit_s) + " s");
    } catch (const SourceLost& e) {
        CommitBlock();
        a.source.reset();
        SetState(RunState::kReconnecting, "Lost the source (" + e.Message() + "); reconnecting");
        return ReadOutcome::kNothing;
    } catch (const MeasureError& e) {
        SetState(RunState::kFailed, e.Message());
        return ReadOutcome::kEnd;
    }
    if (r.count > 0) return ReadOutcome::kSamples;
    CommitBlock();  // a quiet moment: hand on what there is
    if (!a.live && a.source->AtEnd()) {
        SetState(RunState::kFinished, "the recording has ended");
        return ReadOutcome::kEnd;
    }
    return ReadOutcome::kNothing;
}

// A live run's start in UTC. No sample arrives before it was taken, so every arrival bounds the
// start from above: its time less the span of samples since the start. The least bound over the
// first seconds is the start, late only by the quickest delivery seen; the first arrival alone
// would be late by all that waited in the server's and the socket's buffers.
void RadiometerRun::BoundStart(std::uint64_t endIndex) {
    if (startKnown_) return;
    const double bound = UtcNow_s() - static_cast<double>(endIndex) / rate_Hz_;
    Lock lock(mutex_);
    if (!(status_.startUtc_s <= bound)) status_.startUtc_s = bound;
}

// Hands the samples read on, up to the run's duration; false once the run has lasted it.
bool RadiometerRun::Take(Acquisition& a, const ReadResult& r) {
    const double now = SteadyNow();
    a.lastData_s = now;
    std::uint64_t lost = r.lostBefore;
    if (a.live) {
        if (!a.clock->Started()) {
            // The duration counts from the first samples, and ends a little after it on the wall
            // clock, as samples come late by a buffer or two.
            if (std::isfinite(settings_.duration_s)) deadline_s_ = now + settings_.duration_s + kLateness_s;
            a.firstData_s = now;
        }
        lost = a.clock->Arrived(r.count, now);
        BoundStart(acquiredIndex_ + lost + r.count);
    }
    if (acquiredIndex_ + lost >= durationSamples_) {
        SetState(RunState::kFinished, "the run has lasted its duration");
        return false;
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(r.count, durationSamples_ - acquiredIndex_ - lost));
    if (r.retuned) {
        CommitBlock();  // the change goes between blocks
        pendingRetune_ = r.centre_Hz;
    }
    Deliver(std::span<const Sample>(scratch_.data(), count), lost, now, a.live);
    if (acquiredIndex_ >= durationSamples_) {
        SetState(RunState::kFinished, "the run has lasted its duration");
        return false;
    }
    return true;
}

void RadiometerRun::FinishAcquisition(SampleSource* source) {
    CommitBlock();
    startKnown_ = true;
    if (source) source->Stop();
    {
        Lock lock(mutex_);
        if (status_.state != RunState::kFailed && status_.state != RunState::kFinished) {
            status_.state = RunState::kFinished;
            status_.message = "stopped";
        }
    }
    acquisitionDone_ = true;
}

// The tuning follows the run's sample clock: each period on one centre, then on the other.
void RadiometerRun::Retune(SampleSource& source, const SwitchingSchedule& schedule, Tuning& tuned) {
    const Tuning want = schedule.At(acquiredIndex_);
    if (want == tuned) return;
    const double offset = want == Tuning::kReference ? settings_.switching.offset_Hz : 0.0;
    source.Retune(settings_.source.centre_Hz + offset);
    tuned = want;
}

void RadiometerRun::CommitBlock() {
    if (block_ && block_->count > 0) {
        ring_.Commit();
        block_ = nullptr;
    }
}

void RadiometerRun::Deliver(std::span<const Sample> x, std::uint64_t lostBefore, double now_s, bool live) {
    if (lostBefore > 0) CommitBlock();  // the gap goes between blocks
    pendingLost_ += lostBefore;
    acquiredIndex_ += lostBefore;
    while (!x.empty()) {
        if (!block_) {
            block_ = ring_.FreeBlock();
            if (!block_) {
                if (live) {
                    // Processing has fallen behind: these samples are lost, and counted.
                    pendingLost_ += x.size();
                    acquiredIndex_ += x.size();
                    return;
                }
                // A recording waits for processing instead: nothing in it is lost.
                if (stop_) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            block_->count = 0;
            block_->firstIndex = acquiredIndex_;
            block_->lostBefore = pendingLost_;
            pendingLost_ = 0;
            block_->retuned = pendingRetune_.has_value();
            block_->centre_Hz = pendingRetune_.value_or(std::numeric_limits<double>::quiet_NaN());
            pendingRetune_.reset();
        }
        const std::size_t n = std::min(x.size(), block_->samples.size() - block_->count);
        std::copy_n(x.begin(), n, block_->samples.begin() + static_cast<std::ptrdiff_t>(block_->count));
        block_->count += n;
        block_->arrival_s = now_s;
        acquiredIndex_ += n;
        x = x.subspan(n);
        if (block_->count == block_->samples.size()) CommitBlock();
    }
}

// ---- processing --------------------------------------------------------------------------

void RadiometerRun::Process() {
    onProcessing_.Assume();
    bool started = false;
    while (true) {
        const IqBlock* block = ring_.OldestBlock();
        if (!block) {
            if (acquisitionDone_.load() && !ring_.OldestBlock()) break;
            Publish(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (!started) {
            started = true;
            StartProcessing();
        }
        ProcessBlock(*block);
        ring_.Release();
    }
    Publish(true);
    {
        Lock lock(queueMutex_);
        writerDone_ = true;
    }
    queueReady_.notify_one();
}

// With the first block the source's rate and centre are known: the integrator, the
// spectrometers and the channels' frequencies follow from them.
void RadiometerRun::StartProcessing() {
    double rate = 0, centre = 0;
    std::size_t frames = 0;
    FrequencySwitching switching;
    {
        Lock lock(mutex_);
        rate = status_.sampleRate_Hz;
        centre = status_.centre_Hz;
        frames = framesPerSpectrum_;
        switching = switching_;
    }
    integrator_ = std::make_unique<PowerIntegrator>(
        static_cast<std::uint64_t>(std::max(1.0, std::round(settings_.tau_s * rate))), [this](const Integration& i) {
            onProcessing_.Assume();
            OnIntegration(i);
        });
    const auto spectrometer = [this, frames] {
        auto s = std::make_unique<Spectrometer>(settings_.channels, frames,
                                                [this](std::shared_ptr<const Spectrum> spectrum) {
                                                    onProcessing_.Assume();
                                                    OnSpectrum(std::move(spectrum));
                                                });
        s->SetOverlap(settings_.halfOverlap);
        return s;
    };
    spectrometer_ = spectrometer();
    if (switching.On()) {
        schedule_.emplace(switching, rate);
        referenceOffset_Hz_ = switching.offset_Hz;
        reference_ = spectrometer();
        spectrometer_->SetTuning(Tuning::kSignal);
        reference_->SetTuning(Tuning::kReference);
    }
    TuneChannels(centre, rate);
}

// The channels' frequencies and velocities at a centre; an unknown centre leaves their offsets
// from it and no velocities.
void RadiometerRun::TuneChannels(double centre_Hz, double rate_Hz) {
    const bool known = std::isfinite(centre_Hz);
    auto f = std::make_shared<std::vector<double>>(
        ChannelFrequencies_Hz(settings_.channels, known ? centre_Hz : 0.0, rate_Hz));
    velocities_ = known ? std::make_shared<const std::vector<double>>(ChannelVelocities_kms(*f)) : nullptr;
    frequencies_ = std::move(f);
}

// A recording's next capture is at another centre: no integration and no spectrum holds samples
// of both, and the rows that follow are said to be of the new one.
void RadiometerRun::Retuned(double centre_Hz) {
    integrator_->Cut();
    spectrometer_->Cut();
    double rate = 0;
    {
        Lock lock(mutex_);
        status_.centre_Hz = centre_Hz;
        rate = status_.sampleRate_Hz;
    }
    TuneChannels(centre_Hz, rate);
    WriterItem item{WriterItem::Kind::kRetune, {}, {}, {}, 0, 0, {}, centre_Hz};
    Queue(std::move(item));
}

void RadiometerRun::ProcessBlock(const IqBlock& block) {
    const std::span<const Sample> x(block.samples.data(), block.count);
    received_ += block.count;
    if (block.lostBefore > 0) {
        lost_ += block.lostBefore;
        ++gaps_;
    }
    processedEnd_ = block.firstIndex + block.count;
    if (block.count == 0) {  // the run ended in a gap
        integrator_->EndWithGap(block.firstIndex, block.lostBefore);
        return;
    }
    // A switched run's recording keeps to its schedule; its captures only mark gaps.
    if (block.retuned && !schedule_) Retuned(block.centre_Hz);
    const Sample dc = integrator_->Add(x, block.firstIndex, block.lostBefore);
    AddToSpectra(x, dc, block.firstIndex, block.lostBefore);
    if (recordRaw_) {
        WriterItem item{WriterItem::Kind::kRaw, {}, {}, std::vector<Sample>(x.begin(), x.end()), block.firstIndex,
                        block.lostBefore,       {}};
        Queue(std::move(item));
    }
    arrivals_.emplace_back(block.arrival_s, received_);
    while (arrivals_.size() > 2 && arrivals_.front().first < block.arrival_s - 10.0) arrivals_.pop_front();
}

// With switching, each settled stretch of samples goes to its tuning's spectrometer. A gap ends
// the spectra in progress of both, and what follows it waits a settling time too: after a
// reconnection or dropped buffers the tuning of the first samples is not known.
void RadiometerRun::AddToSpectra(std::span<const Sample> x, Sample dc, std::uint64_t firstIndex,
                                 std::uint64_t lostBefore) {
    if (!schedule_) {
        spectrometer_->Add(x, dc, firstIndex, lostBefore);
        return;
    }
    if (lostBefore > 0) {
        spectrometer_->Add({}, dc, firstIndex, lostBefore);
        reference_->Add({}, dc, firstIndex, lostBefore);
        settledFrom_ = firstIndex + schedule_->SettleSamples();
    }
    const SwitchingSchedule& schedule = *schedule_;
    const auto settled = [&schedule, from = settledFrom_](std::uint64_t index) {
        return schedule.NextSettled(std::max(index, from));
    };
    const std::uint64_t end = firstIndex + x.size();
    std::uint64_t at = settled(firstIndex);
    while (at < end) {
        const std::uint64_t stop = std::min(end, schedule_->NextChange(at));
        const bool signal = schedule_->At(at) == Tuning::kSignal;
        Spectrometer& spectrometer = signal ? *spectrometer_ : *reference_;
        std::uint64_t& next = signal ? signalNext_ : referenceNext_;
        if (at != next) spectrometer.DropFrame();
        spectrometer.Add(x.subspan(at - firstIndex, stop - at), dc, at, 0);
        next = stop;
        at = settled(stop);
    }
}

void RadiometerRun::OnIntegration(const Integration& integration) {
    if (integration.samples == 0) {  // a gap at the end: for the recording, not the charts
        Queue(WriterItem{WriterItem::Kind::kIntegration, integration, {}, {}, 0, 0, {}});
        return;
    }
    last_ = integration;
    if (settings_.keepHistory) history_.Append(integration);
    Queue(WriterItem{WriterItem::Kind::kIntegration, integration, {}, {}, 0, 0, {}});
    Publish(false);
}

void RadiometerRun::OnSpectrum(std::shared_ptr<const Spectrum> spectrum) {
    (spectrum->tuning == Tuning::kReference ? referenceSpectrum_ : spectrum_) = spectrum;
    Queue(WriterItem{WriterItem::Kind::kSpectrum, {}, std::move(spectrum), {}, 0, 0, {}});
}

void RadiometerRun::Publish(bool force) {
    const double now = SteadyNow();
    if (!force && now - lastPublish_ < kPublishEvery_s) return;
    lastPublish_ = now;
    auto s = std::make_shared<Snapshot>();
    s->tau_s = settings_.tau_s;
    s->history = history_.View();
    s->spectrum = spectrum_;
    s->reference = referenceSpectrum_;
    if (schedule_) s->referenceOffset_Hz = referenceOffset_Hz_;
    s->centreKnown = !frequencies_ || velocities_;
    s->frequencies_Hz = frequencies_;
    s->velocities_kms = velocities_;
    {
        Lock lock(mutex_);
        if (status_.sampleRate_Hz > 0 && framesPerSpectrum_ > 0) {
            const double frame = static_cast<double>(settings_.channels);
            const double hop = settings_.halfOverlap ? frame / 2 : frame;
            s->spectrumEvery_s = (hop * static_cast<double>(framesPerSpectrum_ - 1) + frame) / status_.sampleRate_Hz;
        }
        // One count of the lost samples, as the gap rows give it: a gap takes the part of the
        // integration it cut short with it.
        const std::uint64_t discarded = integrator_ ? integrator_->Discarded() : 0;
        status_.samplesReceived = received_ - discarded;
        status_.samplesLost = lost_ + discarded;
        status_.gaps = gaps_;
        if (status_.sampleRate_Hz > 0) status_.elapsed_s = static_cast<double>(processedEnd_) / status_.sampleRate_Hz;
        if (arrivals_.size() >= 2 && arrivals_.back().first - arrivals_.front().first > 0.5) {
            status_.measuredOver_s = arrivals_.back().first - arrivals_.front().first;
            status_.measuredRate_Hz =
                static_cast<double>(arrivals_.back().second - arrivals_.front().second) / status_.measuredOver_s;
        }
        status_.adcRms = last_.adcRms;
        status_.clippedFraction = last_.clippedFraction;
        s->status = status_;
    }
    Lock lock(snapshotMutex_);
    snapshot_ = std::move(s);
}

// ---- writing -----------------------------------------------------------------------------

void RadiometerRun::Queue(WriterItem item) {
    if (!settings_.recording.enabled) return;
    {
        Lock lock(queueMutex_);
        while (replaying_ && item.kind != WriterItem::Kind::kCalibration && queue_.size() >= kReplayBacklog && !stop_)
            lock.WaitFor(queueTaken_, std::chrono::milliseconds(100));
        if (item.kind == WriterItem::Kind::kRaw) {
            if (queuedRawSamples_ + item.raw.size() > kRawBacklog) return;  // the next raw block carries the gap
            queuedRawSamples_ += item.raw.size();
        }
        queue_.push_back(std::move(item));
    }
    queueReady_.notify_one();
}

// The recording is opened with the first rows, when the source has said what it is: a
// calibration noted before then waits for the file and goes in right after its header.
void RadiometerRun::Write() {
    onWriter_.Assume();
    std::deque<WriterItem> held;
    std::uint64_t rawExpected = 0;  // the sample the raw recording should see next
    double lastSync = SteadyNow();
    bool opened = false, done = false;
    const auto holdsRows = [](const std::deque<WriterItem>& items) {
        return std::any_of(items.begin(), items.end(),
                           [](const WriterItem& item) { return item.kind != WriterItem::Kind::kCalibration; });
    };
    while (!done) {
        std::deque<WriterItem> items = NextItems(done);
        if (!opened) {
            items.insert(items.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
            held.clear();
            // Opened with the first rows, once a live run's start in UTC is known.
            if (!holdsRows(items) || (!startKnown_ && !done)) {
                held.swap(items);
                continue;
            }
            opened = true;
            OpenRecording();
        }
        Record(items, rawExpected);
        if (recorder_ && (done || SteadyNow() - lastSync > kSyncEvery_s)) {
            try {
                recorder_->Sync();
            } catch (const MeasureError& e) {
                RecordingFailed(e);
            }
            lastSync = SteadyNow();
        }
    }
    recorder_.reset();
    // Processing has ended (writerDone_ was the last it set): its state is the writer's to read
    // now, for the final picture with the recording's last size and any error.
    onProcessing_.Assume();
    Publish(true);
    ended_ = true;
}

std::deque<RadiometerRun::WriterItem> RadiometerRun::NextItems(bool& done) {
    std::deque<WriterItem> items;
    Lock lock(queueMutex_);
    if (!writerDone_ && queue_.empty()) lock.WaitFor(queueReady_, std::chrono::seconds(1));
    items.swap(queue_);
    queuedRawSamples_ = 0;
    done = writerDone_;
    queueTaken_.notify_all();
    return items;
}

void RadiometerRun::OpenRecording() {
    RunDescription run;
    {
        Lock lock(mutex_);
        run.source = status_.source;
        // The centre the rows began at: a recording's later tunings follow in the queue, in order.
        run.centre_Hz = firstCentre_Hz_;
        run.sampleRate_Hz = status_.sampleRate_Hz;
        run.startUtc_s = status_.startUtc_s;
        run.rawType = rawType_;
        run.framesPerSpectrum = framesPerSpectrum_;
        run.switching = switching_;
        run.name = recordingName_;
        if (status_.live) {
            run.gain_dB = status_.receiver.gain_dB;
            run.correction_ppm = status_.receiver.correction_ppm;
            run.biasTee = status_.receiver.biasTee;
        } else {
            run.gain_dB = settings_.source.gain_dB;
        }
    }
    run.tau_s = settings_.tau_s;
    run.channels = settings_.channels;
    run.recorder = settings_.recorder;
    run.calibration = settings_.calibration;
    run.run = settings_.run;
    try {
        recorder_ = std::make_unique<Recorder>(settings_.recording, run);
        Lock lock(mutex_);
        status_.recordingPath = recorder_->PowerPath();
    } catch (const MeasureError& e) {
        RecordingFailed(e);
    }
}

void RadiometerRun::Record(std::deque<WriterItem>& items, std::uint64_t& rawExpected) {
    try {
        for (WriterItem& item : items) {
            if (!recorder_) return;
            switch (item.kind) {
                case WriterItem::Kind::kIntegration: recorder_->WriteIntegration(item.integration); break;
                case WriterItem::Kind::kSpectrum: recorder_->WriteSpectrum(*item.spectrum); break;
                case WriterItem::Kind::kCalibration: recorder_->WriteCalibration(item.calibration); break;
                case WriterItem::Kind::kRetune: recorder_->WriteCentre(item.centre_Hz); break;
                case WriterItem::Kind::kRaw: {
                    // Raw blocks dropped for a full backlog leave a hole the next one marks.
                    const std::uint64_t lost = item.firstIndex - std::min(item.firstIndex, rawExpected);
                    recorder_->WriteRaw(item.raw, item.firstIndex, std::max(lost, item.lostBefore));
                    rawExpected = item.firstIndex + item.raw.size();
                    break;
                }
            }
        }
        if (recorder_) {
            Lock lock(mutex_);
            status_.recordingBytes = recorder_->BytesWritten();
        }
    } catch (const MeasureError& e) {
        RecordingFailed(e);
    }
}

// The recording stops, the measurement goes on, and the status says why.
void RadiometerRun::RecordingFailed(const MeasureError& e) {
    recorder_.reset();
    Lock lock(mutex_);
    status_.recording = false;
    status_.recordingError = e.Message();
}

}  // namespace corvane::measure
