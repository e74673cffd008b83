// libFuzzer target: any bytes as the pointing texts a user types: a place on the sky ("Cas A",
// "83.6,22.0", "l=30,b=0") and the rotator's settings (the azimuth range, the horizon mask, ...).
// Each is taken or refused with a reason; a place taken is a finite direction on the sphere, a
// horizon mask taken gives an elevation within 0..90 at every azimuth, and an observation's texts
// (a map's frame and height, on/off's reference, a strip, the pointing model) give a plan of
// finite numbers or a problem.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pointing/pointing_texts.h"
#include "pointing/sky_target_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    using namespace corvane::pointing;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (const auto t = ParseSkyTarget(text, why)) {
        if (const auto* icrs = std::get_if<Icrs>(&t->target))
            if (!(icrs->ra_deg >= 0 && icrs->ra_deg < 360 && std::fabs(icrs->dec_deg) <= 90)) std::abort();
        if (const auto* g = std::get_if<Galactic>(&t->target))
            if (!(g->l_deg >= 0 && g->l_deg < 360 && std::fabs(g->b_deg) <= 90)) std::abort();
    } else if (why.empty()) {
        std::abort();  // a refusal says why
    }
    for (const char* key : {"pointing.rotator", "pointing.azRange", "pointing.horizon", "pointing.minEl"}) {
        ToolTexts texts{{key, text}};
        std::vector<TextProblem> problems;
        const PointingSetup setup = PointingOf(texts, problems);
        for (double az = 0; az < 360; az += 7.5) {
            const double el = MaskElevation(setup.limits.horizonMask, az);
            if (!(el >= 0 && el <= 90)) std::abort();
        }
        (void)setup.limits.azimuth.Contains(std::fmod(static_cast<double>(size), 360.0));
    }
    // An observation's texts: what it takes is a plan the observation can check.
    for (const char* observe : {"map", "on/off", "strip"})
        for (const char* key : {"pointing.model", "pointing.mapFrame", "pointing.mapHeight", "pointing.offTarget",
                                "pointing.dwell", "pointing.target"}) {
            ToolTexts texts{{"pointing.rotator", "127.0.0.1:4533"}, {"pointing.observe", observe}, {key, text}};
            if (std::string(observe) == "strip" && std::string(key) != "pointing.target")
                texts["pointing.target"] = "l=30,b=0";
            std::vector<TextProblem> problems;
            const auto request = ObservationOf(texts, Site{52, 5, 0}, problems);
            if (request.has_value() == !problems.empty()) std::abort();  // taken, or refused with a reason
            if (!request) continue;
            const ObservationPlan& p = request->plan;
            for (const double v : {p.mapSize_deg, p.mapStep_deg, p.mapHeight_deg, p.dwell_s, p.offAzimuth_deg,
                                   p.stripFrom_l_deg, p.stripTo_l_deg, p.model.IA, p.model.TF})
                if (!std::isfinite(v)) std::abort();
        }
    return 0;
}
