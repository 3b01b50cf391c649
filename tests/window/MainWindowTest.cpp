// The main window: its components, layout, keyboard order, the option groups, the speed bar, the
// text setter, the first activation and the info panel.

#include "Controls.h"
#include "Frame.h"
#include "Layout.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowPictures.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <array>
#include <future>
#include <memory>
#include <string_view>
#include <utility>

namespace {

// The class that shows each kind of component.
// clang-format off
constexpr struct {
    ComponentKind kind;
    const char* className;
} Classes[] = {
    {ComponentKind::Panel,       "Panel"},
    {ComponentKind::PictureBox,  "PictureBox"},
    {ComponentKind::PaintBox,    "PaintBox"},
    {ComponentKind::Label,       "QLabel"},
    {ComponentKind::Button,      "QPushButton"},
    {ComponentKind::RadioButton, "QRadioButton"},
    {ComponentKind::CheckBox,    "QCheckBox"},
    {ComponentKind::Edit,        "EditField"},
    {ComponentKind::ScrollBar,   "QScrollBar"},
};
// clang-format on

const char* classOf(ComponentKind kind) {
    for (const auto& [k, className] : Classes)
        if (k == kind)
            return className;
    return "";
}

// What each font key stands for: character height [pixel], weight and text colour.
struct FontLook {
    int pixelSize;
    bool bold;
    QColor colour;
};

FontLook lookOf(FontKey key) {
    switch (key) {
    case FontKey::None:
    case FontKey::Window:
        return {11, false, Qt::black};
    case FontKey::Heading:
        return {13, true, Qt::white};
    case FontKey::Option:
        return {13, false, Qt::white};
    case FontKey::Emphasis:
        return {13, true, Qt::black};
    }
    return {};
}

QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    return {};
}

// The palette role a kind of component draws its text in.
QPalette::ColorRole textRoleOf(const QWidget* widget) {
    if (qobject_cast<const QPushButton*>(widget))
        return QPalette::ButtonText;
    if (qobject_cast<const QLineEdit*>(widget))
        return QPalette::Text;
    return QPalette::WindowText;
}

QColor colourAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Where on the speed bar to click, from the style's own layout of the bar.
QPoint pointOnBar(const QScrollBar* bar, QStyle::SubControl part) {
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
    void restoredWindow();
    void scrollBarsWhenSmaller();
    void minimumFollowsWhatIsShown_data();
    void minimumFollowsWhatIsShown();
    void initialStates();
    void picturesMadeOncePerProcess();
    void panelsAndFields();
    void tabOrder_data();
    void tabOrder();
    void optionGroups_data();
    void optionGroups();
    void speedBar_data();
    void speedBar();
    void speedBarKeysAndWheel_data();
    void speedBarKeysAndWheel();
    void toolkitTextsInGerman();
    void textSetter_data();
    void textSetter();
    void textSetterCausesNoRepaint();
    void typingIntoReadouts();
    void showsThePicturesItIsHanded();
    void startUp();
    void firstActivationRunsOnce();
    void infoAndSimulation();
    void focusAfterSimulation_data();
    void focusAfterSimulation();
    void viewRepaintsFromFrame();
    void viewWindowFollowsWhatCanBeSeen_data();
    void viewWindowFollowsWhatCanBeSeen();
    void presentsPaintOnlyTheViewWindow();

private:
    QWidget* find(std::string_view name) const;

    std::unique_ptr<TForm1> form;
};

QWidget* MainWindowTest::find(std::string_view name) const {
    return componentOf(*form, name);
}

void MainWindowTest::components_data() {
    addComponentRows();
}

