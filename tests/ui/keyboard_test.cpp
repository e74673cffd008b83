// The tool windows by keyboard: Tab walks every control once and comes round again, leaving
// tables rather than walking their cells; Shift+Tab walks the same controls back.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

#include "reference_station.h"
#include "tplanner.h"
#include "tradiometer.h"
#include "tsystembudget.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// The controls a user reaches with Tab: shown, enabled and taking focus by Tab.
QSet<QWidget*> Reachable(QWidget& window) {
    QSet<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (w->focusProxy()) continue;
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        if (w->inherits("QScrollBar")) continue;
        controls << w;
    }
    return controls;
}

// The control that has focus, as the one it stands for (an editable list's line edit is the list).
QWidget* Focused() {
    QWidget* w = QApplication::focusWidget();
    while (w && w->parentWidget() &&
           (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        w = w->parentWidget();
    return w;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private:
    RecordingErrors errors;
    RecordingNotices notices;
    std::unique_ptr<TMainWindow> window;

    void WalksEveryControlOnce(QWidget& tool, Qt::Key key) {
        tool.show();
        tool.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tool));
        const QSet<QWidget*> reachable = Reachable(tool);
        QVERIFY(reachable.size() > 5);
        QWidget* first = nullptr;
        for (QWidget* w : reachable)
            if (qobject_cast<QLineEdit*>(w)) first = w;
        first->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> visited;
        QStringList order;
        for (int i = 0; i < 3 * reachable.size(); ++i) {
            QWidget* now = Focused();
            QVERIFY(now);
            order << now->objectName();
            if (visited.contains(now)) {
                QVERIFY2(now == first, qPrintable("round again before the start: " + order.join(' ')));  // no trap
                break;
            }
            visited << now;
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        for (QWidget* w : reachable)
            QVERIFY2(visited.contains(w), qPrintable(w->objectName() + " never reached: " + order.join(' ')));
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        window = ReferenceStationWindow(errors, notices);
        QVERIFY(window);
        window->show();
    }

    void plannerByTab() { WalksEveryControlOnce(window->Planner(), Qt::Key_Tab); }
    void plannerByShiftTab() { WalksEveryControlOnce(window->Planner(), Qt::Key_Backtab); }
    void budgetByTab() { WalksEveryControlOnce(window->SystemBudget(), Qt::Key_Tab); }
    void budgetByShiftTab() { WalksEveryControlOnce(window->SystemBudget(), Qt::Key_Backtab); }
    void radiometerByTab() { WalksEveryControlOnce(window->Radiometer(), Qt::Key_Tab); }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
