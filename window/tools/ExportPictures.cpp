// velkara_export_pictures <folder>
// Writes the pictures the program carries as PNG files into <folder>, for looking at them: the
// three backgrounds as generated at start-up and the decoded info page.

#include "Backgrounds.h"
#include "JpegDecoder.h"
#include "Pictures.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The pixels are 0xFFRRGGBB, the layout of QImage::Format_RGB32: the picture is wrapped, not
// converted.
bool writePicture(const std::filesystem::path& folder, const std::string& name,
                  const RgbImage& image) {
    const std::filesystem::path path = folder / (name + ".png");
    const QImage wrapped(image.bytes(), image.width, image.height, image.bytesPerLine(),
                         QImage::Format_RGB32);
    if (!wrapped.save(QString::fromStdString(path.string()), "PNG")) {
        std::cerr << "cannot write " << path << '\n';
        return false;
    }
    std::cout << path.string() << '\n';
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "cannot create " << folder << ": " << error.message() << '\n';
        return 1;
    }

    bool ok = true;
    for (const BackgroundKind kind : BackgroundKinds)
        ok = writePicture(folder, nameOf(kind), makeBackground(kind)) && ok;

    const JpegDecodeResult infoPage = decodeJpeg(InfoPageJpeg, InfoPageJpegSize);
    if (infoPage.ok()) {
        ok = writePicture(folder, "InfoPage", infoPage.image) && ok;
    } else {
        std::cerr << "cannot decode the info page: " << infoPage.error << '\n';
        ok = false;
    }
    return ok ? 0 : 1;
}
