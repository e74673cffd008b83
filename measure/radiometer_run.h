// A measurement run: an acquisition thread reads the source into a ring of preallocated blocks,
// a processing thread turns them into integrations and spectra and publishes an immutable
// snapshot, and a writer thread records. Nothing on the acquisition path waits for the screen or
// the disk; a lost connection is retried with growing pauses while the recording goes on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "measure/block_ring.h"
#include "measure/frequency_switching.h"
#include "measure/measure_error.h"
#include "measure/power.h"
#include "measure/power_history.h"
#include "measure/recording.h"
#include "measure/sample_source.h"
#include "measure/thread_roles.h"
#include "measure/welch_average.h"

namespace corvane::measure {

struct RunSettings {
    SourceSettings source;
    double tau_s = 0.1;
    std::size_t channels = 4096;
    std::size_t framesPerSpectrum = 1024;
    // When above 0, the time each spectrum averages: its frames follow from the rate the source
    // delivers (a recording's own), not from the rate asked for.
    double spectrum_s = 0;
    bool halfOverlap = true;  // Hann frames overlapping by half; false for independent frames
    RecordingSettings recording;
    double duration_s = std::numeric_limits<double>::infinity();  // of samples, gaps included
    double silenceLimit_s = 5.0;       // a live source silent this long is dropped and reconnected
    std::string recorder = "Corvane";  // names the program in files
    std::string calibration;           // the last calibration, written into the recordings' headers
    std::string run;                   // the run's identifier in its recordings; empty: a new one
    bool keepHistory = true;           // every integration kept for the charts; a recorder alone needs none
    // For a line: the run retunes between source.centre_Hz and a reference centre, and keeps
    // their spectra apart. A live source only: a recording of a switched run brings its own.
    FrequencySwitching switching;
};

enum class RunState { kConnecting, kRunning, kReconnecting, kFinished, kFailed };

struct RunStatus {
    RunState state = RunState::kConnecting;
    std::string message;  // why it failed, reconnects or ended; empty while all is well
    std::string source;
    double centre_Hz = 0;  // now; NaN for a recording that does not say it
    double sampleRate_Hz = 0;
    // UTC of sample 0; NaN until a live source's first samples come, and for good in a replay of
    // a recording that does not say when it was made (its times are then from its start).
    double startUtc_s = 0;
    ReceiverSet receiver;        // a live source's settings in force; nothing for a replay
    double elapsed_s = 0;        // of the run's sample clock
    double measuredRate_Hz = 0;  // samples that really came per second, lately
    double measuredOver_s = 0;   // the time that rate was measured over (up to ten seconds)
    bool live = true;            // false for a replay, whose rate is its speed
    // Samples measured (those of a partial integration a gap cut short count as lost, as in the
    // gap's row) and lost: together the samples the run's time held.
    std::uint64_t samplesReceived = 0;
    std::uint64_t samplesLost = 0;
    std::uint64_t gaps = 0;
    int reconnections = 0;
    double adcRms = 0;           // of the last integration, LSB
    double clippedFraction = 0;  // of the last integration
    bool recording = false;
    std::string recordingPath;  // the power CSV
    std::uint64_t recordingBytes = 0;
    std::string recordingError;  // why the recording stopped while the measurement went on
};

// One immutable picture of the run for a window: it never changes once published.
struct Snapshot {
    RunStatus status;
    double tau_s = 0;
    // Every integration so far and their envelope, in frozen chunks (cheap to share, however
    // long the night).
    HistoryView history;
    std::shared_ptr<const Spectrum> spectrum;   // the newest, or null before the first
    std::shared_ptr<const Spectrum> reference;  // the newest of the reference tuning
    double referenceOffset_Hz = 0;              // its centre less the signal's; 0: none
    double spectrumEvery_s = 0;                 // the samples one spectrum averages, in time
    // Of the channels. When the centre is not known (a recording that does not say it), these
    // are the channels' offsets from it, and there are no velocities.
    bool centreKnown = true;
    std::shared_ptr<const std::vector<double>> frequencies_Hz;
    std::shared_ptr<const std::vector<double>> velocities_kms;  // radio, topocentric; null: unknown
    std::size_t Integrations() const;
};

class RadiometerRun {
public:
    using SourceFactory = std::function<std::unique_ptr<SampleSource>()>;

    // The factory makes a new source for every connection attempt. Throws MeasureError for
    // settings that cannot work (tau, channels).
    RadiometerRun(SourceFactory factory, RunSettings settings);
    ~RadiometerRun();  // stops and waits for every row to be written
    RadiometerRun(const RadiometerRun&) = delete;
    RadiometerRun& operator=(const RadiometerRun&) = delete;

