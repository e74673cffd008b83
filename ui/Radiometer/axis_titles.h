// Axis titles that are never cut: each axis is given its title from the fullest wording down to
// the shortest, and shows the fullest that its side of the plot holds, chosen again whenever the
// plot changes size (Qt Charts would otherwise end a long title in "…").
#pragma once

#include <QStringList>

class QAbstractAxis;
class QChart;

namespace corvane {

// `titles` from the fullest to the shortest (which may be empty); shown at once as the plot is.
void SetAxisTitles(QChart* chart, QAbstractAxis* axis, const QStringList& titles);
// Chooses again, for every axis given its titles, whenever the plot changes size.
void KeepTitlesWhole(QChart* chart);

}  // namespace corvane
