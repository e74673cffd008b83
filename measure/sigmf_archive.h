// A SigMF archive (".sigmf"): a tar file holding a recording's metadata and data side by side.
// Only where the two lie is read here; the samples stay in the archive and are read in place, so
// an archive of many gigabytes replays without being unpacked.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace corvane::measure {

struct SigmfArchive {
    std::string metaName;  // the members' names in the archive
    std::string dataName;
    std::string metaText;
    std::uint64_t dataOffset = 0;  // bytes from the archive's start to the first sample
    std::uint64_t dataSize = 0;
};

bool IsSigmfArchive(const std::string& path);

// Reads the tar headers (ustar, with the long names and sizes of GNU and POSIX pax tars) and
// finds the first recording in it: a ".sigmf-meta" member and the ".sigmf-data" of the same
// name. Throws MeasureError for a file that is not a tar, a member that runs past the end, or
// an archive without such a pair; metadata above metaLimit bytes is refused.
SigmfArchive ReadSigmfArchive(std::istream& in, std::uint64_t archiveSize, std::uint64_t metaLimit);

}  // namespace corvane::measure
