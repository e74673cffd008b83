// A line edit keeps at most 32,767 characters and cuts a longer text without a word. Setup texts
// are kept whole up to the size of a setup file, so what a file holds is what the window saves.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "files/setup_file.h"

namespace corvane {

inline void KeepLongTexts(QWidget& window) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) edit->setMaxLength(int(kMaxSetupFileBytes));
}

}  // namespace corvane
