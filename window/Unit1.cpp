#include "Unit1.h"

#include "Accessibility.h"
#include "Backgrounds.h"
#include "Frame.h"
#include "IconDecoder.h"
#include "JpegDecoder.h"
#include "MissionClock.h"
#include "OrbitModel.h"
#include "Pictures.h"
#include "RunStep.h"
#include "Toolkit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

TForm1* Form1 = nullptr;

bool Stopped = false;
bool Paused = false;
std::int64_t StepCount = 0;

namespace {

// The view's size on every display [device pixel]: Frame is shown pixel for pixel.
constexpr int ViewSize = 640;
// Between the view and the side panel [pixel].
constexpr int ViewGap = 8;

// The window's restored outer size [pixel]; the client content reaches 1002 x 657.
constexpr int RestoredWidth = 1220;
constexpr int RestoredHeight = 1082;
constexpr int ContentWidth = 1002;
constexpr int ContentHeight = 657;
// Where the window was laid out to appear when restored; clamped into the screen.
constexpr int RestoredLeft = 135;
constexpr int RestoredTop = 1154;

// True while a RunLoop is active. A Start inside it sets up a fresh run and returns to the active
// loop, which carries on as that run, instead of nesting another loop on the stack: one loop per
// click would, after some thousands of clicks, overflow the stack.
bool LoopActive = false;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

template <class Widget> Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(Text(name));
    widget->setGeometry(geometry);
    return widget;
}

Panel* MakePanel(QWidget* parent, const char* name, QRect geometry, const QColor& colour,
                 FontKey font) {
    auto* panel = Place(new Panel(parent, colour), name, geometry);
    ApplyFont(panel, font);
    return panel;
}

// A label takes the size of its text in its font.
QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const char* text,
                  FontKey font) {
    auto* label = new QLabel(Text(text), parent);
    label->setObjectName(Text(name));
    ApplyFont(label, font);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const char* text,
                        FontKey font) {
    auto* button = Place(new QPushButton(Text(text), parent), name, geometry);
    ApplyFont(button, font);
    return button;
}

// The layout was made for a narrower face than Liberation Sans: an option whose caption would be
// clipped at its laid-out width is widened to its caption ("nach dem 26.9.2022" needs 144 pixels
// where 129 were laid out; its panel has room for it).
void WidenToCaption(QAbstractButton* button) {
    const int needed = button->sizeHint().width();
    if (needed > button->width())
        button->resize(needed, button->height());
}

QRadioButton* MakeRadioButton(QWidget* parent, const char* name, QRect geometry, const char* text,
                              bool checked) {
    auto* button = Place(new QRadioButton(Text(text), parent), name, geometry);
    ApplyFont(button, FontKey::O);
    button->setChecked(checked);
    TabStopWhileChecked(button);
    WidenToCaption(button);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, QRect geometry, const char* text) {
    auto* box = Place(new QCheckBox(Text(text), parent), name, geometry);
    ApplyFont(box, FontKey::O);
    box->setChecked(true);
    WidenToCaption(box);
    return box;
}

EditField* MakeEdit(QWidget* parent, const char* name, QRect geometry, const char* text,
                    FontKey font, bool readOnly) {
    auto* edit = Place(new EditField(parent), name, geometry);
    ApplyFont(edit, font);
    edit->setText(Text(text));
    edit->setReadOnly(readOnly);
    return edit;
}

QImage ToQImage(const RgbImage& image) {
    return WrapPixels(image).copy();
}

// "Pause" and "Weiter" take turns at one place. Hiding the one that has the keyboard focus would
// pass the focus along the tab order to "Ende", where the next press of the space bar would end the
// program; the button shown in its place takes the focus instead.
void SwapInPlace(QWidget* hidden, QWidget* shown) {
    const bool hadFocus = hidden->window()->focusWidget() == hidden;
    SetVisible(hidden, false);
    SetVisible(shown, true);
    if (hadFocus)
        shown->setFocus(Qt::OtherFocusReason);
}

void PresentOnPaintBox() {
    // Paints at once, as drawing straight onto the screen does; a queued update would show the
    // frame only when the run next pumps events, and coalesce frames.
    if (Form1)
        Form1->PaintBox1->repaint();
}

