// What assistive technology learns about the window (names, roles, descriptions, labels, the view's
// description following the options) and that the keyboard alone reaches and works every command.

#include "Controls.h"
#include "Layout.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

QAccessibleInterface* interfaceOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// The commands a row runs first, by mouse.
void clickAll(TForm1& form, const QStringList& names) {
    for (const QString& name : names)
        clickWidget(form.findChild<QWidget*>(name));
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { form.reset(); }

    void names_data();
    void names();
    void everyComponentNamed();
    void namesAsTheTableHasThem();
    void viewDescription_data();
    void viewDescription();
    void viewDescriptionDuringRun_data();
    void viewDescriptionDuringRun();
    void keyboard_data();
    void keyboard();

private:
    std::unique_ptr<TForm1> form;
};

namespace {

// One row of the committed table of accessible names (tests/results/accessible-names.tsv).
struct NamedControl {
    QString component;
    QString name;
    QString group; // "-": the window itself
    QString qtRole;
};

QList<NamedControl> namedControls() {
    QFile file(QStringLiteral(VELKARA_RESULTS_DIR "/accessible-names.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QList<NamedControl> rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 6)
            qFatal("accessible-names.tsv: %s", qPrintable(line));
        rows.append({fields[0], fields[1], fields[2], fields[3]});
    }
    return rows;
}

// The label that names a field or the speed bar: the sibling label right above it, with nothing
// between them. Null when the nearest sibling above is no label.
const Component* labelAbove(const Component& field) {
    const LayoutRect& f = field.geometry;
    const Component* nearest = nullptr;
    for (const Component& c : Components) {
        const LayoutRect& r = c.geometry;
        const bool above = r.top + r.height <= f.top;
        const bool overlaps = r.left < f.left + f.width && f.left < r.left + r.width;
        if (c.parent == field.parent && above && overlaps &&
            (!nearest || r.top + r.height > nearest->geometry.top + nearest->geometry.height))
            nearest = &c;
    }
    return nearest && nearest->kind == ComponentKind::Label ? nearest : nullptr;
}

// The heading of an option group (a panel that holds options or check boxes): the label it holds.
// Null for any other panel.
const Component* headingOf(const Component& panel) {
    const Component* label = nullptr;
    bool options = false;
    for (const Component& c : Components) {
        if (c.parent != panel.name)
            continue;
        if (c.kind == ComponentKind::Label)
            label = &c;
        options =
            options || c.kind == ComponentKind::RadioButton || c.kind == ComponentKind::CheckBox;
    }
    return options ? label : nullptr;
}

// What a description says, in a word, of what the control does.
// clang-format off
constexpr struct {
    std::string_view component;
    const char* word;
} InDescription[] = {
    {"PaintBox1",    "roter Ring"},
    {"Image1",       "verdeckt"},
    {"Button1",      "Startet"},
    {"Button3",      "Hält"},
    {"Button4",      "fort"},
    {"Button2",      "Beendet"},
    {"Button5",      "Einschlagpunkt"},
    {"Button7",      "Infoseite"},
    {"RadioButton1", "einblenden"},
    {"RadioButton2", "ausblenden"},
    {"RadioButton3", "senkrecht"},
    {"RadioButton4", "78 Grad"},
    {"CheckBox1",    "blauen Ring"},
    {"CheckBox2",    "roten Ring"},
    {"Edit2",        "Datums"},
    {"Edit3",        "Datums"},
    {"Edit4",        "Datums"},
    {"Edit1",        "Uhrzeit"},
    {"ScrollBar1",   "0,004 Sekunden"},
    {"Image5",       "Umlaufdauer"},
    {"Button6",      "Infoseite"},
};
// clang-format on

} // namespace

void AccessibilityTest::names_data() {
    // Labels are no controls of their own: they name others.
    addComponentRows([](const Component& c) { return c.kind != ComponentKind::Label; });
}

// The rules behind the names: buttons, options and check boxes are named by their captions; a
// field or the speed bar by the label above it, which a screen reader reads with it; an option
// group by its heading. Descriptions say in German what the control does.
void AccessibilityTest::names() {
    QFETCH(int, row);
    const Component& c = Components[std::size_t(row)];
    form = makeWindow(true);
    QAccessibleInterface* iface = interfaceOf(componentOf(*form, c.name));
    QVERIFY(iface);

    const QString name = iface->text(QAccessible::Name);
    QVERIFY(!name.trimmed().isEmpty());
    switch (c.kind) {
    case ComponentKind::Button:
    case ComponentKind::RadioButton:
    case ComponentKind::CheckBox:
        QCOMPARE(name, toQString(c.text));
        break;
    case ComponentKind::Edit:
    case ComponentKind::ScrollBar:
        if (const Component* label = labelAbove(c)) {
            QCOMPARE(name, toQString(label->text));
            QAccessibleInterface* labelFace = interfaceOf(componentOf(*form, label->name));
            bool labelled = false;
            for (const auto& [other, relation] : iface->relations(QAccessible::Label))
                labelled = labelled || other == labelFace;
            QVERIFY2(labelled, "not labelled by the label above it");
        }
        break;
    case ComponentKind::Panel:
        if (const Component* heading = headingOf(c))
            QCOMPARE(name, toQString(heading->text));
        break;
    default:
        break;
    }

    for (const auto& [component, word] : InDescription)
        if (component == c.name) {
            const QString description = iface->text(QAccessible::Description);
            QVERIFY2(description.contains(QString::fromUtf8(word), Qt::CaseInsensitive),
                     qPrintable(description + " lacks " + word));
        }
}

// Every control as the committed table has it, the table the page's tests and the screen reader's
// read too: its name, its role and the group it lies in; and no control of the window is missing
// from the table.
void AccessibilityTest::namesAsTheTableHasThem() {
    form = makeWindow(true);
    const QList<NamedControl> rows = namedControls();
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    for (const NamedControl& row : rows) {
        const QByteArray what = row.component.toUtf8();
        QWidget* widget = form->findChild<QWidget*>(row.component);
        QVERIFY2(widget, what.constData());
        QAccessibleInterface* iface = interfaceOf(widget);
        QCOMPARE(iface->text(QAccessible::Name), row.name);
        bool known = false;
        const int role = roles.keyToValue(row.qtRole.toUtf8().constData(), &known);
        QVERIFY2(known, qPrintable(row.qtRole));
        QCOMPARE(int(iface->role()), role);
        QAccessibleInterface* parent = iface->parent();
        QVERIFY2(parent, what.constData());
        if (row.group == u"-")
            QCOMPARE(parent->object(), form->clientArea()); // the window's client area
        else
            QCOMPARE(parent->text(QAccessible::Name), row.group);
    }
    for (const Component& c : Components) {
        const bool listed = std::any_of(rows.begin(), rows.end(), [&c](const NamedControl& row) {
            return row.component == toQString(c.name);
        });
        QVERIFY2(listed == (c.kind != ComponentKind::Label), c.name.data());
    }
}

// Whatever is added to the window later: no component reaches a screen reader without a name.
void AccessibilityTest::everyComponentNamed() {
    form = makeWindow(true);
    const QList<QWidget*> components = form->clientArea()->findChildren<QWidget*>();
    QCOMPARE(components.size(), 36);
    for (QWidget* widget : components)
        QVERIFY2(!interfaceOf(widget)->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(widget->objectName()));
}

void AccessibilityTest::viewDescription_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // At start: "ja", "nicht gekippt", both moons ticked.
    QTest::newRow("at start") << QStringList{}
                              << QStringList{"Quorvath", "senkrecht", "Bahnkurven eingeblendet",
                                             "blauer Ring", "roter Ring"}
                              << QStringList{"gekippt", "ausgeblendet"};
    QTest::newRow("nein") << QStringList{"RadioButton2"}
                          << QStringList{"Bahnkurven ausgeblendet", "senkrecht"}
                          << QStringList{"eingeblendet"};
    QTest::newRow("nein, then ja again")
        << QStringList{"RadioButton2", "RadioButton1"} << QStringList{"Bahnkurven eingeblendet"}
        << QStringList{"ausgeblendet"};
    QTest::newRow("gekippt") << QStringList{"RadioButton4"}
                             << QStringList{"um 78 Grad gekippt", "Bahnkurven eingeblendet"}
                             << QStringList{"senkrecht"};
    QTest::newRow("gekippt, no curves")
        << QStringList{"RadioButton4", "RadioButton2"} << QStringList{"gekippt", "ausgeblendet"}
        << QStringList{"senkrecht", "eingeblendet"};
    QTest::newRow("pre-impact moon only")
        << QStringList{"CheckBox2"} << QStringList{"Nur der blaue Ring"}
        << QStringList{"roter Ring", "zweimal"};
    QTest::newRow("post-impact moon only")
        << QStringList{"CheckBox1"} << QStringList{"Nur der rote Ring"}
        << QStringList{"blauer Ring", "zweimal"};
    QTest::newRow("no moon") << QStringList{"CheckBox1", "CheckBox2"} << QStringList{"Keiner"}
                             << QStringList{"blauer Ring", "roter Ring"};
    QTest::newRow("no moon, then both again")
        << QStringList{"CheckBox1", "CheckBox2", "CheckBox1", "CheckBox2"} << QStringList{"zweimal"}
        << QStringList{"Keiner", "Nur"};
}

