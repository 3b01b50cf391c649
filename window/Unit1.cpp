#include "Unit1.h"

#include "Accessibility.h"
#include "Backgrounds.h"
#include "Description.h"
#include "Frame.h"
#include "Layout.h"
#include "MissionClock.h"
#include "OrbitModel.h"
#include "Run.h"
#include "Toolkit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <future>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

TForm1* Form1 = nullptr;

RunState Run;
bool& Stopped = Run.stopped;
bool& Paused = Run.paused;
std::int64_t& StepCount = Run.stepCount;
OrbitState& PreImpactOrbit = Run.preImpactOrbit;
OrbitState& PostImpactOrbit = Run.postImpactOrbit;
Extended& SimTime = Run.simTime;
Extended& TimeStep = Run.timeStep;
std::int32_t& Tilt = Run.tilt;

namespace {

// The window's restored outer size [pixel].
constexpr int RestoredWidth = 1220;
constexpr int RestoredHeight = 1082;
// Where the window was laid out to appear when restored; clamped into the screen.
constexpr int RestoredLeft = 135;
constexpr int RestoredTop = 1154;

// The parent named in the layout table for the window's client area.
constexpr std::string_view ClientAreaName = "Form1";

// The picture start-up makes for a background.
const std::shared_future<RgbImage>& madeFor(const WindowPictures& pictures, BackgroundKind kind) {
    switch (kind) {
    case BackgroundKind::CurvesFaceOn:
        return pictures.curvesFaceOn;
    case BackgroundKind::DiscOnly:
        return pictures.discOnly;
    case BackgroundKind::CurvesTilted:
        return pictures.curvesTilted;
    }
    Q_UNREACHABLE();
}

// True while a RunLoop is active. A Start inside it sets up a fresh run and returns to the active
// loop, which carries on as that run, instead of nesting another loop on the stack: one loop per
// click would, after some thousands of clicks, overflow the stack.
bool LoopActive = false;

// The layout was made for a narrower face than Liberation Sans: an option whose caption would be
// clipped at its laid-out width is widened to its caption ("nach dem 26.9.2022" needs 144 pixels
// where 129 were laid out; its panel has room for it).
int widenedToCaption(const QWidget* option, int laidOutWidth) {
    return std::max(laidOutWidth, option->sizeHint().width());
}

// The picture box of that name, showing its picture from `pictures`.
PictureBox* makePictureBox(QWidget* parent, std::string_view name, const WindowPictures& pictures) {
    if (name == InfoPageBox)
        return new PictureBox(parent, pictures.infoPage, pictures.infoPage2x);
    const BackgroundKind* background = backgroundIn(name);
    Q_ASSERT(background); // the layout table has no other picture box
    return new PictureBox(parent, madeFor(pictures, *background));
}

// A new component of the table's kind, with its text and initial state, not yet placed.
QWidget* makeComponent(const Component& component, QWidget* parent,
                       const WindowPictures& pictures) {
    switch (component.kind) {
    case ComponentKind::Panel:
        return new Panel(
            parent, toQColor(describe(component.name).ground == "view" ? ViewGround : PanelGround));
    case ComponentKind::PictureBox:
        return makePictureBox(parent, component.name, pictures);
    case ComponentKind::PaintBox:
        return new PaintBox(parent, {ViewSize, ViewSize});
    case ComponentKind::Label:
        return new QLabel(toQString(component.text), parent);
    case ComponentKind::Button:
        return new QPushButton(toQString(component.text), parent);
    case ComponentKind::RadioButton: {
        auto* button = new QRadioButton(toQString(component.text), parent);
        button->setChecked(component.checkedAtStart);
        tabStopWhileChecked(button);
        return button;
    }
    case ComponentKind::CheckBox: {
        auto* box = new QCheckBox(toQString(component.text), parent);
        box->setChecked(component.checkedAtStart);
        return box;
    }
    case ComponentKind::Edit: {
        auto* edit = new EditField(parent);
        edit->setText(toQString(component.text));
        return edit;
    }
    case ComponentKind::ScrollBar:
        return new QScrollBar(Qt::Horizontal, parent);
    }
    Q_UNREACHABLE();
}

// Where the table lays a component out in its parent (clientRect, less the parent's place); labels
// take the size of their text, and options too narrow for their caption are widened.
QRect placeOf(const Component& component, const QWidget* widget) {
    LayoutRect rect = *clientRect(component.name);
    if (component.parent != ClientAreaName) {
        const LayoutRect parent = *clientRect(component.parent);
        rect.left -= parent.left;
        rect.top -= parent.top;
    }
    QRect place(rect.left, rect.top, rect.width, rect.height);
    if (component.sizedToText)
        place.setSize(widget->sizeHint());
    else if (component.kind == ComponentKind::RadioButton ||
             component.kind == ComponentKind::CheckBox)
        place.setWidth(widenedToCaption(widget, place.width()));
    return place;
}

// Gives the keyboard focus, which `lost` has, to the control the model names once `lost` is hidden
// (focusAfterHiding); `hiding`, a component about to be hidden, counts as hidden already.
void passFocusOn(std::string_view lost, std::string_view hiding = {}) {
    const std::string_view to = focusAfterHiding(lost, [hiding](std::string_view component) {
        return component != hiding && !Form1->componentNamed(component)->isHidden();
    });
    if (!to.empty())
        Form1->componentNamed(to)->setFocus(Qt::OtherFocusReason);
}

void presentOnPaintBox() {
    // Paints at once, as drawing straight onto the screen does; a queued update would show the
    // frame only when the run next pumps events, and coalesce frames.
    if (Form1)
        Form1->PaintBox1->present();
}

// The three date fields; the fields themselves skip a text they already show.
void writeDate(const DateTexts& texts) {
    setTextIfChanged(Form1->Edit2, texts.day);
    setTextIfChanged(Form1->Edit3, texts.month);
    setTextIfChanged(Form1->Edit4, texts.year);
}

// The window as the run sees it: the options, speed, pictures and readouts of Form1's controls.
class FormControls final : public RunWindow {
public:
    ViewOptions options() const override {
        return optionsShownBy([](std::string_view control) {
            return static_cast<const QAbstractButton*>(Form1->componentNamed(control))->isChecked();
        });
    }
    int speed() const override { return Form1->ScrollBar1->value(); }
    const RgbImage& pictureOf(BackgroundKind kind) const override { return ::pictureOf(kind); }
    void showDate(const DateTexts& date) override { writeDate(date); }
    void showHour(std::string_view text) override { setTextIfChanged(Form1->Edit1, text); }
    void swapShown(std::string_view hidden, std::string_view shown) override {
        QWidget* const hiddenWidget = Form1->componentNamed(hidden);
        const bool hadFocus = Form1->focusWidget() == hiddenWidget;
        setVisibleIfChanged(hiddenWidget, false);
        setVisibleIfChanged(Form1->componentNamed(shown), true);
        if (hadFocus)
            passFocusOn(hidden);
    }
    void setShown(std::string_view component, bool shown) override {
        setVisibleIfChanged(Form1->findChild<QWidget*>(toQString(component)), shown);
    }
    void close() override { Form1->close(); }
};

FormControls Controls;

// One pass per step until Stopped; see the header for how the other commands reach it.
void RunLoop() {
    RunPass pass;
    do {
        pass.step(Run, Controls);
        ProcessMessages();
        // A Pause read ahead of a close (queued behind "Ende" while the program was busy) must not
        // hold a run that nobody can continue any more.
        while (Paused && !TerminateRequested)
            waitMessages();
    } while (!Stopped);
}

} // namespace