// The built window matches the layout table, row by row.
void MainWindowTest::components() {
    QFETCH(int, row);
    const Component& c = Components[std::size_t(row)];
    form = makeWindow(false);
    const QWidget* widget = find(c.name);
    QVERIFY(widget);

    QCOMPARE(widget->metaObject()->className(), classOf(c.kind));
    QCOMPARE(widget->parentWidget(), find(c.parent));
    const QRect laidOut = toQRect(c.geometry);
    QCOMPARE(widget->pos(), laidOut.topLeft());
    if (c.sizedToText) {
        QCOMPARE(widget->size(), widget->sizeHint());
    } else if (c.kind == ComponentKind::RadioButton || c.kind == ComponentKind::CheckBox) {
        // Never clipped: at least the laid-out width, and wide enough for the caption.
        QVERIFY(widget->width() >= laidOut.width());
        QVERIFY(widget->width() >= widget->sizeHint().width());
        QCOMPARE(widget->height(), laidOut.height());
    } else {
        QCOMPARE(widget->size(), laidOut.size());
    }
    QCOMPARE(widget->isHidden(), !c.shownAtStart);
    if (const auto* option = qobject_cast<const QAbstractButton*>(widget);
        option && option->isCheckable())
        QCOMPARE(option->isChecked(), c.checkedAtStart);

    QCOMPARE(textOf(widget), toQString(c.text));
    if (c.font != FontKey::None) {
        const FontLook look = lookOf(c.font);
        QCOMPARE(widget->font().pixelSize(), look.pixelSize);
        QCOMPARE(widget->font().bold(), look.bold);
        // The face really is there, not a fallback.
        QCOMPARE(QFontInfo(widget->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(widget->palette().color(textRoleOf(widget)), look.colour);
    }
}

void MainWindowTest::stacking() {
    form = makeWindow(false);
    for (const char* parent :
         {"Form1", "Panel1", "Panel2", "Panel3", "Panel4", "Panel5", "Panel6"}) {
        QStringList expected;
        for (const Component& c : Components)
            if (c.parent == parent)
                expected << toQString(c.name);
        QStringList actual; // bottom to top
        for (const QObject* child : find(parent)->children())
            if (child->isWidgetType())
                actual << child->objectName();
        QCOMPARE(actual, expected);
    }
}

void MainWindowTest::window() {
    form = makeWindow(false);
    QCOMPARE(form->windowTitle(), QStringLiteral("Velkara-Asteroid"));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(65, 65, 65));
    QCOMPARE(form->font().pixelSize(), 11);
    // The client area holds what the components reach, so that scroll bars appear exactly when
    // the window is smaller.
    QSize reach;
    for (const Component& c : Components) {
        const QRect place = toQRect(*clientRect(c.name));
        reach = reach.expandedTo(QSize(place.right() + 1, place.bottom() + 1));
    }
    QCOMPARE(reach, QSize(ContentWidth, ContentHeight));
    QCOMPARE(form->clientArea()->minimumSize(), reach);

    form->showMaximized();
    QVERIFY(form->isMaximized());
    const QImage shown = form->grab().toImage();
    QCOMPARE(colourAt(shown, shown.width() - 1, shown.height() - 1), QColor(65, 65, 65));
}

// Restored, the window measures its laid-out outer size as the window system reports it, and lies
// where the screen lets it be seen.
void MainWindowTest::restoredWindow() {
    form = makeWindow(true);
    form->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect outer = form->windowHandle()->frameGeometry();
    QCOMPARE(outer.size(), QSize(1220, 1082));
    QVERIFY(form->screen()->availableGeometry().contains(outer.topLeft()));
}

void MainWindowTest::scrollBarsWhenSmaller() {
    form = makeWindow(false);
    auto* area = form->findChild<QScrollArea*>();
    QVERIFY(area);
    QCOMPARE(area->frameShape(), QFrame::NoFrame);
    form->resize(QSize(ContentWidth, ContentHeight) - QSize(100, 60));
    form->show();
    QCoreApplication::processEvents();
    QVERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());
    form->resize(QSize(ContentWidth, ContentHeight) + QSize(10, 10));
    QCoreApplication::processEvents();
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
}

void MainWindowTest::minimumFollowsWhatIsShown_data() {
    QTest::addColumn<bool>("infoShown");
    QTest::addColumn<int>("width"); // of the window, which is that of the client area [pixel]
    QTest::addColumn<bool>("scrollBar");
    // Hidden, the info panel takes no room: the side panel ends at 664 + 257 = 921.
    QTest::newRow("info hidden, 920") << false << 920 << true;
    QTest::newRow("info hidden, 921") << false << 921 << false;
    QTest::newRow("info hidden, 960") << false << 960 << false;
    QTest::newRow("info hidden, 1001") << false << 1001 << false;
    // Shown, it reaches 16 + 986 = 1002.
    QTest::newRow("info shown, 960") << true << 960 << true;
    QTest::newRow("info shown, 1001") << true << 1001 << true;
    QTest::newRow("info shown, 1002") << true << 1002 << false;
}