void AccessibilityTest::viewDescription() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    form = makeWindow(true);
    clickWidget(form->Button6);
    clickAll(*form, clicks);
    const QString description = interfaceOf(form->PaintBox1)->text(QAccessible::Description);
    for (const QString& text : present)
        QVERIFY2(description.contains(text), qPrintable(description + " lacks " + text));
    for (const QString& text : absent)
        QVERIFY2(!description.contains(text), qPrintable(description + " has " + text));
}

void AccessibilityTest::viewDescriptionDuringRun_data() {
    QTest::addColumn<QString>("clickedMidRun"); // empty: the options stay as they are
    QTest::addColumn<QString>("expected");
    QTest::newRow("options unchanged") << ""
                                       << "senkrecht";
    QTest::newRow("gekippt mid-run") << "RadioButton4"
                                     << "um 78 Grad gekippt";
    QTest::newRow("moon unticked mid-run") << "CheckBox1"
                                           << "Nur der rote Ring";
}

// The description follows the options at once during a run, and is not rewritten by the steps:
// the stored text is still the very same string (shared data) unless an option changed.
void AccessibilityTest::viewDescriptionDuringRun() {
    QFETCH(QString, clickedMidRun);
    QFETCH(QString, expected);
    form = makeWindow(true);
    clickWidget(form->Button6);
    const QString before = form->PaintBox1->accessibleDescription();

    constexpr std::int64_t Steps = 2000; // four compositions
    bool clicked = clickedMidRun.isEmpty();
    QString seenAfterClick;
    const bool ended = runWhile(*form, [&] {
        if (!clicked && StepCount >= Steps / 2) {
            clicked = true;
            clickWidget(form->findChild<QWidget*>(clickedMidRun));
            seenAfterClick = form->PaintBox1->accessibleDescription();
        }
        if (StepCount >= Steps)
            clickWidget(form->Button5);
    });
    QVERIFY(ended);
    QVERIFY(StepCount >= Steps);

    const QString after = form->PaintBox1->accessibleDescription();
    QVERIFY2(after.contains(expected), qPrintable(after));
    if (clickedMidRun.isEmpty()) {
        QCOMPARE(after.constData(), before.constData());
    } else {
        QCOMPARE(seenAfterClick, after);
        QVERIFY(after != before);
    }
}

