// The radiometer's processing on one core: total power and a 4096-channel spectrum (Hann, 50 %
// overlap) over 8-bit samples, beside FFTW's transforms alone, the limit of any such pipeline.
// The samples come from CORVANE_BENCH_IQ (a cu8 file, so that NumPy can read the same ones) or
// are made here.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "analysis/drift_fit.h"
#include "measure/power.h"
#include "measure/strip_envelope.h"
#include "measure/welch_average.h"
#include "sim/signal_generator.h"

namespace {

using namespace corvane::measure;
using namespace corvane::analysis;

constexpr std::size_t kChannels = 4096;
constexpr std::size_t kBlock = 65536;

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = [] {
        std::vector<std::uint8_t> bytes;
        if (const char* path = std::getenv("CORVANE_BENCH_IQ")) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (bytes.size() < 2 * kBlock) {
            bytes.resize(2 * 2400000);
            SimulatedSky sky;
            SignalGenerator(sky).NextBytes(bytes);
        }
        std::vector<Sample> s(bytes.size() / 2);
        for (std::size_t k = 0; k < s.size(); ++k)
            s[k] = {static_cast<float>(bytes[2 * k]) - 127.5f, static_cast<float>(bytes[2 * k + 1]) - 127.5f};
        return s;
    }();
    return samples;
}

// What the processing thread does with each block of the ring. As in a run, each block has just
// been written by acquisition (here: copied out of the samples, untimed) when processing reads
// it; the samples as a whole (38 MB) would otherwise stream from memory on every pass.
void Processing(benchmark::State& state) {
    const auto& x = Samples();
    std::size_t integrations = 0, spectra = 0;
    PowerIntegrator power(240000, [&](const Integration&) { ++integrations; });
    Spectrometer spectrometer(kChannels, 64, [&](std::shared_ptr<const Spectrum>) { ++spectra; });
    std::vector<Sample> written(kBlock);
    std::uint64_t index = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at + kBlock <= x.size(); at += kBlock) {
            state.PauseTiming();
            std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(at), kBlock, written.begin());
            state.ResumeTiming();
            const Sample dc = power.Add(written, index, 0);
            spectrometer.Add(written, dc, index, 0);
            index += kBlock;
        }
    }
    benchmark::DoNotOptimize(integrations + spectra);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (x.size() / kBlock) * kBlock));
}
BENCHMARK(Processing)->Unit(benchmark::kMillisecond);

// FFTW's own transforms for the same samples: two 4096-point transforms each 4096 samples.
void FftwTransformsAlone(benchmark::State& state) {
    const auto& x = Samples();
    fftwf_complex* in = fftwf_alloc_complex(kChannels);
    fftwf_complex* out = fftwf_alloc_complex(kChannels);
    const fftwf_plan plan = fftwf_plan_dft_1d(kChannels, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (std::size_t k = 0; k < kChannels; ++k) in[k][0] = in[k][1] = static_cast<float>(k % 7);
    const std::size_t transforms = 2 * (x.size() / kBlock) * kBlock / kChannels;
    for (auto _ : state) {
        for (std::size_t t = 0; t < transforms; ++t) fftwf_execute(plan);
        benchmark::DoNotOptimize(out[1][0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (x.size() / kBlock) * kBlock));
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(FftwTransformsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

// The fit of a drift scan an hour long at one reading a second (target: under 50 ms).
void DriftScanFitOfAnHour(benchmark::State& state) {
    std::vector<double> t, p;
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 0.005);
    for (int i = 0; i < 3600; ++i) {
        t.push_back(i);
        const double u = (i - 1800.0) / 600.0;
        p.push_back(1000 * (1 + 0.02 * i / 3600.0 + 0.3 * std::exp(-2.772588722 * u * u) + noise(random)));
    }
    for (auto _ : state) benchmark::DoNotOptimize(corvane::analysis::FitDriftScan(t, p));
}
BENCHMARK(DriftScanFitOfAnHour)->Unit(benchmark::kMillisecond);

// The strip chart's 800 columns over a run of state.range(0) integrations at 0.1 s: the whole run,
// and its last ten minutes. The time must not grow with the run.
void StripOfARun(benchmark::State& state) {
    corvane::measure::PowerHistory history;
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 1);
    for (std::int64_t k = 0; k < state.range(0); ++k) {
        corvane::measure::Integration i;
        i.firstIndex = static_cast<std::uint64_t>(k) * 240000;
        i.samples = 240000;
        i.power = 1000 + noise(random);
        history.Append(i);
    }
    const corvane::measure::HistoryView view = history.View();
    const double end = static_cast<double>(state.range(0)) * 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(corvane::measure::StripEnvelope(view, 2.4e6, 0, end, 800));
        benchmark::DoNotOptimize(corvane::measure::StripEnvelope(view, 2.4e6, std::max(0.0, end - 600), end, 800));
    }
}
BENCHMARK(StripOfARun)->Arg(1200)->Arg(6000)->Arg(432000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