// A horizontal scroll bar appears exactly when what is shown does not fit: the info panel counts
// only while it is shown.
void MainWindowTest::minimumFollowsWhatIsShown() {
    QFETCH(bool, infoShown);
    QFETCH(int, width);
    QFETCH(bool, scrollBar);
    form = makeWindow(false);
    form->show();
    form->activateFirstTime();
    if (!infoShown)
        clickWidget(form->Button6);
    // Tall enough that no vertical scroll bar narrows the area.
    form->resize(width, ContentHeight + 40);
    QCoreApplication::processEvents();
    const auto* area = form->findChild<QScrollArea*>();
    QCOMPARE(area->horizontalScrollBar()->isVisible(), scrollBar);
    QCOMPARE(area->verticalScrollBar()->isVisible(), false);
    QCOMPARE(form->clientArea()->minimumSize(),
             QSize(infoShown ? ContentWidth : 921, ContentHeight));

    // Back and forth: the minimum follows every change.
    clickWidget(infoShown ? form->Button6 : form->Button7);
    QCoreApplication::processEvents();
    QCOMPARE(form->clientArea()->minimumSize(),
             QSize(infoShown ? 921 : ContentWidth, ContentHeight));
    QCOMPARE(area->horizontalScrollBar()->isVisible(), width < (infoShown ? 921 : ContentWidth));
}

void MainWindowTest::initialStates() {
    form = makeWindow(false);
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
    QCOMPARE(QSize(Frame.width, Frame.height), QSize(ViewSize, ViewSize));
    QVERIFY(Frame.pixels == form->Image1->picture().pixels);
}

// A window built again shows the pictures the first one made, from the same memory, and they are
// still the backgrounds the picture code makes.
void MainWindowTest::picturesMadeOncePerProcess() {
    const auto picturesOf = [](const TForm1& window) {
        return std::array{&window.Image1->picture(), &window.Image2->picture(),
                          &window.Image4->picture(), &window.Image5->picture()};
    };
    form = makeWindow(false);
    const auto first = picturesOf(*form);
    form.reset();
    form = makeWindow(false);
    QVERIFY(picturesOf(*form) == first);
    const std::pair<const PictureBox*, BackgroundKind> backgrounds[] = {
        {form->Image1, BackgroundKind::CurvesFaceOn},
        {form->Image2, BackgroundKind::DiscOnly},
        {form->Image4, BackgroundKind::CurvesTilted},
    };
    for (const auto& [box, kind] : backgrounds)
        QVERIFY2(box->picture().pixels == makeBackground(kind).pixels,
                 qPrintable(box->objectName()));
}

// What the panels, the edit fields and the info page look like, read back from the painted window.
void MainWindowTest::panelsAndFields() {
    form = makeWindow(true);
    const QImage side = form->Panel2->grab().toImage();
    const QColor panel(60, 60, 60);
    // Below the speed bar, the lowest of the side panel's controls.
    QCOMPARE(colourAt(side, side.width() / 2, side.height() - 3), panel);
    // The raised bevel: light along the top and left, darker along the bottom and right.
    const int top = colourAt(side, side.width() / 2, 0).lightness();
    const int bottom = colourAt(side, side.width() / 2, side.height() - 1).lightness();
    QCOMPARE(colourAt(side, 0, side.height() / 2).lightness(), top);
    QCOMPARE(colourAt(side, side.width() - 1, side.height() / 2).lightness(), bottom);
    QVERIFY(top > bottom);
    QVERIFY(bottom > panel.lightness());
    // A sunken frame around the speed bar: dark above it, light below.
    const QRect bar = form->ScrollBar1->geometry();
    QVERIFY(colourAt(side, bar.center().x(), bar.top() - 1).lightness() <
            colourAt(side, bar.center().x(), bar.bottom() + 1).lightness());

    // Edit fields: a flat black border one pixel wide on a white ground.
    const QImage field = form->Edit4->grab().toImage();
    QCOMPARE(colourAt(field, 0, 0), QColor(Qt::black));
    QCOMPARE(colourAt(field, field.width() - 1, field.height() - 1), QColor(Qt::black));
    QCOMPARE(colourAt(field, field.width() - 2, 1), QColor(Qt::white));

    // The info page: a picture shorter than its box; the panel shows above the box and below the
    // picture.
    const QImage info = form->Panel6->grab().toImage();
    const QRect box = form->Image5->geometry();
    const int pictureBottom = box.top() + form->Image5->picture().height - 1;
    QVERIFY(pictureBottom < box.bottom());
    QCOMPARE(colourAt(info, box.center().x(), box.top() / 2), panel);
    QCOMPARE(colourAt(info, box.center().x(), box.bottom()), panel);
    QVERIFY(colourAt(info, box.center().x(), pictureBottom) != panel);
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
    form = makeWindow(true);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    for (const QString& name : commands)
        clickWidget(find(name.toStdString()));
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
    form = makeWindow(true);
    clickWidget(form->Button6);
    countPresents();

    QWidget* button = find(clicked.toStdString());
    if (arrowKey != 0) {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(arrowKey));
    } else {
        clickWidget(button);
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
    form = makeWindow(true);
    clickWidget(form->Button6);
    QScrollBar* bar = form->ScrollBar1;
    bar->setValue(start);
    QTest::mouseClick(bar, Qt::LeftButton, {}, pointOnBar(bar, part));
    QCOMPARE(bar->value(), expected);
}