namespace {

// What a row's key presses must have done.
enum class Effect {
    InfoHidden,
    InfoShown,
    RunStarted,
    Paused,
    Continued,
    ResetDone,
    Ended,
    NeinSelected,
    GekipptSelected,
    PreImpactUnticked,
    PostImpactUnticked,
    Faster,
    Slower,
};

} // namespace

void AccessibilityTest::keyboard_data() {
    QTest::addColumn<QStringList>("clicks"); // by mouse, before the keyboard takes over
    QTest::addColumn<QString>("target");     // reached with Tab from "Start"
    QTest::addColumn<QList<int>>("keys");    // then pressed on whatever has the focus
    QTest::addColumn<int>("effect");
    const QList<int> space{Qt::Key_Space};
    QTest::newRow("Simulation, info panel shown")
        << QStringList{} << "Button6" << space << int(Effect::InfoHidden);
    // At start the focus is on "Start", under the info panel; one step back is "Simulation".
    QTest::newRow("Simulation, one Shift+Tab from Start")
        << QStringList{} << "Button1" << QList<int>{Qt::Key_Backtab, Qt::Key_Space}
        << int(Effect::InfoHidden);
    QTest::newRow("Info") << QStringList{"Button6"} << "Button7" << space << int(Effect::InfoShown);
    QTest::newRow("Info, then Simulation by Tab")
        << QStringList{"Button6"} << "Button7"
        << QList<int>{Qt::Key_Space, Qt::Key_Tab, Qt::Key_Space} << int(Effect::InfoHidden);
    QTest::newRow("Start") << QStringList{"Button6"} << "Button1" << space
                           << int(Effect::RunStarted);
    QTest::newRow("Pause") << QStringList{"Button6"} << "Button3" << space << int(Effect::Paused);
    QTest::newRow("Weiter") << QStringList{"Button6", "Button3"} << "Button4" << space
                            << int(Effect::Continued);
    // The second press lands on "Weiter", which took the place and the focus of "Pause".
    QTest::newRow("Pause, then Weiter by the same key")
        << QStringList{"Button6"} << "Button3" << QList<int>{Qt::Key_Space, Qt::Key_Space}
        << int(Effect::Continued);
    QTest::newRow("Reset") << QStringList{"Button6"} << "Button5" << space
                           << int(Effect::ResetDone);
    QTest::newRow("Ende") << QStringList{"Button6"} << "Button2" << space << int(Effect::Ended);
    QTest::newRow("nein") << QStringList{"Button6"} << "RadioButton1" << QList<int>{Qt::Key_Right}
                          << int(Effect::NeinSelected);
    QTest::newRow("gekippt") << QStringList{"Button6"} << "RadioButton3" << QList<int>{Qt::Key_Down}
                             << int(Effect::GekipptSelected);
    QTest::newRow("vor dem 26.9.2022")
        << QStringList{"Button6"} << "CheckBox1" << space << int(Effect::PreImpactUnticked);
    QTest::newRow("nach dem 26.9.2022")
        << QStringList{"Button6"} << "CheckBox2" << space << int(Effect::PostImpactUnticked);
    // The thumb moves the way the arrow points.
    QTest::newRow("speed bar, right arrow") << QStringList{"Button6"} << "ScrollBar1"
                                            << QList<int>{Qt::Key_Right} << int(Effect::Faster);
    QTest::newRow("speed bar, left arrow") << QStringList{"Button6"} << "ScrollBar1"
                                           << QList<int>{Qt::Key_Left} << int(Effect::Slower);
}

