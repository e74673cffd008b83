// What every chart of the windows needs from its view, and clearing a chart for new curves.
#include "chart_views.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsScene>

namespace corvane {

void InstallChart(QChartView* view, QChart* chart) {
    // A chart's items all move at every layout; keeping a spatial index of them costs more than
    // it saves.
    view->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    QChart* own = view->chart();
    view->setChart(chart);
    delete own;
    view->setRenderHint(QPainter::Antialiasing);
}

void ClearChart(QChart* chart) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

}  // namespace corvane