// One pass per step until Stopped; see the header for how the other commands reach it.
void RunLoop() {
    do {
        ++StepCount;
        TimeStep = timeStepAt(Form1->ScrollBar1->value());
        // The readouts show the time at the start of this step.
        ShowDate(MjdAt(SimTime));
        SetText(Form1->Edit1, HourText(SimTime));
        const StepMarkers markers = stepBothOrbits(TimeStep, Tilt);
        if (StepCount % StepsPerFrame == 0)
            ComposeFrame(Form1->CheckBox1->isChecked(), markers.pre, Form1->CheckBox2->isChecked(),
                         markers.post);
        SimTime += TimeStep;
        ProcessMessages();
        // A Pause read ahead of a close (queued behind "Ende" while the program was busy) must not
        // hold a run that nobody can continue any more.
        while (Paused && !TerminateRequested)
            WaitMessages();
    } while (!Stopped);
}

} // namespace

// --- Routines reaching the window through Form1 ---

const RgbImage& PictureOf(BackgroundKind kind) {
    switch (kind) {
    case BackgroundKind::CurvesFaceOn:
        return Form1->Image1->picture();
    case BackgroundKind::DiscOnly:
        return Form1->Image2->picture();
    case BackgroundKind::CurvesTilted:
        return Form1->Image4->picture();
    }
    return Form1->Image1->picture();
}

void ShowDate(double mjd) {
    const DateTexts& texts = DateTextsOf(mjd);
    SetText(Form1->Edit2, texts.day);
    SetText(Form1->Edit3, texts.month);
    SetText(Form1->Edit4, texts.year);
}

void SelectBackground() {
    const BackgroundChoice choice =
        ChooseBackground(Form1->RadioButton1->isChecked(), Form1->RadioButton4->isChecked());
    Background = &PictureOf(choice.picture);
    Tilt = choice.tilt;
    CopyBackgroundToFrame();
    PresentFrame();
}

// --- The window ---

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    // The handlers and the view's routines reach the controls through Form1, from the first
    // component on.
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velkara-Asteroid"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WindowColour);
    setPalette(palette);
    setAutoFillBackground(true);
    ApplyFont(this, FontKey::W);

    const IconDecodeResult icon = DecodeIco(VelkaraIco, VelkaraIcoSize);
    if (icon.ok())
        setWindowIcon(QIcon(QPixmap::fromImage(ToQImage(icon.image))));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->viewport()->setBackgroundRole(QPalette::Window);
    client_ = new QWidget;
    client_->setMinimumSize(ContentWidth, ContentHeight);
    scrollArea_->setWidget(client_);
    layout->addWidget(scrollArea_);

    buildComponents();
    fitViewToDisplay();
    orderTabStops();
    connectHandlers();
    DescribeForAssistiveTechnology(*this);
    SetPresentHook(&PresentOnPaintBox);
    placeRestoredWindow();

    FormCreate();
}

TForm1::~TForm1() {
    if (Form1 == this) {
        SetPresentHook(nullptr);
        Background = nullptr; // it refers to one of this window's pictures
        Form1 = nullptr;
    }
}

