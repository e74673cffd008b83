// The calibration's loads marked on a live run, as the observer goes through them: a Mark button
// beside each interval starts that load's interval at the run's present time and ends it when
// pressed again, and a line of guidance says what to point at next ("the cold sky ... now the
// load at ambient").
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace corvane {

class LoadMarks {
public:
    // A load's interval was marked: which load, its intervals in this recording ("12.30-45.60",
    // or "12.30-45.60; 300.00-340.10" once marked again; seconds from the recording's start) and
    // whether the other load was marked in the same recording.
    using Marked = std::function<void(bool hot, const QString& interval, bool both)>;
    LoadMarks(QPushButton* cold, QPushButton* hot, QLabel* guide, Marked marked);

    // The run's power recording (empty while nothing is recorded: the buttons are off) and the
    // UTC of its first sample: a mark is the moment of the press on the run's clock, read off
    // the wall clock, since samples come in the source's buffers (half a second at low rates).
    void Follow(const std::string& recording, double startUtc_s);
    // The run ended: an interval still open is dropped, and said to be.
    void Ended();
    void Say(const QString& text);

private:
    void Toggle(bool hot, bool on);
    QPushButton* Button(bool hot) const { return hot ? hot_ : cold_; }

    QPushButton* cold_;
    QPushButton* hot_;
    QLabel* guide_;
    Marked marked_;
    std::string recording_;
    double startUtc_s_ = 0;
    std::array<std::optional<double>, 2> from_;  // an open interval's start, cold and hot
    std::array<std::string, 2> markedIn_;        // the recording each load was last marked in
    std::array<QStringList, 2> intervals_;       // each load's intervals marked in this recording
};

}  // namespace corvane