    void Start();
    void RequestStop();
    // A calibration made while the run records (from its own loads): written into the power
    // recording where it has got to, so that the file says from when its kelvin hold.
    void NoteCalibration(std::string text);
    // Waits until the run has ended (stop, duration, end of a recording or failure) and every
    // row is on disk.
    void Wait();
    bool Ended() const { return ended_.load(); }

    std::shared_ptr<const Snapshot> Latest() const;

private:
    struct WriterItem;
    struct Acquisition;
    enum class ReadOutcome { kSamples, kNothing, kEnd };

    // Any thread.
    void SetState(RunState state, std::string message) CORVANE_EXCLUDES(mutex_);
    void Queue(WriterItem item) CORVANE_EXCLUDES(queueMutex_);

    // The acquisition thread: reads the source into the ring.
    void Acquire();
    bool Open(Acquisition& a) CORVANE_REQUIRES(onAcquisition_);
    bool Connect(std::unique_ptr<SampleSource>& source, bool started) CORVANE_REQUIRES(onAcquisition_);
    bool FirstConnection(Acquisition& a) CORVANE_REQUIRES(onAcquisition_);
    ReadOutcome ReadFrom(Acquisition& a, ReadResult& r) CORVANE_REQUIRES(onAcquisition_);
    bool Take(Acquisition& a, const ReadResult& r) CORVANE_REQUIRES(onAcquisition_);
    void BoundStart(std::uint64_t endIndex) CORVANE_REQUIRES(onAcquisition_) CORVANE_EXCLUDES(mutex_);
    void Deliver(std::span<const Sample> x, std::uint64_t lostBefore, double now_s, bool live)
        CORVANE_REQUIRES(onAcquisition_);
    void CommitBlock() CORVANE_REQUIRES(onAcquisition_);
    void Retune(SampleSource& source, const SwitchingSchedule& schedule, Tuning& tuned)
        CORVANE_REQUIRES(onAcquisition_);
    bool Sleep(double seconds) CORVANE_REQUIRES(onAcquisition_);
    bool PastDuration(const Acquisition& a) const CORVANE_REQUIRES(onAcquisition_);
    void EndAtDuration(const Acquisition& a) CORVANE_REQUIRES(onAcquisition_);
    void DeliverGap(std::uint64_t lost) CORVANE_REQUIRES(onAcquisition_);
    void FinishAcquisition(SampleSource* source) CORVANE_REQUIRES(onAcquisition_);

    // The processing thread: turns blocks into integrations, spectra and snapshots.
    void Process();
    void StartProcessing() CORVANE_REQUIRES(onProcessing_);
    void ProcessBlock(const IqBlock& block) CORVANE_REQUIRES(onProcessing_);
    void AddToSpectra(std::span<const Sample> x, Sample dc, std::uint64_t firstIndex, std::uint64_t lostBefore)
        CORVANE_REQUIRES(onProcessing_);
    void Retuned(double centre_Hz) CORVANE_REQUIRES(onProcessing_) CORVANE_EXCLUDES(mutex_);
    void TuneChannels(double centre_Hz, double rate_Hz) CORVANE_REQUIRES(onProcessing_);
    void OnIntegration(const Integration& integration) CORVANE_REQUIRES(onProcessing_);
    void OnSpectrum(std::shared_ptr<const Spectrum> spectrum) CORVANE_REQUIRES(onProcessing_);
    void Publish(bool force) CORVANE_REQUIRES(onProcessing_) CORVANE_EXCLUDES(mutex_, snapshotMutex_);

    // The writer thread: records what processing queues.
    void Write();
    std::deque<WriterItem> NextItems(bool& done) CORVANE_EXCLUDES(queueMutex_);
    void OpenRecording() CORVANE_REQUIRES(onWriter_) CORVANE_EXCLUDES(mutex_);
    void Record(std::deque<WriterItem>& items, std::uint64_t& rawExpected) CORVANE_REQUIRES(onWriter_);
    void RecordingFailed(const MeasureError& e) CORVANE_REQUIRES(onWriter_) CORVANE_EXCLUDES(mutex_);

    ThreadRole onAcquisition_, onProcessing_, onWriter_;

    // Fixed at construction.
    SourceFactory factory_;
    RunSettings settings_;
    bool recordRaw_ = false;

    std::atomic<bool> stop_{false};
    std::atomic<bool> acquisitionDone_{false};
    std::atomic<bool> ended_{false};
    std::thread acquisition_, processing_, writer_;

    // Acquisition writes its blocks, processing reads them: the ring hands each over once.
    BlockRing ring_;

