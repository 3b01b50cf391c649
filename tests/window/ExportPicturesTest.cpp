// The export tool: every file it writes reads back, pixel for pixel, as the picture it was made
// from (the three generated backgrounds and the decoded info page).

#include "Backgrounds.h"
#include "JpegDecoder.h"
#include "Pictures.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Pixels that differ between a read-back file and the picture (-1 when the sizes differ).
long differences(const QImage& file, const RgbImage& picture) {
    if (file.width() != picture.width || file.height() != picture.height)
        return -1;
    const QImage rgb = file.convertToFormat(QImage::Format_RGB32);
    long count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            count += rgb.pixel(x, y) != picture.at(x, y);
    return count;
}

// GoogleTest registers the test through a static object of its own.
TEST(ExportPicturesTest, FilesReadBackAsThePictures) { // clazy:exclude=non-pod-global-static
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("velkara-export-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    // VELKARA_EXPORT_RUNNER: the emulator's command line in a cross build, else empty.
    const std::string command = std::string(VELKARA_EXPORT_RUNNER) + " '" + VELKARA_EXPORT_TOOL +
                                "' '" + folder.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto readBack = [&](const std::string& name) {
        return QImage(QString::fromStdString((folder / (name + ".png")).string()), "PNG");
    };
    for (const BackgroundKind kind : BackgroundKinds) {
        SCOPED_TRACE(nameOf(kind));
        const QImage file = readBack(nameOf(kind));
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(differences(file, makeBackground(kind)), 0);
    }
    const JpegDecodeResult infoPage = decodeJpeg(InfoPageJpeg, InfoPageJpegSize);
    ASSERT_TRUE(infoPage.ok());
    const QImage file = readBack("InfoPage");
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(differences(file, infoPage.image), 0);
    std::filesystem::remove_all(folder);
}

} // namespace
