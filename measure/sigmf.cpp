/*
 * Reads and writes the JSON metadata of SigMF recordings with nlohmann::json, and maps the four
 * supported sample types to their byte sizes, names and scaling texts through a single table.
 * Parsing walks "global" and then "captures"; each helper throws MeasureError through Broken, with
 * a message naming the field and where it sits. Captures must begin at sample 0 and rise strictly.
 * Writing emits the global fields, Corvane's extension marked optional, the switching schedule
 * when it is on, and each capture with only the fields it knows. SigmfBase strips either file
 * suffix so that both files of a recording share one name.
 */
#include "measure/sigmf.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/utc_time.h"
#include "measure/measure_error.h"

namespace corvane::measure {
using analysis::FormatUtc;
using analysis::ParseUtc;

using nlohmann::json;

namespace {

struct TypeInfo {
    SigmfType type;
    const char* name;
    std::size_t bytes;  // of one complex sample
    const char* scaling;
};

// Every lookup goes through this table; name is the SigMF datatype string that parsing matches and
// writing emits, and bytes counts both components of a sample.
constexpr TypeInfo kTypes[] = {
    {SigmfType::kCu8, "cu8", 2, "unsigned bytes b, read as b - 127.5 steps of the 8-bit ADC"},
    {SigmfType::kCi8, "ci8", 2, "signed bytes b, read as b steps of the 8-bit ADC"},
    {SigmfType::kCi16le, "ci16_le", 4, "16-bit integers v, read as v / 256 steps of the 8-bit ADC (full scale 128)"},
    {SigmfType::kCf32le, "cf32_le", 8, "floats v, read as v x 128 steps of the 8-bit ADC (full scale 1.0 is 128)"},
};

// A linear search of the table; a type not found in it gets the first entry.
const TypeInfo& InfoOf(SigmfType type) {
    for (const TypeInfo& t : kTypes)
        if (t.type == type) return t;
    return kTypes[0];
}

// Corvane's own keys ("corvane:lost") are in the namespace of this extension.
constexpr const char* kOwnExtension = "corvane";

}  // namespace

std::size_t SampleBytes(SigmfType type) { return InfoOf(type).bytes; }

const char* DatatypeName(SigmfType type) { return InfoOf(type).name; }

const char* ScalingText(SigmfType type) { return InfoOf(type).scaling; }

namespace {

// Every message starts with "the recording's metadata", so each caller only adds what is wrong
// with it.
[[noreturn]] void Broken(const std::string& what) { throw MeasureError("the recording's metadata " + what); }

// The result refers into object; where only names the place in the error message.
const json& Member(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) Broken("has no \"" + std::string(key) + "\" in " + where);
    return *it;
}

// Rejects anything that is not a number, as well as infinite values, zero and negatives; dump()
// quotes the raw JSON in the message.
double PositiveNumber(const json& value, const std::string& name) {
    if (!value.is_number()) Broken("gives " + name + " as " + std::string(value.type_name()) + ", not a number");
    const double v = value.get<double>();
    if (!std::isfinite(v) || v <= 0) Broken("gives " + name + " as " + value.dump() + ", not a positive number");
    return v;
}

// Both bounds are inclusive; range is only the text shown in the message.
double NumberWithin(const json& value, const std::string& name, double low, double high, const char* range) {
    const double v = PositiveNumber(value, name);
    if (v < low || v > high) Broken("gives " + name + " as " + value.dump() + ", outside " + range);
    return v;
}

SigmfType TypeNamed(const json& type) {
    // A non-string type is dumped so that the message shows what was there; names must match
    // exactly, including case.
    const std::string name = type.is_string() ? type.get<std::string>() : type.dump();
    for (const TypeInfo& t : kTypes)
        if (name == t.name) return t.type;
    Broken("gives the data type \"" + name +
           "\"; Corvane replays \"cu8\", \"ci8\", \"ci16_le\" and \"cf32_le\" recordings");
}

// An extension the file says it uses: read past when optional, refused by name when required.
void CheckExtensions(const json& global) {
    const auto extensions = global.find("core:extensions");
    if (extensions == global.end()) return;
    if (!extensions->is_array()) Broken("gives core:extensions as " + extensions->dump() + ", not a list");
    for (const json& e : *extensions) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
            Broken("has an entry of core:extensions without a name: " + e.dump());
        const std::string name = e["name"].get<std::string>();
        const auto optional = e.find("optional");
        // The extension counts as required unless "optional" is present and true; a non-boolean
        // "optional" also counts as required. Corvane's own extension passes even when required.
        const bool required = optional == e.end() || !optional->is_boolean() || !optional->get<bool>();
        if (required && name != kOwnExtension)
            Broken("requires the extension \"" + name + "\", which Corvane does not read");
    }
}

