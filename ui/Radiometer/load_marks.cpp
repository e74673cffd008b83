/*
 * Each Mark button toggles one load's interval. Pressing it on notes the time on the run's clock;
 * pressing it off closes the interval and reports, through the callback, all of that load's
 * intervals in the current recording. A press counts only after Follow has named a recording. A
 * new recording clears the gathered intervals, and Ended drops open ones and turns the buttons
 * off.
 */
#include "load_marks.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "analysis/utc_time.h"

namespace corvane {

namespace {

// A load shorter than this has too few integrations for its scatter to say anything.
constexpr double kShortest_s = 1.0;

}  // namespace

LoadMarks::LoadMarks(QPushButton* cold, QPushButton* hot, QLabel* guide, Marked marked)
    : cold_(cold), hot_(hot), guide_(guide), marked_(std::move(marked)) {
    for (bool hotLoad : {false, true})
        QObject::connect(Button(hotLoad), &QPushButton::toggled, Button(hotLoad),
                         [this, hotLoad](bool on) { Toggle(hotLoad, on); });
    // No recording yet, so both buttons start disabled.
    Follow("", 0);
}

void LoadMarks::Say(const QString& text) {
    guide_->setText(text);
    guide_->setVisible(!text.isEmpty());
}

void LoadMarks::Follow(const std::string& recording, double startUtc_s) {
    // Only a change of recording clears the intervals; following the same one again keeps them.
    if (recording != recording_)
        for (QStringList& marked : intervals_) marked.clear();
    recording_ = recording;
    startUtc_s_ = startUtc_s;
    for (bool hot : {false, true}) Button(hot)->setEnabled(!recording.empty());
}

void LoadMarks::Ended() {
    for (bool hot : {false, true}) {
        if (!from_[hot]) continue;
        from_[hot].reset();
        // The blocker keeps the unchecking from reaching Toggle as if it were a press.
        const QSignalBlocker quiet(Button(hot));
        Button(hot)->setChecked(false);
        Say(hot ? QObject::tr("The run ended while the hot load was being marked: mark it in the next run.")
                : QObject::tr("The run ended while the cold load was being marked: mark it in the next run."));
    }
    Follow("", 0);
}

void LoadMarks::Toggle(bool hot, bool on) {
    if (recording_.empty()) {
        // A press with nothing recorded is undone at once, without firing toggled again.
        const QSignalBlocker quiet(Button(hot));
        Button(hot)->setChecked(false);
        return;
    }
    // Seconds since the recording's first sample, by the wall clock.
    const double now = analysis::UtcNow_s() - startUtc_s_;
    const QString from = QString::number(now, 'f', 1);
    if (on) {
        from_[hot] = now;
        Say(hot ? QObject::tr("Hot load from %1 s: an absorber at ambient over the feed (or the dish on the Sun). "
                              "Press Mark again after 30 s or more.")
                      .arg(from)
                : QObject::tr("Cold load from %1 s: the dish on the cold sky, away from the Galaxy and the Sun. "
                              "Press Mark again after 30 s or more.")
                      .arg(from));
        return;
    }
    if (!from_[hot]) return;
    const double start = *from_[hot];
    from_[hot].reset();
    // An interval from 12.3 to 12.9 s is discarded unreported. The button is already off, so the
    // next press starts afresh.
    if (now - start < kShortest_s) {
        Say(QObject::tr("Marked for less than %1 s: too short to be a load. Press Mark to begin again.")
                .arg(kShortest_s));
        return;
    }
    markedIn_[hot] = recording_;
    // True once the other load has been marked in this same recording. The guidance is then left
    // as it was.
    const bool both = markedIn_[!hot] == recording_;
    // A load marked again in the same recording adds to it: the cold sky before and after a source.
    intervals_[hot].append(QStringLiteral("%1-%2").arg(start, 0, 'f', 2).arg(now, 0, 'f', 2));
    marked_(hot, intervals_[hot].join("; "), both);
    if (!both)
        Say(hot ? QObject::tr("Hot load marked. Now point the dish at the cold sky and press Mark beside the cold "
                              "interval.")
                : QObject::tr("Cold load marked. Now the hot load: an absorber at ambient over the feed, then "
                              "Mark beside the hot interval."));
}

}  // namespace corvane
