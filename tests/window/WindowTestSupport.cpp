#include "WindowTestSupport.h"

#include "Controls.h"
#include "Frame.h"
#include "Toolkit.h"
#include "WindowPictures.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QObject>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

int PresentCount = 0;

namespace {

// What watchPresents runs at every present; made at its first use.
std::function<void()>& presentWatcher() {
    static std::function<void()> watcher;
    return watcher;
}

void countingPresent() {
    ++PresentCount;
    Form1->PaintBox1->present();
}

void watchingPresent() {
    Form1->PaintBox1->present();
    if (const auto& watcher = presentWatcher())
        watcher();
}

} // namespace

std::unique_ptr<TForm1> makeWindow(bool startUp) {
    TerminateRequested = false;
    // The pictures depend on nothing that changes while the tests run: made once, shown by every
    // window the tests build.
    static const WindowPictures pictures = startMakingPictures();
    auto form = std::make_unique<TForm1>(pictures);
    if (startUp) {
        form->showMaximized();
        form->activateFirstTime();
    }
    return form;
}

QRect toQRect(const LayoutRect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

QWidget* componentOf(const TForm1& form, std::string_view name) {
    if (name == "Form1")
        return form.clientArea();
    return form.findChild<QWidget*>(toQString(name));
}

void addComponentRows(const std::function<bool(const Component&)>& include) {
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < Components.size(); ++i)
        if (!include || include(Components[i]))
            QTest::newRow(toQString(Components[i].name).toUtf8().constData()) << int(i);
}

void countPresents() {
    PresentCount = 0;
    setPresentHook(&countingPresent);
}

void watchPresents(std::function<void()> atPresent) {
    presentWatcher() = std::move(atPresent);
    setPresentHook(&watchingPresent);
}

namespace {

bool MarkArmed = false;
bool Marked = false;

void markPixels(QImage& pixels) {
    if (!MarkArmed || pixels.depth() != 32)
        return;
    MarkArmed = false;
    Marked = true;
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(pixels.scanLine(y));
        std::fill(line, line + pixels.width(), quint32{0});
    }
}

} // namespace

void markNextPaint() {
    MarkArmed = true;
    Marked = false;
    AreaWindow::setBeforePaintHook(&markPixels);
}

qsizetype paintedSinceMark(AreaWindow& own) {
    AreaWindow::setBeforePaintHook(nullptr);
    MarkArmed = false;
    if (!std::exchange(Marked, false))
        return 0;
    const QImage shown = own.pixels();
    qsizetype painted = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(shown.constScanLine(y));
        painted += std::count_if(line, line + shown.width(), [](quint32 p) { return p != 0; });
    }
    own.present();
    return painted;
}

QImage frameImage() {
    return wrapPixels(Frame).copy();
}

bool viewShowsFrame(const TForm1& form) {
    const QRect seen = form.PaintBox1->visibleRegion().boundingRect() &
                       QRect(0, 0, Frame.width, Frame.height); // layout units, frame pixels
    if (seen.width() < 400 || seen.height() < 400)
        return false;
    const qreal ratio = form.PaintBox1->devicePixelRatioF();
    const QPoint inWindow = form.PaintBox1->mapTo(&form, seen.topLeft());
    QScreen* screen = form.windowHandle()->screen();
    // Where the area has a window of its own, that window's backing store is what the screen shows
    // there; it must lie exactly over the part of the area that can be seen. Else the top-level
    // window's backing store.
    QImage shown;
    if (AreaWindow* own = form.PaintBox1->shownWindow()) {
        if (own->geometry() != QRect(inWindow, seen.size()))
            return false;
        shown = own->pixels(); // device pixels
    } else {
        // Grabbed in layout units, returned in device pixels.
        shown =
            screen
                ->grabWindow(form.winId(), inWindow.x(), inWindow.y(), seen.width(), seen.height())
                .toImage();
    }
    shown = shown.convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    const QSize device(qRound(seen.width() * ratio), qRound(seen.height() * ratio));
    if (shown.width() < device.width() || shown.height() < device.height())
        return false;
    return showsInBlocks(shown.copy(QRect(QPoint(0, 0), device)), wrapPixels(Frame).copy(seen),
                         ratio);
}

bool showsInBlocks(const QImage& shown, const QImage& picture, qreal ratio) {
    if (shown.size() != QSize(qRound(picture.width() * ratio), qRound(picture.height() * ratio)))
        return false;
    const int whole = qRound(ratio);
    if (qFuzzyCompare(ratio, qreal(whole)))
        return shown ==
               picture.scaled(picture.size() * whole, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                   .convertToFormat(shown.format());
    // The picture lines device line d overlaps: those from d / ratio to (d + 1) / ratio.
    const auto lines = [&](int d, int count) {
        const int first = int(d / ratio);
        return std::pair{first, std::min(count - 1, int(std::ceil((d + 1) / ratio)) - 1)};
    };
    for (int y = 0; y < shown.height(); ++y) {
        const auto [top, bottom] = lines(y, picture.height());
        for (int x = 0; x < shown.width(); ++x) {
            const auto [left, right] = lines(x, picture.width());
            const QRgb colour = shown.pixel(x, y) & 0xFFFFFF;
            bool found = false;
            for (int py = top; py <= bottom && !found; ++py)
                for (int px = left; px <= right && !found; ++px)
                    found = (picture.pixel(px, py) & 0xFFFFFF) == colour;
            if (!found)
                return false;
        }
    }
    return true;
}

std::vector<OffPixel> pixelsOffBackground() {
    std::vector<OffPixel> off;
    for (int y = 0; y < Frame.height; ++y)
        for (int x = 0; x < Frame.width; ++x)
            if (Frame.at(x, y) != Background->at(x, y))
                off.push_back({QPoint(x, y), Frame.at(x, y)});
    return off;
}

bool anyOfColour(const std::vector<OffPixel>& pixels, Pixel colour) {
    for (const OffPixel& pixel : pixels)
        if (pixel.colour == colour)
            return true;
    return false;
}

bool runWhile(TForm1& form, const std::function<void()>& tick, int limitSeconds) {
    return runWhileStartedBy([&form] { clickWidget(form.Button1); }, form, tick, limitSeconds);
}

bool runWhileStartedBy(const std::function<void()>& start, TForm1& form,
                       const std::function<void()>& tick, int limitSeconds) {
    // A safety net only: a run that the test failed to end would otherwise hang the suite.
    const QDeadlineTimer deadline(qint64{limitSeconds} * 1000);
    bool running = true;
    bool endedInTime = true;
    // Each turn posts the next before it calls `tick`, so the next turn comes at the next pass of
    // whichever event pump runs then, a nested one included (a repeating timer would not fire
    // again while its own slot is still running). Posted to `context`, the turns still pending
    // when the run has ended are dropped with it.
    QObject context;
    std::function<void()> turn;
    turn = [&] {
        if (!running)
            return;
        QTimer::singleShot(0, &context, turn);
        if (deadline.hasExpired()) {
            running = false;
            endedInTime = false;
            clickWidget(form.Button5);
            return;
        }
        tick();
    };
    QTimer::singleShot(0, &context, turn);
    start(); // returns when the run has ended
    running = false;
    return endedInTime;
}

void clickWidget(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}
