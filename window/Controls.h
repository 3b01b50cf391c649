#pragma once
// The window's own kinds of control, where the toolkit's standard widgets do not look or behave as
// the window needs: bevelled panels, picture boxes that show a picture unscaled at the top-left,
// the drawing area the frames are presented on, and flat edit fields. Also the window's four fonts.

#include "Layout.h"
#include "RgbImage.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <future>
#include <string>
#include <string_view>

class QAbstractButton;
class QAbstractSlider;
class QPainter;

// The window's colours.
inline const QColor WindowColour{65, 65, 65}; // the window's ground
inline const QColor PanelColour{60, 60, 60};  // side panel, option groups, info panel
inline const QColor ViewColour{255, 255, 255};

// The window's fonts (FontKey) as Qt fonts: the face "Liberation Sans" at the key's fixed pixel
// size; FontKey::None gives the window's own font.
QFont fontOf(FontKey key);
// Gives `widget` the font and its text colour; children without a font of their own inherit both.
// FontKey::None leaves the widget with whatever it inherits.
void applyFont(QWidget* widget, FontKey key);

// Makes a radio button a tab stop only while it is selected, so that Tab enters an option group
// at its selected button and leaves it with the next Tab; the arrow keys move within the group.
void tabStopWhileChecked(QAbstractButton* button);

// Makes the left and right arrow keys move a horizontal slider along its drawing: right towards
// the maximum, left towards the minimum. Qt's scroll bar inverts its controls, which is right for
// every other key and the wheel (up and Page Up towards the minimum, as on a vertical bar) but
// turns the horizontal arrows round; only those two are taken over.
void arrowKeysAlongTheBar(QAbstractSlider* slider);

// A panel: a plain coloured area with a raised bevel one pixel wide along its edge and no caption.
class Panel : public QFrame {
    Q_OBJECT

public:
    Panel(QWidget* parent, const QColor& colour);

    // Draws a sunken frame one pixel wide on this panel around `child`'s rectangle (the speed bar
    // has no frame of its own).
    void setSunkenFrameAround(QWidget* child);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> framed_;
};

// How a picture meets a display that is scaled (Qt's device pixel ratio above 1):
//   Layout        the picture grows with the layout, one picture pixel per layout unit, each
//                 pixel repeated (at a fractional ratio unevenly), never smoothed.
//   DevicePixels  the picture is shown pixel for pixel, one picture pixel per device pixel, and
//                 the widget's size in layout units follows from it (layoutSpan).
enum class PixelMapping { Layout, DevicePixels };

// A picture box: shows its picture at the picture's own size with the two top-left corners
// together; where the box is larger than the picture, its parent shows through.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    // `picture`: shared with others, and another thread may still be making it: every use of the
    // picture (picture(), a paint) waits for it first, so the box never shows or hands out
    // anything else. The pixels are held once, by the shared state, however many boxes show them.
    PictureBox(QWidget* parent, std::shared_future<RgbImage> picture,
               PixelMapping mapping = PixelMapping::Layout);

    const RgbImage& picture() const { return picture_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_future<RgbImage> picture_;
    PixelMapping mapping_;
};

// The drawing area of the view: a plain widget, stacked and clipped with its siblings like any
// other, so the info panel covers it and a scrolled viewport cuts it without further ado. Every
// paint, whether asked for by the program (present) or by the window system (uncovered, restored,
// the info panel hidden), copies the off-screen Frame onto it unscaled at (0, 0), one frame pixel
// to one device pixel: Frame is the only copy of what the area shows.
class PaintBox : public QWidget {
    Q_OBJECT

public:
    // `surface`: the drawing surface [device pixel], the same on every display.
    PaintBox(QWidget* parent, QSize surface);

    // The size Frame is made with: the surface in device pixels, not the widget's size in layout
    // units, which is smaller on a scaled display.
    QSize surfaceSize() const { return surface_; }

    // Shows Frame now, synchronously, on the part of the area that can be seen. Where nothing of it
    // can be seen (the info panel covers it), the paint that uncovers it draws Frame then.
    void present();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize surface_;
};

// Paints the part `area` of a drawing area of `size` layout units from Frame, one frame pixel to
// one device pixel at `ratio` device pixels per layout unit, with the area's origin at the
// painter's origin.
void paintViewArea(QPainter& painter, const QRect& area, QSize size, qreal ratio);

// A single-line edit field with a flat black border one pixel wide instead of the sunken frame,
// white ground and black text.
class EditField : public QLineEdit {
    Q_OBJECT

public:
    explicit EditField(QWidget* parent);

    // The text last written through setTextIfChanged while the field still shows it, else null. The
    // run writes every readout at every step; comparing with this copy spares asking the field for
    // its text, which hands out a reference-counted string (two atomic operations) each time.
    const std::string* knownText() const { return known_ ? &knownText_ : nullptr; }
    void setKnownText(std::string_view text);
    // How often the text has changed, by any means, since the field was made.
    std::uint64_t textChanges() const { return textChanges_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string knownText_;
    bool known_ = false; // cleared by every change of the text, typing included
    std::uint64_t textChanges_ = 0;
};

// Wraps a picture's pixels for painting, without copying them. Valid while `image` is unchanged.
QImage wrapPixels(const RgbImage& image);

// Draws `image` with its top-left corner at the painter's origin, one image pixel to one device
// pixel of a widget with `ratio` device pixels per layout unit.
void drawPixelForPixel(QPainter& painter, const RgbImage& image, qreal ratio);
