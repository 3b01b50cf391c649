// What assistive technology learns about the window (names, roles, descriptions, labels, the view's
// description following the options) and that the keyboard alone reaches and works every command.

#include "Controls.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <cstdint>
#include <memory>

namespace {

QAccessibleInterface* InterfaceOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// The commands a row runs first, by mouse.
void ClickAll(TForm1& form, const QStringList& names) {
    for (const QString& name : names)
        Click(form.findChild<QWidget*>(name));
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { form.reset(); }

    void names_data();
    void names();
    void everyComponentNamed();
    void viewDescription_data();
    void viewDescription();
    void viewDescriptionDuringRun_data();
    void viewDescriptionDuringRun();
    void keyboard_data();
    void keyboard();

private:
    std::unique_ptr<TForm1> form;
};

void AccessibilityTest::names_data() {
    QTest::addColumn<QString>("component");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inDescription"); // empty: no description asked for
    QTest::addColumn<QString>("label");         // the label that names it, if any

    // Names are the captions; readouts and speed bar take the text of the label above them, the
    // option panels their headings. Descriptions say in German what the control does.
    struct Row {
        const char* component;
        QAccessible::Role role;
        const char* name;
        const char* inDescription;
        const char* label;
    };
    // clang-format off
    const Row rows[] = {
        // component      role                      name                           in description        label
        {"Panel1",       QAccessible::Grouping,    "Ansicht",                     "",                   ""},
        {"PaintBox1",    QAccessible::Graphic,     "Quorvath und Velkara",        "roter Ring",         ""},
        {"Image1",       QAccessible::Graphic,     "Hintergrund mit Bahnkurven",  "verdeckt",           ""},
        {"Panel2",       QAccessible::Grouping,    "Steuerung",                   "",                   ""},
        {"Button1",      QAccessible::Button,      "Start",                       "Startet",            ""},
        {"Button3",      QAccessible::Button,      "Pause",                       "Hält",               ""},
        {"Button4",      QAccessible::Button,      "Weiter",                      "fort",               ""},
        {"Button2",      QAccessible::Button,      "Ende",                        "Beendet",            ""},
        {"Button5",      QAccessible::Button,      "Reset",                       "Einschlagpunkt",     ""},
        {"Button7",      QAccessible::Button,      "Info",                        "Infoseite",          ""},
        {"Panel3",       QAccessible::Grouping,    "Bahnkurve",                   "",                   ""},
        {"RadioButton1", QAccessible::RadioButton, "ja",                          "einblenden",         ""},
        {"RadioButton2", QAccessible::RadioButton, "nein",                        "ausblenden",         ""},
        {"Panel4",       QAccessible::Grouping,    "Bahnebene",                   "",                   ""},
        {"RadioButton3", QAccessible::RadioButton, "nicht gekippt",               "senkrecht",          ""},
        {"RadioButton4", QAccessible::RadioButton, "gekippt",                     "78 Grad",            ""},
        {"Panel5",       QAccessible::Grouping,    "Velkara",                     "",                   ""},
        {"CheckBox1",    QAccessible::CheckBox,    "vor dem 26.9.2022",           "blauen Ring",        ""},
        {"CheckBox2",    QAccessible::CheckBox,    "nach dem 26.9.2022",          "roten Ring",         ""},
        {"Edit2",        QAccessible::EditableText,"Tag",                         "Datums",             "Label1"},
        {"Edit3",        QAccessible::EditableText,"Monat",                       "Datums",             "Label2"},
        {"Edit4",        QAccessible::EditableText,"Jahr",                        "Datums",             "Label3"},
        {"Edit1",        QAccessible::EditableText,"Stunde",                      "Uhrzeit",            ""},
        {"ScrollBar1",   QAccessible::ScrollBar,   "Simulationsgeschwindigkeit",  "0,004 Sekunden",     "Label4"},
        {"Panel6",       QAccessible::Grouping,    "Info",                        "",                   ""},
        {"Image5",       QAccessible::Graphic,     "Infoseite: „Crashtest“ mit einem Asteroiden", "Umlaufdauer", ""},
        {"Button6",      QAccessible::Button,      "Simulation",                  "Infoseite",          ""},
    };
    // clang-format on
    for (const Row& row : rows)
        QTest::newRow(row.component)
            << QString::fromUtf8(row.component) << int(row.role) << QString::fromUtf8(row.name)
            << QString::fromUtf8(row.inDescription) << QString::fromUtf8(row.label);
}

void AccessibilityTest::names() {
    QFETCH(QString, component);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, inDescription);
    QFETCH(QString, label);
    form = MakeWindow(true);
    QWidget* widget = form->findChild<QWidget*>(component);
    QVERIFY(widget);
    QAccessibleInterface* iface = InterfaceOf(widget);
    QVERIFY(iface);

    QCOMPARE(iface->role(), QAccessible::Role(role));
    QCOMPARE(iface->text(QAccessible::Name), name);
    const QString description = iface->text(QAccessible::Description);
    if (!inDescription.isEmpty())
        QVERIFY2(description.contains(inDescription, Qt::CaseInsensitive),
                 qPrintable(description + " lacks " + inDescription));
    if (!label.isEmpty()) {
        QAccessibleInterface* labelFace = InterfaceOf(form->findChild<QLabel*>(label));
        bool labelled = false;
        for (const auto& [other, relation] : iface->relations(QAccessible::Label))
            labelled = labelled || other == labelFace;
        QVERIFY2(labelled, qPrintable(component + " is not labelled by " + label));
    }
}

// Whatever is added to the window later: no component reaches a screen reader without a name.
void AccessibilityTest::everyComponentNamed() {
    form = MakeWindow(true);
    const QList<QWidget*> components = form->clientArea()->findChildren<QWidget*>();
    QCOMPARE(components.size(), 36);
    for (QWidget* widget : components)
        QVERIFY2(!InterfaceOf(widget)->text(QAccessible::Name).trimmed().isEmpty(),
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
    form = MakeWindow(true);
    Click(form->Button6);
    ClickAll(*form, clicks);
    const QString description = InterfaceOf(form->PaintBox1)->text(QAccessible::Description);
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
    form = MakeWindow(true);
    Click(form->Button6);
    const QString before = form->PaintBox1->accessibleDescription();

    constexpr std::int64_t Steps = 2000; // four compositions
    bool clicked = clickedMidRun.isEmpty();
    QString seenAfterClick;
    const bool ended = RunWhile(*form, [&] {
        if (!clicked && StepCount >= Steps / 2) {
            clicked = true;
            Click(form->findChild<QWidget*>(clickedMidRun));
            seenAfterClick = form->PaintBox1->accessibleDescription();
        }
        if (StepCount >= Steps)
            Click(form->Button5);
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
    form = MakeWindow(true);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    ClickAll(*form, clicks);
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
        QVERIFY(ViewShowsFrame(*form));
        break;
    case Effect::InfoShown:
        press();
        QVERIFY(form->Panel6->isVisible());
        break;
    case Effect::RunStarted: {
        const bool ended = RunWhileStartedBy(press, *form, [this] {
            if (StepCount >= 10)
                Click(form->Button5);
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
