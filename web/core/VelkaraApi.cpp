// The web edition's core: the window's description and its run (model/: Description.h, Run.h,
// PlainWindow.h) behind the C interface of VelkaraApi.h. One window and one run per module
// instance, as one window per program.

#include "VelkaraApi.h"

#include "Backgrounds.h"
#include "Description.h"
#include "Frame.h"
#include "JpegDecoder.h"
#include "Layout.h"
#include "Pictures.h"
#include "PlainWindow.h"
#include "RandomRuns.h"
#include "Resample.h"
#include "Run.h"
#include "Scenario.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define VK_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define VK_EXPORT
#endif

namespace {

// 0xFFRRGGBB pixels to the R, G, B, A bytes of a canvas's ImageData: in a little-endian word those
// bytes are 0xAABBGGRR, so red and blue swap places and green and alpha stay.
static_assert(std::endian::native == std::endian::little, "WebAssembly memory is little-endian");
void toRgba(const RgbImage& image, std::vector<std::uint32_t>& rgba) {
    rgba.resize(image.pixels.size());
    std::transform(image.pixels.begin(), image.pixels.end(), rgba.begin(), [](Pixel p) {
        return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    });
}

// --- JSON ---

void appendString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c; // UTF-8 passes as it is
        }
    }
    out += '"';
}

// "key": value pairs of one object, the commas between them.
class JsonObject {
public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    ~JsonObject() { out_ += '}'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    std::string& key(std::string_view name) {
        if (!first_)
            out_ += ',';
        first_ = false;
        appendString(out_, name);
        out_ += ':';
        return out_;
    }
    void add(std::string_view name, std::string_view text) { appendString(key(name), text); }
    void add(std::string_view name, const char* text) { add(name, std::string_view(text)); }
    void add(std::string_view name, int number) { key(name) += std::to_string(number); }
    void add(std::string_view name, bool flag) { key(name) += flag ? "true" : "false"; }

private:
    std::string& out_;
    bool first_ = true;
};

std::string hexOf(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

template <typename Names> void appendNames(std::string& out, const Names& names) {
    out += '[';
    bool first = true;
    for (const std::string_view name : names) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, name);
    }
    out += ']';
}

std::string descriptionJson() {
    std::string out;
    JsonObject top(out);
    top.add("title", WindowTitle);
    top.add("shortTitle", ShortTitle);
    top.add("face", FontFace);
    {
        JsonObject fonts(top.key("fonts"));
        for (const FontKey key :
             {FontKey::Window, FontKey::Heading, FontKey::Option, FontKey::Emphasis}) {
            const FontStyle style = fontStyleOf(key);
            JsonObject font(fonts.key(nameOf(key)));
            font.add("px", style.pixels);
            font.add("bold", style.bold);
            font.add("colour", hexOf(style.colour));
        }
    }
    {
        JsonObject colours(top.key("colours"));
        for (const NamedColour& colour : Colours)
            colours.add(colour.name, hexOf(colour.rgb));
    }
    top.add("viewSize", ViewSize);
    top.add("contentWidth", ContentWidth);
    top.add("contentHeight", ContentHeight);
    {
        JsonObject speed(top.key("speed"));
        speed.add("min", SlowestSpeed);
        speed.add("max", FastestSpeed);
        speed.add("start", SpeedAtStart);
        speed.add("step", SpeedStep);
        speed.add("thumb", SpeedThumbWidth);
        speed.add("arrow", SpeedArrowWidth);
    }
    appendNames(top.key("tabOrder"), TabOrder);
    appendNames(top.key("readouts"), ReadoutFields);
    std::string& components = top.key("components");
    components += '[';
    for (const Component& c : Components) {
        if (&c != Components.data())
            components += ",\n";
        const ComponentDescription d = describe(c.name);
        JsonObject object(components);
        object.add("name", c.name);
        object.add("kind", nameOf(c.kind));
        object.add("parent", c.parent);
        object.add("x", c.geometry.left);
        object.add("y", c.geometry.top);
        object.add("w", c.geometry.width);
        object.add("h", c.geometry.height);
        object.add("text", c.text);
        object.add("font", nameOf(c.font));
        object.add("ground", d.ground);
        object.add("shown", c.shownAtStart);
        object.add("checked", c.checkedAtStart);
        object.add("sizedToText", c.sizedToText);
        object.add("readOnly", d.readOnly);
        object.add("accessibleName", d.accessibleName);
        object.add("description", d.description);
        object.add("labels", d.labels);
        object.add("group", d.group);
        object.add("labelledBy", d.labelledBy);
        if (c.kind == ComponentKind::PictureBox) {
            const BackgroundKind* background = backgroundIn(c.name);
            object.add("picture", c.name == InfoPageBox   ? "InfoPage"
                                  : background != nullptr ? nameOf(*background)
                                                          : "");
        }
    }
    components += ']';
    return out;
}

// --- The module's state ---

