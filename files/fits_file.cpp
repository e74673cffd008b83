#include "files/fits_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/fits_output.h"
#include "revision.h"

namespace corvane::fits {

namespace {

std::string TemporaryNameBeside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path name =
        path.parent_path() /
        ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp");
    std::string text = name.string();
    // CFITSIO reads a leading "!" as "overwrite"; a relative name is made explicit instead.
    if (!text.empty() && text.front() == '!') text = "./" + text;
    return text;
}

std::string CfitsioReason(int status) {
    char text[FLEN_STATUS] = {};
    ffgerr(status, text);
    std::string reason = text;
    char detail[FLEN_ERRMSG] = {};
    // The first message on CFITSIO's stack is the most specific one.
    if (ffgmsg(detail) > 0 && detail[0]) reason += " (" + std::string(detail) + ")";
    while (ffgmsg(detail) > 0) {
    }
    return reason;
}

}  // namespace

FileUnderway::FileUnderway(const std::string& path) : path_(path) {
    const std::filesystem::path destination(path);
    if (destination.filename().empty()) throw FitsError("The path names no file");
    std::filesystem::path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw FitsError("The folder \"" + folder.string() + "\" does not exist");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw FitsError("The folder \"" + folder.string() + "\" cannot be written to");
    temporary_ = TemporaryNameBeside(destination);
    ffcmsg();  // CFITSIO's messages from here on are about this file
    int status = 0;
    // fits_create_diskfile takes the name as it is, without CFITSIO's extended syntax, so a
    // name holding brackets or "mem://" is still a plain file name.
    ffdkinit(&file_, temporary_.c_str(), &status);
    if (status != 0) {
        file_ = nullptr;
        throw FitsError("The file cannot be created in \"" + folder.string() + "\": " + CfitsioReason(status));
    }
}

FileUnderway::~FileUnderway() { Discard(); }

void FileUnderway::Discard() noexcept {
    if (file_) {
        int status = 0;
        ffclos(file_, &status);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
}

void FileUnderway::Check(int status, const char* doing) {
    if (status != 0) throw FitsError(std::string(doing) + " failed: " + CfitsioReason(status));
}

void FileUnderway::WriteCards(const HeaderCards& cards) {
    int status = 0;
    for (const auto& card : cards.Cards()) ffprec(file_, card.c_str(), &status);
    Check(status, "Writing the header");
}

void FileUnderway::WriteProvenance(const std::vector<std::string>& lines) {
    int status = 0;
    ffpdat(file_, &status);  // DATE: when the file was written, UTC (FITS Standard 4.0 §4.4.2.1)
    const std::string own = std::string("Written by Corvane ") + kVersion + " through CFITSIO and WCSLIB";
    ffphis(file_, own.c_str(), &status);
    for (const auto& line : lines) {
        CheckHeaderText("A HISTORY line", line);
        ffphis(file_, line.c_str(), &status);
    }
    Check(status, "Writing DATE and HISTORY");
}

void FileUnderway::WriteComment(const std::string& line) {
    int status = 0;
    ffpcom(file_, line.c_str(), &status);
    Check(status, "Writing a comment");
}

void FileUnderway::Commit() {
    int status = 0;
    ffclos(file_, &status);
    file_ = nullptr;
    Check(status, "Closing the file");
    // Synced before the rename, so that a crash leaves the old file or the whole new one.
    const int fd = ::open(temporary_.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0) ::close(fd);
        throw FitsError("The written file could not be synced to the disk");
    }
    ::close(fd);
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    if (error) throw FitsError("The file could not be renamed into place: " + error.message());
    temporary_.clear();
}

}  // namespace corvane::fits