// Components in the order their parent holds them: later siblings lie above earlier ones.
void TForm1::buildComponents() {
    using enum FontKey;

    Panel1 = MakePanel(client_, "Panel1", {16, 16, 640, 640}, ViewColour, W);
    // The view's pictures, like its frames, are shown pixel for pixel (fitViewToDisplay).
    const auto viewPicture = [this](BackgroundKind kind) {
        return new PictureBox(Panel1, MakeBackground(kind), PixelMapping::DevicePixels);
    };
    Image1 = Place(viewPicture(BackgroundKind::CurvesFaceOn), "Image1", {0, 0, 640, 640});
    Image2 = Place(viewPicture(BackgroundKind::DiscOnly), "Image2", {0, 0, 640, 640});
    Image2->hide();
    Image4 = Place(viewPicture(BackgroundKind::CurvesTilted), "Image4", {0, 0, 640, 640});
    PaintBox1 =
        Place(new PaintBox(Panel1, {ViewSize, ViewSize}), "PaintBox1", {0, 0, ViewSize, ViewSize});

    Panel2 = MakePanel(client_, "Panel2", {664, 16, 257, 641}, PanelColour, W);
    Label1 = MakeLabel(Panel2, "Label1", 44, 438, "Tag", L);
    Label2 = MakeLabel(Panel2, "Label2", 110, 438, "Monat", L);
    Label3 = MakeLabel(Panel2, "Label3", 186, 438, "Jahr", L);
    Label4 = MakeLabel(Panel2, "Label4", 33, 532, "Simulationsgeschwindigkeit", L);
    Button1 = MakeButton(Panel2, "Button1", {38, 24, 75, 25}, "Start", D);
    Button4 = MakeButton(Panel2, "Button4", {134, 24, 75, 25}, "Weiter", W);
    Button4->hide();
    Button3 = MakeButton(Panel2, "Button3", {134, 24, 75, 25}, "Pause", W);
    Button2 = MakeButton(Panel2, "Button2", {134, 56, 75, 25}, "Ende", W);
    Button5 = MakeButton(Panel2, "Button5", {38, 56, 75, 25}, "Reset", W);

    Panel3 = MakePanel(Panel2, "Panel3", {40, 144, 169, 65}, PanelColour, W);
    Label5 = MakeLabel(Panel3, "Label5", 48, 8, "Bahnkurve", L);
    RadioButton1 = MakeRadioButton(Panel3, "RadioButton1", {32, 32, 41, 17}, "ja", true);
    RadioButton2 = MakeRadioButton(Panel3, "RadioButton2", {88, 32, 57, 17}, "nein", false);

    Edit2 = MakeEdit(Panel2, "Edit2", {32, 456, 57, 22}, "", D, true);
    Edit3 = MakeEdit(Panel2, "Edit3", {104, 456, 57, 22}, "", D, true);
    Edit4 = MakeEdit(Panel2, "Edit4", {176, 456, 57, 22}, "", D, true);

    ScrollBar1 = Place(new QScrollBar(Qt::Horizontal, Panel2), "ScrollBar1", {28, 552, 205, 12});
    ScrollBar1->setRange(1, 100);
    ScrollBar1->setValue(25);
    // An arrow click and a click on the track beside the thumb both move the speed by one unit.
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    // Qt's scroll bar (6.4) inverts its arrow keys: the right arrow would move the thumb to the
    // left and slow the run down. Not inverted, right and up are faster, left and down slower.
    ScrollBar1->setInvertedControls(false);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);
    Panel2->setSunkenFrameAround(ScrollBar1);

    Panel4 = MakePanel(Panel2, "Panel4", {40, 216, 169, 89}, PanelColour, W);
    Label6 = MakeLabel(Panel4, "Label6", 48, 8, "Bahnebene", L);
    RadioButton3 =
        MakeRadioButton(Panel4, "RadioButton3", {32, 32, 113, 17}, "nicht gekippt", true);
    RadioButton4 = MakeRadioButton(Panel4, "RadioButton4", {32, 56, 113, 17}, "gekippt", false);

    Panel5 = MakePanel(Panel2, "Panel5", {40, 312, 169, 89}, PanelColour, L);
    Label7 = new QLabel(QStringLiteral("Velkara"), Panel5); // in the panel's font
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->move(48, 8);
    Label7->adjustSize();
    CheckBox1 = MakeCheckBox(Panel5, "CheckBox1", {16, 32, 137, 17}, "vor dem 26.9.2022");
    CheckBox2 = MakeCheckBox(Panel5, "CheckBox2", {16, 56, 129, 17}, "nach dem 26.9.2022");

    // One blank after the colon here; the start-up Reset writes the readout with two.
    Edit1 = MakeEdit(Panel2, "Edit1", {32, 480, 73, 19}, " Stunden: 23", W, false);
    Button7 = MakeButton(Panel2, "Button7", {40, 88, 169, 25}, "Info", W);

    Panel6 = MakePanel(client_, "Panel6", {16, 16, 986, 641}, PanelColour, W);
    const JpegDecodeResult infoPage = DecodeJpeg(InfoPageJpeg, InfoPageJpegSize);
    Image5 = Place(new PictureBox(Panel6, infoPage.image), "Image5", {0, 32, 986, 536});
    Button6 = MakeButton(Panel6, "Button6", {424, 584, 113, 33}, "Simulation", D);
}

