// Setup files: a Setup and its notes as versioned JSON ("*.corvane"), read and written
// without Qt so that the window and the command line share them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/exceptions.h"
#include "model/setup.h"

namespace corvane {

inline constexpr char kSetupFormatName[] = "corvane-setup";
inline constexpr int kSetupFormatVersion = 1;
inline constexpr std::size_t kMaxSetupFileBytes = 1 << 20;  // 1 MiB
inline constexpr char kSetupFileExtension[] = ".corvane";

// A setup file that cannot be read; the message names the file and what is wrong with it.
class ESetupFile : public Exception {
    using Exception::Exception;
};

struct SetupFileContents {
    Setup setup;
    // The decimal separator the number fields were typed with: '.' or ','. A file that does
    // not say was written with '.'.
    char decimalSeparator = '.';
    // What the file held that this version does not use, or left out: said to the user, never fatal.
    std::vector<std::string> remarks;
};

// The JSON text of a setup whose number fields were typed with `decimalSeparator`, ending in
// a newline.
std::string WriteSetupJson(const Setup& setup, char decimalSeparator = '.');

// Reads the JSON text of a setup. `name` is the file's name for the messages. Raises
// ESetupFile for text that is not UTF-8, broken JSON (with its line and column), another
// format or a newer version, and a value of the wrong type.
SetupFileContents ReadSetupJson(std::string_view text, std::string_view name);

// Reads a setup file from disk: missing, unreadable and oversized (> 1 MiB) files raise
// ESetupFile too.
SetupFileContents LoadSetupFile(const std::string& path);

// Writes a setup file whole or not at all: a new file beside it, flushed to the disk, then put in
// its place (an existing file's permissions kept). Raises ESetupFile, naming the file and the
// system's reason, when it cannot; the old file is then as it was.
void SaveSetupFile(const std::string& path, const Setup& setup, char decimalSeparator);

// Makes the number fields of a setup typed with the separator `from` read alike with `to`:
// where the two differ, '.' and ',' change places in those fields and nothing else changes.
// A text that was no number under `from` is none under `to` either. The drop-down lists,
// the notes and the tools' texts (which read either separator) are left as they are.
void ConvertDecimalSeparator(Setup& setup, char from, char to);

// What a path that is not a regular file is ("a folder", "a device"), for messages.
const char* KindOfFile(mode_t mode);

// The last part of a path, for messages and captions.
std::string FileNameOf(std::string_view path);

}  // namespace corvane
