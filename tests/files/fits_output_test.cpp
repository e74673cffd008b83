// The FITS writers refuse what they cannot write correctly, with a message naming the file and
// the reason, and never leave a file behind: neither a new one nor a changed old one. What a
// written file holds is checked by fits_readback.py with astropy.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "files/fits_output.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
// Writers must refuse this in any field they check for being finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Written under the product's name before each refused write, so any change the writer makes
// shows.
constexpr char kOldContents[] = "the file that was here before";

// A map each refused case breaks in one field only, so the message tested comes from that field.
// The centre row may fall between pixels (1.5).
SkyMap GoodMap() {
    SkyMap m;
    m.nx = 5;
    m.ny = 4;
    m.values.assign(20, 1.0);
    m.centreLon_deg = 83.633;
    m.centreLat_deg = 22.0145;
    m.centreColumn = 2;
    m.centreRow = 1.5;
    m.pixelSize_deg = 0.5;
    m.unit = "K";
    return m;
}

// Only the channels, the step and the unit are set; the rest keep their defaults.
Spectrum GoodSpectrum() {
    Spectrum s;
    s.values.assign(64, 0.0);
    s.axis.step = 1000;
    s.unit = "K";
    return s;
}

// Each test runs in a new temporary folder that is removed afterwards, so a leftover file from one
// test cannot be seen by another.
class FitsOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "corvane-fits-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place and returns null on failure; the fatal assertion
        // stops the test before folder_ is used.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Lists bare file names, to catch temporary files a writer might leave beside the product.
    std::vector<std::string> FolderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        return names;
    }
    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder_;
};

struct RefusedCase {
    const char* name;
    std::function<void(const std::string& path)> write;
    const char* reason;  // words the message must hold
};

