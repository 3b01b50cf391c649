// The main window: its components, layout, keyboard order, the option groups, the speed bar, the
// text setter, the first activation and the info panel.

#include "Controls.h"
#include "Frame.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <array>
#include <memory>

namespace {

constexpr int SizeOfText = -1;

// The window description, one row per component in the order its parent holds it (which is also
// the stacking order: later siblings lie above earlier ones).
struct ComponentRow {
    const char* name;
    const char* kind;   // class name
    const char* parent; // "Form1": the window's client area
    QRect geometry;     // in the parent; a size of SizeOfText: the size of the text in its font
    const char* text;   // nullptr: the component shows no text
    int pixelSize;      // font; 0: the component shows no text
    bool bold;
    bool whiteText;
    bool shown;
};

// clang-format off
constexpr std::array<ComponentRow, 36> Components{{
    // name           kind           parent    left, top, width, height                  text                  px  bold   white  shown
    {"Panel1",       "Panel",       "Form1",  {16, 16, 640, 640},                       nullptr,              11, false, false, true},
    {"Image1",       "PictureBox",  "Panel1", {0, 0, 640, 640},                         nullptr,               0, false, false, true},
    {"Image2",       "PictureBox",  "Panel1", {0, 0, 640, 640},                         nullptr,               0, false, false, false},
    {"Image4",       "PictureBox",  "Panel1", {0, 0, 640, 640},                         nullptr,               0, false, false, true},
    {"PaintBox1",    "PaintBox",    "Panel1", {0, 0, 640, 640},                         nullptr,               0, false, false, true},
    {"Panel2",       "Panel",       "Form1",  {664, 16, 257, 641},                      nullptr,              11, false, false, true},
    {"Label1",       "QLabel",      "Panel2", {44, 438, SizeOfText, SizeOfText},        "Tag",                13, true,  true,  true},
    {"Label2",       "QLabel",      "Panel2", {110, 438, SizeOfText, SizeOfText},       "Monat",              13, true,  true,  true},
    {"Label3",       "QLabel",      "Panel2", {186, 438, SizeOfText, SizeOfText},       "Jahr",               13, true,  true,  true},
    {"Label4",       "QLabel",      "Panel2", {33, 532, SizeOfText, SizeOfText},        "Simulationsgeschwindigkeit", 13, true, true, true},
    {"Button1",      "QPushButton", "Panel2", {38, 24, 75, 25},                         "Start",              13, true,  false, true},
    {"Button4",      "QPushButton", "Panel2", {134, 24, 75, 25},                        "Weiter",             11, false, false, false},
    {"Button3",      "QPushButton", "Panel2", {134, 24, 75, 25},                        "Pause",              11, false, false, true},
    {"Button2",      "QPushButton", "Panel2", {134, 56, 75, 25},                        "Ende",               11, false, false, true},
    {"Button5",      "QPushButton", "Panel2", {38, 56, 75, 25},                         "Reset",              11, false, false, true},
    {"Panel3",       "Panel",       "Panel2", {40, 144, 169, 65},                       nullptr,              11, false, false, true},
    {"Label5",       "QLabel",      "Panel3", {48, 8, SizeOfText, SizeOfText},          "Bahnkurve",          13, true,  true,  true},
    {"RadioButton1", "QRadioButton","Panel3", {32, 32, 41, 17},                         "ja",                 13, false, true,  true},
    {"RadioButton2", "QRadioButton","Panel3", {88, 32, 57, 17},                         "nein",               13, false, true,  true},
    {"Edit2",        "EditField",   "Panel2", {32, 456, 57, 22},                        "",                   13, true,  false, true},
    {"Edit3",        "EditField",   "Panel2", {104, 456, 57, 22},                       "",                   13, true,  false, true},
    {"Edit4",        "EditField",   "Panel2", {176, 456, 57, 22},                       "",                   13, true,  false, true},
    {"ScrollBar1",   "QScrollBar",  "Panel2", {28, 552, 205, 12},                       nullptr,               0, false, false, true},
    {"Panel4",       "Panel",       "Panel2", {40, 216, 169, 89},                       nullptr,              11, false, false, true},
    {"Label6",       "QLabel",      "Panel4", {48, 8, SizeOfText, SizeOfText},          "Bahnebene",          13, true,  true,  true},
    {"RadioButton3", "QRadioButton","Panel4", {32, 32, 113, 17},                        "nicht gekippt",      13, false, true,  true},
    {"RadioButton4", "QRadioButton","Panel4", {32, 56, 113, 17},                        "gekippt",            13, false, true,  true},
    {"Panel5",       "Panel",       "Panel2", {40, 312, 169, 89},                       nullptr,              13, true,  true,  true},
    {"Label7",       "QLabel",      "Panel5", {48, 8, SizeOfText, SizeOfText},          "Velkara",            13, true,  true,  true},
    {"CheckBox1",    "QCheckBox",   "Panel5", {16, 32, 137, 17},                        "vor dem 26.9.2022",  13, false, true,  true},
    {"CheckBox2",    "QCheckBox",   "Panel5", {16, 56, 129, 17},                        "nach dem 26.9.2022", 13, false, true,  true},
    {"Edit1",        "EditField",   "Panel2", {32, 480, 73, 19},                        " Stunden: 23",       11, false, false, true},
    {"Button7",      "QPushButton", "Panel2", {40, 88, 169, 25},                        "Info",               11, false, false, true},
    {"Panel6",       "Panel",       "Form1",  {16, 16, 986, 641},                       nullptr,              11, false, false, true},
    {"Image5",       "PictureBox",  "Panel6", {0, 32, 986, 536},                        nullptr,               0, false, false, true},
    {"Button6",      "QPushButton", "Panel6", {424, 584, 113, 33},                      "Simulation",         13, true,  false, true},
}};
// clang-format on

QString TextOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    return {};
}

