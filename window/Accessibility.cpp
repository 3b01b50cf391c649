#include "Accessibility.h"

#include "Controls.h"
#include "Unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QString>

namespace {

struct Naming {
    const char* component;
    const char* name;
    const char* description; // nullptr: the name says it all
};

// Buttons, options and check boxes are named by their captions, the readouts by the labels above
// them (the hour field has none: "Stunde"), the option panels by their headings.
// clang-format off
constexpr Naming Namings[] = {
    // component       name                           description
    {"Panel1",        "Ansicht",                     nullptr},
    {"Image1",        "Hintergrund mit Bahnkurven",  "Vorlage der Ansicht, von ihr verdeckt"},
    {"Image2",        "Hintergrund ohne Bahnkurven", "Vorlage der Ansicht, von ihr verdeckt"},
    {"Image4",        "Hintergrund mit gekippten Bahnkurven", "Vorlage der Ansicht, von ihr verdeckt"},
    {"PaintBox1",     "Quorvath und Velkara",        nullptr}, // described by describeView
    {"Panel2",        "Steuerung",                   nullptr},
    {"Button1",       "Start",                       "Startet die Simulation im Augenblick des Einschlags"},
    {"Button4",       "Weiter",                      "Setzt die angehaltene Simulation fort"},
    {"Button3",       "Pause",                       "Hält die Simulation an"},
    {"Button2",       "Ende",                        "Beendet das Programm"},
    {"Button5",       "Reset",                       "Beendet den Lauf und setzt beide Monde an den Einschlagpunkt zurück"},
    {"Panel3",        "Bahnkurve",                   nullptr},
    {"RadioButton1",  "ja",                          "Bahnkurven einblenden"},
    {"RadioButton2",  "nein",                        "Bahnkurven ausblenden"},
    {"Edit2",         "Tag",                         "Tag des simulierten Datums (UTC)"},
    {"Edit3",         "Monat",                       "Monat des simulierten Datums (UTC)"},
    {"Edit4",         "Jahr",                        "Jahr des simulierten Datums (UTC)"},
    {"ScrollBar1",    "Simulationsgeschwindigkeit",  "Simulierte Zeit je Rechenschritt: 0,004 Sekunden ganz links bis 0,4 Sekunden ganz rechts"},
    {"Panel4",        "Bahnebene",                   nullptr},
    {"RadioButton3",  "nicht gekippt",               "Blick senkrecht auf die Bahnebene"},
    {"RadioButton4",  "gekippt",                     "Bahnebene um 78 Grad gekippt"},
    {"Panel5",        "Velkara",                     nullptr},
    {"CheckBox1",     "vor dem 26.9.2022",           "Velkara auf der Bahn vor dem Einschlag zeichnen, als blauen Ring"},
    {"CheckBox2",     "nach dem 26.9.2022",          "Velkara auf der Bahn nach dem Einschlag zeichnen, als roten Ring"},
    {"Edit1",         "Stunde",                      "Stunde der simulierten Uhrzeit (UTC)"},
    {"Button7",       "Info",                        "Zeigt die Infoseite"},
    {"Panel6",        "Info",                        nullptr},
    {"Image5",        "Infoseite: „Crashtest“ mit einem Asteroiden",
     "Am 26.09.2022 um 23:14 UTC schlug die Raumsonde Kelvor mit rund 21 000 km/h auf dem "
     "Asteroiden Velkara ein, der den größeren Asteroiden Quorvath als eine Art Mond umkreist, "
     "etwa 11 Millionen Kilometer von der Erde entfernt. Der Versuch sollte zeigen, wie weit ein "
     "solcher Zusammenstoß die Bahn eines Asteroiden verändert, der der Erde gefährlich werden "
     "könnte. Er hat Velkaras Umlaufdauer von 42 918 Sekunden, knapp 12 Stunden, um etwa "
     "32 Minuten auf 40 998 Sekunden verkürzt, und aus der Kreisbahn mit dem Radius 1188,6 Meter "
     "ist eine schwach elliptische Bahn mit der großen Halbachse 1170,6 Meter und der "
     "Exzentrizität 0,01537 geworden. Die Simulation berechnet beide Bahnen: Der Abstand ist "
     "r gleich (1 minus e Quadrat) mal a, geteilt durch (1 plus e mal Kosinus phi), und der "
     "Winkel phi wächst mit der Rate 2 Pi durch T, mal (1 plus e mal Kosinus phi) zum Quadrat, "
     "geteilt durch die dritte Potenz der Wurzel aus (1 minus e Quadrat). Quorvath: Masse "
     "5,392 mal 10 hoch 11 Kilogramm, Durchmesser rund 780 Meter; Velkara: Masse 5 mal 10 hoch 9 "
     "Kilogramm, Durchmesser rund 164 Meter; Kelvor: Masse 570 Kilogramm."},
    {"Button6",       "Simulation",                  "Schließt die Infoseite und zeigt die Simulation"},
};
// clang-format on

// Labels that name a field or the speed bar below them: a screen reader reads them together.
constexpr struct {
    const char* label;
    const char* field;
} Labelling[] = {
    {"Label1", "Edit2"},
    {"Label2", "Edit3"},
    {"Label3", "Edit4"},
    {"Label4", "ScrollBar1"},
};

// Qt would report the panels as borders and the picture boxes and the drawing area as plain
// widgets; they are groups and graphics.
QAccessibleInterface* roleOf(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1StringView("Panel"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1StringView("PictureBox") || className == QLatin1StringView("PaintBox"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

// What the view shows with the given options, in German. The markers follow the check boxes from
// the next composition on; Reset always draws both.
QString viewDescriptionFor(bool curvesShown, bool tilted, bool preImpactShown,
                           bool postImpactShown) {
    QString text = QStringLiteral("Der Asteroid Quorvath als graue Scheibe in der Mitte, ");
    text += tilted ? QStringLiteral("die Bahnebene seines Mondes Velkara um 78 Grad gekippt. ")
                   : QStringLiteral("senkrecht von oben auf die Bahnebene seines Mondes Velkara "
                                    "gesehen. ");
    text += curvesShown ? QStringLiteral("Bahnkurven eingeblendet: blau die Kreisbahn vor dem "
                                         "Einschlag, rot die kürzere, schwach elliptische Bahn "
                                         "danach. ")
                        : QStringLiteral("Bahnkurven ausgeblendet. ");
    if (preImpactShown && postImpactShown)
        text += QStringLiteral("Velkara erscheint zweimal: als blauer Ring auf der Bahn vor dem "
                               "Einschlag am 26.9.2022 und als roter Ring auf der Bahn danach.");
    else if (preImpactShown)
        text += QStringLiteral("Nur der blaue Ring wird gezeichnet: Velkara auf der Bahn vor dem "
                               "Einschlag am 26.9.2022.");
    else if (postImpactShown)
        text += QStringLiteral("Nur der rote Ring wird gezeichnet: Velkara auf der Bahn nach dem "
                               "Einschlag am 26.9.2022.");
    else
        text += QStringLiteral("Keiner der beiden Monde wird gezeichnet.");
    return text;
}

void describeView(const TForm1& form) {
    const QString text =
        viewDescriptionFor(form.RadioButton1->isChecked(), form.RadioButton4->isChecked(),
                           form.CheckBox1->isChecked(), form.CheckBox2->isChecked());
    if (form.PaintBox1->accessibleDescription() != text)
        form.PaintBox1->setAccessibleDescription(text);
}

} // namespace

void describeForAssistiveTechnology(TForm1& form) {
    static const bool rolesInstalled = (QAccessible::installFactory(&roleOf), true);
    (void)rolesInstalled;

    for (const Naming& naming : Namings) {
        auto* widget = form.findChild<QWidget*>(QString::fromUtf8(naming.component));
        Q_ASSERT(widget);
        widget->setAccessibleName(QString::fromUtf8(naming.name));
        if (naming.description)
            widget->setAccessibleDescription(QString::fromUtf8(naming.description));
    }
    for (const auto& pair : Labelling)
        form.findChild<QLabel*>(QString::fromUtf8(pair.label))
            ->setBuddy(form.findChild<QWidget*>(QString::fromUtf8(pair.field)));

    // Each option group's state shows in one of its buttons, which toggles with every change.
    describeView(form);
    for (QAbstractButton* option : {static_cast<QAbstractButton*>(form.RadioButton1),
                                    static_cast<QAbstractButton*>(form.RadioButton3),
                                    static_cast<QAbstractButton*>(form.CheckBox1),
                                    static_cast<QAbstractButton*>(form.CheckBox2)})
        QObject::connect(option, &QAbstractButton::toggled, form.PaintBox1,
                         [&form] { describeView(form); });
}
