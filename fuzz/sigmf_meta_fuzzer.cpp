// libFuzzer target: any bytes as a SigMF recording's metadata, and as a SigMF archive (a tar).
// Every refusal is a MeasureError; no rate or frequency outside what a replay can size is
// accepted; metadata that is read must write back and read again to the
// same recording (its captures, what they leave out, a switched run's schedule), and an archive's members must lie
// inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "measure/measure_error.h"
#include "measure/sigmf.h"
#include "measure/sigmf_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane::measure;
    try {
        const SigmfMeta meta = ParseSigmfMeta(std::string(reinterpret_cast<const char*>(data), size));
        // No rate or frequency a replay could not size its integrations and spectra from.
        if (!(meta.sampleRate_Hz >= kMinSampleRate_Hz && meta.sampleRate_Hz <= kMaxSampleRate_Hz)) std::abort();
        for (const SigmfCapture& c : meta.captures)
            if (c.frequency_Hz && !(*c.frequency_Hz >= 1 && *c.frequency_Hz <= kMaxFrequency_Hz)) std::abort();
        const SigmfMeta again = ParseSigmfMeta(SigmfMetaJson(meta, "fuzz"));
        if (again.type != meta.type || again.sampleRate_Hz != meta.sampleRate_Hz ||
            again.captures.size() != meta.captures.size() || again.switching.offset_Hz != meta.switching.offset_Hz ||
            again.switching.period_s != meta.switching.period_s || again.switching.settle_s != meta.switching.settle_s)
            std::abort();
        // What a capture leaves out (its frequency, its time) is still left out when written back.
        for (std::size_t k = 0; k < meta.captures.size(); ++k)
            if (again.captures[k].sampleStart != meta.captures[k].sampleStart ||
                again.captures[k].lostBefore != meta.captures[k].lostBefore ||
                again.captures[k].frequency_Hz != meta.captures[k].frequency_Hz ||
                again.captures[k].utc_s.has_value() != meta.captures[k].utc_s.has_value())
                std::abort();
    } catch (const MeasureError&) {
    }
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        const SigmfArchive archive = ReadSigmfArchive(in, size, 4096);
        if (archive.dataOffset > size || archive.dataSize > size - archive.dataOffset || archive.metaText.size() > 4096)
            std::abort();
    } catch (const MeasureError&) {
    }
    return 0;
}
