#include "WindowPictures.h"

#include "Backgrounds.h"
#include "JpegDecoder.h"
#include "Pictures.h"

#include <QFontDatabase>
#include <QImageReader>
#include <QString>

#include <utility>
#include <vector>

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
    WindowPictures pictures;
    std::packaged_task<QImage()> icon(readIcon);
    pictures.icon = icon.get_future().share();
    std::vector<std::packaged_task<RgbImage()>> made; // in the order they are needed
    const auto make = [&made](auto maker) {
        made.emplace_back(std::move(maker));
        return made.back().get_future().share();
    };
    const auto background = [](BackgroundKind kind) {
        return [kind] { return makeBackground(kind); };
    };
    pictures.curvesFaceOn = make(background(BackgroundKind::CurvesFaceOn));
    pictures.infoPage = make(decodeInfoPage);
    pictures.curvesTilted = make(background(BackgroundKind::CurvesTilted));
    pictures.discOnly = make(background(BackgroundKind::DiscOnly));
    pictures.maker =
        std::async(std::launch::async, [icon = std::move(icon), made = std::move(made)]() mutable {
            // Thread-safe: the window's first text waits for it under the database's own lock.
            QFontDatabase::families();
            icon();
            for (auto& picture : made)
                picture();
        }).share();
    return pictures;
}