void MainWindowTest::speedBarKeysAndWheel_data() {
    QTest::addColumn<int>("key");     // 0: the wheel
    QTest::addColumn<QPoint>("turn"); // the wheel's angle [1/8 degree]
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("asQtDefault"); // moves as Qt's own horizontal scroll bar moves
    // From 50. Right is faster, left slower, as the bar is drawn; Qt's own bar turns these two
    // round.
    QTest::newRow("Left") << int(Qt::Key_Left) << QPoint() << 49 << false;
    QTest::newRow("Right") << int(Qt::Key_Right) << QPoint() << 51 << false;
    // Every other key and the wheel as Qt's scroll bar has them: up slower, down faster.
    QTest::newRow("Up") << int(Qt::Key_Up) << QPoint() << 49 << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << QPoint() << 51 << true;
    QTest::newRow("PgUp") << int(Qt::Key_PageUp) << QPoint() << 49 << true;
    QTest::newRow("PgDn") << int(Qt::Key_PageDown) << QPoint() << 51 << true;
    QTest::newRow("Home") << int(Qt::Key_Home) << QPoint() << 1 << true;
    QTest::newRow("End") << int(Qt::Key_End) << QPoint() << 100 << true;
    QTest::newRow("wheel up") << 0 << QPoint(0, 120) << 49 << true;
    QTest::newRow("wheel down") << 0 << QPoint(0, -120) << 51 << true;
    QTest::newRow("wheel left") << 0 << QPoint(120, 0) << 49 << true;
    QTest::newRow("wheel right") << 0 << QPoint(-120, 0) << 51 << true;
}

void MainWindowTest::speedBarKeysAndWheel() {
    QFETCH(int, key);
    QFETCH(QPoint, turn);
    QFETCH(int, expected);
    QFETCH(bool, asQtDefault);
    form = makeWindow(true);
    clickWidget(form->Button6);
    QScrollBar qtDefault(Qt::Horizontal);
    qtDefault.resize(form->ScrollBar1->size());
    for (QScrollBar* bar : {form->ScrollBar1, &qtDefault}) {
        bar->setRange(1, 100);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setValue(50);
        if (key != 0) {
            QTest::keyClick(bar, Qt::Key(key));
        } else {
            const QPointF at = QRectF(bar->rect()).center();
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), turn, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(bar, &wheel);
        }
    }
    QCOMPARE(form->ScrollBar1->value(), expected);
    QCOMPARE(form->ScrollBar1->value() == qtDefault.value(), asQtDefault);
}

