#include "Run.h"

#include "Frame.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <iterator>

ReadoutTurn RunPass::step(RunState& run, RunWindow& window) {
    if (run.stepCount == 0)
        readouts_ = ReadoutClock{}; // a fresh run: its first step forms every readout
    ++run.stepCount;
    run.timeStep = timeStepAt(window.speed());
    // The readouts show the time at the start of this step, written only where they turned.
    const ReadoutTurn turn = readouts_.moveTo(run.simTime);
    if (turn.date)
        window.showDate(readouts_.date());
    if (turn.hour)
        window.showHour(readouts_.hour());
    const bool composing = run.stepCount % StepsPerFrame == 0;
    const StepMarkers markers =
        orbits_.step(run.preImpactOrbit, run.postImpactOrbit, run.timeStep, run.tilt, composing);
    if (composing) {
        composed_ = markers;
        const ViewOptions options = window.options();
        composeFrame(options.preImpactShown, markers.pre, options.postImpactShown, markers.post);
    }
    run.simTime += run.timeStep;
    if (window.hourFieldChanged_) {
        // Cleared first: a front end whose field reports every change of its text, the run's own
        // write included, marks it again, and the next step finds the text written already.
        window.hourFieldChanged_ = false;
        window.showHour(readouts_.hour());
    }
    if (!turn.any() && !composing)
        return turn;
    if (std::string* trace = window.trace()) {
        if (turn.any()) {
            const DateTexts& date = readouts_.date();
            *trace += "R " + std::to_string(run.stepCount) + " " + date.day + "." + date.month +
                      "." + date.year + readouts_.hour() + "\n";
        }
        if (composing)
            *trace += frameLine(run.stepCount, markers.pre, markers.post);
    }
    return turn;
}

std::string_view boxOf(BackgroundKind kind) {
    for (const BackgroundBox& box : BackgroundBoxes)
        if (box.kind == kind)
            return box.box;
    return BackgroundBoxes[0].box; // every kind has its box
}

const BackgroundKind* backgroundIn(std::string_view box) {
    for (const BackgroundBox& held : BackgroundBoxes)
        if (held.box == box)
            return &held.kind;
    return nullptr;
}

std::string_view focusAfterHiding(std::string_view lost,
                                  const std::function<bool(std::string_view)>& shown) {
    const auto shownWithPanels = [&shown](const Component* component) {
        for (; component != nullptr; component = findComponent(component->parent))
            if (!shown(component->name))
                return false;
        return true;
    };
    const Component* hidden = findComponent(lost);
    if (hidden == nullptr)
        return {};
    for (const Component& other : Components)
        if (&other != hidden && other.parent == hidden->parent &&
            other.geometry.left == hidden->geometry.left &&
            other.geometry.top == hidden->geometry.top && shownWithPanels(&other))
            return other.name;
    const auto* at = std::find(std::begin(TabOrder), std::end(TabOrder), lost);
    while (at != std::begin(TabOrder))
        if (shownWithPanels(findComponent(*--at)))
            return *at;
    return {};
}

std::string_view nextTabStop(std::string_view from, bool forward,
                             const std::function<bool(std::string_view)>& shown,
                             const std::function<bool(std::string_view)>& checked) {
    const auto isStop = [&](std::string_view name) {
        const Component* component = findComponent(name);
        if (component->kind == ComponentKind::RadioButton && !checked(name))
            return false;
        for (; component != nullptr; component = findComponent(component->parent))
            if (!shown(component->name))
                return false;
        return true;
    };
    const std::ptrdiff_t count = std::ssize(TabOrder);
    const std::ptrdiff_t at =
        std::find(std::begin(TabOrder), std::end(TabOrder), from) - std::begin(TabOrder);
    if (at == count)
        return {};
    for (std::ptrdiff_t i = forward ? at + 1 : at - 1; i >= 0 && i < count; i += forward ? 1 : -1)
        if (isStop(TabOrder[i]))
            return TabOrder[i];
    return {};
}

void selectBackground(RunState& run, const RunWindow& window) {
    const ViewOptions options = window.options();
    const BackgroundChoice choice = chooseBackground(options.curvesShown, options.tilted);
    Background = &window.pictureOf(choice.picture);
    run.tilt = choice.tilt;
    copyBackgroundToFrame();
    PresentFrame();
}

void createRun(RunState& run, const RunWindow& window, int size) {
    // The face-on picture matches the options selected at start.
    Background = &window.pictureOf(BackgroundKind::CurvesFaceOn);
    run.stopped = false;
    run.paused = false;
    createFrame(size, size, *Background);
}

void startRun(RunState& run, RunWindow& window) {
    window.showDate(dateTextsOf(static_cast<double>(ImpactEpoch)));
    run.paused = false;
    window.swapShown("Button4", "Button3");
    run.stopped = false;
    run.stepCount = 0;
    SetUpOrbits(run.preImpactOrbit, run.postImpactOrbit, run.simTime);
    selectBackground(run, window);
}

void pauseRun(RunState& run, RunWindow& window) {
    window.swapShown("Button3", "Button4");
    run.paused = true;
}

void continueRun(RunState& run, RunWindow& window) {
    window.swapShown("Button4", "Button3");
    run.paused = false;
}

void resetRun(RunState& run, RunWindow& window) {
    run.stopped = true;
    window.showDate(dateTextsOf(static_cast<double>(ImpactEpoch)));
    window.showHour(ImpactHourText);
    run.paused = false;
    window.swapShown("Button4", "Button3");
    SetUpOrbits(run.preImpactOrbit, run.postImpactOrbit, run.simTime);
    selectBackground(run, window);
    OrbitRadius(run.preImpactOrbit);
    const ScreenPoint pre = ProjectToScreen(run.preImpactOrbit.r, run.preImpactOrbit.phi, run.tilt);
    OrbitRadius(run.postImpactOrbit);
    const ScreenPoint post =
        ProjectToScreen(run.postImpactOrbit.r, run.postImpactOrbit.phi, run.tilt);
    composeFrame(true, pre, true, post); // both markers, whatever the check boxes say
    if (std::string* trace = window.trace())
        *trace += frameLine(run.stepCount, pre, post);
}

void endRun(RunState& run) {
    run.paused = false;
    run.stopped = true;
}

void closeRun(RunState& run, RunWindow& window) {
    endRun(run);
    window.close();
}

void showInfo(RunWindow& window) {
    window.setShown("Panel6", true);
}

void hideInfo(RunWindow& window) {
    window.setShown("Panel6", false);
}

std::string frameLine(std::int64_t step, ScreenPoint pre, ScreenPoint post) {
    char line[96];
    std::snprintf(line, sizeof line, "F %" PRId64 " %016" PRIx64 " %d,%d %d,%d\n", step,
                  pixelDigest(Frame), pre.x, pre.y, post.x, post.y);
    return line;
}

std::string stateLine(const RunState& run) {
    char line[128];
    // 25 significant digits tell any two 64-bit values apart, and equal values print alike.
    std::snprintf(line, sizeof line, "S %.25Lg %.25Lg %.25Lg\n",
                  static_cast<long double>(run.simTime),
                  static_cast<long double>(run.preImpactOrbit.phi),
                  static_cast<long double>(run.postImpactOrbit.phi));
    return line;
}
