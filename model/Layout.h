#pragma once
// The window's description as data: its 36 components with their kinds, parents, places, captions
// and fonts, in the order in which each parent holds them (later siblings lie above earlier ones).
// Both front ends (the Qt window and the web page) build themselves from this table, and every test
// that needs a control's place or caption reads it here. Plain C++ without the simulation, so that
// the real-window test tools read the same table as the program.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The window's four fonts, all one sans-serif face at fixed pixel sizes so that every text keeps
// the size the layout was made for, whatever the display's DPI.
enum class FontKey {
    None,     // the component shows no text of its own
    Window,   // 11 px regular, black: the window's own font, and that of most buttons
    Heading,  // 13 px bold, white: labels and the moons' group
    Option,   // 13 px regular, white: option buttons and check boxes
    Emphasis, // 13 px bold, black: "Start", "Simulation" and the date readouts
};

enum class ComponentKind {
    Panel,
    PictureBox,
    PaintBox,
    Label,
    Button,
    RadioButton,
    CheckBox,
    Edit,
    ScrollBar
};

// A rectangle [pixel]: left, top, width, height.
struct LayoutRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend constexpr bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct Component {
    std::string_view name;
    ComponentKind kind;
    std::string_view parent; // "Form1": the window's client area
    LayoutRect geometry;     // in the parent's client area, at 96 pixels per inch
    std::string_view text;   // the caption or initial text (UTF-8); empty when none
    FontKey font;
    bool shownAtStart;
    bool checkedAtStart; // option buttons and check boxes
    bool sizedToText; // labels take the size of their text; the width and height are the laid-out
                      // text's
};

// clang-format off
inline constexpr std::array<Component, 36> Components{{
    // name          kind                          parent    left, top, width, height  text                          font                shown  checked sizedToText
    {"Panel1",       ComponentKind::Panel,         "Form1",  {16, 16, 640, 640},       "",                           FontKey::Window,   true,  false, false},
    {"Image1",       ComponentKind::PictureBox,    "Panel1", {0, 0, 640, 640},         "",                           FontKey::None,     true,  false, false},
    {"Image2",       ComponentKind::PictureBox,    "Panel1", {0, 0, 640, 640},         "",                           FontKey::None,     false, false, false},
    {"Image4",       ComponentKind::PictureBox,    "Panel1", {0, 0, 640, 640},         "",                           FontKey::None,     true,  false, false},
    {"PaintBox1",    ComponentKind::PaintBox,      "Panel1", {0, 0, 640, 640},         "",                           FontKey::None,     true,  false, false},
    {"Panel2",       ComponentKind::Panel,         "Form1",  {664, 16, 257, 641},      "",                           FontKey::Window,   true,  false, false},
    {"Label1",       ComponentKind::Label,         "Panel2", {44, 438, 29, 16},        "Tag",                        FontKey::Heading,  true,  false, true},
    {"Label2",       ComponentKind::Label,         "Panel2", {110, 438, 43, 16},       "Monat",                      FontKey::Heading,  true,  false, true},
    {"Label3",       ComponentKind::Label,         "Panel2", {186, 438, 31, 16},       "Jahr",                       FontKey::Heading,  true,  false, true},
    {"Label4",       ComponentKind::Label,         "Panel2", {33, 532, 192, 16},       "Simulationsgeschwindigkeit", FontKey::Heading,  true,  false, true},
    {"Button1",      ComponentKind::Button,        "Panel2", {38, 24, 75, 25},         "Start",                      FontKey::Emphasis, true,  false, false},
    {"Button4",      ComponentKind::Button,        "Panel2", {134, 24, 75, 25},        "Weiter",                     FontKey::Window,   false, false, false},
    {"Button3",      ComponentKind::Button,        "Panel2", {134, 24, 75, 25},        "Pause",                      FontKey::Window,   true,  false, false},
    {"Button2",      ComponentKind::Button,        "Panel2", {134, 56, 75, 25},        "Ende",                       FontKey::Window,   true,  false, false},
    {"Button5",      ComponentKind::Button,        "Panel2", {38, 56, 75, 25},         "Reset",                      FontKey::Window,   true,  false, false},
    {"Panel3",       ComponentKind::Panel,         "Panel2", {40, 144, 169, 65},       "",                           FontKey::Window,   true,  false, false},
    {"Label5",       ComponentKind::Label,         "Panel3", {48, 8, 74, 16},          "Bahnkurve",                  FontKey::Heading,  true,  false, true},
    {"RadioButton1", ComponentKind::RadioButton,   "Panel3", {32, 32, 41, 17},         "ja",                         FontKey::Option,   true,  true,  false},
    {"RadioButton2", ComponentKind::RadioButton,   "Panel3", {88, 32, 57, 17},         "nein",                       FontKey::Option,   true,  false, false},
    {"Edit2",        ComponentKind::Edit,          "Panel2", {32, 456, 57, 22},        "",                           FontKey::Emphasis, true,  false, false},
    {"Edit3",        ComponentKind::Edit,          "Panel2", {104, 456, 57, 22},       "",                           FontKey::Emphasis, true,  false, false},
    {"Edit4",        ComponentKind::Edit,          "Panel2", {176, 456, 57, 22},       "",                           FontKey::Emphasis, true,  false, false},
    {"ScrollBar1",   ComponentKind::ScrollBar,     "Panel2", {28, 552, 205, 12},       "",                           FontKey::None,     true,  false, false},
    {"Panel4",       ComponentKind::Panel,         "Panel2", {40, 216, 169, 89},       "",                           FontKey::Window,   true,  false, false},
    {"Label6",       ComponentKind::Label,         "Panel4", {48, 8, 80, 16},          "Bahnebene",                  FontKey::Heading,  true,  false, true},
    {"RadioButton3", ComponentKind::RadioButton,   "Panel4", {32, 32, 113, 17},        "nicht gekippt",              FontKey::Option,   true,  true,  false},
    {"RadioButton4", ComponentKind::RadioButton,   "Panel4", {32, 56, 113, 17},        "gekippt",                    FontKey::Option,   true,  false, false},
    {"Panel5",       ComponentKind::Panel,         "Panel2", {40, 312, 169, 89},       "",                           FontKey::Heading,  true,  false, false},
    {"Label7",       ComponentKind::Label,         "Panel5", {48, 8, 56, 16},          "Velkara",                    FontKey::Heading,  true,  false, true},
    {"CheckBox1",    ComponentKind::CheckBox,      "Panel5", {16, 32, 137, 17},        "vor dem 26.9.2022",          FontKey::Option,   true,  true,  false},
    {"CheckBox2",    ComponentKind::CheckBox,      "Panel5", {16, 56, 129, 17},        "nach dem 26.9.2022",         FontKey::Option,   true,  true,  false},
    {"Edit1",        ComponentKind::Edit,          "Panel2", {32, 480, 73, 19},        " Stunden: 23",               FontKey::Window,   true,  false, false},
    {"Button7",      ComponentKind::Button,        "Panel2", {40, 88, 169, 25},        "Info",                       FontKey::Window,   true,  false, false},
    {"Panel6",       ComponentKind::Panel,         "Form1",  {16, 16, 986, 641},       "",                           FontKey::Window,   true,  false, false},
    {"Image5",       ComponentKind::PictureBox,    "Panel6", {0, 32, 986, 536},        "",                           FontKey::None,     true,  false, false},
    {"Button6",      ComponentKind::Button,        "Panel6", {424, 584, 113, 33},      "Simulation",                 FontKey::Emphasis, true,  false, false},
}};
// clang-format on

