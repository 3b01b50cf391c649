// The view's presents natively on Wayland (Qt's wayland platform on weston's headless backend): the
// backing store of the drawing area's own window hands out buffers with alpha, and would clear
// them to transparent before every paint when told of the region the paint covers. Every present
// paints all of its region opaque, so that clear only cost time: the store must hand out its
// buffers as it keeps them, holding an earlier frame, never cleared. And since the buffer handed
// out holds the last frame, a composition's present paints only about the markers, while the
// store takes turns with its buffers. Counted in pixels, not timed.

#include "Controls.h"
#include "Frame.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

struct HandedOut {
    int presents = 0;
    qsizetype pixels = 0;      // over all presents
    qsizetype transparent = 0; // pixels of alpha 0
    bool withAlpha = true;     // every buffer's format carries alpha
};
HandedOut Seen;

void countHandedOut(QImage& pixels) {
    ++Seen.presents;
    Seen.withAlpha = Seen.withAlpha && pixels.hasAlphaChannel();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            Seen.transparent += qAlpha(line[x]) == 0;
    }
    Seen.pixels += qsizetype{pixels.width()} * pixels.height();
}

// A composition with both markers somewhere on a circle about the primary, a new place each time.
void composeAt(int i) {
    const auto at = [](double angle) {
        return ScreenPoint{320 + static_cast<int>(std::lround(200 * std::cos(angle))),
                           320 + static_cast<int>(std::lround(200 * std::sin(angle)))};
    };
    composeFrame(true, at(0.1 * i), true, at(0.1 * i + 0.5));
}

} // namespace

class WaylandPresentTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        AreaWindow::setBeforePaintHook(nullptr);
        form.reset();
    }

    void presentsPaintOverUnclearedBuffers();
    void compositionsPaintOnlyAboutTheMarkers();

private:
    std::unique_ptr<TForm1> form;
};

void WaylandPresentTest::presentsPaintOverUnclearedBuffers() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    form = makeWindow(true);
    clickWidget(form->Button6); // "Simulation": the view on screen, in its own window
    QTRY_VERIFY(form->PaintBox1->shownWindow() && viewShowsFrame(*form));

    // Enough presents that the store takes turns with its buffers while the compositor holds the
    // last one given, each a buffer the store has copied an earlier frame into.
    constexpr int Presents = 24;
    Seen = {};
    AreaWindow::setBeforePaintHook(&countHandedOut);
    for (int i = 0; i < Presents; ++i) {
        composeAt(i);
        QCoreApplication::processEvents(); // the compositor's releases of earlier buffers
        // Each buffer the frame, though the present painted only about the markers.
        QVERIFY(viewShowsFrame(*form));
    }
    QCOMPARE(Seen.presents, Presents);
    QVERIFY2(Seen.withAlpha, "the store's buffers carry no alpha: nothing here to clear");
    const qsizetype area = qsizetype{ViewSize} * ViewSize;
    QCOMPARE(Seen.pixels, Presents * area);
    QCOMPARE(Seen.transparent, qsizetype{0});
    // What the window system was given is the frame, pixel for pixel.
    QVERIFY(viewShowsFrame(*form));
}

// The pixels a present paints, counted in the buffer the store hands out: about the markers at a
// composition (at most four squares of 29 x 29), all of the view at another background.
void WaylandPresentTest::compositionsPaintOnlyAboutTheMarkers() {
    form = makeWindow(true);
    clickWidget(form->Button6);
    QTRY_VERIFY(form->PaintBox1->shownWindow() && viewShowsFrame(*form));
    AreaWindow* own = form->PaintBox1->shownWindow();
    QCOMPARE(own->devicePixelRatio(), 1);
    for (int i = 0; i < 8; ++i) {
        markNextPaint();
        composeAt(i);
        const qsizetype painted = paintedSinceMark(*own); // and painted all anew
        QVERIFY2(painted > 0 && painted <= qsizetype{4} * 29 * 29, QByteArray::number(painted));
        QCoreApplication::processEvents();
        composeAt(i + 100); // after a paint of all, into a buffer copied from it
        QCoreApplication::processEvents();
        QVERIFY(viewShowsFrame(*form));
    }
    markNextPaint();
    copyBackgroundToFrame();
    PresentFrame();
    QCOMPARE(paintedSinceMark(*own), qsizetype{ViewSize} * ViewSize);
    QVERIFY(viewShowsFrame(*form));
}

QTEST_MAIN(WaylandPresentTest)
#include "WaylandPresentTest.moc"
