// A group box of the main window: a square one-pixel frame with its title set into the top
// edge, eight pixels from the left.
#pragma once

#include <QGroupBox>

namespace corvane {

class GroupFrame : public QGroupBox {
    Q_OBJECT

public:
    explicit GroupFrame(QWidget* parent = nullptr) : QGroupBox(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