// The digest tool's straight run, beside the page's.
struct DigestRun {
    DigestRun(const RgbImage& a, const RgbImage& b, const RgbImage& c) : window(a, b, c) {}
    PlainWindow window;
    RunState state;
    RunPass pass;
    std::string lines;
    std::string taken;
};

// One module instance's whole state: the window's pictures, its controls and its run.
struct Core {
    bool initialised = false;
    RgbImage curvesFaceOn, discOnly, curvesTilted, infoPage;
    std::vector<std::uint32_t> infoPageRgba;
    // The info page at twice the pixels, decoded at its first request, and as last requested.
    RgbImage infoPage2x;
    std::vector<std::uint32_t> infoPage2xRgba;

    std::unique_ptr<PlainWindow> window;
    RunState state;
    RunPass pass;

    // Frames: a serial per present, the RGBA copy made when asked for, and the last composition's
    // step and markers with its hash, taken when asked for or before a command may overwrite it.
    int frameSerial = 0;
    int rgbaSerial = -1;
    std::vector<std::uint32_t> frameRgba;
    bool composed = false;
    std::int64_t composedStep = 0;
    StepMarkers composedMarkers{};
    bool composedHashTaken = false;
    std::string composedLine;

    std::unique_ptr<DigestRun> digest;

    std::string description;
    std::string viewDescription;
    std::string frameDigest;
    std::string stateText;
    std::string randomRecord;
};

Core core;

RunState& run() {
    return core.state;
}

void onPresent() {
    ++core.frameSerial;
}

// The last composition's line, taken while Frame still holds it: before a command that may present
// a background over it.
void takeComposedLine() {
    if (core.composed && !core.composedHashTaken) {
        core.composedLine =
            frameLine(core.composedStep, core.composedMarkers.pre, core.composedMarkers.post);
        core.composedLine.pop_back(); // no line end
        core.composedHashTaken = true;
    }
}

bool isComponent(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < Components.size();
}

} // namespace

extern "C" {

VK_EXPORT void vk_init() {
    if (core.initialised)
        return;
    core.initialised = true;
    core.curvesFaceOn = makeBackground(BackgroundKind::CurvesFaceOn);
    core.discOnly = makeBackground(BackgroundKind::DiscOnly);
    core.curvesTilted = makeBackground(BackgroundKind::CurvesTilted);
    core.infoPage = decodeJpeg(InfoPageJpeg, InfoPageJpegSize).image;
    toRgba(core.infoPage, core.infoPageRgba);
    core.window =
        std::make_unique<PlainWindow>(core.curvesFaceOn, core.discOnly, core.curvesTilted);
    setPresentHook(&onPresent);
    // The window created, then its first activation: a Reset.
    RunState& state = run();
    createRun(state, *core.window, SceneSize);
    resetRun(state, *core.window);
}

VK_EXPORT const char* vk_description_json() {
    if (core.description.empty())
        core.description = descriptionJson();
    return core.description.c_str();
}

VK_EXPORT const std::uint8_t* vk_info_page_rgba() {
    return reinterpret_cast<const std::uint8_t*>(core.infoPageRgba.data());
}

VK_EXPORT int vk_info_page_width() {
    return core.infoPage.width;
}

VK_EXPORT int vk_info_page_height() {
    return core.infoPage.height;
}

VK_EXPORT const std::uint8_t* vk_info_page_2x_rgba(int width, int height) {
    if (core.infoPage2x.pixels.empty())
        core.infoPage2x = decodeJpeg(InfoPage2xJpeg, InfoPage2xJpegSize).image;
    const RgbImage scaled = scaleDownByArea(core.infoPage2x, width, height);
    if (scaled.pixels.empty())
        return nullptr;
    toRgba(scaled, core.infoPage2xRgba);
    return reinterpret_cast<const std::uint8_t*>(core.infoPage2xRgba.data());
}

VK_EXPORT void vk_press(int component) {
    if (!isComponent(component))
        return;
    takeComposedLine();
    RunState& state = run();
    const std::int64_t steps = state.stepCount;
    const bool stopped = state.stopped;
    core.window->press(Components[static_cast<std::size_t>(component)].name, state);
    // Start begins a run afresh and Reset ends it: the last composition goes with the run.
    if (state.stepCount != steps || state.stopped != stopped)
        core.composed = false;
}

VK_EXPORT void vk_set_checked(int component, int checked) {
    if (!isComponent(component))
        return;
    takeComposedLine();
    RunState& state = run();
    core.window->setChecked(Components[static_cast<std::size_t>(component)].name, checked != 0,
                            state);
}

VK_EXPORT void vk_set_speed(int position) {
    core.window->setSpeed(position);
}

VK_EXPORT int vk_controls_serial() {
    return core.window->controlsSerial();
}

VK_EXPORT int vk_control_state(int component) {
    if (!isComponent(component))
        return -1;
    const PlainWindow::ControlState& state =
        core.window->control(static_cast<std::size_t>(component));
    return (state.shown ? 1 : 0) | (state.enabled ? 2 : 0) | (state.checked ? 4 : 0);
}

VK_EXPORT int vk_speed() {
    return core.window->speed();
}

VK_EXPORT int vk_focus_after_hiding(int component) {
    if (!isComponent(component))
        return -1;
    const Component* to = findComponent(
        core.window->focusAfterHiding(Components[static_cast<std::size_t>(component)].name));
    return to == nullptr ? -1 : static_cast<int>(to - Components.data());
}

VK_EXPORT unsigned vk_memory_in_use() {
    // Everything the module has written lies below the heap's end: static data, the stack below
    // the heap, and the heap itself (sbrk never gives memory back).
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(sbrk(0)));
}