// Every case must throw a FitsError naming both the reason and the path, and leave the old file
// byte for byte and no other file in the folder.
TEST_F(FitsOutput, RefusesBadProductsAndLeavesTheOldFileAsItWas) {
    const std::vector<RefusedCase> cases = {
        {"no pixels",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             // The values are cleared too, so the empty size is the only fault.
             m.nx = 0;
             m.values.clear();
             WriteMapFits(p, m);
         },
         "has no pixels"},
        {"zero pixel size",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             m.pixelSize_deg = 0;
             WriteMapFits(p, m);
         },
         "pixel size is not a positive number"},
        {"NaN centre",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             m.centreLat_deg = kNaN;
             WriteMapFits(p, m);
         },
         "centre is not a finite position"},
        {"centre beyond the pole",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             // Five degrees past the pole.
             m.centreLat_deg = 95;
             WriteMapFits(p, m);
         },
         "beyond the pole"},
        {"values short of the pixels",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             // 19 values for 20 pixels.
             m.values.pop_back();
             WriteMapFits(p, m);
         },
         "do not fill its 5 x 4 pixels"},
        {"no unit",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             m.unit.clear();
             WriteMapFits(p, m);
         },
         "unit is not given"},
        // 400 half-degree pixels span 200 degrees: the corners are off the SIN projection's
        // hemisphere, which WCSLIB finds.
        {"map too wide for SIN",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             m.nx = m.ny = 400;
             m.values.assign(400 * 400, 0.0);
             m.centreColumn = m.centreRow = 200;
             WriteMapFits(p, m);
         },
         "has no world coordinates in this projection"},
        // A line break would end the card and let the text write keywords of its own.
        {"line break in the telescope",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             m.observation.telescope = "dish\nBUNIT   = 'Jy'";
             WriteMapFits(p, m);
         },
         "TELESCOP holds a character a FITS header cannot"},
        {"observer too long for a card",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             // One character over the 68 the message names.
             m.observation.observer = std::string(69, 'x');
             WriteMapFits(p, m);
         },
         "OBSERVER is longer than the 68 characters"},
        {"non-ASCII history",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             // Holds bytes above 127.
             m.observation.history = {"gridded at 0.5\xc2\xb0"};
             WriteMapFits(p, m);
         },
         "HISTORY line holds a character"},
        {"zero beam",
         [](const std::string& p) {
             SkyMap m = GoodMap();
             m.observation.beam = BeamShape{0, 0, 0};
             WriteMapFits(p, m);
         },
         "beam's widths are not positive"},
        {"spectrum with a zero step",
         [](const std::string& p) {
             Spectrum s = GoodSpectrum();
             s.axis.step = 0;
             WriteSpectrumFits(p, s);
         },
         "step is zero"},
        {"spectrum without channels",
         [](const std::string& p) {
             Spectrum s = GoodSpectrum();
             s.values.clear();
             WriteSpectrumFits(p, s);
         },
         "has no channels"},
        {"strip with a broken row",
         [](const std::string& p) {
             PositionVelocityStrip s;
             s.nLongitudes = 10;
             // 25 values are not a whole number of rows of 10.
             s.values.assign(25, 0.0);
             s.lonStep_deg = 1;
             s.axis.step = 1000;
             s.unit = "K";
             WritePositionVelocityFits(p, s);
         },
         "whole rows of 10 longitudes"},
        // The rows' times are turned into text before the file is made.
        {"row without a time",
         [](const std::string& p) {
             PowerRowsTable t;
             t.powerUnit = "counts";
             t.rows.resize(3);
             // The second row, index 1, is reported as Row 2: the message counts from one.
             t.rows[1].utc_s = kNaN;
             WritePowerRowsFits(p, t);
         },
         "Row 2 has no time"},
        {"table without rows",
         [](const std::string& p) {
             PowerRowsTable t;
             t.powerUnit = "counts";
             WritePowerRowsFits(p, t);
         },
         "has no rows"},
    };
    const fs::path path = folder_ / "product.fits";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream closes at the end of this statement, so the old contents are on
        // disk before the write is tried.
        std::ofstream(path) << kOldContents;
        try {
            c.write(path.string());
            // Reached only when the writer returns; any exception other than FitsError escapes and
            // fails the test.
            ADD_FAILURE() << "written";
        } catch (const FitsError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        }
        EXPECT_EQ(Contents(path), kOldContents);
        EXPECT_EQ(FolderContents(), std::vector<std::string>{"product.fits"});
    }
}

TEST_F(FitsOutput, RefusesAFolderThatDoesNotExist) {
    // The writer must not create the missing folder on its way to the file.
    const fs::path path = folder_ / "missing" / "map.fits";
    try {
        WriteMapFits(path.string(), GoodMap());
        ADD_FAILURE() << "written";
    } catch (const FitsError& e) {
        EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    EXPECT_TRUE(FolderContents().empty());
}

// CFITSIO reads brackets, "!" and "mem://" in a name as instructions; here they are only a name.
TEST_F(FitsOutput, WritesUnderAnyFileNameAndReplacesTheOldFileWhole) {
    // Each name would be read as a filter, a clobber flag or an extension by CFITSIO's name
    // syntax.
    for (const char* name : {"map[1].fits", "!map.fits", "map.fits+1"}) {
        SCOPED_TRACE(name);
        const fs::path path = folder_ / name;
        std::ofstream(path) << kOldContents;
        WriteMapFits(path.string(), GoodMap());
        const std::string written = Contents(path);
        // A FITS file is made of 2880-byte blocks.
        ASSERT_EQ(written.size() % 2880, 0u);  // whole FITS blocks
        // The old contents were replaced from the first byte, not kept behind a new header.
        EXPECT_EQ(written.substr(0, 30), "SIMPLE  =                    T");
        // Removing the product leaves the folder empty only if the writer left no temporary file
        // behind.
        fs::remove(path);
        EXPECT_TRUE(FolderContents().empty()) << "a temporary file was left behind";
    }
}

}  // namespace
}  // namespace corvane
