#include "WindowPictures.h"

#include "Backgrounds.h"
#include "Controls.h"
#include "JpegDecoder.h"
#include "Pictures.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QString>

#include <utility>

namespace {

// The program icon, carried inside the program as a Qt resource (Icon.qrc) and read as an ICO by
// the toolkit's image-format plugin.
QImage readIcon() {
    return QImageReader(QStringLiteral(":/icon/Velkara.ico"), "ico").read();
}

RgbImage decodeInfoPage() {
    return decodeJpeg(InfoPageJpeg, InfoPageJpegSize).image;
}

RgbImage decodeInfoPage2x() {
    return decodeJpeg(InfoPage2xJpeg, InfoPage2xJpegSize).image;
}

// Whether the window, which opens on the primary screen, shows the info page at twice the pixels.
bool showsInfoPage2x() {
    const QScreen* const screen = QGuiApplication::primaryScreen();
    return screen && screen->devicePixelRatio() >= TwiceThePixelsFrom;
}

} // namespace

// One thread, on the second core while the first builds the window, doing the work in the order it
// is needed:
//   - the font database, which the first text the window measures would otherwise load on the
//     window's thread, the largest single cost of start-up;
//   - the icon (end of the window's constructor);
//   - the face-on background, which Frame is made from before the first paint (FormCreate), and
//     the info page (first paint): at twice the pixels where the primary screen shows that one.
//     The other info page is decoded only if the window comes to show it (moved to a screen of
//     another ratio), on the window's thread.
// One thread, not one per task: with the window's thread and the display server, that keeps both
// cores busy without taking either from the window. Nothing here touches the orbit model's state:
// the backgrounds take the set-up values afresh.
WindowPictures startMakingPictures() {
    Q_INIT_RESOURCE(Icon); // the icon's resource, linked in from a static library
    const auto background = [](BackgroundKind kind) {
        return [kind] { return makeBackground(kind); };
    };
    std::packaged_task<QImage()> icon(readIcon);
    std::packaged_task<RgbImage()> curvesFaceOn(background(BackgroundKind::CurvesFaceOn));
    const bool twice = showsInfoPage2x();
    std::packaged_task<RgbImage()> infoPage(twice ? decodeInfoPage2x : decodeInfoPage);
    WindowPictures pictures;
    pictures.icon = icon.get_future().share();
    pictures.curvesFaceOn = curvesFaceOn.get_future().share();
    (twice ? pictures.infoPage2x : pictures.infoPage) = infoPage.get_future().share();
    (twice ? pictures.infoPage : pictures.infoPage2x) =
        std::async(std::launch::deferred, twice ? decodeInfoPage : decodeInfoPage2x).share();
    // Made where first needed, on the window's thread: only a change of option shows them, and
    // until then they would take the cores from what the first paint waits for.
    pictures.curvesTilted =
        std::async(std::launch::deferred, background(BackgroundKind::CurvesTilted)).share();
    pictures.discOnly =
        std::async(std::launch::deferred, background(BackgroundKind::DiscOnly)).share();
    pictures.maker = std::async(std::launch::async, [icon = std::move(icon),
                                                     curvesFaceOn = std::move(curvesFaceOn),
                                                     infoPage = std::move(infoPage)]() mutable {
                         // Thread-safe: the window's first text waits for it under the database's
                         // own lock.
                         QFontDatabase::families();
                         icon();
                         curvesFaceOn();
                         infoPage();
                     }).share();
    return pictures;
}
