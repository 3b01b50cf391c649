// The program icon, a Qt resource that Qt's own ICO plugin reads: the asset itself (32 x 32, the
// standard 16 colours at 4 bits a pixel, opaque, the lettering in rows 9 to 18 on black) and that
// the window wears it.

#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QColor>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr QLatin1String IconResource(":/icon/Velkara.ico");
constexpr int IconSize = 32; // [pixel]

// The standard 16-colour palette, in the order of the default VGA palette.
const std::array<QRgb, 16> StandardPalette{
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
// The black ground and the lettering's two colours.
const QRgb Ground = qRgb(0, 0, 0);
const QRgb LetterWhite = qRgb(255, 255, 255);
const QRgb LetterGrey = qRgb(192, 192, 192);
// The rows the lettering stands in.
constexpr int FirstLetterRow = 9;
constexpr int LastLetterRow = 18;

} // namespace

class IconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void readAsIco();
    void sixteenColoursAtFourBits();
    void opaque();
    void letteringOnBlack();
    void fringesLineTheLetters();
    void windowWearsIt();

private:
    QImage icon;
};

void IconTest::initTestCase() {
    QImageReader reader(IconResource, "ico");
    icon = reader.read();
    QVERIFY2(!icon.isNull(), qPrintable(reader.errorString()));
    // Opaque pixels keep their colour whatever the format; the alpha channel is checked apart.
    icon = icon.convertToFormat(QImage::Format_ARGB32);
}

void IconTest::readAsIco() {
    QImageReader reader(IconResource);
    QCOMPARE(reader.format(), QByteArray("ico"));
    QCOMPARE(reader.imageCount(), 1);
    QCOMPARE(icon.size(), QSize(IconSize, IconSize));
}

// Stored at 4 bits a pixel with 16 colours, as its directory entry says (the ICO format: a 6-byte
// header, then per image a 16-byte entry whose byte 2 is the colour count and whose 16-bit field at
// byte 6 the bits per pixel), and every pixel is one of the standard palette's colours.
void IconTest::sixteenColoursAtFourBits() {
    QFile file(IconResource);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    constexpr int Entry = 6;
    QVERIFY(bytes.size() > Entry + 16);
    QCOMPARE(int(quint8(bytes[Entry + 2])), 16);
    QCOMPARE(int(quint8(bytes[Entry + 6])) | int(quint8(bytes[Entry + 7])) << 8, 4);

    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb colour = icon.pixel(x, y) | 0xFF000000u;
            QVERIFY2(
                std::find(StandardPalette.begin(), StandardPalette.end(), colour) !=
                    StandardPalette.end(),
                qPrintable(
                    QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(QColor(colour).name())));
        }
}

void IconTest::opaque() {
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            QVERIFY2(qAlpha(icon.pixel(x, y)) == 255,
                     qPrintable(QStringLiteral("(%1, %2) is transparent").arg(x).arg(y)));
}

// A black square with the lettering, white and light grey, across rows 9 to 18.
void IconTest::letteringOnBlack() {
    const int last = IconSize - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        QCOMPARE(icon.pixel(corner), Ground);
    for (int y = 0; y < icon.height(); ++y) {
        int white = 0;
        int lightGrey = 0;
        int notBlack = 0;
        for (int x = 0; x < icon.width(); ++x) {
            white += icon.pixel(x, y) == LetterWhite;
            lightGrey += icon.pixel(x, y) == LetterGrey;
            notBlack += icon.pixel(x, y) != Ground;
        }
        const QByteArray row = "row " + QByteArray::number(y);
        if (y < FirstLetterRow || y > LastLetterRow) {
            QVERIFY2(notBlack == 0, row + " lies outside the lettering but is not black");
        } else {
            // Every row of the lettering crosses several strokes.
            QVERIFY2(white >= 6, row);
            QVERIFY2(white + lightGrey >= 8, row);
        }
    }
}

// Thin navy, dark red, olive and teal fringes line the letters: each fringe pixel touches a letter
// pixel across a side or a corner, and each of the four colours occurs.
void IconTest::fringesLineTheLetters() {
    const QList<QRgb> fringes{qRgb(0, 0, 128), qRgb(128, 0, 0), qRgb(128, 128, 0),
                              qRgb(0, 128, 128)};
    const auto isLetter = [this](int x, int y) {
        return icon.rect().contains(x, y) &&
               (icon.pixel(x, y) == LetterWhite || icon.pixel(x, y) == LetterGrey);
    };
    QList<int> counts(fringes.size(), 0);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const qsizetype fringe = fringes.indexOf(icon.pixel(x, y));
            if (fringe < 0)
                continue;
            ++counts[fringe];
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    touches = touches || isLetter(x + dx, y + dy);
            QVERIFY2(
                touches,
                qPrintable(QStringLiteral("fringe at (%1, %2) touches no letter").arg(x).arg(y)));
        }
    for (qsizetype i = 0; i < fringes.size(); ++i)
        QVERIFY2(counts[i] > 0, qPrintable(QColor(fringes[i]).name() + " does not occur"));
}

void IconTest::windowWearsIt() {
    const std::unique_ptr<TForm1> form = makeWindow(false);
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->windowIcon().availableSizes().contains(QSize(IconSize, IconSize)));
}

QTEST_MAIN(IconTest)
#include "IconTest.moc"
