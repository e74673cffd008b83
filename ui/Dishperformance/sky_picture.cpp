// Loading the sky picture from the window library's resources.
#include "sky_picture.h"

#include <QFile>

#include "jpeg_image.h"

// Resources of a static library are registered by name, outside any namespace.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace corvane {

void RegisterWindowResources() {
    static const bool registered = (InitResources(), true);
    (void)registered;
}

QImage LoadSkyPicture() {
    RegisterWindowResources();
    QFile file(QStringLiteral(":/radiosky.jpg"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const JpegResult picture = DecodeJpeg(file.readAll());
    if (picture.image.isNull()) qWarning("The sky picture could not be decoded: %s", qPrintable(picture.error));
    return picture.image;
}

}  // namespace corvane
