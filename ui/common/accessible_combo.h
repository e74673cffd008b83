// Screen readers hear a drop-down list by its name ("Antenna", "Source") and its chosen item
// as its value. Qt's own interface on Linux names the list by its chosen item, so that a user
// no longer hears which list it is once something is picked.
#pragma once

class QWidget;

namespace corvane {

// Installs, once per process, the accessible interface for every QComboBox that has an
// accessible name of its own; other lists keep Qt's interface.
void InstallAccessibleComboBoxes();

// A tool window as a screen reader should meet it: a window (not a "filler") named by its
// caption, each control named by the label beside it, and tables that Tab leaves.
void MakeAccessibleToolWindow(QWidget& window);

}  // namespace corvane