// A capture's time, when it gives one.
std::optional<double> CaptureUtc(const json& c, const std::string& where) {
    const auto datetime = c.find("core:datetime");
    if (datetime == c.end()) return std::nullopt;
    // A missing time stays unknown, but a time that is present and not a string, or does not
    // parse, throws rather than being taken as unknown.
    const auto utc = datetime->is_string() ? ParseUtc(datetime->get<std::string>()) : std::nullopt;
    if (!utc)
        Broken("gives core:datetime of " + where + " as " + datetime->dump() +
               ", not a UTC time like \"2026-12-12T21:00:00.000Z\"");
    return utc;
}

SigmfCapture ParseCapture(const json& c, std::size_t k) {
    // k counts from 0, while the messages count captures from 1.
    const std::string where = "capture " + std::to_string(k + 1);
    if (!c.is_object()) Broken("has a " + where + " that is not an object");
    SigmfCapture capture;
    const json& start = Member(c, "core:sample_start", where);
    // Being unsigned rules out negative and fractional starts.
    if (!start.is_number_unsigned()) Broken("gives core:sample_start of " + where + " as " + start.dump());
    capture.sampleStart = start.get<std::uint64_t>();
    if (const auto f = c.find("core:frequency"); f != c.end())
        capture.frequency_Hz = NumberWithin(*f, "core:frequency of " + where, 1, kMaxFrequency_Hz, "1 Hz to 1 THz");
    capture.utc_s = CaptureUtc(c, where);
    // Corvane's own count of samples lost before this capture; absent, it stays 0.
    if (const auto lost = c.find("corvane:lost"); lost != c.end()) {
        if (!lost->is_number_unsigned()) Broken("gives corvane:lost of " + where + " as " + lost->dump());
        capture.lostBefore = lost->get<std::uint64_t>();
    }
    return capture;
}

// A switched run's schedule as its recorder wrote it: offset, period and settling time.
FrequencySwitching ParseSwitching(const json& global) {
    const auto s = global.find("corvane:switching");
    // Absent, the schedule stays the default one, which is off.
    if (s == global.end()) return {};
    if (!s->is_object()) Broken("gives corvane:switching as " + s->dump() + ", not an object");
    const json& offset = Member(*s, "offset_Hz", "corvane:switching");
    // The offset keeps its sign; its magnitude must be above 0 and below 1e9 Hz.
    if (!offset.is_number() || !(std::abs(offset.get<double>()) > 0) || !(std::abs(offset.get<double>()) < 1e9))
        Broken("gives the offset of corvane:switching as " + offset.dump() + ", not one of 1 Hz to 1 GHz");
    FrequencySwitching switching;
    switching.offset_Hz = offset.get<double>();
    switching.period_s = NumberWithin(Member(*s, "period_s", "corvane:switching"), "the period of corvane:switching",
                                      1e-6, 3600, "0 to 3600 s");
    const json& settle = Member(*s, "settle_s", "corvane:switching");
    // Settling may take anything from 0 up to the whole period.
    if (!settle.is_number() || !(settle.get<double>() >= 0) || !(settle.get<double>() <= switching.period_s))
        Broken("gives the settling time of corvane:switching as " + settle.dump());
    switching.settle_s = settle.get<double>();
    return switching;
}

}  // namespace

