// The planner's rows for the reference station, and the tool texts a setup keeps.
#include <gtest/gtest.h>

#include "planning/planner.h"
#include "planning/station_texts.h"

namespace corvane {
namespace {

Station E1() { return {1420.405751768, 3.8877, 4.75, 0.55, 73.267, 2e6, 10}; }

TEST(Planner, CasAOnTheReferenceStation) {
    PlannerSettings s;
    s.scale = FluxScale::Baars1977;
    s.day = {2025, 1, 1, 0};  // 2025.0, where reference value V18 gives 1368.26 Jy
    const std::vector<SourceRow> rows = PlanSources(E1(), s);
    ASSERT_EQ(rows.size(), 6u);
    const SourceRow& casA = rows[0];
    EXPECT_EQ(casA.name, "Cas A");
    EXPECT_NEAR(casA.flux_Jy, 1368.26, 1368.26 * 2e-4);
    EXPECT_NEAR(casA.antenna_K, 1.9264, 0.001);
    // With the source's own noise: sigma 16.814 mK in 10 s, SNR 114.57, 5 sigma in 0.01905 s.
    EXPECT_NEAR(casA.snr, 114.57, 0.05);
    ASSERT_TRUE(casA.timeToSnr.value);
    EXPECT_NEAR(*casA.timeToSnr.value, 0.01905, 0.01905 * 2e-3);
    EXPECT_EQ(rows[4].name, "Sun");
    EXPECT_NEAR(rows[4].dilution, DiskDilution(kSunRadioDiameter_deg, 4.75), 1e-12);
    EXPECT_EQ(rows[5].name, "Moon");
    EXPECT_GT(rows[5].size_deg, 0.48);
    EXPECT_LT(rows[5].size_deg, 0.57);
    // Gain drift makes the weak ones unreachable, with the reason.
    s.gainDrift = 0.1;
    EXPECT_FALSE(PlanSources(E1(), s)[3].timeToSnr.value);
}

// The time a meridian beam takes to pass each source at its transit, computed independently
// with the declination of the date and the Sun's and the Moon's own motion (3 m dish at
// 1420.405751768 MHz, HPBW 67.5 lambda / D with c = 3e8; Boulder, 2035-06-01, UTC-6).
TEST(Planner, DriftScanTimesOfTheDate) {
    const double hpbw = 67.5 * (3e8 / 1420.405751768e6) / 3;
    const Station station{1420.405751768, 3.8877, hpbw, 0.55, 73.267, 2e6, 10};
    PlannerSettings s;
    s.site = {40.015, -105.27, 1655};
    s.day = {2035, 6, 1, -6};
    s.userSources = {{"Dec80", 10, 1420, 0, 0, 0, 80}};
    const std::vector<SourceRow> rows = PlanSources(station, s);
    const std::pair<std::size_t, double> expected[] = {{0, 2208.7}, {4, 1231.1}, {5, 1164.5}, {6, 6676.4}};
    for (const auto& [row, seconds] : expected)
        EXPECT_NEAR(rows[row].driftScan_s, seconds, seconds * 1e-3) << rows[row].name;
}

// The Moon's drift time wherever in the local day it transits: its own motion is taken over the
// hour around the transit, which for a transit near midnight reaches into the next or the
// previous day. Expected values computed independently with astropy 5.2 (its own lunar series,
// not ERFA's): the interval during which the Moon's topocentric place (HADec frame, no air)
// lies within HPBW/2 of its place at transit, HPBW = 67.5 lambda / D with c = 3e8 for a
// 4.5325 m dish at 4429.547583 MHz (1.00862 deg); Antigua, 17.7223 N 61.1756 W, sea level.
struct MoonDrift {
    const char* name;
    LocalDay day;
    double transit_h;  // local, by the same computation
    double drift_s;
};
void PrintTo(const MoonDrift& c, std::ostream* os) { *os << c.name; }

class MoonDriftScan : public ::testing::TestWithParam<MoonDrift> {};

TEST_P(MoonDriftScan, AgreesAtAnyHourOfTheDay) {
    const MoonDrift& c = GetParam();
    const double hpbw = 67.5 * (3e8 / 4429.547583e6) / 4.5325;
    const Station station{4429.547583, 8.874, hpbw, 0.55, 73.267, 2e6, 10};
    PlannerSettings s;
    s.site = {17.7223, -61.1756, 0};
    s.day = c.day;
    const std::vector<SourceRow> rows = PlanSources(station, s);
    const SourceRow& moon = rows[5];
    ASSERT_EQ(moon.name, "Moon");
    ASSERT_TRUE(moon.track.transit_h);
    EXPECT_NEAR(*moon.track.transit_h * 60, c.transit_h * 60, 1.0) << "minutes";
    EXPECT_NEAR(moon.driftScan_s, c.drift_s, c.drift_s * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Antigua, MoonDriftScan,
                         ::testing::Values(MoonDrift{"LastQuarterHour", {2032, 3, 24, -3}, 23.7409, 245.68},
                                           MoonDrift{"LastHalfHour", {2032, 4, 24, -4}, 23.6533, 252.43},
                                           MoonDrift{"FirstQuarterHour", {2032, 3, 27, -4}, 0.1956, 247.23},
                                           MoonDrift{"Noon", {2032, 3, 11, -4}, 12.1302, 246.92}),
                         [](const auto& info) { return info.param.name; });

// On the Sun a small dish sees Tsys + T_A: SNR 1415.6 in 1 s at 2.4 MHz, not the 16 413 of
// Tsys alone. A time to N sigma under 1/B is given as that floor, and said.
TEST(Planner, StrongSourcesCountTheirOwnNoise) {
    const Station dish3m{1420.405751768, 3.8877, 4.75, 0.55, 56.07, 2.4e6, 1};
    PlannerSettings s;
    EXPECT_NEAR(594.1 / SourceRadiometer(dish3m, s, 594.1).Sigma(1), 1415.6, 0.2);
    SourceRow sun;
    sun.antenna_K = 594.1;
    s.snr = 1;
    s.polarisations = 2;
    const Solved t = Solve(SolveFor::Time, dish3m, s, sun);
    ASSERT_TRUE(t.value);
    EXPECT_TRUE(t.atFloor);
    EXPECT_DOUBLE_EQ(*t.value, 1 / 2.4e6);
    EXPECT_NE(t.why.find("1/B"), std::string::npos);
}

// From 52 deg N a source at -80 deg never rises and one at +80 deg never sets: each is said so,
// and the one never up gets no time to N sigma as if it could be observed.
TEST(Planner, NeverRisesAndAlwaysUpAreSaid) {
    PlannerSettings s;
    s.site = {52, 5, 0};
    s.day = {2027, 3, 20, 1};
    s.userSources = {{"South", 100, 1420, 0, 0, 0, -80}, {"North", 100, 1420, 0, 0, 0, 80}};
    const std::vector<SourceRow> rows = PlanSources(E1(), s);
    const SourceRow& south = rows[6];
    const SourceRow& north = rows[7];
    EXPECT_EQ(RiseText(south.track), "never rises");
    EXPECT_EQ(SetText(south.track), "");
    EXPECT_FALSE(south.timeToSnr.value);
    EXPECT_EQ(south.timeToSnr.why, "never rises at this site");
    EXPECT_EQ(RiseText(north.track), "always up");
    EXPECT_TRUE(north.timeToSnr.value);
}

// Left empty, the spectral index is the one the reference recommends for the band (2.55 below
// 408 MHz, 2.695 to 3 GHz, 2.75 above); a typed one stands.
TEST(StationTexts, EmptySpectralIndexFollowsTheFrequency) {
    std::vector<TextProblem> problems;
    const auto beta = [&](double frequency_MHz, const std::string& text) {
        Station station = E1();
        station.frequency_MHz = frequency_MHz;
        return BudgetOf({{"budget.beta", text}}, station, 3, problems).beta;
    };
    EXPECT_EQ(beta(151, ""), 2.55);
    EXPECT_EQ(beta(1420.405751768, " "), 2.695);
    EXPECT_EQ(beta(10000, ""), 2.75);
    EXPECT_EQ(beta(10000, "2.6"), 2.6);
    EXPECT_TRUE(problems.empty());
    beta(1420.405751768, "steep");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, "budget.beta");
}

TEST(StationTexts, ReadWhatASetupKeepsAndSayWhatIsWrong) {
    ToolTexts texts{{"budget.elevation", "30"}, {"budget.chain", "LNA,amp,30,0.4;Cable,loss,6,290;SDR,amp,0,8"}};
    std::vector<TextProblem> problems;
    const BudgetInputs in = BudgetOf(texts, E1(), 3, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(in.elevation_deg, 30);
    EXPECT_EQ(ChainText(in.chain), texts["budget.chain"]);
    EXPECT_NEAR(in.atmosphere.dryPressure_hPa, 1013.25, 0.01);  // the default is the ITU's reference

    texts["budget.feedLoss"] = "-1";
    texts["budget.spill"] = "3 %";
    texts["budget.chain"] = "LNA,amplifier,30,0.4";
    BudgetOf(texts, E1(), 3, problems);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].key, "budget.spill");
    EXPECT_EQ(problems[1].key, "budget.feedLoss");
    EXPECT_EQ(problems[2].key, "budget.chain");

