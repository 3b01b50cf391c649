// The window on a display that Qt scales (QT_SCALE_FACTOR): the layout and its controls grow with
// the scale, and the view with them: it keeps its 640 x 640 layout units and shows each frame pixel
// as a block of whole device pixels in its colour (2 x 2 at a factor of 2, 1 or 2 wide at 1.5),
// never smoothed, as the info page shows its pixels; and no component overlaps another except
// where they lie on each other by design. CTest runs this test unscaled and at factors of 1.5 and
// 2; the expectations follow the factor it finds.

#include "Controls.h"
#include "Frame.h"
#include "Layout.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QExposeEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <cmath>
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
    void infoPageRepeatsPixels();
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

// The info page is a picture of text: it grows with the layout so that it reads at the size it
// was set for, each of its pixels shown as a square of ratio x ratio screen pixels of its colour.
void HighDpiTest::infoPageRepeatsPixels() {
    form = makeWindow(true);
    const qreal ratio = form->devicePixelRatioF();
    if (ratio != std::floor(ratio))
        QSKIP("a fractional scale cannot repeat whole pixels");
    const int r = int(ratio);
    const RgbImage& page = form->Image5->picture();
    // Painted for the screen's ratio. (The backing store of the offscreen platform cannot be read
    // back beyond the window's size in layout units, which the page at a ratio of 2 exceeds.)
    QImage shown = form->Image5->grab(QRect(0, 0, page.width, page.height))
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(page.width * r, page.height * r));
    for (int y = 0; y < shown.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const Pixel expected = page.at(x / r, y / r);
            if ((row[x] & 0xFFFFFF) != (expected & 0xFFFFFF))
                QFAIL(qPrintable(QStringLiteral("screen pixel (%1, %2) is %3, page pixel is %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(row[x] & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                     .arg(expected & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
        }
    }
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
