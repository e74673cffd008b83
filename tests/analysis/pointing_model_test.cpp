// The pointing model against a simulated mount: a dish whose azimuth axis is tilted (a rotation
// of the whole mount), whose encoders have zero offsets, whose beam is off its elevation axis's
// normal and whose tube sags, is pointed at sources spread over the sky by solving where its
// beam meets each one. The offsets it would measure, with seeded noise, give back the injected
// terms; too few or badly placed sources are refused; the model's text reads back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "analysis/pointing_model.h"
#include "pointing/where_to_point.h"

namespace corvane::analysis {
namespace {

constexpr double kDeg = 0.017453292519943295;
using Vector = std::array<double, 3>;  // north, east, up

// A mount with its faults, in degrees, the truth the fit should find.
struct Mount {
    double azimuthZero = 0.12, elevationZero = 0.3, collimation = -0.05, tiltNorth = 0.04, tiltWest = -0.03,
           sag = -0.08;

    // Where the beam points on the sky when the encoders read (A, E).
    pointing::Position Beam(double A, double E) const {
        const double a = (A - azimuthZero) * kDeg, e = (E - elevationZero - sag * std::cos(E * kDeg)) * kDeg;
        const double c = collimation * kDeg;
        // In the mount's own frame: the elevation plane's direction, turned off it toward lower
        // azimuth by the collimation error.
        const Vector d{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
        const Vector side{-std::sin(a), std::cos(a), 0};
        Vector m;
        for (int i = 0; i < 3; ++i) m[i] = std::cos(c) * d[i] - std::sin(c) * side[i];
        // The mount's frame in the true one: its up leans north by tiltNorth (a turn about the
        // east axis) and west by tiltWest (a turn about the north axis).
        const double tn = tiltNorth * kDeg, tw = tiltWest * kDeg;
        const Vector r1{m[0] * std::cos(tn) + m[2] * std::sin(tn), m[1], -m[0] * std::sin(tn) + m[2] * std::cos(tn)};
        const Vector r2{r1[0], r1[1] * std::cos(tw) - r1[2] * std::sin(tw),
                        r1[1] * std::sin(tw) + r1[2] * std::cos(tw)};
        return {std::atan2(r2[1], r2[0]) / kDeg, std::asin(r2[2]) / kDeg};
    }

    // The encoder readings at which the beam meets the source (Newton's method).
    pointing::Position Find(const pointing::Position& source) const {
        double A = source.az_deg, E = source.el_deg;
        const auto miss = [&](double a, double e) {
            const pointing::Position b = Beam(a, e);
            return std::array<double, 2>{std::remainder(b.az_deg - source.az_deg, 360.0), b.el_deg - source.el_deg};
        };
        for (int k = 0; k < 20; ++k) {
            const auto f = miss(A, E), fa = miss(A + 1e-6, E), fe = miss(A, E + 1e-6);
            const double j00 = (fa[0] - f[0]) / 1e-6, j01 = (fe[0] - f[0]) / 1e-6;
            const double j10 = (fa[1] - f[1]) / 1e-6, j11 = (fe[1] - f[1]) / 1e-6, det = j00 * j11 - j01 * j10;
            A -= (j11 * f[0] - j01 * f[1]) / det;
            E -= (j00 * f[1] - j10 * f[0]) / det;
        }
        return {A, E};
    }
};

// Sources over the sky as a pointing run would choose them.
const pointing::Position kSky[] = {{20, 25},  {70, 60},  {130, 40}, {160, 75}, {200, 30},
                                   {250, 50}, {300, 65}, {340, 35}, {100, 20}, {230, 80}};

std::vector<PointingMeasurement> Measured(const Mount& mount, std::size_t sources, double noise_deg, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, noise_deg);
    std::vector<PointingMeasurement> ms;
    for (std::size_t i = 0; i < sources; ++i) {
        const pointing::Position s = kSky[i], at = mount.Find(s);
        ms.push_back({s, pointing::CrossElevation_deg(at.az_deg - s.az_deg, s.el_deg) + gauss(random),
                      at.el_deg - s.el_deg + gauss(random)});
    }
    return ms;
}

TEST(PointingModel, RecoversTheMountsFaults) {
    const Mount mount;
    for (const std::size_t sources : {6u, 8u, 10u}) {
        SCOPED_TRACE(testing::Message() << sources << " sources");
        const PointingModelFit f = FitPointingModel(Measured(mount, sources, 0.003, unsigned(sources)));
        // Errors from the scatter of as few as 6 degrees of freedom: the bound is the Student t
        // that noise exceeds in under 1 % of fits.
        const double k = 4;
        EXPECT_NEAR(f.model.IA, mount.azimuthZero, k * f.error.IA);
        EXPECT_NEAR(f.model.CA, mount.collimation, k * f.error.CA);
        EXPECT_NEAR(f.model.IE, mount.elevationZero, k * f.error.IE);
        EXPECT_NEAR(f.model.AN, mount.tiltNorth, k * f.error.AN);
        EXPECT_NEAR(f.model.AW, mount.tiltWest, k * f.error.AW);
        EXPECT_NEAR(f.model.TF, mount.sag, k * f.error.TF);
        EXPECT_LT(f.error.AN, 0.01);
        EXPECT_GT(f.rmsBefore_deg, 0.2);
        EXPECT_LT(f.rmsAfter_deg, 0.006);
        EXPECT_EQ(f.degreesOfFreedom, int(2 * sources) - 6);
    }
}

TEST(PointingModel, CorrectedCommandPointsTheBeamAtTheSource) {
    const Mount mount;
    const PointingModel model = FitPointingModel(Measured(mount, 10, 0.0, 1)).model;
    for (const pointing::Position wanted : {pointing::Position{45, 45}, {181, 15}, {290, 70}}) {
        const pointing::Position command = CorrectedCommand(model, wanted),
                                 beam = mount.Beam(command.az_deg, command.el_deg);
        EXPECT_LT(std::hypot(pointing::CrossElevation_deg(beam.az_deg - wanted.az_deg, wanted.el_deg),
                             beam.el_deg - wanted.el_deg),
                  0.002)
            << "at az " << wanted.az_deg << " el " << wanted.el_deg;
    }
}

TEST(PointingModel, RefusesTooFewOrBadlyPlacedSources) {
    const Mount mount;
    const auto oneAzimuth = [&] {
        std::vector<PointingMeasurement> ms = Measured(mount, 8, 0.003, 2);
        for (std::size_t i = 0; i < ms.size(); ++i) ms[i].position = {120, 20 + 8.0 * double(i)};
        return ms;
    };
    const auto oneElevation = [&] {
        std::vector<PointingMeasurement> ms = Measured(mount, 8, 0.003, 2);
        for (std::size_t i = 0; i < ms.size(); ++i) ms[i].position.el_deg = 45;
        return ms;
    };
    std::vector<PointingMeasurement> notNumber = Measured(mount, 8, 0.003, 2);
    notNumber[4].elevation_deg = NAN;
    struct Case {
        const char* name;
        std::vector<PointingMeasurement> measurements;
        const char* reason;
    };
    const Case cases[] = {
        {"five sources", Measured(mount, 5, 0.003, 2), "at least 6"},
        {"none", {}, "at least 6"},
        {"all at one azimuth", oneAzimuth(), "apart"},
        {"all at one elevation", oneElevation(), "apart"},
        {"an offset that is not a number", notNumber, "number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const PointingModelFit f = FitPointingModel(c.measurements);
            ADD_FAILURE() << "fitted " << PointingModelText(f.model);
        } catch (const PointingModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(PointingModelText, RoundTrips) {
    const PointingModel m{0.12034, -0.05, 0.3, 0.04126, -0.03, -0.0000004};
    const std::string text = PointingModelText(m);
    EXPECT_EQ(text, "IA=0.1203 CA=-0.05 IE=0.3 AN=0.0413 AW=-0.03 TF=0");
    EXPECT_EQ(PointingModelText(ParsePointingModel(text)), text);
    const PointingModel partial = ParsePointingModel("  TF=-0.08\tIE=0.25 ");
    EXPECT_EQ(partial.TF, -0.08);
    EXPECT_EQ(partial.IE, 0.25);
    EXPECT_EQ(partial.IA, 0);
    EXPECT_EQ(PointingModelText(ParsePointingModel("")), "IA=0 CA=0 IE=0 AN=0 AW=0 TF=0");
}

TEST(PointingModelText, RefusesWhatIsNotAModel) {
    struct Case {
        const char* text;
        const char* reason;
    };
    for (const Case c : {Case{"IA=abc", "not a number"}, Case{"XX=1", "not a pointing term"},
                         Case{"IA=1 IA=2", "twice"}, Case{"IA=45", "over 30"}, Case{"IA", "no '='"},
                         Case{"IA=nan", "not a number"}, Case{"IA=1e400", "not a number"}, Case{"IA=", "not a number"},
                         Case{"IA=0.1deg", "not a number"}, Case{"ia=0.1", "not a pointing term"}}) {
        SCOPED_TRACE(c.text);
        try {
            ParsePointingModel(c.text);
            ADD_FAILURE() << "read as a model";
        } catch (const pointing::PointingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace corvane::analysis
