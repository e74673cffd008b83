#include "pointing/pointing_texts.h"

#include <sstream>

#include "pointing/sky_target_text.h"

namespace corvane::pointing {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool YesNo(ToolTextReader& r, const std::string& key) {
    const std::string text = Trim(r.Text(key));
    if (text != "yes" && text != "no") r.Problem(key, "\"" + text + "\" is neither yes nor no");
    return text == "yes";
}

// "300-60": clockwise from the first to the second.
void AzimuthRangeOf(ToolTextReader& r, AzimuthRange& range) {
    const std::string text = Trim(r.Text("pointing.azRange"));
    const auto dash = text.find('-', 1);
    const auto from = dash == std::string::npos ? std::nullopt : DecimalNumber(Trim(text.substr(0, dash)));
    const auto to = dash == std::string::npos ? std::nullopt : DecimalNumber(Trim(text.substr(dash + 1)));
    if (!from || !to || *from < 0 || *from > 360 || *to < 0 || *to > 360 || *from == *to) {
        r.Problem("pointing.azRange", "\"" + text + "\" is not a range of azimuths as 0-360, or 300-60 through north");
        return;
    }
    range = {*from, *to};
}

// "90 10; 180 15": pairs of azimuth and elevation.
void HorizonOf(ToolTextReader& r, std::vector<HorizonPoint>& mask) {
    std::stringstream all(r.Text("pointing.horizon"));
    std::string pair;
    while (std::getline(all, pair, ';')) {
        if (Trim(pair).empty()) continue;
        std::stringstream numbers(Trim(pair));
        std::string az, el, more;
        numbers >> az >> el >> more;
        const auto a = DecimalNumber(az), e = DecimalNumber(el);
        if (!a || !e || !more.empty() || *a < 0 || *a > 360 || *e < 0 || *e > 90) {
            r.Problem("pointing.horizon", "\"" + Trim(pair) +
                                              "\" is not an azimuth (0-360) and an elevation (0-90) in degrees; "
                                              "give pairs as 90 10; 180 15");
            mask.clear();
            return;
        }
        mask.push_back({*a, *e});
    }
}

}  // namespace

PointingSetup PointingOf(const ToolTexts& texts, std::vector<TextProblem>& problems) {
    ToolTextReader r(texts, problems);
    PointingSetup p;
    const std::string rotator = Trim(r.Text("pointing.rotator"));
    if (!rotator.empty()) {
        const auto colon = rotator.rfind(':');
        p.host = rotator.substr(0, colon);
        const auto port =
            colon == std::string::npos ? std::optional<double>(4533) : DecimalNumber(rotator.substr(colon + 1));
        if (p.host.empty() || !port || *port < 1 || *port > 65535 || *port != static_cast<int>(*port))
            r.Problem("pointing.rotator", "\"" + rotator + "\" is not rotctld's HOST:PORT, as 127.0.0.1:4533");
        else
            p.port = static_cast<std::uint16_t>(*port);
    }
    AzimuthRangeOf(r, p.limits.azimuth);
    p.limits.minEl_deg = r.Within("pointing.minEl", -5, 90, 5, "an elevation from -5 to 90 deg");
    HorizonOf(r, p.limits.horizonMask);
    p.limits.sunRadius_deg = r.Within("pointing.sunRadius", 0, 90, 10, "a radius from 0 (none) to 90 deg");
    p.limits.sunKeepOut = p.limits.sunRadius_deg > 0;
    p.refraction = YesNo(r, "pointing.refraction") ? Refraction::StandardAtmosphere : Refraction::None;
    p.stuckAfter_s = r.Within("pointing.stuckAfter", 1, 600, 10, "a time from 1 to 600 s");
    p.slewRate_degPerS = r.Within("pointing.slewRate", 0.01, 100, 2, "a rate from 0.01 to 100 deg/s");
    p.park = YesNo(r, "pointing.park");
    p.scanHalfLength_deg = r.Within("pointing.scanHalfLength", 0.1, 45, 10, "a length from 0.1 to 45 deg");
    return p;
}

std::optional<ObservationRequest> ObservationOf(const ToolTexts& texts, const Site& site,
                                                std::vector<TextProblem>& problems) {
    ToolTextReader r(texts, problems);
    const std::string observe = Trim(r.Text("pointing.observe"));
    if (observe.empty()) return std::nullopt;
    const std::size_t before = problems.size();
    ObservationRequest request;
    if (observe == "track")
        request.plan.mode = ObservingMode::kTrack;
    else if (observe == "cross scan")
        request.plan.mode = ObservingMode::kCrossScan;
    else if (observe == "map")
        request.plan.mode = ObservingMode::kMap;
    else
        r.Problem("pointing.observe", "\"" + observe + "\" is not track, cross scan or map");
    const PointingSetup setup = PointingOf(texts, problems);
    if (setup.host.empty()) r.Problem("pointing.rotator", "give rotctld's HOST:PORT to observe with the rotator");
    std::string why;
    const auto target = ParseSkyTarget(r.Text("pointing.target"), why);
    if (!target) r.Problem("pointing.target", why);
    request.plan.mapSize_deg = r.Within("pointing.mapSize", 0.1, 60, 10, "a size from 0.1 to 60 deg");
    request.plan.mapStep_deg = r.Within("pointing.mapStep", 0.01, 30, 1, "a step from 0.01 to 30 deg");
    if (problems.size() > before) return std::nullopt;
    request.host = setup.host;
    request.port = setup.port;
    request.plan.target = target->target;
    request.plan.targetName = target->name;
    request.plan.site = site;
    request.plan.refraction = setup.refraction;
    request.plan.limits.user = setup.limits;
    request.plan.scanHalfLength_deg = setup.scanHalfLength_deg;
    request.plan.stuckAfter_s = setup.stuckAfter_s;
    request.plan.parkAtEnd = setup.park;
    return request;
}

}  // namespace corvane::pointing
