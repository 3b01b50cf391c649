// The window on a display that Qt scales (QT_SCALE_FACTOR): the layout and its controls grow with
// the scale, and the view with them: it keeps its 640 x 640 layout units and shows each frame pixel
// as a block of whole device pixels in its colour (2 x 2 at a factor of 2, 1 or 2 wide at 1.5),
// never smoothed; the info page, from a factor of 1.5, is the one at twice the pixels at the
// screen's resolution; and no component overlaps another except where they lie on each other by
// design. CTest runs this test unscaled and at factors of 1.5 and
// 2; the expectations follow the factor it finds.

#include "Controls.h"
#include "Frame.h"
#include "JpegDecoder.h"
#include "Layout.h"
#include "Pictures.h"
#include "Unit1.h"
#include "WindowPictures.h"
#include "WindowTestSupport.h"

#include <QExposeEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

namespace {

// The scale CTest asked for.
qreal requestedScale() {
    bool ok = false;
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? scale : 1.0;
}

// The rectangle a component takes on its parent, with what it draws around itself: the speed bar's
// sunken frame lies one pixel outside it.
QRect footprint(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget))
        return widget->geometry().adjusted(-1, -1, 1, 1);
    return widget->geometry();
}

} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { form.reset(); }

    void scaleAsRequested();
    void viewInLayoutUnits();
    void placesFollowTheTable_data();
    void placesFollowTheTable();
    void viewShowsFrameInBlocks_data();
    void viewShowsFrameInBlocks();
    void presentsPaintOnlyWhatChanged();
    void infoPageAtScreenResolution();
    void onlyTheShownPageIsDecoded();
    void nothingOverlaps_data();
    void nothingOverlaps();

private:
    std::unique_ptr<TForm1> form;
};

// Guards the rest: a factor that did not take effect would let them pass unscaled.
void HighDpiTest::scaleAsRequested() {
    form = makeWindow(true);
    QCOMPARE(form->devicePixelRatioF(), requestedScale());
    QCOMPARE(form->PaintBox1->devicePixelRatioF(), requestedScale());
}

// The view's place in the layout at every scale: 640 x 640 layout units, as laid out; the frame
// stays the 640 x 640 composition.
void HighDpiTest::viewInLayoutUnits() {
    form = makeWindow(true);
    for (QWidget* part : {static_cast<QWidget*>(form->Panel1), static_cast<QWidget*>(form->Image1),
                          static_cast<QWidget*>(form->Image2), static_cast<QWidget*>(form->Image4),
                          static_cast<QWidget*>(form->PaintBox1)}) {
        QCOMPARE(part->size(), QSize(ViewSize, ViewSize));
    }
    QCOMPARE(form->PaintBox1->surfaceSize(), QSize(ViewSize, ViewSize));
    QCOMPARE(QSize(Frame.width, Frame.height), QSize(ViewSize, ViewSize));
    // The side panel follows the view at the layout's gap.
    QCOMPARE(form->Panel2->x(), form->Panel1->geometry().right() + 1 + ViewGap);
}

void HighDpiTest::placesFollowTheTable_data() {
    addComponentRows();
}

// Every component lies where the layout table puts it (clientRect), in layout units, the view
// included, growing with the scale.
void HighDpiTest::placesFollowTheTable() {
    QFETCH(int, row);
    const Component& c = Components[std::size_t(row)];
    form = makeWindow(true);
    const QRect expected = toQRect(*clientRect(c.name));
    const QWidget* widget = componentOf(*form, c.name);
    QCOMPARE(widget->mapTo(form->clientArea(), QPoint(0, 0)), expected.topLeft());
    // Labels take the size of their text, options may be widened to their caption (MainWindowTest).
    if (!c.sizedToText && c.kind != ComponentKind::RadioButton && c.kind != ComponentKind::CheckBox)
        QCOMPARE(widget->size(), expected.size());
}

void HighDpiTest::viewShowsFrameInBlocks_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("run"); // compared during a run, at its first composition
    QTest::newRow("reset frame") << QStringList{} << false;
    QTest::newRow("nein") << QStringList{"RadioButton2"} << false;
    QTest::newRow("gekippt") << QStringList{"RadioButton4"} << false;
    QTest::newRow("during a run") << QStringList{} << true;
}