SigmfMeta ParseSigmfMeta(const std::string& text) {
    // With exceptions off, a parse failure yields a discarded value instead of throwing, so it can
    // be reported through Broken.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) Broken("is not valid JSON");
    if (!doc.is_object()) Broken("is not a JSON object");
    const json& global = Member(doc, "global", "the file");
    if (!global.is_object()) Broken("has a \"global\" that is not an object");
    SigmfMeta meta;
    meta.type = TypeNamed(Member(global, "core:datatype", "\"global\""));
    meta.sampleRate_Hz = NumberWithin(Member(global, "core:sample_rate", "\"global\""), "core:sample_rate",
                                      kMinSampleRate_Hz, kMaxSampleRate_Hz, "1 kS/s to 1 GS/s");
    // Extensions are checked after the datatype and the rate, so errors in those two are reported
    // first.
    CheckExtensions(global);
    // A description that is not a string is passed over.
    if (const auto d = global.find("core:description"); d != global.end() && d->is_string())
        meta.description = d->get<std::string>();
    const json& captures = Member(doc, "captures", "the file");
    if (!captures.is_array() || captures.empty()) Broken("has no captures");
    for (std::size_t k = 0; k < captures.size(); ++k) {
        meta.captures.push_back(ParseCapture(captures[k], k));
        // Starts must rise strictly: 0, 1000, 1000 fails at capture 3.
        if (k > 0 && meta.captures[k].sampleStart <= meta.captures[k - 1].sampleStart)
            Broken("has capture " + std::to_string(k + 1) + " starting before the one ahead of it");
    }
    // Safe to read front() here because an empty list was refused above.
    if (meta.captures.front().sampleStart != 0) Broken("has a first capture that does not start at sample 0");
    meta.switching = ParseSwitching(global);
    return meta;
}

std::string SigmfMetaJson(const SigmfMeta& meta, const std::string& recorder) {
    json doc;
    doc["global"] = {
        {"core:datatype", DatatypeName(meta.type)},
        {"core:sample_rate", meta.sampleRate_Hz},
        {"core:version", "1.0.0"},
        {"core:recorder", recorder},
        {"core:description", meta.description},
        {"core:extensions", json::array({{{"name", kOwnExtension}, {"version", "1.0.0"}, {"optional", true}}})}};
    // The schedule is written only when switching is on, which matches ParseSwitching returning
    // the default when it is absent.
    if (meta.switching.On())
        doc["global"]["corvane:switching"] = {{"offset_Hz", meta.switching.offset_Hz},
                                              {"period_s", meta.switching.period_s},
                                              {"settle_s", meta.switching.settle_s}};
    doc["captures"] = json::array();
    for (const SigmfCapture& c : meta.captures) {
        json capture = {{"core:sample_start", c.sampleStart}};
        // Unknown values are left out, not written as zero, so a reread gives them back as
        // unknown; a zero loss is also omitted.
        if (c.frequency_Hz) capture["core:frequency"] = *c.frequency_Hz;
        if (c.utc_s) capture["core:datetime"] = FormatUtc(*c.utc_s, 6);
        if (c.lostBefore > 0) capture["corvane:lost"] = c.lostBefore;
        doc["captures"].push_back(capture);
    }
    doc["annotations"] = json::array();
    // Indented by two spaces, with a final newline.
    return doc.dump(2) + "\n";
}

std::string SigmfBase(const std::string& path) {
    for (const char* suffix : {".sigmf-meta", ".sigmf-data"}) {
        const std::string s = suffix;
        // The path must be longer than the suffix, so a bare ".sigmf-meta" comes back unchanged.
        if (path.size() > s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0)
            return path.substr(0, path.size() - s.size());
    }
    return path;
}

}  // namespace corvane::measure
