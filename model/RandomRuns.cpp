#include "RandomRuns.h"

#include "Layout.h"
#include "PlainWindow.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

using enum ScenarioAction;

// SplitMix64: the same numbers from a seed on every processor and with every standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// What is typed into the hour field: an hour, the field's own form with another hour, a word.
constexpr std::string_view TypedTexts[] = {"7", " Stunden: 5", "abc", " Stunden:  23", "12 Uhr"};

constexpr std::string_view Options[] = {"RadioButton1", "RadioButton2", "RadioButton3",
                                        "RadioButton4", "CheckBox1",    "CheckBox2"};

// The next step at which a command is given while the run steps: at once, the next step, or
// some hundreds of steps on, compositions included.
std::int64_t nextStep(Random& random, std::int64_t stepCount) {
    switch (random.below(4)) {
    case 0:
        return stepCount;
    case 1:
        return stepCount + 1;
    default:
        return stepCount + 1 + random.below(1500);
    }
}

// A key that does something where the keyboard focus is, or none: Tab and Shift+Tab where a tab
// stop lies that way (past the last the focus would leave the window for the browser's own), the
// space bar on a push button ("Ende" aside) or an option, the arrow keys on the speed bar.
std::string_view keyFor(Random& random, const PlainWindow& window, std::string_view focus) {
    if (focus.empty())
        return {};
    switch (random.below(4)) {
    case 0:
        return window.nextTabStop(focus, true).empty() ? "" : "Tab";
    case 1:
        return window.nextTabStop(focus, false).empty() ? "" : "Backtab";
    case 2: {
        const ComponentKind kind = findComponent(focus)->kind;
        const bool acts = (kind == ComponentKind::Button && focus != "Button2") ||
                          kind == ComponentKind::CheckBox || kind == ComponentKind::RadioButton;
        return acts ? "Space" : "";
    }
    default:
        if (focus != "ScrollBar1")
            return {};
        return random.below(2) == 0 ? "Left" : "Right";
    }
}

// One command a user can give the window as it stands, the thumb held or not, the keyboard focus
// on `focus`.
ScenarioCommand pick(Random& random, const PlainWindow& window, std::string_view focus,
                     bool dragging, std::int64_t step) {
    if (dragging) // only the held thumb: dragged on, or let go
        return random.below(3) == 0 ? ScenarioCommand{step, Release, ""}
                                    : ScenarioCommand{step, Drag, "", 1 + random.below(100)};
    // While the info panel lies over the window, "Simulation" is all a pointer reaches; the
    // keyboard reaches every tab stop.
    if (window.showing("Panel6")) {
        if (random.below(3) == 0)
            if (const std::string_view key = keyFor(random, window, focus); !key.empty())
                return {step, Key, key};
        return {step, Press, "Button6"};
    }
    for (;;) {
        switch (random.below(12)) {
        case 0:
        case 1:
        case 2: { // a push button of the side panel
            constexpr std::string_view Buttons[] = {"Button1", "Button3", "Button4", "Button5",
                                                    "Button7"};
            const std::string_view button = Buttons[random.below(5)];
            if (window.showing(button) && (button != "Button7" || random.below(3) == 0))
                return {step, Press, button};
            break;
        }
        case 3:
        case 4: {
            const std::string_view option = Options[random.below(6)];
            const bool set = !window.control(indexOfComponent(option)).checked;
            if (set || findComponent(option)->kind == ComponentKind::CheckBox)
                return {step, Set, option, set ? 1 : 0};
            break;
        }
        case 5:
            return {step, Speed, "", 1 + random.below(100)};
        case 6:
            return {step, Drag, "", 1 + random.below(100)};
        case 7:
            return {step, Arrow, "", random.below(2) == 0 ? -1 : 1};
        case 8: {
            // Beside the thumb there is track to click only away from the bar's ends.
            const int towards = random.below(2) == 0 ? -1 : 1;
            const int speed = window.speed();
            if ((towards < 0 && speed > SlowestSpeed + 3) ||
                (towards > 0 && speed < FastestSpeed - 3))
                return {step, Track, "", towards};
            break;
        }
        case 9:
            return {step, Type, TypedTexts[random.below(static_cast<int>(std::size(TypedTexts)))]};
        default:
            if (const std::string_view key = keyFor(random, window, focus); !key.empty())
                return {step, Key, key};
            break;
        }
    }
}

} // namespace

std::vector<ScenarioCommand> randomCommands(std::uint64_t seed, int count) {
    Random random(seed);
    PlainReplay replay;
    std::vector<ScenarioCommand> commands;
    bool dragging = false;
    const auto give = [&](const ScenarioCommand& command) {
        replay.advanceTo(command, nullptr);
        replay.give(command);
        commands.push_back(command);
    };
    for (int i = 0; i < count; ++i) {
        const std::int64_t step =
            stepping(replay.run) ? nextStep(random, replay.run.stepCount) : replay.run.stepCount;
        // The model's run is advanced to the step first, so that the command fits the window as
        // it then stands.
        replay.advanceTo({step, Release, ""}, nullptr);
        const ScenarioCommand command =
            pick(random, replay.program.window, replay.focus, dragging, step);
        if (command.action == Drag)
            dragging = true;
        else if (command.action == Release)
            dragging = false;
        give(command);
    }
    if (dragging)
        give({replay.run.stepCount, Release, ""});
    if (replay.program.window.showing("Panel6"))
        give({replay.run.stepCount, Press, "Button6"});
    give({replay.run.stepCount + (stepping(replay.run) ? 1 + random.below(700) : 0), Press,
          "Button2"});
    return commands;
}
