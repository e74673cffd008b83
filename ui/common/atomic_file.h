// Files written whole or not at all, and the path a save really goes to.
#pragma once

#include <QString>
#include <functional>

class QIODevice;

namespace corvane {

// The temporary file's name is the target's with this and six random characters after it
// ("club.corvane~saving-a8Xk2Q"), so that one left by a killed program says what it is.
inline constexpr char kSavingInfix[] = "~saving-";

// Writes a file through a temporary file in the same folder that replaces the target only
// once `write` has succeeded and everything is on disk; an earlier file stays intact otherwise.
// A target that exists and is not a regular file (a folder, a device, a pipe) is never
// replaced; a symbolic link is followed. Temporary files left beside the target by an earlier,
// interrupted save are removed. On failure, `error` says why.
bool WriteAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error);

// The path a save chooser's answer stands for: `suffix` (".corvane") is added when the name
// has none, after any dots it ends with ("new." saves "new.corvane").
QString WithSuffix(const QString& chosen, const QString& suffix);

}  // namespace corvane