// The palette role a kind of component draws its text in.
QPalette::ColorRole TextRoleOf(const QWidget* widget) {
    if (qobject_cast<const QPushButton*>(widget))
        return QPalette::ButtonText;
    if (qobject_cast<const QLineEdit*>(widget))
        return QPalette::Text;
    return QPalette::WindowText;
}

QColor PixelOf(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Where on the speed bar to click, from the style's own layout of the bar.
QPoint PointOnBar(const QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { form.reset(); }

    void components_data();
    void components();
    void stacking();
    void window();
    void scrollBarsWhenSmaller();
    void initialStates();
    void panelsAndFields();
    void tabOrder_data();
    void tabOrder();
    void optionGroups_data();
    void optionGroups();
    void speedBar_data();
    void speedBar();
    void textSetter_data();
    void textSetter();
    void textSetterCausesNoRepaint();
    void typingIntoReadouts();
    void startUp();
    void firstActivationRunsOnce();
    void infoAndSimulation();
    void viewRepaintsFromFrame();

private:
    QWidget* find(const char* name) const;

    std::unique_ptr<TForm1> form;
};

QWidget* MainWindowTest::find(const char* name) const {
    if (qstrcmp(name, "Form1") == 0)
        return form->clientArea();
    return form->findChild<QWidget*>(QString::fromUtf8(name));
}

void MainWindowTest::components_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(Components.size()); ++i)
        QTest::newRow(Components[i].name) << i;
}

void MainWindowTest::components() {
    QFETCH(int, row);
    const ComponentRow& c = Components[row];
    form = MakeWindow(false);
    const QWidget* widget = find(c.name);
    QVERIFY2(widget, c.name);

    QCOMPARE(widget->metaObject()->className(), c.kind);
    QCOMPARE(widget->parentWidget(), find(c.parent));
    QCOMPARE(widget->pos(), c.geometry.topLeft());
    QSize size = c.geometry.size();
    if (size.width() == SizeOfText)
        size = widget->sizeHint();
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))
        size.setWidth(qMax(size.width(), widget->sizeHint().width())); // never clipped
    QCOMPARE(widget->size(), size);
    QCOMPARE(widget->isHidden(), !c.shown);

    if (c.text)
        QCOMPARE(TextOf(widget), QString::fromUtf8(c.text));
    if (c.pixelSize != 0) {
        QCOMPARE(widget->font().pixelSize(), c.pixelSize);
        QCOMPARE(widget->font().bold(), c.bold);
        // The face really is there, not a fallback.
        QCOMPARE(QFontInfo(widget->font()).family(), QStringLiteral("Liberation Sans"));
        const QColor expected = c.whiteText ? QColor(Qt::white) : QColor(Qt::black);
        QCOMPARE(widget->palette().color(TextRoleOf(widget)), expected);
    }
}

