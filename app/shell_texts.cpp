// Title, notice caption and error text rules.
#include "shell_texts.h"

#include "model/exceptions.h"

namespace corvane {
namespace {

// Returns -1 when the path has no separator, so callers adding 1 keep the whole text.
qsizetype LastDirectorySeparator(const QString& path, bool driveColon) {
    qsizetype at = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    // With driveColon a path such as "C:ABC.EXE" also loses its drive prefix.
    if (driveColon) at = std::max(at, path.lastIndexOf(':'));
    return at;
}

}  // namespace

QString ApplicationTitle(const QString& executablePath) {
    QString name = executablePath.mid(LastDirectorySeparator(executablePath, false) + 1);
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    // An empty name gives an empty title.
    return name.left(1) + name.mid(1).toLower();
}

QString NoticeCaption(const QString& executablePath) {
    // A separator beyond the first 128 characters is not seen.
    const QString path = executablePath.left(128);
    return path.mid(LastDirectorySeparator(path, true) + 1);
}

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(corvane::ErrorBoxText(message.toStdString()));
}

QString VisibleControls(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0)
            shown += QStringLiteral("\\0");
        else if ((u < 0x20 && u != '\n' && u != '\t') || u == 0x7f)
            shown += QStringLiteral("\\x%1").arg(u, 2, 16, QChar('0'));
        else
            shown += c;
    }
    return shown;
}

}  // namespace corvane