// --- Routines reaching the window through Form1 ---

const RgbImage& pictureOf(BackgroundKind kind) {
    return static_cast<const PictureBox*>(Form1->componentNamed(boxOf(kind)))->picture();
}

void ShowDate(double mjd) {
    writeDate(dateTextsOf(mjd));
}

void SelectBackground() {
    selectBackground(Run, Controls);
}

// --- The window ---

TForm1::TForm1(WindowPictures pictures, QWidget* parent)
    : QWidget(parent), pictures_(std::move(pictures)) {
    // The handlers and the view's routines reach the controls through Form1, from the first
    // component on.
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(toQString(WindowTitle));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(WindowGround));
    setPalette(palette);
    setAutoFillBackground(true);
    applyFont(this, FontKey::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->viewport()->setBackgroundRole(QPalette::Window);
    client_ = new QWidget; // its minimum follows what is shown (fitMinimumToShown)
    scrollArea_->setWidget(client_);
    layout->addWidget(scrollArea_);

    buildComponents();
    // Scrolling moves the view within the window.
    for (QScrollBar* bar : {scrollArea_->horizontalScrollBar(), scrollArea_->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, PaintBox1, &PaintBox::followSurroundings);
    fitViewToDisplay();
    orderTabStops();
    connectHandlers();
    describeForAssistiveTechnology(*this);
    setWindowIcon(QIcon(QPixmap::fromImage(pictures_.icon.get())));
    setPresentHook(&presentOnPaintBox);
    placeRestoredWindow();

    FormCreate();
}

TForm1::~TForm1() {
    if (Form1 == this) {
        setPresentHook(nullptr);
        Background = nullptr; // the window's choice of picture ends with it
        Form1 = nullptr;
    }
}

// Builds the components from the layout table, in the order their parent holds them: later
// siblings lie above earlier ones. fitViewToDisplay places them.
void TForm1::buildComponents() {
    for (std::size_t i = 0; i < Components.size(); ++i) {
        const Component& component = Components[i];
        QWidget* const parent =
            component.parent == ClientAreaName ? client_ : componentNamed(component.parent);
        QWidget* const widget = makeComponent(component, parent, pictures_);
        widget->setObjectName(toQString(component.name));
        applyFont(widget, component.font);
        if (!component.shownAtStart)
            widget->hide();
        components_[i] = widget;
    }

    const auto bind = [this](auto*& member, std::string_view name) {
        member = qobject_cast<std::remove_reference_t<decltype(member)>>(componentNamed(name));
        Q_ASSERT(member);
    };
    bind(Panel1, "Panel1");
    bind(Image1, "Image1");
    bind(Image2, "Image2");
    bind(Image4, "Image4");
    bind(PaintBox1, "PaintBox1");
    bind(Panel2, "Panel2");
    bind(Label1, "Label1");
    bind(Label2, "Label2");
    bind(Label3, "Label3");
    bind(Label4, "Label4");
    bind(Button1, "Button1");
    bind(Button4, "Button4");
    bind(Button3, "Button3");
    bind(Button2, "Button2");
    bind(Button5, "Button5");
    bind(Panel3, "Panel3");
    bind(Label5, "Label5");
    bind(RadioButton1, "RadioButton1");
    bind(RadioButton2, "RadioButton2");
    bind(Edit2, "Edit2");
    bind(Edit3, "Edit3");
    bind(Edit4, "Edit4");
    bind(ScrollBar1, "ScrollBar1");
    bind(Panel4, "Panel4");
    bind(Label6, "Label6");
    bind(RadioButton3, "RadioButton3");
    bind(RadioButton4, "RadioButton4");
    bind(Panel5, "Panel5");
    bind(Label7, "Label7");
    bind(CheckBox1, "CheckBox1");
    bind(CheckBox2, "CheckBox2");
    bind(Edit1, "Edit1");
    bind(Button7, "Button7");
    bind(Panel6, "Panel6");
    bind(Image5, "Image5");
    bind(Button6, "Button6");

    // The date readouts are written by the run alone; the hour field takes typing.
    for (EditField* field : {Edit1, Edit2, Edit3, Edit4})
        field->setReadOnly(describe(field->objectName().toStdString()).readOnly);

    ScrollBar1->setRange(SlowestSpeed, FastestSpeed);
    ScrollBar1->setValue(SpeedAtStart);
    ScrollBar1->setSingleStep(SpeedStep);
    ScrollBar1->setPageStep(SpeedStep);
    // Right is faster: the right arrow moves the thumb to the right. Every other key and the wheel
    // move it as on any of the toolkit's scroll bars (Up, Page Up and the wheel turned up slower).
    arrowKeysAlongTheBar(ScrollBar1);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);
    Panel2->setSunkenFrameAround(ScrollBar1);
}

