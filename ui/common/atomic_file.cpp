// Atomic saves through named temporary files.
#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/setup_file.h"

namespace corvane {
namespace {

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Temporary files of an earlier save of `target` that never finished.
void RemoveLeftovers(const QFileInfo& target) {
    const QString pattern = target.fileName() + QString::fromLatin1(kSavingInfix) + QStringLiteral("??????");
    for (const QFileInfo& left : target.dir().entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(left.filePath());
}

// The permissions a new file gets here: those of the file it replaces, or the user's default.
mode_t NewFileMode(const QByteArray& target) {
    struct stat st {};
    if (::stat(target.constData(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool WriteAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error) {
    QFileInfo target(path);
    if (target.isSymLink() && target.exists()) target = QFileInfo(target.canonicalFilePath());
    const QByteArray local = QFile::encodeName(target.absoluteFilePath());
    struct stat st {};
    if (::stat(local.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("it is %1, not a file").arg(QString::fromLatin1(KindOfFile(st.st_mode)));
        return false;
    }
    RemoveLeftovers(target);
    QTemporaryFile temp(target.absoluteFilePath() + QString::fromLatin1(kSavingInfix) + QStringLiteral("XXXXXX"));
    if (!temp.open()) {
        *error = temp.errorString();
        return false;
    }
    if (!write(temp) || !temp.flush()) {
        *error = temp.errorString().isEmpty() ? QStringLiteral("writing failed") : temp.errorString();
        return false;  // the temporary file goes with `temp`
    }
    if (::fchmod(temp.handle(), NewFileMode(local)) != 0 || ::fsync(temp.handle()) != 0 ||
        std::rename(QFile::encodeName(temp.fileName()).constData(), local.constData()) != 0) {
        *error = SystemError();
        return false;
    }
    temp.setAutoRemove(false);  // it is the target now
    return true;
}

QString WithSuffix(const QString& chosen, const QString& suffix) {
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
    // The name without its trailing dots: "new." saves "new.corvane", not "new..corvane".
    QString path = chosen;
    while (path.endsWith('.') && !path.endsWith("/.")) path.chop(1);
    return path + suffix;
}

}  // namespace corvane
