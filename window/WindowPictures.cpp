#include "WindowPictures.h"

#include "Backgrounds.h"
#include "JpegDecoder.h"
#include "Pictures.h"

#include <QFontDatabase>
#include <QImageReader>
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

} // namespace

// Start-up does, beyond what a bare window of the toolkit does, in instructions counted by
// callgrind (bench_startup, Debian's Qt 6.4): the font database (~35 M, fontconfig parsing its
// configuration; a bare window without text never loads it), decoding the info page (~20 M),
// building and placing the 36 components (~22 M), the face-on background (~7 M) and the icon
// (~2 M). The first paint shows the info page, so it waits for all of them. They are spread over
// both cores: the pictures, which need nothing of the toolkit, from the first line of the program
// on, while the toolkit's libraries load and the application object is made; the font database
// and the icon on a second thread from then on, while the window's own thread builds the
// components up to their first text, which waits for the database under its own lock.
WindowPictures startMakingPictures() {
    std::packaged_task<RgbImage()> curvesFaceOn(
        [] { return makeBackground(BackgroundKind::CurvesFaceOn); });
    std::packaged_task<RgbImage()> infoPage(decodeInfoPage);
    WindowPictures pictures;
    pictures.curvesFaceOn = curvesFaceOn.get_future().share();
    pictures.infoPage = infoPage.get_future().share();
    // Made where first needed, on the window's thread: only a change of option shows them, and
    // until then they would take the cores from what the first paint waits for.
    const auto deferred = [](BackgroundKind kind) {
        return std::async(std::launch::deferred, [kind] { return makeBackground(kind); }).share();
    };
    pictures.curvesTilted = deferred(BackgroundKind::CurvesTilted);
    pictures.discOnly = deferred(BackgroundKind::DiscOnly);
    // The face-on background first: the window makes Frame from it (FormCreate) before its first
    // paint, which then waits for the info page.
    pictures.maker = std::async(std::launch::async, [curvesFaceOn = std::move(curvesFaceOn),
                                                     infoPage = std::move(infoPage)]() mutable {
                         curvesFaceOn();
                         infoPage();
                     }).share();
    return pictures;
}

void startLoadingToolkit(WindowPictures& pictures) {
    Q_INIT_RESOURCE(Icon); // the icon's resource, linked in from a static library
    std::packaged_task<QImage()> icon(readIcon);
    pictures.icon = icon.get_future().share();
    pictures.loader = std::async(std::launch::async, [icon = std::move(icon)]() mutable {
                          // Thread-safe: the window's first text waits for it under the
                          // database's own lock.
                          QFontDatabase::families();
                          icon();
                      }).share();
}

WindowPictures makeWindowPictures() {
    WindowPictures pictures = startMakingPictures();
    startLoadingToolkit(pictures);
    return pictures;
}