// The toolkit's own texts (the edit fields' and the speed bar's context menus) are German, from
// Qt's translations, which start-up loads.
void MainWindowTest::toolkitTextsInGerman() {
    loadToolkitTranslations();
    form = makeWindow(true);
    const std::unique_ptr<QMenu> menu(form->Edit1->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    QVERIFY2(texts.contains(QStringLiteral("Kopieren")), qPrintable(texts.join(", ")));
    QVERIFY2(texts.contains(QStringLiteral("Alles auswählen")), qPrintable(texts.join(", ")));
    QCOMPARE(QCoreApplication::translate("QScrollBar", "Scroll here"),
             QStringLiteral("Hierher scrollen"));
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
    form = makeWindow(false);
    EditField* edit = form->Edit1;
    edit->clear();
    QTest::keyClicks(edit, before); // typed, so that there is an undo history to keep
    if (!before.isEmpty())
        edit->setSelection(1, 3);
    const bool undoBefore = edit->isUndoAvailable();
    QSignalSpy textChanged(edit, &QLineEdit::textChanged);
    QSignalSpy selectionChanged(edit, &QLineEdit::selectionChanged);

    setTextIfChanged(edit, std::string_view(written.constData(), written.size()));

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
    form = makeWindow(true);
    clickWidget(form->Button6);
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    form->Edit2->installEventFilter(&counter);

    setTextIfChanged(form->Edit2, "26");
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    setTextIfChanged(form->Edit2, "27"); // the counter does see a real change
    QCoreApplication::processEvents();
    QVERIFY(counter.paints > 0);
}

// The hour field takes typing until the next Reset (or step); the date fields take none.
void MainWindowTest::typingIntoReadouts() {
    form = makeWindow(true);
    clickWidget(form->Button6);
    QTest::keyClicks(form->Edit2, QStringLiteral("1"));
    QCOMPARE(form->Edit2->text(), QStringLiteral("26"));
    QTest::keyClicks(form->Edit1, QStringLiteral("1"));
    QCOMPARE(form->Edit1->text(), QStringLiteral(" Stunden:  231"));
    clickWidget(form->Button5);
    QCOMPARE(form->Edit1->text(), QStringLiteral(" Stunden:  23"));
}

// The window shows the pictures start-up hands it, each in its own box, the very pixels handed
// (not a copy, not one made elsewhere), and wears the icon handed. Pictures of one plain colour
// each, none of them a real background, tell every box from every other.
void MainWindowTest::showsThePicturesItIsHanded() {
    const auto ready = [](auto value) {
        std::promise<decltype(value)> made;
        made.set_value(std::move(value));
        return made.get_future().share();
    };
    const QRgb iconColour = qRgb(0, 128, 128);
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(iconColour);
    const WindowPictures handed{
        .icon = ready(icon),
        .curvesFaceOn = ready(RgbImage(ViewSize, ViewSize, rgbPixel(10, 0, 0))),
        .discOnly = ready(RgbImage(ViewSize, ViewSize, rgbPixel(0, 20, 0))),
        .curvesTilted = ready(RgbImage(ViewSize, ViewSize, rgbPixel(0, 0, 30))),
        .infoPage = ready(RgbImage(986, 530, rgbPixel(40, 40, 40))),
        .infoPage2x = ready(RgbImage(1972, 1060, rgbPixel(50, 50, 50))),
        .maker = {},
    };
    form = std::make_unique<TForm1>(handed);

    // box | picture handed for it
    const std::pair<PictureBox*, const std::shared_future<RgbImage>*> boxes[] = {
        {form->Image1, &handed.curvesFaceOn},
        {form->Image2, &handed.discOnly},
        {form->Image4, &handed.curvesTilted},
        {form->Image5, &handed.infoPage},
    };
    for (const auto& [box, picture] : boxes)
        QVERIFY2(&box->picture() == &picture->get(), qPrintable(box->objectName()));
    // FormCreate made Frame from Image1's picture.
    QCOMPARE(Background, &handed.curvesFaceOn.get());
    QCOMPARE(frameImage().pixel(320, 320), qRgb(10, 0, 0));
    QCOMPARE(form->windowIcon().pixmap(32, 32).toImage().pixel(0, 0), iconColour);
}

// What the program shows once started: the info panel over everything, the readouts and the reset
// frame already in place underneath.
void MainWindowTest::startUp() {
    form = makeWindow(true);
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
    const std::vector<OffPixel> markers = pixelsOffBackground();
    QVERIFY(markers.size() > 100);
    for (const OffPixel& pixel : markers) {
        const int dx = pixel.at.x() - 570;
        const int dy = pixel.at.y() - 320;
        QVERIFY2(dx * dx + dy * dy <= 15 * 15, "marker pixel far from (570, 320)");
        QCOMPARE(pixel.colour, PostImpactRed);
    }
    QCOMPARE(Frame.at(570, 334), PostImpactRed); // the ring's first pixel, straight below

    QVERIFY(!viewShowsFrame(*form)); // covered by the info panel
    clickWidget(form->Button6);
    QVERIFY(viewShowsFrame(*form));
}

void MainWindowTest::firstActivationRunsOnce() {
    form = makeWindow(true);
    QTest::keyClicks(form->Edit1, QStringLiteral("x"));
    const QString typed = form->Edit1->text();
    countPresents();

    form->activateFirstTime();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
    QCoreApplication::processEvents();

    QCOMPARE(form->Edit1->text(), typed); // no second Reset
    QCOMPARE(PresentCount, 0);
}

void MainWindowTest::infoAndSimulation() {
    form = makeWindow(true);
    countPresents();
    clickWidget(form->Button6);
    QVERIFY(form->Panel6->isHidden());
    QCOMPARE(PresentCount, 1);
    QVERIFY(viewShowsFrame(*form));

    clickWidget(form->Button7);
    QVERIFY(form->Panel6->isVisible());
    QCOMPARE(form->clientArea()->children().last(), form->Panel6); // above view and side panel
    clickWidget(form->Button6);
    clickWidget(form->Button7);
    clickWidget(form->Button7); // "Info" while shown changes nothing
    QVERIFY(form->Panel6->isVisible());
    QCOMPARE(PresentCount, 2);
}

void MainWindowTest::focusAfterSimulation_data() {
    QTest::addColumn<bool>("byKey"); // "Simulation" by the space bar, else by a click
    QTest::addColumn<bool>("duringRun");
    QTest::newRow("key, at start-up") << true << false;
    QTest::newRow("click, at start-up") << false << false;
    QTest::newRow("key, during a run") << true << true;
    QTest::newRow("click, during a run") << false << true;
}

// Once "Simulation" has hidden the info panel, the space bar goes to "Info": it neither starts a
// run nor restarts one from the impact, which would lose the run's progress.
void MainWindowTest::focusAfterSimulation() {
    QFETCH(bool, byKey);
    QFETCH(bool, duringRun);
    form = makeWindow(true);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Shows the info panel (unless it is) and leaves it through "Simulation".
    const auto simulation = [&] {
        clickWidget(form->Button7);
        if (byKey) {
            form->Button6->setFocus(Qt::TabFocusReason);
            QTest::keyClick(form->Button6, Qt::Key_Space);
        } else {
            clickWidget(form->Button6);
        }
        QVERIFY(form->Panel6->isHidden());
    };

    if (!duringRun) {
        simulation();
        QWidget* const focused = QApplication::focusWidget();
        StepCount = 0;
        bool started = false;
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            started = StepCount > 0; // only a run counts steps
            if (started)
                clickWidget(form->Button5); // ends it
        });
        QTest::keyClick(focused, Qt::Key_Space);
        QCoreApplication::processEvents();
        QVERIFY(!started);
        QCOMPARE(focused, form->Button7);
        return;
    }

    // 0: running; 1: leaving the info page (event pumps nest here); 2: watching the run go on;
    // 3: ended by "Reset".
    int phase = 0;
    std::int64_t stepsAtSpace = 0;
    QWidget* focused = nullptr;
    bool restarted = false;
    const bool ended = runWhile(*form, [&] {
        if (phase == 0 && StepCount >= 1000) {
            phase = 1;
            simulation();
            focused = QApplication::focusWidget();
            stepsAtSpace = StepCount;
            QTest::keyClick(focused, Qt::Key_Space);
            restarted = StepCount < stepsAtSpace; // a fresh run starts from zero
            phase = 2;
        } else if (phase == 2 && StepCount >= stepsAtSpace + 100) {
            phase = 3;
            clickWidget(form->Button5);
        }
    });
    QVERIFY(ended);
    QVERIFY(!restarted);
    QCOMPARE(phase, 3); // the run went on
    QCOMPARE(focused ? focused->objectName() : QString(), QStringLiteral("Button7"));
}