void AccessibilityTest::keyboard() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, target);
    QFETCH(QList<int>, keys);
    QFETCH(int, effect);
    form = makeWindow(true);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    clickAll(*form, clicks);
    QTest::keyClicks(form->Edit1, QStringLiteral("x")); // for Reset to undo
    form->Button1->setFocus(Qt::TabFocusReason);

    QWidget* wanted = form->findChild<QWidget*>(target);
    QVERIFY(wanted);
    for (int presses = 0; QApplication::focusWidget() != wanted; ++presses) {
        QVERIFY2(presses < 20, qPrintable(target + " is not reached with Tab"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const auto press = [&keys] {
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    };

    switch (Effect(effect)) {
    case Effect::InfoHidden:
        press();
        QVERIFY(form->Panel6->isHidden());
        QVERIFY(viewShowsFrame(*form));
        break;
    case Effect::InfoShown:
        press();
        QVERIFY(form->Panel6->isVisible());
        break;
    case Effect::RunStarted: {
        const bool ended = runWhileStartedBy(press, *form, [this] {
            if (StepCount >= 10)
                clickWidget(form->Button5);
        });
        QVERIFY(ended);
        QVERIFY(StepCount >= 10);
        break;
    }
    case Effect::Paused:
        press();
        QVERIFY(Paused);
        QVERIFY(form->Button4->isVisible());
        QCOMPARE(QApplication::focusWidget(), form->Button4);
        break;
    case Effect::Continued:
        press();
        QVERIFY(!Paused);
        QVERIFY(form->Button3->isVisible());
        QCOMPARE(QApplication::focusWidget(), form->Button3);
        QVERIFY(!TerminateRequested);
        break;
    case Effect::ResetDone:
        press();
        QCOMPARE(form->Edit1->text(), QStringLiteral(" Stunden:  23"));
        break;
    case Effect::Ended:
        press();
        QVERIFY(TerminateRequested);
        QVERIFY(!form->isVisible());
        break;
    case Effect::NeinSelected:
        press();
        QVERIFY(form->RadioButton2->isChecked());
        break;
    case Effect::GekipptSelected:
        press();
        QVERIFY(form->RadioButton4->isChecked());
        break;
    case Effect::PreImpactUnticked:
        press();
        QVERIFY(!form->CheckBox1->isChecked());
        break;
    case Effect::PostImpactUnticked:
        press();
        QVERIFY(!form->CheckBox2->isChecked());
        break;
    case Effect::Faster:
        press();
        QCOMPARE(form->ScrollBar1->value(), 26);
        break;
    case Effect::Slower:
        press();
        QCOMPARE(form->ScrollBar1->value(), 24);
        break;
    }
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
