#include "measure/sigmf.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/utc_time.h"
#include "measure/measure_error.h"

namespace corvane::measure {
using analysis::FormatUtc;
using analysis::ParseUtc;

using nlohmann::json;

std::size_t SampleBytes(SigmfType type) { return type == SigmfType::kCu8 ? 2 : 8; }

const char* DatatypeName(SigmfType type) { return type == SigmfType::kCu8 ? "cu8" : "cf32_le"; }

namespace {

[[noreturn]] void Broken(const std::string& what) { throw MeasureError("the recording's metadata " + what); }

const json& Member(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) Broken("has no \"" + std::string(key) + "\" in " + where);
    return *it;
}

double PositiveNumber(const json& value, const std::string& name) {
    if (!value.is_number()) Broken("gives " + name + " as " + std::string(value.type_name()) + ", not a number");
    const double v = value.get<double>();
    if (!std::isfinite(v) || v <= 0) Broken("gives " + name + " as " + value.dump() + ", not a positive number");
    return v;
}

SigmfCapture ParseCapture(const json& c, std::size_t k) {
    const std::string where = "capture " + std::to_string(k + 1);
    if (!c.is_object()) Broken("has a " + where + " that is not an object");
    SigmfCapture capture;
    const json& start = Member(c, "core:sample_start", where);
    if (!start.is_number_unsigned()) Broken("gives core:sample_start of " + where + " as " + start.dump());
    capture.sampleStart = start.get<std::uint64_t>();
    capture.frequency_Hz = PositiveNumber(Member(c, "core:frequency", where), "core:frequency of " + where);
    const json& datetime = Member(c, "core:datetime", where);
    const auto utc = datetime.is_string() ? ParseUtc(datetime.get<std::string>()) : std::nullopt;
    if (!utc)
        Broken("gives core:datetime of " + where + " as " + datetime.dump() +
               ", not a UTC time like \"2026-12-12T21:00:00.000Z\"");
    capture.utc_s = *utc;
    if (const auto lost = c.find("corvane:lost"); lost != c.end()) {
        if (!lost->is_number_unsigned()) Broken("gives corvane:lost of " + where + " as " + lost->dump());
        capture.lostBefore = lost->get<std::uint64_t>();
    }
    return capture;
}

}  // namespace

SigmfMeta ParseSigmfMeta(const std::string& text) {
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) Broken("is not valid JSON");
    if (!doc.is_object()) Broken("is not a JSON object");
    const json& global = Member(doc, "global", "the file");
    if (!global.is_object()) Broken("has a \"global\" that is not an object");
    SigmfMeta meta;
    const json& type = Member(global, "core:datatype", "\"global\"");
    const std::string name = type.is_string() ? type.get<std::string>() : type.dump();
    if (name == "cu8")
        meta.type = SigmfType::kCu8;
    else if (name == "cf32_le")
        meta.type = SigmfType::kCf32le;
    else
        Broken("gives the data type \"" + name + "\"; Corvane replays \"cu8\" and \"cf32_le\" recordings");
    meta.sampleRate_Hz = PositiveNumber(Member(global, "core:sample_rate", "\"global\""), "core:sample_rate");
    if (const auto d = global.find("core:description"); d != global.end() && d->is_string())
        meta.description = d->get<std::string>();
    const json& captures = Member(doc, "captures", "the file");
    if (!captures.is_array() || captures.empty()) Broken("has no captures");
    for (std::size_t k = 0; k < captures.size(); ++k) {
        meta.captures.push_back(ParseCapture(captures[k], k));
        if (k > 0 && meta.captures[k].sampleStart <= meta.captures[k - 1].sampleStart)
            Broken("has capture " + std::to_string(k + 1) + " starting before the one ahead of it");
    }
    if (meta.captures.front().sampleStart != 0) Broken("has a first capture that does not start at sample 0");
    return meta;
}

std::string SigmfMetaJson(const SigmfMeta& meta, const std::string& recorder) {
    json doc;
    doc["global"] = {{"core:datatype", DatatypeName(meta.type)},
                     {"core:sample_rate", meta.sampleRate_Hz},
                     {"core:version", "1.0.0"},
                     {"core:recorder", recorder},
                     {"core:description", meta.description}};
    doc["captures"] = json::array();
    for (const SigmfCapture& c : meta.captures) {
        json capture = {{"core:sample_start", c.sampleStart},
                        {"core:frequency", c.frequency_Hz},
                        {"core:datetime", FormatUtc(c.utc_s, 6)}};
        if (c.lostBefore > 0) capture["corvane:lost"] = c.lostBefore;
        doc["captures"].push_back(capture);
    }
    doc["annotations"] = json::array();
    return doc.dump(2) + "\n";
}

std::string SigmfBase(const std::string& path) {
    for (const char* suffix : {".sigmf-meta", ".sigmf-data"}) {
        const std::string s = suffix;
        if (path.size() > s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0)
            return path.substr(0, path.size() - s.size());
    }
    return path;
}

}  // namespace corvane::measure
