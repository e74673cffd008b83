// A FITS file being written: built under a temporary name beside its destination and renamed
// into place only when whole, removed when anything fails.
#pragma once

#include <fitsio.h>

#include <string>
#include <vector>

#include "files/fits_cards.h"

namespace corvane::fits {

class FileUnderway {
public:
    // Raises FitsError when the destination's folder does not exist or the file cannot be made.
    explicit FileUnderway(const std::string& path);
    ~FileUnderway();
    FileUnderway(const FileUnderway&) = delete;
    FileUnderway& operator=(const FileUnderway&) = delete;

    fitsfile* Handle() { return file_; }
    // Raises FitsError with CFITSIO's reason when `status` is not 0.
    void Check(int status, const char* doing);

    void WriteCards(const HeaderCards& cards);
    // DATE (now, UTC), then HISTORY cards: the program's own line and `lines` (each checked as
    // header text).
    void WriteProvenance(const std::vector<std::string>& lines);
    void WriteComment(const std::string& line);

    // Closes the file, syncs it to the disk and renames it to the destination.
    void Commit();

private:
    void Discard() noexcept;
    std::string path_, temporary_;
    fitsfile* file_ = nullptr;
};

}  // namespace corvane::fits