// The component of that name, or nullptr.
constexpr const Component* findComponent(std::string_view name) {
    for (const Component& component : Components)
        if (component.name == name)
            return &component;
    return nullptr;
}

// The place of the named component, which must exist, in the layout table.
constexpr std::size_t indexOfComponent(std::string_view name) {
    return static_cast<std::size_t>(findComponent(name) - Components.data());
}

// The speed bar's range and position at start [speed unit]; see SecondsPerSpeedUnit.
inline constexpr int SlowestSpeed = 1;
inline constexpr int FastestSpeed = 100;
inline constexpr int SpeedAtStart = 25;
// An arrow click and a click on the track beside the thumb both move the speed by one unit.
inline constexpr int SpeedStep = 1;

// The order the keyboard's Tab takes through the controls: each panel entered at its place in its
// parent's order; radio buttons take part only while selected, hidden controls are passed over.
inline constexpr std::string_view TabOrder[] = {
    "Button1",      "Button4",   "Button3",   "Button2", "Button5",    "RadioButton1",
    "RadioButton2", "Edit2",     "Edit3",     "Edit4",   "ScrollBar1", "RadioButton3",
    "RadioButton4", "CheckBox1", "CheckBox2", "Edit1",   "Button7",    "Button6"};

// The view's size on every display [layout unit], the frame's [pixel]: at a device pixel ratio
// above 1 each frame pixel is a block of whole device pixels.
inline constexpr int ViewSize = 640;
// Between the view and the side panel [pixel].
inline constexpr int ViewGap = 8;
// How far the components reach to the right and down in the client area while the info panel is
// shown [pixel]; hidden, the side panel ends them.
inline constexpr int ContentWidth = 1002;
inline constexpr int ContentHeight = 657;

// Where the named component lies in the window's client area, in layout units: the table's
// geometry, moved by its parents' places. The same at every device pixel ratio: the view keeps its
// 640 x 640 layout units as every component keeps its own. Empty for an unknown name.
std::optional<LayoutRect> clientRect(std::string_view name);