// Each frame pixel a block of whole device pixels in its colour (viewShowsFrame).
void HighDpiTest::viewShowsFrameInBlocks() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, run);
    form = makeWindow(true);
    clickWidget(form->Button6);
    for (const QString& name : clicks)
        clickWidget(form->findChild<QWidget*>(name));
    if (!run) {
        QVERIFY(viewShowsFrame(*form));
        return;
    }
    int compared = 0;
    bool shown = false;
    const bool ended = runWhile(*form, [&] {
        if (StepCount >= 500 && compared == 0) { // the first composition is presented
            shown = viewShowsFrame(*form);
            ++compared;
            clickWidget(form->Button5);
        }
    });
    QVERIFY(ended);
    QCOMPARE(compared, 1);
    QVERIFY(shown);
}

// A composition's present paints only about the last markers and the new ones: at most four squares
// of 29 x 29 frame pixels, each at most ceil(29 x ratio) + 1 device pixels wide (widened to whole
// device pixels), and the view then shows exactly what a paint of all of it shows, also after
// several such presents in a row. Where more has changed - the run's first frame, another
// background, Reset, an expose - a present paints all of the view.
void HighDpiTest::presentsPaintOnlyWhatChanged() {
    form = makeWindow(true);
    clickWidget(form->Button6);
    AreaWindow* own = form->PaintBox1->shownWindow();
    QVERIFY(own);
    const qreal ratio = own->devicePixelRatio();
    const qsizetype device = qRound(ViewSize * ratio);
    const qsizetype whole = device * device;
    const qsizetype side = qCeil(29 * ratio) + 1;

    enum class Cause { Composition, Start, Background, Reset };
    // Each present in turn is counted (its pixels painted), then checked (the view shows the
    // frame), then checked against a paint of all of the view, which the one before it was not.
    enum class Check { Counted, ShowsFrame, AsFullPaint };
    struct Present {
        Cause cause;
        Check check;
        qsizetype painted = 0;
        bool right = true;
    };
    std::vector<Present> presents;
    Cause cause = Cause::Start;
    Check check = Check::Counted;
    markNextPaint();
    watchPresents([&] {
        Present present{cause, check};
        if (check == Check::Counted) {
            present.painted = paintedSinceMark(*own);
        } else {
            present.right = viewShowsFrame(*form);
            if (check == Check::AsFullPaint) {
                const QImage shown = own->pixels();
                own->present();
                present.right = present.right && own->pixels() == shown;
            }
        }
        presents.push_back(present);
        cause = Cause::Composition;
        check = check == Check::Counted      ? Check::ShowsFrame
                : check == Check::ShowsFrame ? Check::AsFullPaint
                                             : Check::Counted;
        if (check == Check::Counted)
            markNextPaint();
    });
    const auto countNext = [&](Cause next) {
        cause = next;
        check = Check::Counted;
        markNextPaint();
    };
    const bool ended = runWhile(*form, [&] {
        if (presents.size() == 13 && cause == Cause::Composition) {
            countNext(Cause::Background);
            clickWidget(form->RadioButton2); // "nein": the disc without the curves
        } else if (presents.size() == 20 && cause == Cause::Composition) {
            countNext(Cause::Reset); // the frame of the impact, then the markers drawn on it
            clickWidget(form->Button5);
        }
    });
    QVERIFY(ended);
    QCOMPARE(presents.size(), std::size_t{22});
    int compositionsCounted = 0;
    for (std::size_t i = 0; i < presents.size(); ++i) {
        const Present& present = presents[i];
        const QByteArray at = "present " + QByteArray::number(qulonglong(i));
        if (present.check != Check::Counted) {
            QVERIFY2(present.right, at);
        } else if (present.cause != Cause::Composition) {
            QVERIFY2(present.painted == whole, at + ": " + QByteArray::number(present.painted));
        } else {
            ++compositionsCounted;
            QVERIFY2(present.painted > 0 && present.painted <= 4 * side * side,
                     at + ": " + QByteArray::number(present.painted));
        }
    }
    QCOMPARE(compositionsCounted, 6);
    QCOMPARE(presents[0].cause, Cause::Start);
    QCOMPARE(presents[13].cause, Cause::Background);
    QCOMPARE(presents[20].cause, Cause::Reset);
    QCOMPARE(presents[21].check, Check::ShowsFrame); // Reset's markers

    // The window system's expose: all of it.
    markNextPaint();
    QExposeEvent expose{QRegion(QRect(QPoint(0, 0), own->size()))};
    QCoreApplication::sendEvent(own, &expose);
    QCOMPARE(paintedSinceMark(*own), whole);
    QVERIFY(viewShowsFrame(*form));
}

