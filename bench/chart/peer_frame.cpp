// The reference for the chart's frame time: four charts of the common Qt plotting library, each
// with candles, volume, three moving lines and two bands over the price, an RSI pane and a MACD
// pane with its histogram, in a 1196 x 871 area.
//
//   peer_frame BARS   prints the median of 61 repaints of all four charts, in milliseconds
//   peer_frame start  shows an empty 1440 x 940 window and quits: the floor for start-up
#define QCUSTOMPLOT_USE_LIBRARY
#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int frames = 61;
constexpr QSize chartArea{1196, 871};
constexpr QSize startWindow{1440, 940};
constexpr double subPaneStretch = 0.3;

// A price that wanders slowly with a faster ripple, so candles have bodies and wicks.
double price(int bar) { return 100 + 20 * std::sin(bar * 0.03) + 3 * std::sin(bar * 0.7); }

QCPAxis* horizontal(QCPAxisRect* pane) { return pane->axis(QCPAxis::atBottom); }
QCPAxis* vertical(QCPAxisRect* pane) { return pane->axis(QCPAxis::atLeft); }

QCPAxisRect* addSubPane(QCustomPlot* plot, int row) {
    auto* pane = new QCPAxisRect(plot);
    plot->plotLayout()->addElement(row, 0, pane);
    plot->plotLayout()->setRowStretchFactor(row, subPaneStretch);
    return pane;
}

// One line of `bars` points in `pane`, lagging the price by `lag` bars and shifted by `offset`.
void addLine(QCustomPlot* plot, QCPAxisRect* pane, int bars, int lag, double offset) {
    auto* line = plot->addGraph(horizontal(pane), vertical(pane));
    line->setPen(QPen(Qt::blue, 1.4));
    for (int bar = 0; bar < bars; ++bar) line->addData(bar, price(bar - lag) + offset);
}

QCustomPlot* makeChart(int bars) {
    auto* plot = new QCustomPlot;
    QCPAxisRect* prices = plot->axisRect();
    QCPAxisRect* rsi = addSubPane(plot, 1);
    QCPAxisRect* macd = addSubPane(plot, 2);

    auto* candles = new QCPFinancial(horizontal(prices), vertical(prices));
    candles->setChartStyle(QCPFinancial::csCandlestick);
    candles->setWidth(0.7);
    auto* volume = new QCPBars(horizontal(prices), vertical(prices));
    volume->setBaseValue(60);
    auto* histogram = new QCPBars(horizontal(macd), vertical(macd));
    for (int bar = 0; bar < bars; ++bar) {
        const double open = price(bar), close = price(bar + 1);
        candles->addData(bar, open, std::max(open, close) + 1, std::min(open, close) - 1, close);
        volume->addData(bar, 5 + 3 * std::sin(bar));
        histogram->addData(bar, 8 * std::sin(bar * 0.2));
    }

    // Three averages and two bands over the price; one line in the RSI pane, two in the MACD's.
    int lag = 0;
    for (int line = 0; line < 5; ++line) addLine(plot, prices, bars, lag += 2, 0);
    addLine(plot, rsi, bars, lag += 2, -100);
    for (int line = 0; line < 2; ++line) addLine(plot, macd, bars, lag += 2, -100);
    plot->rescaleAxes();
    return plot;
}

int showEmptyWindow(QApplication& app) {
    QWidget window;
    window.resize(startWindow);
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1, "160");
    if (mode == "start") return showEmptyWindow(app);

    QWidget window;
    auto* grid = new QGridLayout(&window);
    std::array<QCustomPlot*, 4> plots{};
    for (std::size_t i = 0; i < plots.size(); ++i) {
        plots[i] = makeChart(mode.toInt());
        grid->addWidget(plots[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    window.resize(chartArea);
    window.show();
    app.processEvents();

    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        for (QCustomPlot* plot : plots) plot->replot(QCustomPlot::rpImmediateRefresh);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        app.processEvents();
    }
    std::nth_element(times.begin(), times.begin() + frames / 2, times.end());
    std::printf("%.3f\n", times[frames / 2]);
}
