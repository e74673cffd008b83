// CSV as RFC 4180 writes it, and the sweep table.
#include <gtest/gtest.h>

#include "files/csv.h"
#include "files/result_tables.h"

namespace corvane {
namespace {

// Only fields holding a comma, a quote, a line break or a leading space are quoted, inner quotes
// are doubled, an empty field stays bare, and the record ends in CR LF.
TEST(Csv, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(CsvRecord({"plain", "a,b", "say \"hi\"", "two\nlines", " -INF", ""}),
              "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\" -INF\",\r\n");
    EXPECT_EQ(CsvNumber(0.001), "0.001");
    EXPECT_EQ(CsvNumber(371.670196), "371.670196");
}

// DeltaJy[0][0] lands in the 0.001 MHz row's first column and DeltaT[3][6] in the 1000 MHz row's
// last. So the first index is the integration time and the second the bandwidth, and kelvin are
// written as mK: 0.5 becomes 500.
TEST(Csv, SweepTableHasAHeaderAndOneRowABandwidth) {
    SweepGrid grid;
    grid.DeltaJy[0][0] = 371.67;
    grid.DeltaT[3][6] = 0.5;
    const std::string csv = SweepCsv(grid);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "Bandwidth (MHz),\"Delta flux, 1 s (Jy)\",\"Delta flux, 10 s (Jy)\",\"Delta flux, 100 s (Jy)\","
              "\"Delta flux, 1000 s (Jy)\",\"Delta T, 1 s (mK)\",\"Delta T, 10 s (mK)\",\"Delta T, 100 s (mK)\","
              "\"Delta T, 1000 s (mK)\"");
    EXPECT_NE(csv.find("\r\n0.001,371.67,"), std::string::npos);
    EXPECT_NE(csv.find("\r\n1000,0,0,0,0,0,0,0,500\r\n"), std::string::npos);
}

}  // namespace
}  // namespace corvane
