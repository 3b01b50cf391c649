// The view's presents natively on Wayland (Qt's wayland platform on weston's headless backend): the
// backing store of the drawing area's own window hands out buffers with alpha, and would clear
// them to transparent before every paint when told of the region the paint covers. Every present
// paints all of it opaque, so that clear only cost time: the store must hand out its buffers as it
// keeps them, holding an earlier frame, never cleared. Counted in pixels, not timed.

#include "Controls.h"
#include "Frame.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

struct HandedOut {
    int presents = 0;
    qsizetype pixels = 0;      // over all presents
    qsizetype transparent = 0; // pixels of alpha 0
    bool withAlpha = true;     // every buffer's format carries alpha
};
HandedOut Seen;

void countHandedOut(const QImage& pixels) {
    ++Seen.presents;
    Seen.withAlpha = Seen.withAlpha && pixels.hasAlphaChannel();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            Seen.transparent += qAlpha(line[x]) == 0;
    }
    Seen.pixels += qsizetype{pixels.width()} * pixels.height();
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
        form->PaintBox1->present();
        QCoreApplication::processEvents(); // the compositor's releases of earlier buffers
    }
    QCOMPARE(Seen.presents, Presents);
    QVERIFY2(Seen.withAlpha, "the store's buffers carry no alpha: nothing here to clear");
    const qsizetype area = qsizetype{ViewSize} * ViewSize;
    QCOMPARE(Seen.pixels, Presents * area);
    QCOMPARE(Seen.transparent, qsizetype{0});
    // What the window system was given is the frame, pixel for pixel.
    QVERIFY(viewShowsFrame(*form));
}

QTEST_MAIN(WaylandPresentTest)
#include "WaylandPresentTest.moc"