namespace {

// What the screen shows of the info page: Image5 painted for the screen's ratio, over the page's
// place. (The backing store of the offscreen platform cannot be read back beyond the window's size
// in layout units, which the page at a ratio of 2 exceeds.)
QImage shownInfoPage(const TForm1& form, QSize place) {
    return form.Image5->grab(QRect(QPoint(0, 0), place))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Mean and largest difference between `shown` and the picture `expected(x, y)` of the same size,
// over the three channels [level].
struct Difference {
    double mean = 0;
    int largest = 0;
};

template <typename Expected> Difference differenceFrom(const QImage& shown, Expected expected) {
    Difference d;
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const Pixel e = expected(x, y);
            for (const int delta : {qRed(row[x]) - redOf(e), qGreen(row[x]) - greenOf(e),
                                    qBlue(row[x]) - blueOf(e)}) {
                sum += std::abs(delta);
                d.largest = std::max(d.largest, std::abs(delta));
            }
        }
    }
    d.mean = sum / (3.0 * shown.width() * shown.height());
    return d;
}

// `picture` scaled to `size` by area averaging, computed here in floating point on its own: each
// new pixel the mean of the picture's pixels under it, weighted by their share of it.
QImage areaAverage(const RgbImage& picture, QSize size) {
    const double sx = double(picture.width) / size.width();
    const double sy = double(picture.height) / size.height();
    // The share of source line i in the span [a, b) of source lines.
    const auto share = [](double a, double b, int i) {
        return std::max(0.0, std::min(b, i + 1.0) - std::max(a, double(i)));
    };
    QImage averaged(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < size.width(); ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double r = 0, g = 0, b = 0;
            for (int j = int(y0); j < std::min(picture.height, int(std::ceil(y1))); ++j)
                for (int i = int(x0); i < std::min(picture.width, int(std::ceil(x1))); ++i) {
                    const double w = share(x0, x1, i) * share(y0, y1, j);
                    const Pixel p = picture.at(i, j);
                    r += w * redOf(p);
                    g += w * greenOf(p);
                    b += w * blueOf(p);
                }
            const double area = sx * sy;
            averaged.setPixel(x, y,
                              qRgb(int(std::lround(r / area)), int(std::lround(g / area)),
                                   int(std::lround(b / area))));
        }
    }
    return averaged;
}

} // namespace

// The info page is a picture of text in its 986 x 530 place in the layout, so that it reads at the
// size it was set for. Below a ratio of 1.5 its pixels are shown as they are, each a square of
// ratio x ratio screen pixels at a whole ratio; from 1.5 the page at twice the pixels is shown at
// the screen's own resolution: pixel for pixel at 2, and at 1.5 scaled down smoothly, each screen
// pixel the mean of what lies under it (within a level of an area average computed here), far
// from both the 1x page's blocks and a pick of every other pixel of the page at twice the pixels.
void HighDpiTest::infoPageAtScreenResolution() {
    form = makeWindow(true);
    const qreal ratio = form->devicePixelRatioF();
    const JpegDecodeResult page = decodeJpeg(InfoPageJpeg, InfoPageJpegSize);
    const JpegDecodeResult page2x = decodeJpeg(InfoPage2xJpeg, InfoPage2xJpegSize);
    QVERIFY(page.ok() && page2x.ok());
    const QSize place(page.image.width, page.image.height);
    QCOMPARE(QSize(page2x.image.width, page2x.image.height), place * 2);
    const QImage shown = shownInfoPage(*form, place);
    const QSize device(qRound(place.width() * ratio), qRound(place.height() * ratio));
    QCOMPARE(shown.size(), device);

    if (ratio < TwiceThePixelsFrom) {
        if (ratio != std::floor(ratio))
            QSKIP("a fractional scale below 1.5 cannot repeat whole pixels");
        const int r = int(ratio);
        const Difference d =
            differenceFrom(shown, [&](int x, int y) { return page.image.at(x / r, y / r); });
        QCOMPARE(d.largest, 0);
        return;
    }
    if (ratio == 2) {
        const Difference d =
            differenceFrom(shown, [&](int x, int y) { return page2x.image.at(x, y); });
        QCOMPARE(d.largest, 0);
        return;
    }
    const QImage smooth = areaAverage(page2x.image, device);
    const Difference fromSmooth =
        differenceFrom(shown, [&](int x, int y) { return Pixel(smooth.pixel(x, y)); });
    // The 1x page in blocks, and every other pixel picked from the page at twice the pixels: what
    // a screen would show without the smooth scaling.
    const Difference fromBlocks = differenceFrom(
        shown, [&](int x, int y) { return page.image.at(int(x / ratio), int(y / ratio)); });
    const Difference fromPicks = differenceFrom(shown, [&](int x, int y) {
        return page2x.image.at(int(x * 2 / ratio), int(y * 2 / ratio));
    });
    qInfo("at %.2f: from the area average mean %.3f, largest %d; from the 1x page's blocks mean "
          "%.3f; from picked pixels mean %.3f",
          ratio, fromSmooth.mean, fromSmooth.largest, fromBlocks.mean, fromPicks.mean);
    QVERIFY2(fromSmooth.largest <= 1, qPrintable(QString::number(fromSmooth.largest)));
    QVERIFY(fromBlocks.mean > 10 * fromSmooth.mean);
    QVERIFY(fromPicks.mean > 10 * fromSmooth.mean);
}

