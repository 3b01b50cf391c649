#include "Controls.h"

#include "Frame.h"
#include "Resample.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QVersionNumber>
#include <qdrawutil.h>

#include <cmath>
#include <utility>

namespace {

// Takes the left and right arrow keys off a slider and moves it along its drawing instead.
class ArrowKeysFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        static_cast<QAbstractSlider*>(watched)->triggerAction(
            key == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                 : QAbstractSlider::SliderSingleStepSub);
        event->accept();
        return true;
    }
};

// The width of every drawn edge: the panels' bevel, the frame around the speed bar and the edit
// fields' border [pixel].
constexpr int EdgeWidth = 1;

} // namespace

QColor toQColor(Rgb colour) {
    return {colour.r, colour.g, colour.b};
}

QFont fontOf(FontKey key) {
    const FontStyle style = fontStyleOf(key);
    QFont font(QString::fromUtf8(FontFace.data(), static_cast<qsizetype>(FontFace.size())));
    font.setPixelSize(style.pixels);
    font.setBold(style.bold);
    return font;
}

void applyFont(QWidget* widget, FontKey key) {
    if (key == FontKey::None)
        return;
    widget->setFont(fontOf(key));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, toQColor(fontStyleOf(key).colour));
    widget->setPalette(palette);
}

void tabStopWhileChecked(QAbstractButton* button) {
    const auto follow = [button](bool checked) {
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    follow(button->isChecked());
    QObject::connect(button, &QAbstractButton::toggled, button, follow);
}

void arrowKeysAlongTheBar(QAbstractSlider* slider) {
    slider->installEventFilter(new ArrowKeysFilter(slider));
}

QImage wrapPixels(const RgbImage& image) {
    // The pixels are 0xFFRRGGBB words, exactly what Format_RGB32 reads.
    return QImage(image.bytes(), image.width, image.height, image.bytesPerLine(),
                  QImage::Format_RGB32);
}

void drawInLayoutUnits(QPainter& painter, const RgbImage& image, const QRect& area) {
    painter.drawImage(area.topLeft(), wrapPixels(image), area);
}

// --- Panel ---

Panel::Panel(QWidget* parent, const QColor& colour) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(EdgeWidth);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setAutoFillBackground(true);
}

void Panel::setSunkenFrameAround(QWidget* child) {
    framed_ = child;
    update();
}

void Panel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!framed_)
        return;
    QPainter painter(this);
    const QMargins edge(EdgeWidth, EdgeWidth, EdgeWidth, EdgeWidth);
    qDrawShadePanel(&painter, framed_->geometry().marginsAdded(edge), palette(), true, EdgeWidth);
}

// --- PictureBox ---

PictureBox::PictureBox(QWidget* parent, std::shared_future<RgbImage> picture,
                       std::shared_future<RgbImage> picture2x)
    : QWidget(parent), picture_(std::move(picture)), picture2x_(std::move(picture2x)) {}

void PictureBox::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    if (picture2x_.valid() && ratio >= TwiceThePixelsFrom) {
        QPainter painter(this);
        paintTwiceThePixels(painter, ratio);
        return;
    }
    const RgbImage& shown = picture();
    if (shown.pixels.empty())
        return;
    QPainter painter(this);
    drawInLayoutUnits(painter, shown, event->rect());
}

void PictureBox::paintTwiceThePixels(QPainter& painter, qreal ratio) {
    const RgbImage& fine = picture2x_.get();
    if (fine.pixels.empty())
        return;
    // The place the picture at its layout size takes [layout unit], and its device pixels there.
    const QSize place(fine.width / 2, fine.height / 2);
    const QSize device(qRound(place.width() * ratio), qRound(place.height() * ratio));
    if (shown_.size() != device) {
        shown_ = QImage();
        scaled_ = RgbImage();
        if (device == QSize(fine.width, fine.height)) {
            shown_ = wrapPixels(fine);
        } else if (device.width() < fine.width && device.height() < fine.height) {
            scaled_ = scaleDownByArea(fine, device.width(), device.height());
            shown_ = wrapPixels(scaled_);
        } else {
            shown_ =
                wrapPixels(fine).scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    // Mapped onto `place`, which covers exactly `device` pixels: one pixel of shown_ to one device
    // pixel, copied as it is (no smoothing hint, and none needed).
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(place)), shown_, QRectF(shown_.rect()));
}

// --- PaintBox ---

void paintViewArea(QPainter& painter, const QRect& area, QSize size) {
    // Where the area is larger than the frame (no frame yet), the view's colour.
    if (QSize(Frame.width, Frame.height) != size)
        painter.fillRect(area, toQColor(ViewGround));
    if (!Frame.pixels.empty())
        drawInLayoutUnits(painter, Frame, area);
}

