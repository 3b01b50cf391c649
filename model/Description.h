#pragma once
// The rest of the window's description, beside its layout table (Layout.h): the title, the colours
// and fonts, what assistive technology learns about each component (its German name and
// description, the field a label names, the option group of a radio button, the heading that names
// a panel), which fields take no typing, the order of the readouts, and the view's description for
// the options in force. The Qt window and the web page both take every text and value of the window
// from here.

#include "Layout.h"

#include <cstdint>
#include <string>
#include <string_view>

// The window's caption.
inline constexpr std::string_view WindowTitle = "Velkara-Asteroid";
// The program's name where there is room for a word only: under its icon on a launcher.
inline constexpr std::string_view ShortTitle = "Velkara";

// A colour as red, green and blue [0..255].
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The window's own colours.
inline constexpr Rgb WindowGround{65, 65, 65}; // the window's dark grey ground
inline constexpr Rgb PanelGround{60, 60, 60};  // side panel, option groups, info panel
inline constexpr Rgb ViewGround{255, 255, 255};
inline constexpr Rgb FieldGround{255, 255, 255}; // edit fields, with black text and border
inline constexpr Rgb TextBlack{0, 0, 0};
inline constexpr Rgb TextWhite{255, 255, 255};

// Every colour of the window by name: the window's own, then the system colours of the desktop's
// standard controls (bevels, buttons, the speed bar), which a front end that draws those controls
// itself (the web page) draws them with. The desktop takes the latter from its toolkit's palette.
struct NamedColour {
    std::string_view name;
    Rgb rgb;
};
// clang-format off
inline constexpr NamedColour Colours[] = {
    {"window",       WindowGround},
    {"panel",        PanelGround},
    {"view",         ViewGround},
    {"field",        FieldGround},
    {"text",         TextBlack},         // the window font's colour, and the fields' text and border
    {"lightText",    TextWhite},         // the headings' and the options' text
    // the standard controls as the desktop draws them
    {"bevelLight",     {255, 255, 255}},
    {"bevelShadow",    {160, 160, 160}},
    {"buttonFace",     {240, 240, 240}},
    {"buttonEdge",     {92, 92, 92}},
    {"buttonShade",    {200, 200, 200}},   // a button's lower edge, its upper one while pressed
    {"buttonHover",    {248, 248, 248}},
    {"buttonDown",     {220, 220, 220}},
    {"focus",          {77, 163, 255}},
    {"optionFace",     {255, 255, 255}},   // option buttons' and check boxes' ground
    {"optionMark",     {32, 32, 32}},      // their dot, their tick
    {"checkEdge",      {140, 140, 140}},
    {"editFace",       {255, 255, 255}},
    {"editEdge",       {0, 0, 0}},
    {"speedTrack",     {227, 227, 227}},
    {"speedArrowMark", {92, 92, 92}},
    {"speedThumbEdge", {92, 92, 92}},
};
// clang-format on

// The four fonts: one face at fixed pixel sizes, so that every text keeps the size the layout was
// made for, whatever the display's DPI.
inline constexpr std::string_view FontFace = "Liberation Sans";
struct FontStyle {
    int pixels; // character height [pixel]
    bool bold;
    Rgb colour;
};
// The font of a key; FontKey::None gives the window's own font.
FontStyle fontStyleOf(FontKey key);
// "None", "Window", "Heading", "Option", "Emphasis".
std::string_view nameOf(FontKey key);
// "Panel", "PictureBox", ... as the kinds are named in the table.
std::string_view nameOf(ComponentKind kind);

// What a component tells beyond its place and caption.
struct ComponentDescription {
    std::string_view accessibleName; // empty for labels, which are read as their text
    std::string_view description;    // empty where the name says it all
    std::string_view labels;         // the component a label names, else empty
    std::string_view group;          // the option group of a radio button, else empty
    std::string_view labelledBy;     // the heading that names a panel, else empty
    std::string_view ground;         // the name of its ground colour (Colours); empty: transparent
    bool readOnly;                   // an edit field that takes no typing
};
// The description of the named component (of the layout table).
ComponentDescription describe(std::string_view component);

// The readouts in the order in which the run and the web core hand out their texts: day, month,
// year (under "Tag", "Monat", "Jahr") and the hour field.
inline constexpr std::string_view ReadoutFields[] = {"Edit2", "Edit3", "Edit4", "Edit1"};

// The width of the speed bar's thumb [pixel], where a front end draws the bar itself: a click on
// the track beside it moves the speed by one step, on it starts a drag.
inline constexpr int SpeedThumbWidth = 17;
// The width of each of the speed bar's arrow buttons at its ends [pixel], where a front end draws
// the bar itself: a click on one moves the speed by one step.
inline constexpr int SpeedArrowWidth = 16;

// The view options as the window's controls hold them: the two option groups ("ja"/"nein" under
// "Bahnkurve", "nicht gekippt"/"gekippt" under "Bahnebene") and the two moon check boxes.
struct ViewOptions {
    bool curvesShown = true;     // RadioButton1 "ja"
    bool tilted = false;         // RadioButton4 "gekippt"
    bool preImpactShown = true;  // CheckBox1 "vor dem 26.9.2022"
    bool postImpactShown = true; // CheckBox2 "nach dem 26.9.2022"
    friend constexpr bool operator==(const ViewOptions&, const ViewOptions&) = default;
};

// The control that shows each option, in ViewOptions' order: of an option group, the button
// selected while the option holds (`set`) and the one selected while it does not (`cleared`); a
// check box is ticked while its option holds (`set` and `cleared` both name it).
struct OptionControl {
    bool ViewOptions::*option;
    std::string_view set;
    std::string_view cleared;
};
inline constexpr OptionControl OptionControls[] = {
    {&ViewOptions::curvesShown, "RadioButton1", "RadioButton2"},
    {&ViewOptions::tilted, "RadioButton4", "RadioButton3"},
    {&ViewOptions::preImpactShown, "CheckBox1", "CheckBox1"},
    {&ViewOptions::postImpactShown, "CheckBox2", "CheckBox2"},
};

// The options as the controls show them: `checked(name)` tells whether the option button or check
// box of that name is checked.
template <typename Checked> ViewOptions optionsShownBy(const Checked& checked) {
    ViewOptions options;
    for (const OptionControl& control : OptionControls)
        options.*control.option = checked(control.set);
    return options;
}

// The row of OptionControls for `option`.
const OptionControl& optionControlOf(bool ViewOptions::*option);

// What the view shows with `options`, in German, for assistive technology. The markers follow the
// check boxes from the next composition on; Reset always draws both.
std::string viewDescription(const ViewOptions& options);