// Frame is the only copy of what the view shows: any repaint the window system asks for comes
// from it, pixel for pixel.
void MainWindowTest::viewRepaintsFromFrame() {
    form = makeWindow(true);
    clickWidget(form->Button6);
    QCOMPARE(form->PaintBox1->devicePixelRatio(), 1);
    QCOMPARE(form->PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32), frameImage());

    // A frame drawn into Frame but not presented shows only when the window repaints the view.
    for (int x = 200; x < 400; ++x)
        Frame.set(x, 300, PreImpactBlue);
    QVERIFY(!viewShowsFrame(*form));
    form->PaintBox1->update();
    QCoreApplication::processEvents();
    QVERIFY(viewShowsFrame(*form));
}

void MainWindowTest::viewWindowFollowsWhatCanBeSeen_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QSize>("windowSize"); // empty: maximised
    QTest::addColumn<bool>("scrolledToEnd");
    QTest::addColumn<QRect>("part"); // of the drawing area that can be seen; empty: none
    const QRect whole(0, 0, ViewSize, ViewSize);
    QTest::newRow("info panel over the view") << QStringList{} << QSize() << false << QRect();
    QTest::newRow("Simulation") << QStringList{"Button6"} << QSize() << false << whole;
    QTest::newRow("Info again") << QStringList{"Button6", "Button7"} << QSize() << false << QRect();
    QTest::newRow("Info, Simulation")
        << QStringList{"Button6", "Button7", "Button6"} << QSize() << false << whole;
    // The client area (921 x 657) does not fit: both scroll bars, the view still whole at the
    // start, cut at the viewport's right and bottom edges when scrolled to the end.
    QTest::newRow("small window") << QStringList{"Button6"} << QSize(700, 600) << false << QRect();
    QTest::newRow("small window, scrolled")
        << QStringList{"Button6"} << QSize(700, 600) << true << QRect();
}

