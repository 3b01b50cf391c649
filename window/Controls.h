#pragma once
// The window's own kinds of control, where the toolkit's standard widgets do not look or behave as
// the window needs: bevelled panels, picture boxes that show a picture unscaled at the top-left,
// the drawing area the frames are presented on, and flat edit fields. Also the window's four fonts.

#include "Description.h"
#include "Layout.h"
#include "RgbImage.h"

#include <QBackingStore>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>

class QAbstractButton;
class QAbstractSlider;
class QPainter;

// A colour of the window's description as Qt's.
QColor toQColor(Rgb colour);

// The window's fonts (FontKey) as Qt fonts: the description's face at the key's fixed pixel size;
// FontKey::None gives the window's own font.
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

// Where a screen draws at least this many device pixels per layout unit, a picture box that holds
// its picture at twice the pixels shows that one: text on the info page is then drawn at the
// screen's own resolution instead of in blocks.
inline constexpr qreal TwiceThePixelsFrom = 1.5;

// A picture box: shows its picture at the picture's own size in layout units with the two top-left
// corners together; where the box is larger than the picture, its parent shows through. On a
// display that Qt scales (a device pixel ratio above 1) each picture pixel is a block of whole
// device pixels in its colour (at a fractional ratio 1 or 2 wide), never smoothed.
//
// A box may also hold the same picture at twice the pixels. Where the ratio is TwiceThePixelsFrom
// or more, it shows that one in the same place, one picture pixel to one device pixel at a ratio of
// 2, scaled down by area (scaleDownByArea) below 2 and smoothly up above it: at every ratio each
// device pixel shows what lies under it. The ratio is the one the box paints at, so a window that
// moves to another screen shows the picture for that screen.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    // `picture`, `picture2x` (none: not valid): shared with others, and another thread may still
    // be making them: every use of a picture (picture(), a paint) waits for it first, so the box
    // never shows or hands out anything else. The pixels are held once, by the shared state,
    // however many boxes show them; a picture that is never shown is never waited for.
    PictureBox(QWidget* parent, std::shared_future<RgbImage> picture,
               std::shared_future<RgbImage> picture2x = {});

    const RgbImage& picture() const { return picture_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Paints the picture at twice the pixels at the device pixel ratio `ratio`.
    void paintTwiceThePixels(QPainter& painter, qreal ratio);

    std::shared_future<RgbImage> picture_;
    std::shared_future<RgbImage> picture2x_;
    // The picture at twice the pixels as the last paint's ratio needs it [device pixel], made at
    // the first paint at that ratio; a view of picture2x_'s pixels where it needs no scaling.
    RgbImage scaled_;
    QImage shown_;
};

class PaintBox;

// The drawing area's own window (see PaintBox): as large as the part of the area that can be seen,
// with a backing store of that size, painted from Frame: all of it, or at a composition's present
// only what the composition changed (frameChanges), where the store still holds the frame of the
// present before.
class AreaWindow : public QWindow {
    Q_OBJECT

public:
    AreaWindow(QWindow* parent, const PaintBox* box);

    // `geometry`: in the parent window's coordinates; `origin`: where its top-left corner lies in
    // the drawing area [layout unit]. True if either changed.
    bool place(const QRect& geometry, QPoint origin);

    // Paints and flushes all of Frame at once; false while the window system shows nothing of it.
    bool present();
    // The same at a present of Frame (PresentFrame, a composition): paints and flushes only what
    // has changed since the present before, where the store holds that one's frame; else all.
    bool presentChanges();

    // What the backing store holds [device pixel]: what the window system was last given.
    QImage pixels();

    // Called at every present that paints, with the backing store's pixels as the store hands them
    // out to be painted on, before the frame is painted: where a test reads what the store left in
    // them, or marks them to see which pixels the paint covers. nullptr: none.
    using BeforePaintHook = void (*)(QImage& pixels);
    static void setBeforePaintHook(BeforePaintHook hook);

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A child window shows what it is given while it is shown and its parent is exposed, whether
    // or not the window system has reported it exposed itself: Wayland's subsurfaces take their
    // parent's exposure, and Qt 6.4 does not always pass that on to the child.
    bool shownOnScreen() const;