    std::vector<Sample> scratch_ CORVANE_GUARDED_BY(onAcquisition_);
    IqBlock* block_ CORVANE_GUARDED_BY(onAcquisition_) = nullptr;
    std::uint64_t acquiredIndex_ CORVANE_GUARDED_BY(onAcquisition_) = 0;
    std::uint64_t pendingLost_ CORVANE_GUARDED_BY(onAcquisition_) = 0;
    // A recording's change of centre, for the next block to carry.
    std::optional<double> pendingRetune_ CORVANE_GUARDED_BY(onAcquisition_);
    double rate_Hz_ CORVANE_GUARDED_BY(onAcquisition_) = 0;
    std::uint64_t durationSamples_ CORVANE_GUARDED_BY(onAcquisition_) = 0;
    // A live run ends here on the steady clock, whether its source sends or not.
    double deadline_s_ CORVANE_GUARDED_BY(onAcquisition_) = std::numeric_limits<double>::infinity();

    // What every thread reports, under mutex_ (never on the per-sample path).
    mutable Mutex mutex_;
    RunStatus status_ CORVANE_GUARDED_BY(mutex_);
    double firstCentre_Hz_ CORVANE_GUARDED_BY(mutex_) = 0;  // where the run began, before any retune
    SigmfType rawType_ CORVANE_GUARDED_BY(mutex_) = SigmfType::kCu8;
    std::size_t framesPerSpectrum_ CORVANE_GUARDED_BY(mutex_) = 0;
    // The live run's own switching, or a switched recording's.
    FrequencySwitching switching_ CORVANE_GUARDED_BY(mutex_);
    std::string recordingName_ CORVANE_GUARDED_BY(mutex_);

    std::unique_ptr<PowerIntegrator> integrator_ CORVANE_GUARDED_BY(onProcessing_);
    std::unique_ptr<Spectrometer> spectrometer_ CORVANE_GUARDED_BY(onProcessing_);
    // With frequency switching: the reference's spectrometer, and where each expects its next sample.
    std::unique_ptr<Spectrometer> reference_ CORVANE_GUARDED_BY(onProcessing_);
    std::optional<SwitchingSchedule> schedule_ CORVANE_GUARDED_BY(onProcessing_);
    std::uint64_t signalNext_ CORVANE_GUARDED_BY(onProcessing_) = 0;
    std::uint64_t referenceNext_ CORVANE_GUARDED_BY(onProcessing_) = 0;
    // No sample before this goes into a spectrum (after a gap).
    std::uint64_t settledFrom_ CORVANE_GUARDED_BY(onProcessing_) = 0;
    PowerHistory history_ CORVANE_GUARDED_BY(onProcessing_);
    std::shared_ptr<const Spectrum> spectrum_ CORVANE_GUARDED_BY(onProcessing_);
    std::shared_ptr<const Spectrum> referenceSpectrum_ CORVANE_GUARDED_BY(onProcessing_);
    std::shared_ptr<const std::vector<double>> frequencies_ CORVANE_GUARDED_BY(onProcessing_);
    std::shared_ptr<const std::vector<double>> velocities_ CORVANE_GUARDED_BY(onProcessing_);
    double referenceOffset_Hz_ CORVANE_GUARDED_BY(onProcessing_) = 0;
    std::uint64_t received_ CORVANE_GUARDED_BY(onProcessing_) = 0;
    std::uint64_t lost_ CORVANE_GUARDED_BY(onProcessing_) = 0;
    std::uint64_t gaps_ CORVANE_GUARDED_BY(onProcessing_) = 0;
    std::uint64_t processedEnd_ CORVANE_GUARDED_BY(onProcessing_) = 0;
    Integration last_ CORVANE_GUARDED_BY(onProcessing_);
    // (steady time, samples so far) over the last ten seconds: samples come in whole buffers, so
    // a shorter span would be off by a buffer in a few per cent.
    std::deque<std::pair<double, std::uint64_t>> arrivals_ CORVANE_GUARDED_BY(onProcessing_);
    double lastPublish_ CORVANE_GUARDED_BY(onProcessing_) = 0;

    // The newest snapshot. A mutex held for a pointer's copy, not std::atomic<shared_ptr>, whose
    // lock bit ThreadSanitizer cannot see.
    mutable Mutex snapshotMutex_;
    std::shared_ptr<const Snapshot> snapshot_ CORVANE_GUARDED_BY(snapshotMutex_);

    // The writer's queue, filled by processing and by NoteCalibration.
    Mutex queueMutex_;
    std::condition_variable queueReady_;
    std::condition_variable queueTaken_;   // the writer has taken the queue's rows
    std::atomic<bool> replaying_{false};   // a recording measured again: it may wait for the disk
    std::atomic<bool> startKnown_{false};  // the run's start in UTC is settled: rows may be written
    std::deque<WriterItem> queue_ CORVANE_GUARDED_BY(queueMutex_);
    std::size_t queuedRawSamples_ CORVANE_GUARDED_BY(queueMutex_) = 0;
    bool writerDone_ CORVANE_GUARDED_BY(queueMutex_) = false;

    std::unique_ptr<Recorder> recorder_ CORVANE_GUARDED_BY(onWriter_);
};

const char* RunStateName(RunState state);

}  // namespace corvane::measure