// The drawing area's own window lies exactly over the part of the area that can be seen, clipped
// by the scrolled viewport like any widget, and is hidden while the info panel covers the view:
// being a window, it would otherwise lie above the panel.
void MainWindowTest::viewWindowFollowsWhatCanBeSeen() {
    QFETCH(QStringList, clicks);
    QFETCH(QSize, windowSize);
    QFETCH(bool, scrolledToEnd);
    QFETCH(QRect, part);
    form = makeWindow(true);
    for (const QString& name : clicks)
        clickWidget(form->findChild<QWidget*>(name));
    auto* area = form->findChild<QScrollArea*>();
    if (windowSize.isValid()) {
        form->showNormal();
        form->resize(windowSize);
        QCoreApplication::processEvents();
        QVERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        if (scrolledToEnd) {
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        // What the viewport leaves of the area, in the area's coordinates.
        const QPoint areaAt = form->PaintBox1->mapTo(form.get(), QPoint(0, 0));
        const QRect viewport(area->viewport()->mapTo(form.get(), QPoint(0, 0)),
                             area->viewport()->size());
        part = QRect(areaAt, form->PaintBox1->size()).intersected(viewport).translated(-areaAt);
        QCOMPARE(part.topLeft() != QPoint(0, 0), scrolledToEnd);
        QVERIFY(part != form->PaintBox1->rect());
    }

    AreaWindow* own = form->PaintBox1->shownWindow();
    QCOMPARE(own != nullptr, !part.isEmpty());
    QCOMPARE(viewShowsFrame(*form), !part.isEmpty());
    // A present shows the new frame at once, without the event loop, wherever the view can be
    // seen.
    for (int x = 200; x < 400; ++x)
        Frame.set(x, 300, PreImpactBlue);
    PresentFrame();
    QCOMPARE(viewShowsFrame(*form), !part.isEmpty());
    if (!own)
        return;
    QCOMPARE(own->parent(), form->windowHandle());
    QCOMPARE(own->geometry(),
             QRect(form->PaintBox1->mapTo(form.get(), part.topLeft()), part.size()));
    // It takes no input: a click on the view reaches the widgets.
    QVERIFY(own->flags().testFlag(Qt::WindowTransparentForInput));
}

// A present paints and flushes the view's own window and nothing else: the widgets, and with them
// the top-level window's backing store, are left alone. Covered by the info panel, the view takes
// the frame when it is uncovered.
void MainWindowTest::presentsPaintOnlyTheViewWindow() {
    form = makeWindow(true);
    clickWidget(form->Button6);
    QVERIFY(form->PaintBox1->shownWindow());

    int widgetPaints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&widgetPaints);
    form->PaintBox1->installEventFilter(&counter);

    for (int frame = 0; frame < 3; ++frame) {
        for (int x = 200; x < 400; ++x)
            Frame.set(x, 300 + frame, PreImpactBlue);
        PresentFrame();
        QVERIFY(viewShowsFrame(*form));
    }
    QCoreApplication::processEvents();
    QCOMPARE(widgetPaints, 0);

    clickWidget(form->Button7);
    QVERIFY(!form->PaintBox1->shownWindow());
    for (int x = 200; x < 400; ++x)
        Frame.set(x, 310, PostImpactRed);
    PresentFrame();
    QVERIFY(!viewShowsFrame(*form));
    form->Panel6->hide(); // uncovered without another present
    QCoreApplication::processEvents();
    QVERIFY(viewShowsFrame(*form));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