void MainWindowTest::stacking() {
    form = MakeWindow(false);
    for (const char* parent :
         {"Form1", "Panel1", "Panel2", "Panel3", "Panel4", "Panel5", "Panel6"}) {
        QStringList expected;
        for (const ComponentRow& c : Components)
            if (qstrcmp(c.parent, parent) == 0)
                expected << QString::fromUtf8(c.name);
        QStringList actual; // bottom to top
        for (const QObject* child : find(parent)->children())
            if (child->isWidgetType())
                actual << child->objectName();
        QCOMPARE(actual, expected);
    }
}

void MainWindowTest::window() {
    form = MakeWindow(false);
    QCOMPARE(form->windowTitle(), QStringLiteral("Velkara-Asteroid"));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(65, 65, 65));
    QCOMPARE(form->font().pixelSize(), 11);
    QVERIFY(!form->windowIcon().isNull());
    QCOMPARE(form->clientArea()->minimumSize(), QSize(1002, 657));
    // The restored window: its laid-out size, wherever the screen lets it be seen.
    QCOMPARE(form->size(), QSize(1220, 1082));
    const QRect available = form->screen()->availableGeometry();
    QVERIFY(available.contains(form->pos()));

    form->showMaximized();
    QVERIFY(form->isMaximized());
    const QImage shown = form->grab().toImage();
    QCOMPARE(PixelOf(shown, shown.width() - 1, shown.height() - 1), QColor(65, 65, 65));
}

void MainWindowTest::scrollBarsWhenSmaller() {
    form = MakeWindow(false);
    auto* area = form->findChild<QScrollArea*>();
    QVERIFY(area);
    QCOMPARE(area->frameShape(), QFrame::NoFrame);
    form->resize(900, 600);
    form->show();
    QCoreApplication::processEvents();
    QVERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());
    form->resize(1010, 670);
    QCoreApplication::processEvents();
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
}

void MainWindowTest::initialStates() {
    form = MakeWindow(false);
    QVERIFY(form->RadioButton1->isChecked());
    QVERIFY(!form->RadioButton2->isChecked());
    QVERIFY(form->RadioButton3->isChecked());
    QVERIFY(!form->RadioButton4->isChecked());
    QVERIFY(form->CheckBox1->isChecked());
    QVERIFY(form->CheckBox2->isChecked());
    QVERIFY(form->Edit2->isReadOnly());
    QVERIFY(form->Edit3->isReadOnly());
    QVERIFY(form->Edit4->isReadOnly());
    QVERIFY(!form->Edit1->isReadOnly());
    const QScrollBar* bar = form->ScrollBar1;
    QCOMPARE(bar->orientation(), Qt::Horizontal);
    QCOMPARE(bar->minimum(), 1);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 25);
    // Set up by the window's creation, nothing shown yet.
    QVERIFY(!Stopped);
    QVERIFY(!Paused);
    QCOMPARE(Background, &form->Image1->picture());
    QCOMPARE(QSize(Frame.width, Frame.height), QSize(640, 640));
    QVERIFY(Frame.pixels == form->Image1->picture().pixels);
}

