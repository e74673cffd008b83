// An accessible drop-down list: its own name, the chosen item as value, the popup list as child.
#include "accessible_combo.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

namespace corvane {
namespace {

// The chosen item is also the list's text, read-only: what AT-SPI readers ask a combo box for.
class AccessibleComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface: the chosen item, with no selection and the cursor at its start.
    QString text(int start, int end) const override { return Combo()->currentText().mid(start, end - start); }
    int characterCount() const override { return int(Combo()->currentText().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == Combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) {
            if (Combo()->view()->isVisible())
                Combo()->hidePopup();
            else
                Combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* ComboFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType()) return nullptr;
    auto* combo = static_cast<QComboBox*>(object);
    if (combo->isEditable() || combo->accessibleName().isEmpty()) return nullptr;
    return new AccessibleComboBox(combo);
}

// The tool windows are windows to a screen reader, and the charts charts, not fillers.
QAccessibleInterface* ToolWindowFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (object->property("corvaneToolWindow").toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String("QChartView") || object->inherits("QChartView"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

// Tab and Shift+Tab walk a window's controls in one fixed order and round again: a date edit
// is left at once instead of stepping through its year, month and day (the arrows still do),
// and an editable list's line edit cannot send Shift+Tab back into the first few fields.
class TabOrder : public QObject {
public:
    TabOrder(QWidget& window, QList<QWidget*> order) : QObject(&window), order_(std::move(order)) {
        for (QWidget* control : order_) {
            control->installEventFilter(this);
            for (QWidget* part : control->findChildren<QWidget*>()) part->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool back = key->key() == Qt::Key_Backtab;
        if (!forward && !back) return false;
        qsizetype at = -1;
        for (qsizetype i = 0; i < order_.size() && at < 0; ++i)
            if (order_[i] == watched || order_[i]->isAncestorOf(static_cast<QWidget*>(watched))) at = i;
        if (at < 0) return false;
        for (qsizetype step = 1; step < order_.size(); ++step) {
            QWidget* next = order_[(at + (forward ? step : -step) + order_.size()) % order_.size()];
            if (next->isVisible() && next->isEnabled()) {
                next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                break;
            }
        }
        return true;
    }

private:
    QList<QWidget*> order_;
};

}  // namespace

void InstallAccessibleComboBoxes() {
    static const bool installed =
        (QAccessible::installFactory(&ComboFactory), QAccessible::installFactory(&ToolWindowFactory), true);
    (void)installed;
}

void MakeAccessibleToolWindow(QWidget& window) {
    window.setProperty("corvaneToolWindow", true);
    InstallAccessibleComboBoxes();
    window.setAccessibleName(window.windowTitle());
    // Lists and edits are known by the label beside them ("TimeZone" by "TimeZoneLabel"), never by
    // what they show; tables are left with Tab, and moved inside with the arrows.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->accessibleName().isEmpty()) continue;
        if (auto* label = window.findChild<QLabel*>(control->objectName() + "Label"))
            control->setAccessibleName(label->text().remove('&'));
    }
    for (QAbstractItemView* table : window.findChildren<QTableView*>()) table->setTabKeyNavigation(false);
    // Tab's order is the focus chain's as laid out, each control once.
    QList<QWidget*> order;
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || order.contains(w) || w->inherits("QScrollBar")) continue;
        if (qobject_cast<QTabWidget*>(w)) continue;  // its tab bar is the control; its pages hold others
        // The parts of a control (a list's line edit, a chart's viewport) are the control.
        if (std::any_of(order.begin(), order.end(), [w](QWidget* c) { return c->isAncestorOf(w); })) continue;
        if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
        order << w;
    }
    new TabOrder(window, order);
}

}  // namespace corvane
