#include "Description.h"

#include <algorithm>

namespace {

// The pixel sizes of the window's own font and of the larger one of labels, options and the
// emphasised texts [pixel].
constexpr int WindowFontPixels = 11;
constexpr int LargeFontPixels = 13;

struct Naming {
    std::string_view component;
    std::string_view name;
    std::string_view description; // empty: the name says it all
};

// Buttons, options and check boxes are named by their captions, the readouts by the labels above
// them (the hour field has none: "Stunde"), the option panels by their headings. Labels have no
// row: they are read as their text.
// clang-format off
constexpr Naming Namings[] = {
    // component       name                           description
    {"Panel1",        "Ansicht",                     ""},
    {"Image1",        "Hintergrund mit Bahnkurven",  "Vorlage der Ansicht, von ihr verdeckt"},
    {"Image2",        "Hintergrund ohne Bahnkurven", "Vorlage der Ansicht, von ihr verdeckt"},
    {"Image4",        "Hintergrund mit gekippten Bahnkurven", "Vorlage der Ansicht, von ihr verdeckt"},
    {"PaintBox1",     "Quorvath und Velkara",        ""}, // described by viewDescription
    {"Panel2",        "Steuerung",                   ""},
    {"Button1",       "Start",                       "Startet die Simulation im Augenblick des Einschlags"},
    {"Button4",       "Weiter",                      "Setzt die angehaltene Simulation fort"},
    {"Button3",       "Pause",                       "Hält die Simulation an"},
    {"Button2",       "Ende",                        "Beendet das Programm"},
    {"Button5",       "Reset",                       "Beendet den Lauf und setzt beide Monde an den Einschlagpunkt zurück"},
    {"Panel3",        "Bahnkurve",                   ""},
    {"RadioButton1",  "ja",                          "Bahnkurven einblenden"},
    {"RadioButton2",  "nein",                        "Bahnkurven ausblenden"},
    {"Edit2",         "Tag",                         "Tag des simulierten Datums (UTC)"},
    {"Edit3",         "Monat",                       "Monat des simulierten Datums (UTC)"},
    {"Edit4",         "Jahr",                        "Jahr des simulierten Datums (UTC)"},
    {"ScrollBar1",    "Simulationsgeschwindigkeit",  "Simulierte Zeit je Rechenschritt: 0,004 Sekunden ganz links bis 0,4 Sekunden ganz rechts"},
    {"Panel4",        "Bahnebene",                   ""},
    {"RadioButton3",  "nicht gekippt",               "Blick senkrecht auf die Bahnebene"},
    {"RadioButton4",  "gekippt",                     "Bahnebene um 78 Grad gekippt"},
    {"Panel5",        "Velkara",                     ""},
    {"CheckBox1",     "vor dem 26.9.2022",           "Velkara auf der Bahn vor dem Einschlag zeichnen, als blauen Ring"},
    {"CheckBox2",     "nach dem 26.9.2022",          "Velkara auf der Bahn nach dem Einschlag zeichnen, als roten Ring"},
    {"Edit1",         "Stunde",                      "Stunde der simulierten Uhrzeit (UTC)"},
    {"Button7",       "Info",                        "Zeigt die Infoseite"},
    {"Panel6",        "Info",                        ""},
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
    std::string_view label;
    std::string_view field;
} Labelling[] = {
    {"Label1", "Edit2"},
    {"Label2", "Edit3"},
    {"Label3", "Edit4"},
    {"Label4", "ScrollBar1"},
};

// The option panels, each named by the heading it holds; the radio buttons of one panel form one
// group, named as its heading.
constexpr struct {
    std::string_view panel;
    std::string_view heading;
} Headings[] = {
    {"Panel3", "Label5"},
    {"Panel4", "Label6"},
    {"Panel5", "Label7"},
};

// The date fields are written by the run alone; the hour field takes typing, which the run
// overwrites at its next step.
constexpr std::string_view ReadOnlyFields[] = {"Edit2", "Edit3", "Edit4"};

// The panel that is the view: white, where every other panel has the panel colour.
constexpr std::string_view ViewPanel = "Panel1";

template <typename Row, std::size_t N, typename Key>
const Row* rowOf(const Row (&rows)[N], Key Row::*key, std::string_view value) {
    const auto found = std::find_if(std::begin(rows), std::end(rows),
                                    [&](const Row& row) { return row.*key == value; });
    return found == std::end(rows) ? nullptr : found;
}

std::string_view groundOf(const Component& component) {
    switch (component.kind) {
    case ComponentKind::Panel:
        return component.name == ViewPanel ? "view" : "panel";
    case ComponentKind::Edit:
        return "field";
    default:
        return "";
    }
}

} // namespace