// What the panels, the edit fields and the info page look like, read back from the painted window.
void MainWindowTest::panelsAndFields() {
    form = MakeWindow(true);
    const QImage side = form->Panel2->grab().toImage();
    const QColor panel(60, 60, 60);
    QCOMPARE(PixelOf(side, 5, 620), panel);
    // The raised bevel: light along the top and left, darker along the bottom and right.
    const int top = PixelOf(side, 100, 0).lightness();
    const int bottom = PixelOf(side, 100, side.height() - 1).lightness();
    QCOMPARE(PixelOf(side, 0, 100).lightness(), top);
    QCOMPARE(PixelOf(side, side.width() - 1, 100).lightness(), bottom);
    QVERIFY(top > bottom);
    QVERIFY(bottom > panel.lightness());
    // A sunken frame around the speed bar: dark above it, light below.
    const QRect bar = form->ScrollBar1->geometry();
    QVERIFY(PixelOf(side, bar.center().x(), bar.top() - 1).lightness() <
            PixelOf(side, bar.center().x(), bar.bottom() + 1).lightness());

    // Edit fields: a flat black border one pixel wide on a white ground.
    const QImage field = form->Edit4->grab().toImage();
    QCOMPARE(PixelOf(field, 0, 0), QColor(Qt::black));
    QCOMPARE(PixelOf(field, field.width() - 1, field.height() - 1), QColor(Qt::black));
    QCOMPARE(PixelOf(field, field.width() - 2, 1), QColor(Qt::white));

    // The info page: 530 rows of picture in a box of 536; the panel shows below it.
    const QImage info = form->Panel6->grab().toImage();
    QCOMPARE(PixelOf(info, 10, 10), panel);
    QCOMPARE(PixelOf(info, 500, 32 + 533), panel);
    QVERIFY(PixelOf(info, 500, 32 + 529) != panel);
}

void MainWindowTest::tabOrder_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("stops");
    const QStringList sideStart{"Button1",   "Button3",   "Button2", "Button5",    "RadioButton1",
                                "Edit2",     "Edit3",     "Edit4",   "ScrollBar1", "RadioButton3",
                                "CheckBox1", "CheckBox2", "Edit1",   "Button7"};
    QTest::newRow("info panel shown") << QStringList{} << sideStart + QStringList{"Button6"};
    QTest::newRow("info panel hidden") << QStringList{"Button6"} << sideStart;
    QStringList otherOptions = sideStart;
    otherOptions.replace(otherOptions.indexOf("RadioButton1"), "RadioButton2");
    otherOptions.replace(otherOptions.indexOf("RadioButton3"), "RadioButton4");
    QTest::newRow("other options selected")
        << QStringList{"Button6", "RadioButton2", "RadioButton4"} << otherOptions;
    QStringList paused = sideStart;
    paused.replace(paused.indexOf("Button3"), "Button4");
    QTest::newRow("Weiter shown") << QStringList{"Button6", "Button3"} << paused;
}

// Tab walks the tab stops in order and comes back to the first; the radio buttons count only while
// selected, hidden controls not at all.
void MainWindowTest::tabOrder() {
    QFETCH(QStringList, commands);
    QFETCH(QStringList, stops);
    form = MakeWindow(true);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    for (const QString& name : commands)
        Click(find(name.toUtf8().constData()));
    form->Button1->setFocus(Qt::TabFocusReason);

    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, stops + QStringList{stops.first()});
}

void MainWindowTest::optionGroups_data() {
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("arrowKey");    // 0: a mouse click; else this key on the selected button
    QTest::addColumn<int>("handlerRuns"); // frames presented: each handler presents one
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("tilt");
    QTest::addColumn<QString>("background");
    // Selections at start: "ja", "nicht gekippt" (Image1, face-on).
    QTest::newRow("nein") << "RadioButton2" << 0 << 1 << QStringList{"RadioButton2", "RadioButton3"}
                          << 90 << "Image2";
    QTest::newRow("gekippt") << "RadioButton4" << 0 << 1
                             << QStringList{"RadioButton1", "RadioButton4"} << 12 << "Image4";
    QTest::newRow("ja, already selected")
        << "RadioButton1" << 0 << 0 << QStringList{"RadioButton1", "RadioButton3"} << 90
        << "Image1";
    QTest::newRow("nicht gekippt, already selected")
        << "RadioButton3" << 0 << 0 << QStringList{"RadioButton1", "RadioButton3"} << 90
        << "Image1";
    QTest::newRow("arrow key to nein")
        << "RadioButton1" << int(Qt::Key_Right) << 1 << QStringList{"RadioButton2", "RadioButton3"}
        << 90 << "Image2";
    QTest::newRow("arrow key to gekippt")
        << "RadioButton3" << int(Qt::Key_Down) << 1 << QStringList{"RadioButton1", "RadioButton4"}
        << 12 << "Image4";
}

