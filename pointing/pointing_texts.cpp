/*
 * Reads a setup's texts by key into a PointingSetup and an ObservationRequest, and writes a
 * pointing recording's header from a plan. Each bad text adds a problem under its key and leaves
 * that setting at its default. ObservationOf calls PointingOf, so rotator problems also count
 * against the observation, and it gives nothing if any problem was added during the call. Only
 * once every text has passed does it copy the target and setup into the plan, and for a strip
 * derive the longitude span. PointingHeader computes a map's centre at a given moment.
 */
#include "pointing/pointing_texts.h"

#include <sstream>

#include "pointing/sky_target_text.h"

namespace corvane::pointing {

namespace {

// Only spaces and tabs are stripped, from both ends; an all-blank text gives "", which callers
// test for emptiness.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Anything but exactly "yes" or "no" after trimming is a problem and reads as no, so a bad text
// leaves the option off.
bool YesNo(ToolTextReader& r, const std::string& key) {
    const std::string text = Trim(r.Text(key));
    if (text != "yes" && text != "no") r.Problem(key, "\"" + text + "\" is neither yes nor no");
    return text == "yes";
}

// "300-60": clockwise from the first to the second.
void AzimuthRangeOf(ToolTextReader& r, AzimuthRange& range) {
    const std::string text = Trim(r.Text("pointing.azRange"));
    // The search starts at index 1, so the first character is never the separator: "300-60" splits
    // at 3 into 300 and 60, a range running clockwise through north.
    const auto dash = text.find('-', 1);
    const auto from = dash == std::string::npos ? std::nullopt : DecimalNumber(Trim(text.substr(0, dash)));
    const auto to = dash == std::string::npos ? std::nullopt : DecimalNumber(Trim(text.substr(dash + 1)));
    if (!from || !to || *from < 0 || *from > 360 || *to < 0 || *to > 360 || *from == *to) {
        r.Problem("pointing.azRange", "\"" + text + "\" is not a range of azimuths as 0-360, or 300-60 through north");
        return;
    }
    // Reached only when both ends are valid; on a problem the caller's range keeps its default.
    range = {*from, *to};
}

// "90 10; 180 15": pairs of azimuth and elevation.
void HorizonOf(ToolTextReader& r, std::vector<HorizonPoint>& mask) {
    std::stringstream all(r.Text("pointing.horizon"));
    std::string pair;
    // Blank pieces are skipped, so a trailing ';' or an empty text gives an empty mask.
    while (std::getline(all, pair, ';')) {
        if (Trim(pair).empty()) continue;
        std::stringstream numbers(Trim(pair));
        std::string az, el, more;
        // A third token lands in more and is refused, so "90 10 5" is not read as a pair.
        numbers >> az >> el >> more;
        const auto a = DecimalNumber(az), e = DecimalNumber(el);
        if (!a || !e || !more.empty() || *a < 0 || *a > 360 || *e < 0 || *e > 90) {
            r.Problem("pointing.horizon", "\"" + Trim(pair) +
                                              "\" is not an azimuth (0-360) and an elevation (0-90) in degrees; "
                                              "give pairs as 90 10; 180 15");
            // A bad pair clears the whole mask, so no part of a mistyped horizon is kept.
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
        // The last colon separates host and port. With no colon, substr(0, npos) keeps the whole
        // text as host, and the port is 4533. The port must be a whole number from 1 to 65535, so
        // "host:45.5" is refused.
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
    // A radius of 0 turns the Sun keep-out off entirely.
    p.limits.sunKeepOut = p.limits.sunRadius_deg > 0;
    p.refraction = YesNo(r, "pointing.refraction") ? Refraction::StandardAtmosphere : Refraction::None;
    p.stuckAfter_s = r.Within("pointing.stuckAfter", 1, 600, 10, "a time from 1 to 600 s");
    p.slewRate_degPerS = r.Within("pointing.slewRate", 0.01, 100, 2, "a rate from 0.01 to 100 deg/s");
    p.park = YesNo(r, "pointing.park");
    p.scanHalfLength_deg = r.Within("pointing.scanHalfLength", 0.1, 45, 10, "a length from 0.1 to 45 deg");
    // A PointingError from the parser becomes a problem under pointing.model, and the model stays
    // all zero; an empty text also gives all zero.
    try {
        p.model = ParsePointingModel(r.Text("pointing.model"));
    } catch (const PointingError& e) {
        r.Problem("pointing.model", e.Message());
    }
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
    else if (observe == "on/off")
        request.plan.mode = ObservingMode::kOnOff;
    else if (observe == "cross scan")
        request.plan.mode = ObservingMode::kCrossScan;
    else if (observe == "map")
        request.plan.mode = ObservingMode::kMap;
    else if (observe == "strip")
        request.plan.mode = ObservingMode::kStrip;
    else
        r.Problem("pointing.observe", "\"" + observe + "\" is not track, on/off, cross scan, map or strip");
    const PointingSetup setup = PointingOf(texts, problems);
    if (setup.host.empty()) r.Problem("pointing.rotator", "give rotctld's HOST:PORT to observe with the rotator");
    std::string why;
    const auto target = ParseSkyTarget(r.Text("pointing.target"), why);
    if (!target) r.Problem("pointing.target", why);
    request.plan.mapSize_deg =
        r.Within("pointing.mapSize", 0.1, 180, 10, "a size from 0.1 to 60 deg (180 for a strip)");
    // Read only when given; otherwise mapHeight stays -1, which the plan treats as mapSize.
    if (const std::string height = Trim(r.Text("pointing.mapHeight")); !height.empty())
        request.plan.mapHeight_deg = r.Within("pointing.mapHeight", 0.1, 60, 10, "a height from 0.1 to 60 deg");
    const std::string frame = Trim(r.Text("pointing.mapFrame"));
    if (frame == "RA/Dec")
        request.plan.mapFrame = MapFrame::kEquatorial;
    else if (frame == "l/b")
        request.plan.mapFrame = MapFrame::kGalactic;
    else if (!frame.empty() && frame != "az/el")
        r.Problem("pointing.mapFrame", "\"" + frame + "\" is not az/el, RA/Dec or l/b");
    request.plan.mapStep_deg = r.Within("pointing.mapStep", 0.01, 30, 1, "a step from 0.01 to 30 deg");
    request.plan.dwell_s = r.Within("pointing.dwell", 1, 3600, 30, "a time from 1 s to 3600 s");
    request.plan.offAzimuth_deg = r.Within("pointing.offAzimuth", -90, 90, 5, "an offset from -90 to 90 deg");
    // The reference is read only for on/off, so a bad offTarget text is ignored in other modes.
    if (const std::string off = Trim(r.Text("pointing.offTarget"));
        request.plan.mode == ObservingMode::kOnOff && !off.empty()) {
        const auto reference = ParseSkyTarget(off, why);
        if (reference)
            request.plan.offTarget = reference->target;
        else
            r.Problem("pointing.offTarget", why);
    }
    // target is dereferenced below only because a failed parse has already added a problem and
    // returned here.
    if (problems.size() > before) return std::nullopt;
    request.host = setup.host;
    request.port = setup.port;
    request.plan.target = target->target;
    request.plan.targetName = target->name;
    if (request.plan.mode == ObservingMode::kStrip) {
        // Along the Galactic plane (or the target's latitude), mapSize long round the target.
        const auto* centre = std::get_if<Galactic>(&target->target);
        // A strip needs a Galactic middle; a target given any other way is a problem, and no
        // request is returned.
        if (!centre) {
            r.Problem("pointing.target", "a strip runs along Galactic longitude: give its middle as l=30,b=0");
            return std::nullopt;
        }
        // The span is centred on the target: l=30 with mapSize 20 runs from 20 to 40.
        request.plan.stripFrom_l_deg = centre->l_deg - request.plan.mapSize_deg / 2;
        request.plan.stripTo_l_deg = centre->l_deg + request.plan.mapSize_deg / 2;
    }
    request.plan.site = site;
    request.plan.refraction = setup.refraction;
    // The setup's limits go in as the user's; the rotator's range and the Sun's keep-out are held
    // separately in PointingLimits.
    request.plan.limits.user = setup.limits;
    request.plan.scanHalfLength_deg = setup.scanHalfLength_deg;
    request.plan.stuckAfter_s = setup.stuckAfter_s;
    request.plan.parkAtEnd = setup.park;
    request.plan.model = setup.model;
    return request;
}

std::vector<std::pair<std::string, std::string>> PointingHeader(const ObservationPlan& plan, const std::string& host,
                                                                std::uint16_t port, double utc_s) {
    // Ten significant digits, so coordinates keep well under an arcsecond.
    const auto number = [](double v) {
        std::ostringstream text;
        text.precision(10);
        text << v;
        return text.str();
    };
    // The target's apparent az/el at utc_s, with the plan's refraction, is turned back into ICRS
    // and Galactic coordinates for the map's centre.
    const SkySeen centre =
        SkyAt(ApparentAzEl(plan.target, plan.site, utc_s, plan.refraction), plan.site, utc_s, plan.refraction);
    const bool galactic = plan.mapFrame == MapFrame::kGalactic;
    // An az/el map's rows are offsets from the moving source, so its centre is written as "0 0".
    const std::string centreText = plan.mapFrame == MapFrame::kAzEl ? "0 0"
                                   : galactic ? number(centre.galactic.l_deg) + " " + number(centre.galactic.b_deg)
                                              : number(centre.icrs.ra_deg) + " " + number(centre.icrs.dec_deg);
    // map_height_deg is written as mapSize when mapHeight is below 0, so the header gives the
    // height actually mapped.
    return {{"target", plan.targetName},
            {"mode", ModeName(plan.mode)},
            {"rotator", "rotctld " + host + ":" + std::to_string(port)},
            {"site",
             number(plan.site.latitude_deg) + " " + number(plan.site.longitude_deg) + " " + number(plan.site.height_m)},
            {"scan_half_length_deg", number(plan.scanHalfLength_deg)},
            {"map_size_deg", number(plan.mapSize_deg)},
            {"map_step_deg", number(plan.mapStep_deg)},
            {"map_height_deg", number(plan.mapHeight_deg < 0 ? plan.mapSize_deg : plan.mapHeight_deg)},
            {"map_frame", FrameName(plan.mapFrame)},
            {"map_centre_deg", centreText},
            {"dwell_s", number(plan.dwell_s)},
            {"strip_l_deg", number(plan.stripFrom_l_deg) + " " + number(plan.stripTo_l_deg)},
            {"refraction", plan.refraction == Refraction::None ? "left out" : "standard atmosphere"},
            {"pointing_model", PointingModelText(plan.model)}};
}

}  // namespace corvane::pointing