namespace {

AreaWindow::BeforePaintHook BeforePaint = nullptr;

// Whether the window system's backing store uses the region it is told a paint will cover only to
// clear that region to transparent first: Qt 6.4's Wayland store, whose buffers carry alpha (ARGB32
// premultiplied) and which copies all of the previous buffer into the one it hands out. Qt's X11
// store also waits on that region until the X server has read the shared memory behind it, so
// there the region must be the one painted; so must it for a later Wayland store, which may keep
// it to know what its other buffers lack.
bool storeOnlyClearsPaintRegion() {
    static const bool onlyClears =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        QLibraryInfo::version() < QVersionNumber(6, 5);
    return onlyClears;
}

// The fewest layout units that make whole device pixels at `ratio` device pixels per layout unit
// (1 at a ratio of 1 or 2, 2 at 1.5); 0 where no power of two up to 8 does. A rectangle whose edges
// lie on multiples of it covers whole device pixels, so a paint clipped to it writes each of them
// as a paint of everything would.
int wholeDevicePixels(qreal ratio) {
    for (int units = 1; units <= 8; units *= 2)
        if (const qreal pixels = ratio * units; pixels == std::floor(pixels))
            return units;
    return 0;
}

int roundDownTo(int value, int step) {
    const int rest = value % step;
    return rest < 0 ? value - rest - step : value - rest;
}

int roundUpTo(int value, int step) {
    return -roundDownTo(-value, step);
}

} // namespace

void AreaWindow::setBeforePaintHook(BeforePaintHook hook) {
    BeforePaint = hook;
}

AreaWindow::AreaWindow(QWindow* parent, const PaintBox* box)
    : QWindow(parent), box_(box), store_(this) {
    setSurfaceType(QSurface::RasterSurface);
    // Pointer, wheel and keys reach the widgets under it, as if it were not there.
    setFlags(flags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
}

bool AreaWindow::place(const QRect& geometry, QPoint origin) {
    if (this->geometry() == geometry && origin == origin_)
        return false;
    origin_ = origin;
    setGeometry(geometry);
    return true;
}

bool AreaWindow::present() {
    return paint(nullptr);
}

bool AreaWindow::presentChanges() {
    const FrameChanges& changes = frameChanges();
    const Painted now = current();
    const int step = wholeDevicePixels(now.ratio);
    // The store holds the frame of the present before only if it was painted in full at that
    // present or since, at every present after, and the window is still the one it was painted
    // for. Qt's stores keep their pixels from one paint to the next; where a store takes turns with
    // buffers (Wayland), it copies the last one painted into the one it hands out.
    const bool holdsLast = painted_ && painted_->size == now.size && painted_->ratio == now.ratio &&
                           painted_->origin == now.origin && painted_->area == now.area &&
                           painted_->present + 1 >= changes.present;
    if (changes.all || !holdsLast || step == 0 || now.size.width() % step != 0 ||
        now.size.height() % step != 0 || origin_.x() % step != 0 || origin_.y() % step != 0)
        return paint(nullptr);
    const QRect all(QPoint(0, 0), now.size);
    QRegion region;
    for (int i = 0; i < changes.count; ++i) {
        const FrameRect& r = changes.rects[i];
        // In the window's coordinates, widened to whole device pixels.
        const int left = roundDownTo(r.left - origin_.x(), step);
        const int top = roundDownTo(r.top - origin_.y(), step);
        const int right = roundUpTo(r.left + r.width - origin_.x(), step);
        const int bottom = roundUpTo(r.top + r.height - origin_.y(), step);
        region += QRect(left, top, right - left, bottom - top) & all;
    }
    return paint(&region);
}

AreaWindow::Painted AreaWindow::current() const {
    return {size(), devicePixelRatio(), origin_, box_->size(), frameChanges().present};
}

bool AreaWindow::paint(const QRegion* region) {
    if (!shownOnScreen())
        return false;
    if (region != nullptr && region->isEmpty()) { // nothing changed: the store shows the frame
        painted_ = current();
        return true;
    }
    const QRect all(QPoint(0, 0), size());
    if (store_.size() != size())
        store_.resize(size());
    const QRegion painted = region != nullptr ? *region : QRegion(all);
    // Every present paints all of its region with opaque pixels, so a store that would only clear
    // the region first is told of none: on Wayland that clear wrote the whole buffer for nothing at
    // every full present (640 x 640 x 4 bytes, on top of the store's copy of the previous buffer),
    // some 45 microseconds per present, 7 to 9 % of the run loop's steps per second.
    store_.beginPaint(storeOnlyClearsPaintRegion() ? QRegion() : painted);
    if (BeforePaint && store_.paintDevice()->devType() == QInternal::Image)
        BeforePaint(*static_cast<QImage*>(store_.paintDevice()));
    {
        QPainter painter(store_.paintDevice());
        painter.translate(-origin_);
        const QRect area = all.translated(origin_);
        if (region == nullptr) {
            paintViewArea(painter, area, box_->size());
        } else {
            // Each part clipped from a paint of everything, rather than drawn from its own corner:
            // at a fractional ratio the painter places the blocks of device pixels from where the
            // drawing starts, and only this way are they where a full paint puts them.
            for (const QRect& part : painted) {
                painter.setClipRect(part.translated(origin_));
                paintViewArea(painter, area, box_->size());
            }
        }
    }
    store_.endPaint();
    store_.flush(painted);
    painted_ = current();
    return true;
}

QImage AreaWindow::pixels() {
    QPaintDevice* const device = store_.paintDevice();
    if (store_.size().isEmpty() || device->devType() != QInternal::Image)
        return {};
    QImage image = static_cast<const QImage*>(device)->copy();
    image.setDevicePixelRatio(1);
    return image;
}

void AreaWindow::exposeEvent(QExposeEvent*) {
    present();
}

void AreaWindow::resizeEvent(QResizeEvent*) {
    present();
}

bool AreaWindow::shownOnScreen() const {
    return isVisible() && (isExposed() || parent()->isExposed());
}

PaintBox::PaintBox(QWidget* parent, QSize surface) : QWidget(parent), surface_(surface) {
    // Every pixel comes from Frame: nothing behind the area needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PaintBox::~PaintBox() {
    delete own_.data(); // null when the top-level window has deleted it already
}

void PaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintViewArea(painter, event->rect(), size());
    // What the screen shows of the area is the own window, where it is shown: it is painted too.
    if (own_ && own_->isVisible())
        own_->present();
}