void MainWindowTest::optionGroups() {
    QFETCH(QString, clicked);
    QFETCH(int, arrowKey);
    QFETCH(int, handlerRuns);
    QFETCH(QStringList, selected);
    QFETCH(int, tilt);
    QFETCH(QString, background);
    form = MakeWindow(true);
    Click(form->Button6);
    CountPresents();

    QWidget* button = find(clicked.toUtf8().constData());
    if (arrowKey != 0) {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(arrowKey));
    } else {
        Click(button);
    }

    QCOMPARE(PresentCount, handlerRuns);
    QStringList actual;
    for (const QRadioButton* button : form->findChildren<QRadioButton*>())
        if (button->isChecked())
            actual << button->objectName();
    actual.sort();
    QCOMPARE(actual, selected);
    QCOMPARE(Tilt, tilt);
    const auto* picture = form->findChild<PictureBox*>(background);
    QCOMPARE(Background, &picture->picture());
    if (handlerRuns > 0) // the handler shows the bare background at once
        QVERIFY(Frame.pixels == picture->picture().pixels);
}

void MainWindowTest::speedBar_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QStyle::SubControl>("part");
    QTest::addColumn<int>("expected");
    QTest::newRow("left arrow at 1") << 1 << QStyle::SC_ScrollBarSubLine << 1;
    QTest::newRow("right arrow at 100") << 100 << QStyle::SC_ScrollBarAddLine << 100;
    QTest::newRow("left arrow") << 25 << QStyle::SC_ScrollBarSubLine << 24;
    QTest::newRow("right arrow") << 25 << QStyle::SC_ScrollBarAddLine << 26;
    QTest::newRow("track left of the thumb") << 50 << QStyle::SC_ScrollBarSubPage << 49;
    QTest::newRow("track right of the thumb") << 50 << QStyle::SC_ScrollBarAddPage << 51;
}

void MainWindowTest::speedBar() {
    QFETCH(int, start);
    QFETCH(QStyle::SubControl, part);
    QFETCH(int, expected);
    form = MakeWindow(true);
    Click(form->Button6);
    QScrollBar* bar = form->ScrollBar1;
    bar->setValue(start);
    QTest::mouseClick(bar, Qt::LeftButton, {}, PointOnBar(bar, part));
    QCOMPARE(bar->value(), expected);
}

void MainWindowTest::textSetter_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("changes");
    QTest::newRow("same text") << " Stunden:  23" << QByteArray(" Stunden:  23") << false;
    QTest::newRow("next hour") << " Stunden:  23" << QByteArray(" Stunden:  0") << true;
    QTest::newRow("same text but one blank")
        << " Stunden:  23" << QByteArray(" Stunden: 23") << true;
    QTest::newRow("empty field, empty text") << "" << QByteArray("") << false;
}

// Writing the text a field shows leaves it untouched: selection, cursor, undo, no signal.
void MainWindowTest::textSetter() {
    QFETCH(QString, before);
    QFETCH(QByteArray, written);
    QFETCH(bool, changes);
    form = MakeWindow(false);
    EditField* edit = form->Edit1;
    edit->clear();
    QTest::keyClicks(edit, before); // typed, so that there is an undo history to keep
    if (!before.isEmpty())
        edit->setSelection(1, 3);
    const bool undoBefore = edit->isUndoAvailable();
    QSignalSpy textChanged(edit, &QLineEdit::textChanged);
    QSignalSpy selectionChanged(edit, &QLineEdit::selectionChanged);

    SetText(edit, std::string_view(written.constData(), written.size()));

    QCOMPARE(edit->text(), QString::fromLatin1(written));
    QCOMPARE(textChanged.count(), changes ? 1 : 0);
    if (!changes) {
        QCOMPARE(selectionChanged.count(), 0);
        QCOMPARE(edit->selectionStart(), before.isEmpty() ? -1 : 1);
        QCOMPARE(edit->isUndoAvailable(), undoBefore);
    }
}

// The run writes every readout at every step; an unchanged text must not even repaint its field.
void MainWindowTest::textSetterCausesNoRepaint() {
    form = MakeWindow(true);
    Click(form->Button6);
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    form->Edit2->installEventFilter(&counter);

    SetText(form->Edit2, "26");
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    SetText(form->Edit2, "27"); // the counter does see a real change
    QCoreApplication::processEvents();
    QVERIFY(counter.paints > 0);
}

