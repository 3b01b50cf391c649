#pragma once
// Fixture and helpers shared by the window tests: a fresh window per test, started up as the
// program does it, a count of presented frames, and readers for what the view shows.

#include "Layout.h"
#include "RgbImage.h"
#include "Toolkit.h"
#include "Unit1.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class AreaWindow;

// Creates a fresh window (Form1). With `startUp`, shows it maximised and runs the first activation,
// as the program's start-up does; "Simulation" is not clicked.
std::unique_ptr<TForm1> makeWindow(bool startUp);

// The layout table's rectangles as Qt's (its texts: toQString, Toolkit.h).
QRect toQRect(const LayoutRect& rect);

// The component of that name in `form`, as the layout table names it: "Form1" is the client area.
QWidget* componentOf(const TForm1& form, std::string_view name);

// Qt Test data: a column "row" with one row per component of the layout table, named by the
// component, its index in the table as the value; `include` picks the components.
void addComponentRows(const std::function<bool(const Component&)>& include = {});

// Counts presented frames in PresentCount from zero, with a present hook that also paints the
// drawing area as the window's own hook does. Lasts until the next window is made.
extern int PresentCount;
void countPresents();

// Calls `atPresent` at every presented frame, after it has been painted.
void watchPresents(std::function<void()> atPresent);

// Counts the device pixels that a present paints on the drawing area's own window, as the store
// shows them: markNextPaint marks every pixel of the store's buffer as the next paint gets it (all
// bits zero, which no painted pixel is: each is opaque); paintedSinceMark counts those painted over
// since, 0 if nothing was painted, and then paints all of the window anew, so that its store holds
// the frame again.
void markNextPaint();
qsizetype paintedSinceMark(AreaWindow& own);

// Frame as an image (a copy).
QImage frameImage();

// Whether the window shows Frame on the drawing area, one frame pixel to one layout unit (on a
// scaled display a block of whole device pixels in the pixel's colour: showsInBlocks), as far as
// the area can be seen (a small window scrolls part of it away): the backing store of the window
// that shows the area, read back. False when less than 400 x 400 frame pixels of it can be seen.
bool viewShowsFrame(const TForm1& form);

// Whether `shown` (device pixels) shows `picture` at `ratio` device pixels per picture pixel, each
// picture pixel a block of whole device pixels in its colour: at a whole ratio r exactly r x r; at
// a fractional one each device pixel in the colour of one of the picture pixels it overlaps (where
// a block of 1 and one of 2 meet is the painter's choice).
bool showsInBlocks(const QImage& shown, const QImage& picture, qreal ratio);

// The pixels in which Frame differs from the background it was composed on.
struct OffPixel {
    QPoint at;
    Pixel colour;
};
std::vector<OffPixel> pixelsOffBackground();
bool anyOfColour(const std::vector<OffPixel>& pixels, Pixel colour);

// Clicks "Start" and, while the run lasts, calls `tick` at every pass of the event pump (normally
// once per step). `tick` ends the run (Reset, Ende, a close); a run still going after
// `limitSeconds` is reset, and the return value is false.
bool runWhile(TForm1& form, const std::function<void()>& tick, int limitSeconds = 30);
// The same, with the run started by `start` (a key press on "Start", say) instead of a click.
bool runWhileStartedBy(const std::function<void()>& start, TForm1& form,
                       const std::function<void()>& tick, int limitSeconds = 30);

void clickWidget(QWidget* widget);