    // What the store was last painted from in full, followed present by present since: whether a
    // present may paint only the changes.
    struct Painted {
        QSize size;                // of the window [layout unit]
        qreal ratio = 1;           // device pixels per layout unit
        QPoint origin;             // origin_
        QSize area;                // the drawing area's size [layout unit]
        std::uint64_t present = 0; // frameChanges().present then
    };
    Painted current() const;
    // Paints and flushes `region` [layout unit, the window's coordinates], or all of the window.
    bool paint(const QRegion* region);

    const PaintBox* box_;
    QBackingStore store_;
    QPoint origin_;
    std::optional<Painted> painted_; // none: the store may hold anything
};

// The drawing area of the view. Every paint, whether asked for by the program (present) or by the
// window system (uncovered, restored, the info panel hidden), copies the off-screen Frame onto it
// at (0, 0), one frame pixel to one layout unit (a block of whole device pixels on a scaled
// display), through the one routine paintViewArea: Frame is the only copy of what the area shows.
//
// Frame reaches the screen one of two ways, and fitOwnWindow alone chooses between them. Where the
// area can be seen as one whole rectangle, a window of its own (AreaWindow), a child of the
// top-level window with a backing store of just that rectangle, lies exactly over it and lets every
// input through to the widgets. A present paints and flushes only that buffer, at most 640 x 640
// device pixels at a ratio of 1, and at a composition only the squares about its markers: through
// the widget it would go through the top-level window's backing store, which on Wayland copies the
// whole window's buffer before every paint while the display server still holds the previous one (a
// fifth of the run's speed there). A window stacks above every widget of its parent, so where less
// of the area can be seen (partly covered) or nothing (the info panel over it), the own window is
// hidden and the widget, stacked and clipped with its siblings, shows Frame as any widget would.
//
// The choice is made anew at every present, whenever the area itself moves, changes size, is shown
// or hidden, and when the window changes what lies over the area or where the area lies in it
// (followSurroundings): the area watches no other widget.
class PaintBox : public QWidget {
    Q_OBJECT

public:
    // `surface`: the drawing surface [frame pixel], the same on every display.
    PaintBox(QWidget* parent, QSize surface);
    ~PaintBox() override;

    // The size Frame is made with: the surface, whatever the display's scale.
    QSize surfaceSize() const { return surface_; }

    // Shows Frame now, synchronously, on the part of the area that can be seen. Where nothing of it
    // can be seen (the info panel covers it), the paint that uncovers it draws Frame then.
    void present();

    // Chooses anew how Frame reaches the screen. The window calls it whenever it has changed what
    // lies over the area (the info panel) or where the area lies in the window (scrolled, resized,
    // laid out anew).
    void followSurroundings();

    // The area's own window while it shows the area, else null. Its geometry is in the top-level
    // window's coordinates: the part of the area that can be seen.
    AreaWindow* shownWindow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Shows the area's own window over the part of the area that can be seen, or hides it. True
    // when it has placed the window anew and painted it.
    bool fitOwnWindow();

    QSize surface_;
    QPointer<AreaWindow> own_; // a child of the top-level window, which deletes it with itself
};

// Paints the part `area` of a drawing area of `size` layout units from Frame, one frame pixel to
// one layout unit, with the area's origin at the painter's origin.
void paintViewArea(QPainter& painter, const QRect& area, QSize size);

// A single-line edit field with a flat black border one pixel wide instead of the sunken frame,
// white ground and black text.
class EditField : public QLineEdit {
    Q_OBJECT

public:
    explicit EditField(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Wraps a picture's pixels for painting, without copying them. Valid while `image` is unchanged.
QImage wrapPixels(const RgbImage& image);

// Draws the part `area` [layout unit] of `image`, whose top-left corner lies at the painter's
// origin, one image pixel to one layout unit: on a scaled display each pixel a block of whole
// device pixels in its colour (without the smooth-transform hint Qt repeats pixels instead of
// blending them).
void drawInLayoutUnits(QPainter& painter, const RgbImage& image, const QRect& area);