// The hour field takes typing until the next Reset (or step); the date fields take none.
void MainWindowTest::typingIntoReadouts() {
    form = MakeWindow(true);
    Click(form->Button6);
    QTest::keyClicks(form->Edit2, QStringLiteral("1"));
    QCOMPARE(form->Edit2->text(), QStringLiteral("26"));
    QTest::keyClicks(form->Edit1, QStringLiteral("1"));
    QCOMPARE(form->Edit1->text(), QStringLiteral(" Stunden:  231"));
    Click(form->Button5);
    QCOMPARE(form->Edit1->text(), QStringLiteral(" Stunden:  23"));
}

// What the program shows once started: the info panel over everything, the readouts and the reset
// frame already in place underneath.
void MainWindowTest::startUp() {
    form = MakeWindow(true);
    QVERIFY(form->isMaximized());
    QVERIFY(form->Panel6->isVisible());
    QCOMPARE(form->focusWidget(), form->Button1);
    QCOMPARE(form->Edit2->text(), QStringLiteral("26"));
    QCOMPARE(form->Edit3->text(), QStringLiteral("9"));
    QCOMPARE(form->Edit4->text(), QStringLiteral("2022"));
    QCOMPARE(form->Edit1->text(), QStringLiteral(" Stunden:  23"));
    QVERIFY(form->Button3->isVisible());
    QVERIFY(!form->Button4->isVisible());

    // Both moons at the impact point, face-on (570, 320): the red ring lies exactly over the blue.
    const std::vector<OffPixel> markers = PixelsOffBackground();
    QVERIFY(markers.size() > 100);
    for (const OffPixel& pixel : markers) {
        const int dx = pixel.at.x() - 570;
        const int dy = pixel.at.y() - 320;
        QVERIFY2(dx * dx + dy * dy <= 15 * 15, "marker pixel far from (570, 320)");
        QCOMPARE(pixel.colour, PostImpactRed);
    }
    QCOMPARE(Frame.at(570, 334), PostImpactRed); // the ring's first pixel, straight below

    QVERIFY(!ViewShowsFrame(*form)); // covered by the info panel
    Click(form->Button6);
    QVERIFY(ViewShowsFrame(*form));
}

void MainWindowTest::firstActivationRunsOnce() {
    form = MakeWindow(true);
    QTest::keyClicks(form->Edit1, QStringLiteral("x"));
    const QString typed = form->Edit1->text();
    CountPresents();

    form->activateFirstTime();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
    QCoreApplication::processEvents();

    QCOMPARE(form->Edit1->text(), typed); // no second Reset
    QCOMPARE(PresentCount, 0);
}

void MainWindowTest::infoAndSimulation() {
    form = MakeWindow(true);
    CountPresents();
    Click(form->Button6);
    QVERIFY(form->Panel6->isHidden());
    QCOMPARE(PresentCount, 1);
    QVERIFY(ViewShowsFrame(*form));

    Click(form->Button7);
    QVERIFY(form->Panel6->isVisible());
    QCOMPARE(form->clientArea()->children().last(), form->Panel6); // above view and side panel
    Click(form->Button6);
    Click(form->Button7);
    Click(form->Button7); // "Info" while shown changes nothing
    QVERIFY(form->Panel6->isVisible());
    QCOMPARE(PresentCount, 2);
}

// Frame is the only copy of what the view shows: any repaint the window system asks for comes
// from it, pixel for pixel.
void MainWindowTest::viewRepaintsFromFrame() {
    form = MakeWindow(true);
    Click(form->Button6);
    QCOMPARE(form->PaintBox1->devicePixelRatio(), 1);
    QCOMPARE(form->PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32), FrameImage());

    // A frame drawn into Frame but not presented shows only when the window repaints the view.
    for (int x = 200; x < 400; ++x)
        Frame.set(x, 300, PreImpactBlue);
    QVERIFY(!ViewShowsFrame(*form));
    form->PaintBox1->update();
    QCoreApplication::processEvents();
    QVERIFY(ViewShowsFrame(*form));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