// The window's start-up decodes only the info page its screen shows: the other is decoded where it
// is first shown, on the window's thread (a move to a screen of another ratio), and never before,
// showing the window included.
void HighDpiTest::onlyTheShownPageIsDecoded() {
    WindowPictures pictures = startMakingPictures();
    const bool twice = requestedScale() >= TwiceThePixelsFrom;
    const auto decoded = [](const std::shared_future<RgbImage>& picture) {
        return picture.wait_for(std::chrono::seconds(0)) != std::future_status::deferred;
    };
    form = std::make_unique<TForm1>(pictures);
    form->showMaximized();
    form->activateFirstTime();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    shownInfoPage(*form, QSize(986, 530));
    QCOMPARE(decoded(pictures.infoPage2x), twice);
    QCOMPARE(decoded(pictures.infoPage), !twice);
    form.reset();
}

void HighDpiTest::nothingOverlaps_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::newRow("info panel shown") << QStringList{};
    QTest::newRow("info panel hidden") << QStringList{"Button6"};
    QTest::newRow("Weiter shown") << QStringList{"Button6", "Button3"};
}

// Among siblings, what can be seen lies within its parent and clear of every other sibling. By
// design, and so exempt: the pictures and the drawing area of the view lie on each other, exactly
// over the view; and the info panel, while shown, covers the view and the side panel.
void HighDpiTest::nothingOverlaps() {
    QFETCH(QStringList, clicks);
    form = makeWindow(true);
    for (const QString& name : clicks)
        clickWidget(form->findChild<QWidget*>(name));

    QWidget* const client = form->clientArea();
    // The client area needs room for what is shown, no more: a scroll bar appears only when that
    // does not fit. The info panel counts only while shown.
    QRect reach;
    for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            reach |= child->geometry();
    QCOMPARE(client->minimumSize(), QSize(reach.right() + 1, reach.bottom() + 1));
    for (QWidget* part : form->Panel1->findChildren<QWidget*>())
        QCOMPARE(part->geometry(), form->Panel1->rect());
    if (form->Panel6->isVisible()) {
        QVERIFY(form->Panel6->geometry().contains(form->Panel1->geometry()));
        QVERIFY(form->Panel6->geometry().contains(form->Panel2->geometry()));
    }

    for (QWidget* parent :
         {client, static_cast<QWidget*>(form->Panel2), static_cast<QWidget*>(form->Panel3),
          static_cast<QWidget*>(form->Panel4), static_cast<QWidget*>(form->Panel5),
          static_cast<QWidget*>(form->Panel6)}) {
        QList<QWidget*> seen;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden() && child != form->Panel6)
                seen << child;
        for (int i = 0; i < seen.size(); ++i) {
            const QRect a = footprint(seen[i]);
            QVERIFY2(QRect(QPoint(0, 0), parent == client ? client->minimumSize() : parent->size())
                         .contains(a),
                     qPrintable(seen[i]->objectName() + " reaches outside its parent"));
            for (int j = i + 1; j < seen.size(); ++j)
                QVERIFY2(!a.intersects(footprint(seen[j])),
                         qPrintable(seen[i]->objectName() + " overlaps " + seen[j]->objectName()));
        }
    }
}

QTEST_MAIN(HighDpiTest)
#include "HighDpiTest.moc"