FontStyle fontStyleOf(FontKey key) {
    switch (key) {
    case FontKey::Heading:
        return {LargeFontPixels, true, TextWhite};
    case FontKey::Option:
        return {LargeFontPixels, false, TextWhite};
    case FontKey::Emphasis:
        return {LargeFontPixels, true, TextBlack};
    case FontKey::None:
    case FontKey::Window:
        break;
    }
    return {WindowFontPixels, false, TextBlack};
}

std::string_view nameOf(FontKey key) {
    switch (key) {
    case FontKey::None:
        return "None";
    case FontKey::Window:
        return "Window";
    case FontKey::Heading:
        return "Heading";
    case FontKey::Option:
        return "Option";
    case FontKey::Emphasis:
        return "Emphasis";
    }
    return "";
}

std::string_view nameOf(ComponentKind kind) {
    switch (kind) {
    case ComponentKind::Panel:
        return "Panel";
    case ComponentKind::PictureBox:
        return "PictureBox";
    case ComponentKind::PaintBox:
        return "PaintBox";
    case ComponentKind::Label:
        return "Label";
    case ComponentKind::Button:
        return "Button";
    case ComponentKind::RadioButton:
        return "RadioButton";
    case ComponentKind::CheckBox:
        return "CheckBox";
    case ComponentKind::Edit:
        return "Edit";
    case ComponentKind::ScrollBar:
        return "ScrollBar";
    }
    return "";
}

ComponentDescription describe(std::string_view name) {
    ComponentDescription description{};
    const Component* component = findComponent(name);
    if (component == nullptr)
        return description;
    if (const Naming* naming = rowOf(Namings, &Naming::component, name)) {
        description.accessibleName = naming->name;
        description.description = naming->description;
    }
    for (const auto& pair : Labelling)
        if (pair.label == name)
            description.labels = pair.field;
    for (const auto& heading : Headings) {
        if (heading.panel == name)
            description.labelledBy = heading.heading;
        if (component->kind == ComponentKind::RadioButton && heading.panel == component->parent)
            description.group = findComponent(heading.heading)->text;
    }
    description.ground = groundOf(*component);
    description.readOnly = std::find(std::begin(ReadOnlyFields), std::end(ReadOnlyFields), name) !=
                           std::end(ReadOnlyFields);
    return description;
}

std::string viewDescription(const ViewOptions& options) {
    std::string text = "Der Asteroid Quorvath als graue Scheibe in der Mitte, ";
    text += options.tilted ? "die Bahnebene seines Mondes Velkara um 78 Grad gekippt. "
                           : "senkrecht von oben auf die Bahnebene seines Mondes Velkara gesehen. ";
    text += options.curvesShown ? "Bahnkurven eingeblendet: blau die Kreisbahn vor dem Einschlag, "
                                  "rot die kürzere, schwach elliptische Bahn danach. "
                                : "Bahnkurven ausgeblendet. ";
    if (options.preImpactShown && options.postImpactShown)
        text += "Velkara erscheint zweimal: als blauer Ring auf der Bahn vor dem Einschlag am "
                "26.9.2022 und als roter Ring auf der Bahn danach.";
    else if (options.preImpactShown)
        text += "Nur der blaue Ring wird gezeichnet: Velkara auf der Bahn vor dem Einschlag am "
                "26.9.2022.";
    else if (options.postImpactShown)
        text += "Nur der rote Ring wird gezeichnet: Velkara auf der Bahn nach dem Einschlag am "
                "26.9.2022.";
    else
        text += "Keiner der beiden Monde wird gezeichnet.";
    return text;
}

const OptionControl& optionControlOf(bool ViewOptions::*option) {
    for (const OptionControl& control : OptionControls)
        if (control.option == option)
            return control;
    return OptionControls[0]; // every option has its row
}