// On a display that Qt scales (a device pixel ratio above 1: QT_SCALE_FACTOR, or the screen's own
// scale rounded down to a whole number) the layout, its fonts and its controls grow with the scale,
// but the view does not: it stays 640 x 640 device pixels, 320 x 320 layout units at a ratio of 2,
// and shows Frame pixel for pixel. Growing with the layout, it would show each frame pixel as a
// block of 2 x 2 screen pixels, no longer the frame as composed. The side panel keeps its gap to
// the view, so nothing overlaps, and the info panel, which grows with the layout, still covers
// both. Runs again when the window is shown and whenever it moves to another screen.
void TForm1::fitViewToDisplay() {
    const int span = LayoutSpan(ViewSize, devicePixelRatioF());
    if (Panel1->size() == QSize(span, span))
        return;
    for (QWidget* part : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
                          static_cast<QWidget*>(Image2), static_cast<QWidget*>(Image4),
                          static_cast<QWidget*>(PaintBox1)})
        part->resize(span, span);
    Panel2->move(Panel1->x() + span + ViewGap, Panel2->y());
}

// Tab enters each panel at its place in its parent's order; the radio buttons take part only while
// selected (TabStopWhileChecked), and hidden controls are passed over.
void TForm1::orderTabStops() {
    QWidget* const order[] = {Button1,      Button4,   Button3,   Button2, Button5,    RadioButton1,
                              RadioButton2, Edit2,     Edit3,     Edit4,   ScrollBar1, RadioButton3,
                              RadioButton4, CheckBox1, CheckBox2, Edit1,   Button7,    Button6};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::connectHandlers() {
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
    resize(RestoredWidth, RestoredHeight);
    const QScreen* screen = this->screen();
    if (!screen) {
        move(RestoredLeft, RestoredTop);
        return;
    }
    const QRect available = screen->availableGeometry();
    const int left = std::clamp(RestoredLeft, available.left(),
                                std::max(available.left(), available.right() + 1 - RestoredWidth));
    const int top = std::clamp(RestoredTop, available.top(),
                               std::max(available.top(), available.bottom() + 1 - RestoredHeight));
    move(left, top);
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
    default:
        break;
    }
    return handled;
}

void TForm1::closeEvent(QCloseEvent* event) {
    Paused = false;
    Stopped = true;
    event->accept();
    Terminate();
}

// --- Handlers ---

void TForm1::FormCreate() {
    Background = &Image1->picture(); // matches "ja" and "nicht gekippt", selected at start
    Stopped = false;
    Paused = false;
    CreateFrame(PaintBox1->surfaceSize().width(), PaintBox1->surfaceSize().height(), *Background);
}

void TForm1::FormActivate() {
    ProcessMessages();
    Button5Click();
}

void TForm1::Button1Click() {
    if (TerminateRequested)
        return; // a click read ahead of the close: a fresh run would keep the closed program going
    ShowDate(static_cast<double>(ImpactEpoch));
    Paused = false;
    SetVisible(Button4, false);
    SetVisible(Button3, true);
    Stopped = false;
    StepCount = 0;
    SetUpOrbits();
    SelectBackground();
    if (LoopActive)
        return; // the active loop, back from its event pump, carries on as this fresh run
    LoopActive = true;
    RunLoop();
    LoopActive = false;
}

void TForm1::Button2Click() {
    Paused = false;
    Stopped = true;
    close();
}

void TForm1::Button3Click() {
    SwapInPlace(Button3, Button4);
    Paused = true;
}

void TForm1::Button4Click() {
    SwapInPlace(Button4, Button3);
    Paused = false;
}

void TForm1::Button5Click() {
    Stopped = true;
    ShowDate(static_cast<double>(ImpactEpoch));
    SetText(Edit1, ImpactHourText);
    Paused = false;
    SetVisible(Button4, false);
    SetVisible(Button3, true);
    SetUpOrbits();
    SelectBackground();
    OrbitRadius(PreImpactOrbit);
    const ScreenPoint pre = ProjectToScreen(PreImpactOrbit.r, PreImpactOrbit.phi, Tilt);
    OrbitRadius(PostImpactOrbit);
    const ScreenPoint post = ProjectToScreen(PostImpactOrbit.r, PostImpactOrbit.phi, Tilt);
    ComposeFrame(true, pre, true, post); // both markers, whatever the check boxes say
}

void TForm1::Button6Click() {
    SetVisible(Panel6, false);
    ProcessMessages(); // repaints what the info panel uncovered
    PresentFrame();
}

void TForm1::Button7Click() {
    SetVisible(Panel6, true);
    Panel6->raise();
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
