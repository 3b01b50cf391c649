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

std::packaged_task<RgbImage()> background(BackgroundKind kind) {
    return std::packaged_task<RgbImage()>([kind] { return makeBackground(kind); });
}

} // namespace

// One thread, on the second core while the first builds the window, doing the work in the order it
// is needed:
//   - the font database, which the first text the window measures would otherwise load on the
//     window's thread, the largest single cost of start-up;
//   - the icon (end of the window's constructor);
//   - the face-on background, which Frame is made from before the first paint (FormCreate), and
//     the info page (first paint);
//   - the two backgrounds that only a change of option shows (SelectBackground).
// One thread, not one per task: with the window's thread and the display server, that keeps both
// cores busy without taking either from the window. Nothing here touches the orbit model's state:
// the backgrounds take the set-up values afresh.
WindowPictures startMakingPictures() {
    Q_INIT_RESOURCE(Icon); // the icon's resource, linked in from a static library
    std::packaged_task<QImage()> icon(readIcon);
    std::packaged_task<RgbImage()> curvesFaceOn = background(BackgroundKind::CurvesFaceOn);
    std::packaged_task<RgbImage()> infoPage(decodeInfoPage);
    std::packaged_task<RgbImage()> curvesTilted = background(BackgroundKind::CurvesTilted);
    std::packaged_task<RgbImage()> discOnly = background(BackgroundKind::DiscOnly);

    WindowPictures pictures{
        .icon = icon.get_future().share(),
        .curvesFaceOn = curvesFaceOn.get_future().share(),
        .discOnly = discOnly.get_future().share(),
        .curvesTilted = curvesTilted.get_future().share(),
        .infoPage = infoPage.get_future().share(),
        .maker = {},
    };
    pictures.maker = std::async(std::launch::async, [icon = std::move(icon),
                                                     curvesFaceOn = std::move(curvesFaceOn),
                                                     infoPage = std::move(infoPage),
                                                     curvesTilted = std::move(curvesTilted),
                                                     discOnly = std::move(discOnly)]() mutable {
                         // Thread-safe: the window's first text waits for it under the
                         // database's own lock.
                         QFontDatabase::families();
                         icon();
                         curvesFaceOn();
                         infoPage();
                         curvesTilted();
                         discOnly();
                     }).share();
    return pictures;
}