QWidget* TForm1::componentNamed(std::string_view name) const {
    const Component* component = findComponent(name);
    Q_ASSERT(component);
    return components_[static_cast<std::size_t>(component - Components.data())];
}

// Places every component where the layout table lays it out (clientRect). On a display that Qt
// scales (a ratio above 1: QT_SCALE_FACTOR, or the screen's own scale rounded down to a whole
// number) the layout, its fonts and its controls grow with the scale, and so does the view: it
// keeps its 640 x 640 layout units beside the side panel, each frame pixel a block of whole device
// pixels (2 x 2 at a ratio of 2, 1 or 2 wide at 1.5) in its colour, never smoothed; the frame
// itself stays the 640 x 640 composition. Runs when the window is built, again when it is shown
// and whenever it moves to another screen.
void TForm1::fitViewToDisplay() {
    for (std::size_t i = 0; i < Components.size(); ++i) {
        const QRect place = placeOf(Components[i], components_[i]);
        if (components_[i]->geometry() != place)
            components_[i]->setGeometry(place);
    }
    fitMinimumToShown();
    PaintBox1->followSurroundings();
}

// The client area's minimum size is how far the panels shown in it reach (clientRect, in layout
// units): smaller, the window scrolls. The info panel counts only while it is shown; hidden, it
// would bring a scroll bar at widths where the view and the side panel fit (921 to 1002 units).
void TForm1::fitMinimumToShown() {
    QSize reach(0, 0);
    for (std::size_t i = 0; i < Components.size(); ++i) {
        if (Components[i].parent != ClientAreaName || components_[i]->isHidden())
            continue;
        const LayoutRect place = *clientRect(Components[i].name);
        reach = reach.expandedTo(QSize(place.left + place.width, place.top + place.height));
    }
    if (client_->minimumSize() != reach)
        client_->setMinimumSize(reach);
}

