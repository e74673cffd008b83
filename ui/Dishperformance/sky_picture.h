// The radio sky at 408 MHz, the picture the main window shows.
#pragma once

#include <QImage>

namespace corvane {

// Makes the window library's compiled-in resources (the picture, the icon) reachable; once is
// enough, more calls do nothing.
void RegisterWindowResources();

// The picture compiled into the window library, decoded through libjpeg; a null image (and
// a warning on the log) when it cannot be decoded, and the window then goes without it.
QImage LoadSkyPicture();

}  // namespace corvane