void PaintBox::present() {
    if (fitOwnWindow()) // placed anew and painted already
        return;
    if (own_ && own_->isVisible() && own_->presentChanges())
        return;
    // Painted and flushed at once, as drawing straight onto the screen does: a queued update would
    // show the frame only when the run next pumps events, and coalesce frames.
    if (!visibleRegion().isEmpty())
        repaint();
}

void PaintBox::followSurroundings() {
    fitOwnWindow();
}

AreaWindow* PaintBox::shownWindow() const {
    return own_ && own_->isVisible() ? own_.data() : nullptr;
}

void PaintBox::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitOwnWindow();
}

void PaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitOwnWindow();
}

void PaintBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitOwnWindow();
}

void PaintBox::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    fitOwnWindow();
}

bool PaintBox::fitOwnWindow() {
    QWindow* const top = window()->windowHandle();
    // visibleRegion: the area clipped to its ancestors, less the opaque siblings above it.
    const QRegion seen = top && isVisible() ? visibleRegion() : QRegion();
    if (seen.rectCount() != 1) {
        // Nothing seen, or a part that is no rectangle: the widget paints itself, stacked and
        // clipped with its siblings.
        if (own_ && own_->isVisible())
            own_->hide();
        return false;
    }
    if (own_ && own_->parent() != top)
        delete own_.data();
    if (!own_)
        own_ = new AreaWindow(top, this);
    AreaWindow* const own = own_.data();
    const QRect part = seen.boundingRect();
    bool changed = own->place(QRect(mapTo(window(), part.topLeft()), part.size()), part.topLeft());
    if (!own->isVisible()) {
        own->show();
        changed = true;
    }
    // Painted at once, not at the window system's expose event: what the area shows is right
    // from the moment it is shown or moved.
    return changed && own->present();
}

// --- EditField ---

EditField::EditField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // Keeps the text clear of the border drawn over the field's outermost pixels.
    setTextMargins(EdgeWidth, EdgeWidth, EdgeWidth, EdgeWidth);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, toQColor(FieldGround));
    palette.setColor(QPalette::Text, toQColor(TextBlack));
    setPalette(palette);
}

void EditField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    // A pen's outline reaches one pen width past a rectangle's right and bottom edges: the
    // rectangle is taken that much smaller so that the border lies on the field's own edge pixels.
    painter.setPen(QPen(toQColor(TextBlack), EdgeWidth));
    painter.drawRect(rect().adjusted(0, 0, -EdgeWidth, -EdgeWidth));
}