VK_EXPORT int vk_next_tab_stop(int component, int forward) {
    if (!isComponent(component))
        return -1;
    const Component* to = findComponent(core.window->nextTabStop(
        Components[static_cast<std::size_t>(component)].name, forward != 0));
    return to == nullptr ? -1 : static_cast<int>(to - Components.data());
}

VK_EXPORT const char* vk_view_description() {
    core.viewDescription = viewDescription(core.window->options());
    return core.viewDescription.c_str();
}

VK_EXPORT int vk_ended() {
    return core.window->closed() ? 1 : 0;
}

VK_EXPORT int vk_run_flags() {
    return (core.state.stopped ? 0 : 1) | (core.state.paused ? 2 : 0);
}

VK_EXPORT int vk_stepping() {
    RunState& state = run();
    return stepping(state) ? 1 : 0;
}

VK_EXPORT int vk_run(int maxSteps) {
    RunState& state = run();
    const int done = core.window->run(state, core.pass, maxSteps);
    if (done > 0 && state.stepCount % StepsPerFrame == 0) {
        core.composed = true;
        core.composedStep = state.stepCount;
        core.composedMarkers = core.pass.composed();
        core.composedHashTaken = false;
    }
    return done;
}

VK_EXPORT const char* vk_readout(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= std::size(ReadoutFields))
        return nullptr;
    return core.window->readout(static_cast<std::size_t>(i)).c_str();
}

VK_EXPORT int vk_readouts_serial() {
    return core.window->readoutsSerial();
}

VK_EXPORT const std::uint8_t* vk_frame_rgba() {
    if (core.rgbaSerial != core.frameSerial) {
        toRgba(Frame, core.frameRgba);
        core.rgbaSerial = core.frameSerial;
    }
    return reinterpret_cast<const std::uint8_t*>(core.frameRgba.data());
}

VK_EXPORT int vk_frame_serial() {
    return core.frameSerial;
}

VK_EXPORT double vk_step_count() {
    return static_cast<double>(core.state.stepCount);
}

VK_EXPORT const char* vk_frame_digest() {
    if (!core.composed)
        return "";
    takeComposedLine();
    return core.composedLine.c_str();
}

VK_EXPORT void vk_type_hour(const char* text) {
    core.window->typeHour(text != nullptr ? text : "");
}

VK_EXPORT const char* vk_random_record(double seed, int count) {
    vk_init();
    core.composed = false;
    core.randomRecord = replayCommands(randomCommands(static_cast<std::uint64_t>(seed), count));
    // The replay had a window and a present hook of its own: the page's run goes on from a Reset.
    setPresentHook(&onPresent);
    RunState& state = run();
    createRun(state, *core.window, SceneSize);
    resetRun(state, *core.window);
    return core.randomRecord.c_str();
}

VK_EXPORT const char* vk_state_line() {
    core.stateText = stateLine(run());
    core.stateText.pop_back(); // no line end
    return core.stateText.c_str();
}

VK_EXPORT void vk_digest_begin(int speed, int tilted) {
    vk_init();
    core.composed = false;
    core.digest = std::make_unique<DigestRun>(core.curvesFaceOn, core.discOnly, core.curvesTilted);
    DigestRun& digest = *core.digest;
    RunState& state = digest.state;
    digest.window.setOption(&ViewOptions::tilted, tilted != 0, state);
    digest.window.setSpeed(speed);
    startRun(state, digest.window);
    digest.window.setTrace(&digest.lines);
}

VK_EXPORT int vk_digest_run(int maxSteps) {
    if (!core.digest)
        return 0;
    DigestRun& digest = *core.digest;
    RunState& state = digest.state;
    int done = 0;
    while (done < maxSteps) {
        const int steps = digest.window.run(state, digest.pass, maxSteps - done);
        if (steps == 0)
            break;
        done += steps;
    }
    return done;
}

VK_EXPORT const char* vk_digest_take() {
    if (!core.digest)
        return "";
    core.digest->taken.swap(core.digest->lines);
    core.digest->lines.clear();
    return core.digest->taken.c_str();
}

VK_EXPORT const char* vk_digest_finish() {
    if (!core.digest)
        return "";
    core.stateText = stateLine(core.digest->state);
    core.digest.reset();
    // The page's run goes on from a Reset, its background selected again.
    RunState& state = run();
    resetRun(state, *core.window);
    return core.stateText.c_str();
}

} // extern "C"
