// A result field of the main window: it shows a number from its first digit, says when its
// text is wider than the field, and says when the last calculation did not reach it.
#pragma once

#include <QLineEdit>

namespace corvane {

class ResultEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ResultEdit(QWidget* parent = nullptr);

    // Writes a calculation's text: shown from its start, and current again.
    void ShowResult(const QString& text);
    // Marks the text as left over from an earlier calculation (greyed and struck through).
    void SetOutOfDate(bool outOfDate);
    bool IsOutOfDate() const { return outOfDate_; }
    // True when the text is wider than the field can show.
    bool IsClipped() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Describe();

    bool outOfDate_ = false;
    bool hintKept_ = false;
    QString hint_;  // the field's own hint, kept apart from the full text added while clipped
};

}  // namespace corvane
