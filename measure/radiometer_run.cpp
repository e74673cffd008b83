#include "measure/radiometer_run.h"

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
constexpr std::size_t kChunk = 1024;     // integrations in one frozen piece of history
constexpr double kPublishEvery_s = 0.05;
constexpr double kSyncEvery_s = 3.0;
// Raw samples waiting for the disk beyond this (about 4 GB of memory at 8 bytes a sample) are
// not kept: the raw recording marks the hole, the measurement goes on.
constexpr std::size_t kRawBacklog = 1u << 29;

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

std::size_t Snapshot::Integrations() const {
    std::size_t n = 0;
    for (const auto& chunk : history) n += chunk->size();
    return n;
}

struct RadiometerRun::WriterItem {
    enum class Kind { kIntegration, kSpectrum, kRaw, kCalibration } kind;
    Integration integration;
    std::shared_ptr<const Spectrum> spectrum;
    std::vector<Sample> raw;
    std::uint64_t firstIndex = 0;
    std::uint64_t lostBefore = 0;
    std::string calibration;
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
    std::lock_guard lock(snapshotMutex_);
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
    std::lock_guard lock(mutex_);
    status_.state = state;
    status_.message = std::move(message);
}

bool RadiometerRun::Sleep(double seconds) {
    const double until = SteadyNow() + seconds;
    while (!stop_ && SteadyNow() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !stop_;
}

// ---- acquisition -------------------------------------------------------------------------

bool RadiometerRun::Connect(std::unique_ptr<SampleSource>& source, bool& started) {
    double pause = 0.5;
    while (!stop_) {
        try {
            source = factory_();
            source->Start(settings_.source);
            std::lock_guard lock(mutex_);
            status_.state = RunState::kRunning;
            status_.message.clear();
            if (!started) {
                status_.source = source->Describe();
                status_.centre_Hz = source->Centre_Hz();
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

void RadiometerRun::Acquire() {
    std::unique_ptr<SampleSource> source;
    std::unique_ptr<SampleClock> clock;
    std::optional<SwitchingSchedule> schedule;
    Tuning tuned = Tuning::kSignal;
    bool started = false;
    bool live = true;
    double lastData = 0;  // steady time of the last samples, or of the connection
    while (!stop_) {
        if (!source) {
            const bool again = started;
            if (!Connect(source, started)) break;
            lastData = SteadyNow();
            tuned = Tuning::kSignal;
            if (again) {
                if (clock) clock->Reconnected();
            } else {
                started = true;
                live = source->Live();
                rate_Hz_ = source->SampleRate_Hz();
                durationSamples_ = std::isfinite(settings_.duration_s)
                                       ? static_cast<std::uint64_t>(std::llround(settings_.duration_s * rate_Hz_))
                                       : std::numeric_limits<std::uint64_t>::max();
                if (live) clock = std::make_unique<SampleClock>(rate_Hz_, 131072);
                if (settings_.switching.On()) {
                    if (!live) {
                        SetState(RunState::kFailed, source->Describe() +
                                                        " cannot be frequency-switched: a recording holds the "
                                                        "frequencies it was made at");
                        break;
                    }
                    schedule.emplace(settings_.switching, rate_Hz_);
                }
                std::lock_guard lock(mutex_);
                status_.startUtc_s = live ? std::numeric_limits<double>::quiet_NaN() : source->RecordedStart_s();
                status_.recording = settings_.recording.enabled;
                rawType_ = source->NativeType();
            }
        }
        ReadResult r;
        try {
            if (schedule) Retune(*source, *schedule, tuned);
            r = source->Read(scratch_);
            // A device or server that keeps its connection but sends nothing is as good as gone
            // (rtl_tcp itself drops a client that stops reading for 5 s).
            if (live && r.count == 0 && SteadyNow() - lastData > settings_.silenceLimit_s)
                throw SourceLost("no samples came for " + FormatFloat("%.0f", settings_.silenceLimit_s) + " s");
        } catch (const SourceLost& e) {
            CommitBlock();
            source.reset();
            SetState(RunState::kReconnecting, "Lost the source (" + e.Message() + "); reconnecting");
            continue;
        } catch (const MeasureError& e) {
            SetState(RunState::kFailed, e.Message());
            break;
        }
        const double now = SteadyNow();
        if (r.count > 0) lastData = now;
        if (r.count == 0) {
            CommitBlock();  // a quiet moment: hand on what there is
            if (!live && source->AtEnd()) {
                SetState(RunState::kFinished, "the recording has ended");
                break;
            }
            continue;
        }
        std::uint64_t lost = r.lostBefore;
        if (live) {
            if (!clock->Started()) {
                std::lock_guard lock(mutex_);
                status_.startUtc_s = UtcNow_s() - static_cast<double>(r.count) / rate_Hz_;
            }
            lost = clock->Arrived(r.count, now);
        }
        std::size_t count = r.count;
        if (acquiredIndex_ + lost >= durationSamples_) {
            SetState(RunState::kFinished, "the run has lasted its duration");
            break;
        }
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, durationSamples_ - acquiredIndex_ - lost));
        Deliver(std::span<const Sample>(scratch_.data(), count), lost, now, live);
        if (acquiredIndex_ >= durationSamples_) {
            SetState(RunState::kFinished, "the run has lasted its duration");
            break;
        }
    }
    CommitBlock();
    if (source) source->Stop();
    {
        std::lock_guard lock(mutex_);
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
    bool ready = false;
    while (true) {
        const IqBlock* block = ring_.OldestBlock();
        if (!block) {
            if (acquisitionDone_.load() && !ring_.OldestBlock()) break;
            Publish(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (!ready) {
            ready = true;
            std::lock_guard lock(mutex_);
            const double rate = status_.sampleRate_Hz;
            integrator_ = std::make_unique<PowerIntegrator>(
                static_cast<std::uint64_t>(std::max(1.0, std::round(settings_.tau_s * rate))),
                [this](const Integration& i) { OnIntegration(i); });
            spectrometer_ =
                std::make_unique<Spectrometer>(settings_.channels, settings_.framesPerSpectrum,
                                               [this](std::shared_ptr<const Spectrum> s) { OnSpectrum(std::move(s)); });
            spectrometer_->SetOverlap(settings_.halfOverlap);
            if (settings_.switching.On()) {
                schedule_.emplace(settings_.switching, rate);
                reference_ = std::make_unique<Spectrometer>(
                    settings_.channels, settings_.framesPerSpectrum,
                    [this](std::shared_ptr<const Spectrum> s) { OnSpectrum(std::move(s)); });
                reference_->SetOverlap(settings_.halfOverlap);
                spectrometer_->SetTuning(Tuning::kSignal);
                reference_->SetTuning(Tuning::kReference);
            }
            auto f = std::make_shared<std::vector<double>>(
                ChannelFrequencies_Hz(settings_.channels, status_.centre_Hz, rate));
            velocities_ = std::make_shared<const std::vector<double>>(ChannelVelocities_kms(*f));
            frequencies_ = std::move(f);
        }
        const std::span<const Sample> x(block->samples.data(), block->count);
        received_ += block->count;
        if (block->lostBefore > 0) {
            lost_ += block->lostBefore;
            ++gaps_;
        }
        const Sample dc = integrator_->Add(x, block->firstIndex, block->lostBefore);
        AddToSpectra(x, dc, block->firstIndex, block->lostBefore);
        if (recordRaw_) {
            WriterItem item{WriterItem::Kind::kRaw, {}, {}, std::vector<Sample>(x.begin(), x.end()), block->firstIndex,
                            block->lostBefore,      {}};
            Queue(std::move(item));
        }
        processedEnd_ = block->firstIndex + block->count;
        arrivals_.emplace_back(block->arrival_s, received_);
        while (arrivals_.size() > 2 && arrivals_.front().first < block->arrival_s - 10.0) arrivals_.pop_front();
        ring_.Release();
    }
    Publish(true);
    {
        std::lock_guard lock(queueMutex_);
        writerDone_ = true;
    }
    queueReady_.notify_one();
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
    const auto settled = [this](std::uint64_t index) { return schedule_->NextSettled(std::max(index, settledFrom_)); };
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
    last_ = integration;
    open_.push_back(integration);
    if (open_.size() == kChunk) {
        frozen_.push_back(std::make_shared<const std::vector<Integration>>(std::move(open_)));
        open_ = {};
        open_.reserve(kChunk);
    }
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
    s->history = frozen_;
    if (!open_.empty()) s->history.push_back(std::make_shared<const std::vector<Integration>>(open_));
    s->spectrum = spectrum_;
    s->reference = referenceSpectrum_;
    if (schedule_) s->referenceOffset_Hz = settings_.switching.offset_Hz;
    s->frequencies_Hz = frequencies_;
    s->velocities_kms = velocities_;
    {
        std::lock_guard lock(mutex_);
        status_.samplesReceived = received_;
        status_.samplesLost = lost_;
        status_.gaps = gaps_;
        if (status_.sampleRate_Hz > 0) status_.elapsed_s = static_cast<double>(processedEnd_) / status_.sampleRate_Hz;
        if (arrivals_.size() >= 2 && arrivals_.back().first - arrivals_.front().first > 0.5)
            status_.measuredRate_Hz = static_cast<double>(arrivals_.back().second - arrivals_.front().second) /
                                      (arrivals_.back().first - arrivals_.front().first);
        status_.adcRms = last_.adcRms;
        status_.clippedFraction = last_.clippedFraction;
        s->status = status_;
    }
    std::lock_guard lock(snapshotMutex_);
    snapshot_ = std::move(s);
}

// ---- writing -----------------------------------------------------------------------------

void RadiometerRun::Queue(WriterItem item) {
    if (!settings_.recording.enabled) return;
    {
        std::lock_guard lock(queueMutex_);
        if (item.kind == WriterItem::Kind::kRaw) {
            if (queuedRawSamples_ + item.raw.size() > kRawBacklog) return;  // the next raw block carries the gap
            queuedRawSamples_ += item.raw.size();
        }
        queue_.push_back(std::move(item));
    }
    queueReady_.notify_one();
}

void RadiometerRun::Write() {
    bool opened = false;
    double lastSync = SteadyNow();
    std::uint64_t rawExpected = 0;  // the sample the raw recording should see next
    while (true) {
        std::deque<WriterItem> items;
        bool done;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait_for(lock, std::chrono::seconds(1), [this] { return writerDone_ || !queue_.empty(); });
            items.swap(queue_);
            queuedRawSamples_ = 0;
            done = writerDone_;
        }
        if (settings_.recording.enabled && !opened && !items.empty()) {
            opened = true;
            RunDescription run;
            {
                std::lock_guard lock(mutex_);
                run.source = status_.source;
                run.centre_Hz = status_.centre_Hz;
                run.sampleRate_Hz = status_.sampleRate_Hz;
                run.startUtc_s = status_.startUtc_s;
            }
            run.tau_s = settings_.tau_s;
            run.channels = settings_.channels;
            run.framesPerSpectrum = settings_.framesPerSpectrum;
            run.rawType = rawType_;
            run.recorder = settings_.recorder;
            run.calibration = settings_.calibration;
            run.gain_dB = settings_.source.gain_dB;
            run.switching = settings_.switching;
            try {
                recorder_ = std::make_unique<Recorder>(settings_.recording, run);
                std::lock_guard lock(mutex_);
                status_.recordingPath = recorder_->PowerPath();
            } catch (const MeasureError& e) {
                std::lock_guard lock(mutex_);
                status_.recording = false;
                status_.recordingError = e.Message();
            }
        }
        try {
            for (WriterItem& item : items) {
                if (!recorder_) break;
                switch (item.kind) {
                    case WriterItem::Kind::kIntegration: recorder_->WriteIntegration(item.integration); break;
                    case WriterItem::Kind::kSpectrum: recorder_->WriteSpectrum(*item.spectrum); break;
                    case WriterItem::Kind::kCalibration: recorder_->WriteCalibration(item.calibration); break;
                    case WriterItem::Kind::kRaw: {
                        // Raw blocks dropped for a full backlog leave a hole the next one marks.
                        const std::uint64_t lost = item.firstIndex - std::min(item.firstIndex, rawExpected);
                        recorder_->WriteRaw(item.raw, item.firstIndex, std::max(lost, item.lostBefore));
                        rawExpected = item.firstIndex + item.raw.size();
                        break;
                    }
                }
            }
            if (recorder_ && (done || SteadyNow() - lastSync > kSyncEvery_s)) {
                recorder_->Sync();
                lastSync = SteadyNow();
            }
            if (recorder_) {
                std::lock_guard lock(mutex_);
                status_.recordingBytes = recorder_->BytesWritten();
            }
        } catch (const MeasureError& e) {
            recorder_.reset();
            std::lock_guard lock(mutex_);
            status_.recording = false;
            status_.recordingError = e.Message();
        }
        if (done) break;
    }
    recorder_.reset();
    Publish(true);  // the final picture carries the recording's last size and any error
    ended_ = true;
}

}  // namespace corvane::measure