// The info panel covers the view and the side panel while shown: the view gives way to it, and the
// client area needs room for it only then.
void TForm1::infoPanelShownOrHidden() {
    fitMinimumToShown();
    PaintBox1->followSurroundings();
}

// Tab enters each panel at its place in its parent's order; the radio buttons take part only while
// selected (tabStopWhileChecked), and hidden controls are passed over.
void TForm1::orderTabStops() {
    QWidget* previous = nullptr;
    for (const std::string_view name : TabOrder) {
        auto* const widget = findChild<QWidget*>(toQString(name));
        Q_ASSERT(widget);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void TForm1::connectHandlers() {
    // Every change of the hour field's text, however it comes (typed, pasted, set through the
    // accessibility interface, written by the run), tells the run (RunWindow::hourFieldChanged).
    connect(Edit1, &QLineEdit::textChanged, this, [] { Controls.hourFieldChanged(); });
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    // An option's handler runs when its button becomes selected, after the group has deselected
    // the other one; a click on the button that is already selected changes nothing and runs none.
    const auto onSelected = [this](QRadioButton* button, void (TForm1::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onSelected(RadioButton1, &TForm1::RadioButton1Click);
    onSelected(RadioButton2, &TForm1::RadioButton2Click);
    onSelected(RadioButton3, &TForm1::RadioButton3Click);
    onSelected(RadioButton4, &TForm1::RadioButton4Click);
}

// The window opens maximised; this is where it goes when restored. Laid out for a large display,
// the spot may lie off a smaller screen, so it is moved into the screen's available area.
void TForm1::placeRestoredWindow() {
    // The outer size includes the frame. A platform that knows its frame before the window is
    // shown (Qt's offscreen platform) tells it once the window exists; an X11 window manager adds
    // its frame only when it takes the window over, and fitRestoredSizeToFrame corrects the size
    // once that frame is known.
    create();
    restoredFrame_ = windowHandle()->frameMargins();
    const QSize outer(RestoredWidth, RestoredHeight);
    resize(outer.shrunkBy(restoredFrame_));
    const QScreen* screen = this->screen();
    QPoint place(RestoredLeft, RestoredTop);
    if (screen) {
        const QRect available = screen->availableGeometry();
        place.setX(std::clamp(place.x(), available.left(),
                              std::max(available.left(), available.right() + 1 - outer.width())));
        place.setY(std::clamp(place.y(), available.top(),
                              std::max(available.top(), available.bottom() + 1 - outer.height())));
    }
    move(place);
    // Handed to the platform now: shown maximised, the window would otherwise restore to the
    // geometry it was made with.
    windowHandle()->setGeometry(geometry());
}

// Under an X11 window manager the window is mapped, maximised, with the restored size reckoned
// without a frame; the manager remembers that inner size and gives it back at the first restore,
// its frame around it. Once restored with a frame other than the one reckoned with, and still at
// the size reckoned (not one the user chose), the window takes the inner size that makes its outer
// size 1220 x 1082; the manager remembers that one from then on.
void TForm1::fitRestoredSizeToFrame() {
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen |
                                          Qt::WindowMinimized)) != Qt::WindowNoState)
        return;
    const QSize outer(RestoredWidth, RestoredHeight);
    if (size() != outer.shrunkBy(restoredFrame_))
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame == restoredFrame_)
        return;
    restoredFrame_ = frame;
    resize(outer.shrunkBy(frame));
}