    problems.clear();
    const PlannerSettings p =
        PlannerOf({{"planner.date", "2026-02-30"}, {"planner.user", "3C 123,47,1400,-0.7,0,69.27,29.67"}}, problems);
    ASSERT_EQ(p.userSources.size(), 1u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, "planner.date");
}

// Every planner input has a range: outside it the input is named with what it should be, and
// never used as it stands.
TEST(StationTexts, PlannerInputsOutsideTheirRangesAreSaid) {
    const std::vector<std::pair<std::string, std::string>> bad{
        {"planner.date", "2026-12-12xyz"},
        {"planner.date", "2027-02-30"},
        {"planner.date", "2026-1-5"},
        {"planner.latitude", "91"},
        {"planner.utcOffset", "15"},
        {"planner.scale", "1999"},
        {"planner.snr", "1e308"},
        {"planner.snr", "-5"},
        {"planner.drift", "-5"},
        {"planner.sunFlux", "-5"},
        {"planner.sunFlux", "1e308"},
        {"planner.switching", "dicke"},
        {"planner.polarisations", "7"},
        {"planner.polarisations", "1.5"},
        {"planner.user", "X,-10,1420,0,0,0,0"},
        {"planner.user", "X,1e308,1420,0,0,0,0"},
        {"planner.user", "X,10,1420,0,0,0,95"},
    };
    for (const auto& [key, text] : bad) {
        std::vector<TextProblem> problems;
        const PlannerSettings s = PlannerOf({{key, text}}, problems);
        ASSERT_EQ(problems.size(), 1u) << key << "=" << text;
        EXPECT_EQ(problems[0].key, key) << text;
        EXPECT_TRUE(s.userSources.empty());
        EXPECT_LE(s.snr, 1000);
        EXPECT_LE(s.sunF107_SFU, 1e6);
    }
    std::vector<TextProblem> none;
    const PlannerSettings good = PlannerOf({{"planner.snr", "4,5"}, {"planner.date", "2024-02-29"}}, none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(good.snr, 4.5);  // the locale's decimal comma is read, never dropped
}

// The System Budget's table written as the chain's text: white space around a cell (a non-breaking
// one among it) goes, a name loses the "," and ";" that divide stages, a decimal comma becomes a
// point, and a number that is none stays for the reader to refuse.
TEST(StationTexts, ChainTextOfTheTable) {
    const struct {
        std::vector<StageCells> table;
        std::string text;
        bool reads;
    } cases[] = {
        {{}, "", true},
        {{{"LNA", true, "30", "0,4"}, {" Cable\t", false, " 6 ", "290"}}, "LNA,amp,30,0.4;Cable,loss,6,290", true},
        {{{"\u00a0Feed;horn,\u3000", false, "0.3", "290"}}, "Feedhorn,loss,0.3,290", true},
        {{{"LNA", true, "3O", ""}}, "LNA,amp,3O,", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChainTextOfTable(c.table), c.text);
        if (c.reads) {
            EXPECT_EQ(ChainText(ParseChain(c.text)), c.text);
        } else {
            EXPECT_THROW(ParseChain(c.text), Exception) << c.text;
        }
    }
}

// A rise of 0 dB or less has no G/T; on the Moon the rise is its brightness less the sky it
// hides: 0.2 dB on 2026-03-01 gives 16.117 dB/K (16.050 without the background), and below
// about 240 MHz no rise exists at all.
TEST(StationTexts, YFactorRisesThatCannotBeMeasured) {
    const Station reference{1420.405751768, 3.8877 * 0.5 / 0.55, 4.75, 0.5, 56.07, 2.4e6, 1};
    std::vector<TextProblem> problems;
    const PlannerSettings planner = PlannerOf({{"planner.date", "2026-03-01"}}, problems);
    for (const char* rise : {"0", "-1", "61"}) {
        problems.clear();
        YFactorOf({{"budget.yRise", rise}}, reference, planner, problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].key, "budget.yRise");
    }
    problems.clear();
    Station low = reference;
    low.frequency_MHz = 150;
    EXPECT_FALSE(YFactorOf({{"budget.yRise", "0.2"}, {"budget.ySource", "Moon"}}, low, planner, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("no rise"), std::string::npos) << problems[0].message;
    // A rise within 0.1 dB of nothing has no lower end to its range, rather than a nan.
    EXPECT_FALSE(MeasureGOverT({0.05, 1e5, 1420, 1, 0}, true).lowDBK);
}

}  // namespace
}  // namespace corvane
