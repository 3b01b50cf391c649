// The web edition's core: the desktop run (RunStep.h, Frame.h, MissionClock.h) behind the C
// interface of VelkaraApi.h. One run per module instance, as one window per program.

#include "VelkaraApi.h"

#include "Backgrounds.h"
#include "Frame.h"
#include "JpegDecoder.h"
#include "Layout.h"
#include "MissionClock.h"
#include "OrbitModel.h"
#include "Pictures.h"
#include "RunStep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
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

void appendJsonString(std::string& out, std::string_view text) {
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

const char* kindName(ComponentKind kind) {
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

const char* fontName(FontKey key) {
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

// The four readouts as the page shows them: the run's ReadoutClock, moved at every step, tells
// when the date or the hour turns; the handlers (Start, Reset) set texts of their own in between,
// after which the clock starts afresh, so that its next move forms every text again.
class Readouts {
public:
    // The texts at the start of a step at `simTime`; true when any text changed.
    bool update(Extended simTime) {
        if (!clock_.moveTo(simTime).any())
            return false;
        return setDate(clock_.date()) + set(3, clock_.hour()) > 0;
    }
    // Sets the date texts to those of `mjd` and, unless null, the hour text (the handlers' ShowDate
    // and hour field).
    bool show(double mjd, const char* hour) {
        const int changed = setDate(dateTextsOf(mjd)) + (hour ? set(3, hour) : 0);
        clock_ = ReadoutClock{};
        return changed > 0;
    }
    const std::string& text(int i) const { return texts_[static_cast<std::size_t>(i)]; }
    // day.month.year followed by the hour text: the digest's readout line.
    std::string joined() const { return texts_[0] + "." + texts_[1] + "." + texts_[2] + texts_[3]; }

private:
    // Each returns how many texts changed.
    int set(int i, std::string_view text) {
        std::string& field = texts_[static_cast<std::size_t>(i)];
        if (field == text)
            return 0;
        field = text;
        return 1;
    }
    int setDate(const DateTexts& date) {
        return set(0, date.day) + set(1, date.month) + set(2, date.year);
    }
    ReadoutClock clock_;
    // The fields' texts at start (layout table): empty date fields, the hour field's caption.
    std::array<std::string, 4> texts_{"", "", "", std::string(findComponent("Edit1")->text)};
};

// One module instance's whole state: the window's pictures and options, and its run.
struct Core {
    bool initialised = false;
    RgbImage curvesFaceOn, discOnly, curvesTilted, infoPage;
    std::vector<std::uint32_t> infoPageRgba;

    // The view options ("ja"/"nein", "nicht gekippt"/"gekippt", the two moon check boxes).
    bool curvesShown = true;
    bool tilted = false;
    bool drawPre = true;
    bool drawPost = true;

    // The run's state: both orbits, the simulated time since the impact [s], the view tilt [deg]
    // and the stepper that carries the tilt's factor between steps.
    OrbitState preOrbit{};
    OrbitState postOrbit{};
    Extended simTime = 0.0L;
    std::int32_t tilt = 0;
    OrbitPairStepper stepper;

    // The run: going from Start until Reset or Ende; steps since Start.
    bool running = false;
    std::int64_t stepCount = 0;
    Readouts readouts;
    int readoutsSerial = 0;

    // Frames: a serial per present, the RGBA copy made when asked for, and the last composition's
    // step and markers with its hash, taken when asked for or before the frame is overwritten.
    int frameSerial = 0;
    int rgbaSerial = -1;
    std::vector<std::uint32_t> frameRgba;
    bool composed = false;
    std::int64_t composedStep = 0;
    StepMarkers composedMarkers{};
    bool composedHashTaken = false;
    std::uint64_t composedHash = 0;
    std::string frameDigest;
    std::string stateLine;

    // The digest run.
    bool digestOn = false;
    int digestSpeed = SpeedAtStart;
    std::int64_t digestStep = 0;
    Readouts digestReadouts;
    std::string digestLast; // the last readout line's text
    std::string digestLines;
    std::string digestTaken;

    std::string layoutJson;
    std::string fontsJson;
};

Core core;

const RgbImage& pictureOf(BackgroundKind kind) {
    switch (kind) {
    case BackgroundKind::CurvesFaceOn:
        return core.curvesFaceOn;
    case BackgroundKind::DiscOnly:
        return core.discOnly;
    case BackgroundKind::CurvesTilted:
        return core.curvesTilted;
    }
    return core.curvesFaceOn;
}

void onPresent() {
    ++core.frameSerial;
}

// The hash of the last composition, taken while Frame still holds it.
void takeComposedHash() {
    if (core.composed && !core.composedHashTaken) {
        core.composedHash = pixelDigest(Frame);
        core.composedHashTaken = true;
    }
}

// The desktop's SelectBackground: the picture and tilt of the options, copied into the frame and
// presented.
void selectBackground() {
    takeComposedHash();
    const BackgroundChoice choice = chooseBackground(core.curvesShown, core.tilted);
    Background = &pictureOf(choice.picture);
    core.tilt = choice.tilt;
    copyBackgroundToFrame();
    PresentFrame();
}

std::string digestLineOf(std::int64_t step, std::uint64_t hash, const StepMarkers& markers) {
    char line[96];
    std::snprintf(line, sizeof line, "F %" PRId64 " %016" PRIx64 " %d,%d %d,%d\n", step, hash,
                  markers.pre.x, markers.pre.y, markers.post.x, markers.post.y);
    return line;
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
    // FormCreate: the face-on picture ("ja", "nicht gekippt"), the frame made from it.
    Background = &core.curvesFaceOn;
    createFrame(SceneSize, SceneSize, *Background);
    setPresentHook(&onPresent);
    // FormActivate: a Reset.
    vk_reset();
}

VK_EXPORT const char* vk_layout_json() {
    std::string& out = core.layoutJson;
    if (!out.empty())
        return out.c_str();
    out = "[";
    for (const Component& c : Components) {
        if (out.size() > 1)
            out += ",\n";
        out += "{\"name\":";
        appendJsonString(out, c.name);
        out += ",\"kind\":\"";
        out += kindName(c.kind);
        out += "\",\"parent\":";
        appendJsonString(out, c.parent);
        out += ",\"x\":" + std::to_string(c.geometry.left) +
               ",\"y\":" + std::to_string(c.geometry.top) +
               ",\"w\":" + std::to_string(c.geometry.width) +
               ",\"h\":" + std::to_string(c.geometry.height) + ",\"text\":";
        appendJsonString(out, c.text);
        out += ",\"font\":\"";
        out += fontName(c.font);
        out += "\",\"shown\":";
        out += c.shownAtStart ? "true" : "false";
        out += ",\"checked\":";
        out += c.checkedAtStart ? "true" : "false";
        out += ",\"sizedToText\":";
        out += c.sizedToText ? "true" : "false";
        out += "}";
    }
    out += "]";
    return out.c_str();
}

VK_EXPORT const char* vk_fonts_json() {
    std::string& out = core.fontsJson;
    if (!out.empty())
        return out.c_str();
    // The window's fonts: one face at fixed pixel sizes; white on the dark panels, black on the
    // buttons and fields.
    out = "{\"face\":\"Liberation Sans\",\"fonts\":{"
          "\"Window\":{\"px\":11,\"bold\":false,\"colour\":\"#000000\"},"
          "\"Heading\":{\"px\":13,\"bold\":true,\"colour\":\"#ffffff\"},"
          "\"Option\":{\"px\":13,\"bold\":false,\"colour\":\"#ffffff\"},"
          "\"Emphasis\":{\"px\":13,\"bold\":true,\"colour\":\"#000000\"}},"
          "\"colours\":{\"window\":\"#414141\",\"panel\":\"#3c3c3c\",\"view\":\"#ffffff\"},";
    out += "\"viewSize\":" + std::to_string(ViewSize) + ",\"viewGap\":" + std::to_string(ViewGap) +
           ",\"contentWidth\":" + std::to_string(ContentWidth) +
           ",\"contentHeight\":" + std::to_string(ContentHeight) +
           ",\"speed\":{\"min\":" + std::to_string(SlowestSpeed) +
           ",\"max\":" + std::to_string(FastestSpeed) +
           ",\"start\":" + std::to_string(SpeedAtStart) + ",\"step\":" + std::to_string(SpeedStep) +
           "},\"tabOrder\":[";
    bool first = true;
    for (const std::string_view name : TabOrder) {
        if (!first)
            out += ",";
        first = false;
        appendJsonString(out, name);
    }
    out += "]}";
    return out.c_str();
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

VK_EXPORT void vk_select_background(int curvesShown, int tilted) {
    core.curvesShown = curvesShown != 0;
    core.tilted = tilted != 0;
    selectBackground();
}

VK_EXPORT void vk_set_view(int tilted, int drawOrbits, int drawPre, int drawPost) {
    core.drawPre = drawPre != 0;
    core.drawPost = drawPost != 0;
    if ((drawOrbits != 0) != core.curvesShown || (tilted != 0) != core.tilted)
        vk_select_background(drawOrbits, tilted);
}

VK_EXPORT void vk_start() {
    // Button1Click: the date at the impact (the hour field keeps its text until the first step),
    // step count 0, the orbits set up afresh and the background of the options presented.
    if (core.readouts.show(static_cast<double>(ImpactEpoch), nullptr))
        ++core.readoutsSerial;
    core.running = true;
    core.stepCount = 0;
    core.composed = false;
    SetUpOrbits(core.preOrbit, core.postOrbit, core.simTime);
    core.stepper = OrbitPairStepper{};
    selectBackground();
}

VK_EXPORT void vk_reset() {
    // Button5Click: the run stops; readouts at the impact, orbits set up, both markers at the
    // impact point over the options' background, whatever the check boxes say.
    core.running = false;
    core.composed = false; // the run's last composition goes with it
    if (core.readouts.show(static_cast<double>(ImpactEpoch), ImpactHourText))
        ++core.readoutsSerial;
    SetUpOrbits(core.preOrbit, core.postOrbit, core.simTime);
    core.stepper = OrbitPairStepper{};
    selectBackground();
    OrbitRadius(core.preOrbit);
    const ScreenPoint pre = ProjectToScreen(core.preOrbit.r, core.preOrbit.phi, core.tilt);
    OrbitRadius(core.postOrbit);
    const ScreenPoint post = ProjectToScreen(core.postOrbit.r, core.postOrbit.phi, core.tilt);
    composeFrame(true, pre, true, post);
}

VK_EXPORT void vk_stop() {
    core.running = false;
}

VK_EXPORT int vk_running() {
    return core.running ? 1 : 0;
}

VK_EXPORT int vk_run(int maxSteps, int speed) {
    if (!core.running)
        return 0;
    // One speed for the whole slice: the page reads the speed bar between slices.
    const Extended timeStep = timeStepAt(std::clamp(speed, SlowestSpeed, FastestSpeed));
    int done = 0;
    while (done < maxSteps) {
        ++core.stepCount;
        ++done;
        // The readouts show the time at the start of this step.
        if (core.readouts.update(core.simTime))
            ++core.readoutsSerial;
        const StepMarkers markers =
            core.stepper.step(core.preOrbit, core.postOrbit, timeStep, core.tilt,
                              core.stepCount % StepsPerFrame == 0);
        const bool composing = core.stepCount % StepsPerFrame == 0;
        if (composing) {
            // A new composition: the last one's digest is no longer asked for.
            composeFrame(core.drawPre, markers.pre, core.drawPost, markers.post);
            core.composed = true;
            core.composedStep = core.stepCount;
            core.composedMarkers = markers;
            core.composedHashTaken = false;
        }
        core.simTime += timeStep;
        if (composing)
            break;
    }
    return done;
}

VK_EXPORT const char* vk_readout(int i) {
    if (i < 0 || i > 3)
        return nullptr;
    return core.readouts.text(i).c_str();
}

VK_EXPORT int vk_readouts_serial() {
    return core.readoutsSerial;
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
    return static_cast<double>(core.stepCount);
}

VK_EXPORT const char* vk_frame_digest() {
    if (!core.composed)
        return "";
    takeComposedHash();
    core.frameDigest = digestLineOf(core.composedStep, core.composedHash, core.composedMarkers);
    core.frameDigest.pop_back(); // no line end
    return core.frameDigest.c_str();
}

VK_EXPORT const char* vk_state_line() {
    char line[128];
    // 25 significant digits tell any two 64-bit values apart, and equal values print alike.
    std::snprintf(
        line, sizeof line, "S %.25Lg %.25Lg %.25Lg", static_cast<long double>(core.simTime),
        static_cast<long double>(core.preOrbit.phi), static_cast<long double>(core.postOrbit.phi));
    core.stateLine = line;
    return core.stateLine.c_str();
}

VK_EXPORT void vk_digest_begin(int speed, int tilted) {
    vk_init();
    core.running = false; // the page's run ends here; it resets afterwards
    core.composed = false;
    const BackgroundChoice choice = chooseBackground(true, tilted != 0);
    Background = &pictureOf(choice.picture);
    copyBackgroundToFrame();
    SetUpOrbits(core.preOrbit, core.postOrbit, core.simTime);
    core.stepper = OrbitPairStepper{};
    core.tilt = choice.tilt;
    core.digestOn = true;
    core.digestSpeed = std::clamp(speed, SlowestSpeed, FastestSpeed);
    core.digestStep = 0;
    core.digestReadouts = Readouts{};
    core.digestLast.clear();
    core.digestLines.clear();
}

VK_EXPORT int vk_digest_run(int maxSteps) {
    if (!core.digestOn)
        return 0;
    int done = 0;
    for (; done < maxSteps; ++done) {
        const std::int64_t step = ++core.digestStep;
        const Extended timeStep = timeStepAt(core.digestSpeed);
        if (core.digestReadouts.update(core.simTime)) {
            std::string readout = core.digestReadouts.joined();
            if (readout != core.digestLast) {
                core.digestLines += "R " + std::to_string(step) + " " + readout + "\n";
                core.digestLast = std::move(readout);
            }
        }
        const StepMarkers markers = core.stepper.step(core.preOrbit, core.postOrbit, timeStep,
                                                      core.tilt, step % StepsPerFrame == 0);
        if (step % StepsPerFrame == 0) {
            composeFrame(true, markers.pre, true, markers.post);
            core.digestLines += digestLineOf(step, pixelDigest(Frame), markers);
        }
        core.simTime += timeStep;
    }
    return done;
}

VK_EXPORT const char* vk_digest_take() {
    core.digestTaken.swap(core.digestLines);
    core.digestLines.clear();
    return core.digestTaken.c_str();
}

VK_EXPORT const char* vk_digest_finish() {
    core.digestOn = false;
    core.digestTaken = vk_state_line();
    core.digestTaken += "\n";
    return core.digestTaken.c_str();
}

} // extern "C"