void TForm1::activateFirstTime() {
    if (activated_)
        return;
    activated_ = true;
    Button1->setFocus(Qt::ActiveWindowFocusReason);
    FormActivate();
}

bool TForm1::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        activateFirstTime();
        break;
    // Built for the primary screen's scale, the window may open on or move to another.
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        fitViewToDisplay();
        break;
    // Restored by the window manager: the frame it added is known by now. The view may have
    // moved within the window, or been scrolled away in part.
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        fitRestoredSizeToFrame();
        PaintBox1->followSurroundings();
        break;
    default:
        break;
    }
    return handled;
}

void TForm1::closeEvent(QCloseEvent* event) {
    endRun(Run);
    event->accept();
    Terminate();
}

// --- Handlers ---

void TForm1::FormCreate() {
    createRun(Run, Controls, PaintBox1->surfaceSize().width());
}

void TForm1::FormActivate() {
    ProcessMessages();
    Button5Click();
}

void TForm1::Button1Click() {
    if (TerminateRequested)
        return; // a click read ahead of the close: a fresh run would keep the closed program going
    startRun(Run, Controls);
    if (LoopActive)
        return; // the active loop, back from its event pump, carries on as this fresh run
    LoopActive = true;
    RunLoop();
    LoopActive = false;
}

void TForm1::Button2Click() {
    closeRun(Run, Controls);
}

void TForm1::Button3Click() {
    pauseRun(Run, Controls);
}

void TForm1::Button4Click() {
    continueRun(Run, Controls);
}

void TForm1::Button5Click() {
    resetRun(Run, Controls);
}

void TForm1::Button6Click() {
    // The focus is passed on before the panel is hidden, so that Qt does not pass it along the tab
    // order first: "Info" takes it, where the space bar undoes just this step and the run goes on.
    if (Panel6->isAncestorOf(focusWidget()))
        passFocusOn(focusWidget()->objectName().toStdString(), "Panel6");
    hideInfo(Controls);
    infoPanelShownOrHidden();
    ProcessMessages(); // repaints what the info panel uncovered
    PresentFrame();
}

void TForm1::Button7Click() {
    showInfo(Controls);
    Panel6->raise();
    infoPanelShownOrHidden();
}

void TForm1::RadioButton1Click() {
    SelectBackground();
}

void TForm1::RadioButton2Click() {
    SelectBackground();
}

void TForm1::RadioButton3Click() {
    SelectBackground();
}

void TForm1::RadioButton4Click() {
    SelectBackground();
}
