// What the window's commands do to the run and to the controls, on a window of plain controls: the
// rules both front ends take from the model (which button is shown, when the run steps, what the
// option groups and the closed window accept).

#include "Frame.h"
#include "PlainWindow.h"
#include "Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The program just started: its window created and its first Reset done.
class CommandsTest : public ::testing::Test {
protected:
    CommandsTest() { resetRun(state, program.window); }

    bool shown(std::string_view name) const { return program.window.control(indexOf(name)).shown; }
    bool checked(std::string_view name) const {
        return program.window.control(indexOf(name)).checked;
    }
    static std::size_t indexOf(std::string_view name) {
        return static_cast<std::size_t>(findComponent(name) - Components.data());
    }
    void press(std::string_view name) { program.window.press(name, state); }
    int run(int steps) { return program.window.run(state, program.pass, steps); }

    PlainProgram program;
    RunState& state = program.state;
};

// One row per command sequence from the started program: the flags and buttons it leaves.
struct CommandCase {
    const char* name;
    std::vector<std::string_view> presses;
    bool stopped;
    bool paused;
    bool pauseShown; // "Pause" (Button3) shown, else "Weiter" (Button4)
};

class CommandTable : public CommandsTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, LeavesTheRunAndTheButtons) {
    for (const std::string_view button : GetParam().presses)
        press(button);
    EXPECT_EQ(state.stopped, GetParam().stopped);
    EXPECT_EQ(state.paused, GetParam().paused);
    EXPECT_EQ(shown("Button3"), GetParam().pauseShown);
    EXPECT_NE(shown("Button4"), GetParam().pauseShown) << "exactly one of Pause and Weiter";
    EXPECT_EQ(stepping(state), !GetParam().stopped && !GetParam().paused);
}

// Expected values: the commands' steps (Run.h), "Button1" Start, "Button3" Pause, "Button4"
// Weiter, "Button5" Reset, "Button2" Ende.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTable,
    ::testing::Values(
        // name               presses                                   stopped paused pause
        CommandCase{"startUp", {}, true, false, true},
        CommandCase{"start", {"Button1"}, false, false, true},
        CommandCase{"pause", {"Button1", "Button3"}, false, true, false},
        CommandCase{"continue", {"Button1", "Button3", "Button4"}, false, false, true},
        CommandCase{"startWhilePaused", {"Button1", "Button3", "Button1"}, false, false, true},
        CommandCase{"resetWhilePaused", {"Button1", "Button3", "Button5"}, true, false, true},
        CommandCase{"pauseWhileIdle", {"Button3"}, true, true, false},
        CommandCase{"startAfterPauseWhileIdle", {"Button3", "Button1"}, false, false, true},
        CommandCase{"weiterHiddenDoesNothing", {"Button1", "Button4"}, false, false, true},
        CommandCase{"endWhilePaused", {"Button1", "Button3", "Button2"}, true, false, false}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Start while a run is paused starts afresh and the new run steps; a run stops after Reset.
TEST_F(CommandsTest, StartWhilePausedRunsAfresh) {
    press("Button1");
    EXPECT_EQ(run(700), 500) << "a slice ends at the composition";
    press("Button3");
    EXPECT_EQ(run(100), 0) << "no step while paused";
    press("Button1");
    EXPECT_EQ(state.stepCount, 0);
    EXPECT_EQ(run(100), 100);
    press("Button5");
    EXPECT_EQ(run(100), 0) << "no step after Reset";
}

// An option button clears the other of its group only, selects the background and takes its tilt;
// an option button is not cleared by itself, a check box is.
TEST_F(CommandsTest, OptionGroupsAndCheckBoxes) {
    program.window.setChecked("RadioButton4", true, state);
    EXPECT_TRUE(checked("RadioButton4"));
    EXPECT_FALSE(checked("RadioButton3"));
    EXPECT_TRUE(checked("RadioButton1")) << "the other group keeps its choice";
    EXPECT_EQ(state.tilt, chooseBackground(true, true).tilt);
    EXPECT_EQ(Background, &program.curvesTilted);
    program.window.setChecked("RadioButton4", false, state);
    EXPECT_TRUE(checked("RadioButton4"));
    program.window.setChecked("CheckBox2", false, state);
    EXPECT_FALSE(program.window.options().postImpactShown);
    EXPECT_TRUE(program.window.options().preImpactShown);
}

// Each option set through its control, both ways, is the option the window reports; the others
// keep theirs.
TEST_F(CommandsTest, EachOptionFollowsItsControl) {
    for (const OptionControl& control : OptionControls)
        for (const bool value : {false, true, false}) {
            const ViewOptions before = program.window.options();
            program.window.setOption(control.option, value, state);
            ViewOptions expected = before;
            expected.*control.option = value;
            EXPECT_EQ(program.window.options(), expected) << control.set << " " << value;
        }
}

// Each background is the picture of its box, and the info page's box holds none.
TEST_F(CommandsTest, EachBackgroundLiesInItsBox) {
    const RgbImage* pictures[] = {&program.curvesFaceOn, &program.discOnly, &program.curvesTilted};
    for (std::size_t i = 0; i < std::size(BackgroundBoxes); ++i) {
        const BackgroundBox& box = BackgroundBoxes[i];
        EXPECT_EQ(box.kind, BackgroundKinds[i]);
        EXPECT_EQ(boxOf(box.kind), box.box);
        ASSERT_NE(backgroundIn(box.box), nullptr);
        EXPECT_EQ(*backgroundIn(box.box), box.kind);
        EXPECT_EQ(&program.window.pictureOf(box.kind), pictures[i]) << box.box;
    }
    EXPECT_EQ(backgroundIn(InfoPageBox), nullptr);
    for (const Component& component : Components) {
        if (component.kind == ComponentKind::PictureBox) {
            EXPECT_TRUE(component.name == InfoPageBox || backgroundIn(component.name) != nullptr)
                << component.name;
        }
    }
}

namespace {

// A program as it starts (the first activation's Reset), then the buttons pressed in turn.
std::unique_ptr<PlainProgram> programAfter(const std::vector<std::string_view>& presses) {
    auto program = std::make_unique<PlainProgram>();
    resetRun(program->state, program->window);
    for (const std::string_view button : presses)
        program->window.press(button, program->state);
    return program;
}

} // namespace

// Which control takes the keyboard focus from one that the commands hide: the one that takes turns
// with it at its place, else the nearest tab stop before it that is shown.
TEST_F(CommandsTest, FocusPassesToTheControlInPlaceElseTheTabStopBefore) {
    const struct {
        std::vector<std::string_view> presses;
        std::string_view lost;
        std::string_view to;
    } cases[] = {
        {{"Button6", "Button1", "Button3"}, "Button3", "Button4"}, // Pause: Weiter in its place
        {{"Button6", "Button1", "Button3", "Button4"}, "Button4", "Button3"}, // and back
        {{"Button6"}, "Button6", "Button7"}, // Simulation, its panel hidden: Info before it
    };
    for (const auto& c : cases)
        EXPECT_EQ(programAfter(c.presses)->window.focusAfterHiding(c.lost), c.to) << c.lost;
    // A tab stop hidden with the controls in its panel at other places: the nearest one before it
    // that is shown, passing over those hidden themselves or in a hidden panel.
    const auto hiddenOnes = [](const std::vector<std::string_view>& hidden) {
        return [hidden](std::string_view name) {
            return std::find(hidden.begin(), hidden.end(), name) == hidden.end();
        };
    };
    EXPECT_EQ(focusAfterHiding("Edit2", hiddenOnes({"Edit2"})), "RadioButton2");
    EXPECT_EQ(focusAfterHiding("Edit2", hiddenOnes({"Edit2", "Panel3"})), "Button5");
    EXPECT_EQ(focusAfterHiding("Button1", hiddenOnes({"Button1"})), "");
    EXPECT_EQ(focusAfterHiding("Button1", hiddenOnes({"Panel2"})), "") << "nothing before it";
}

// Where Tab and Shift+Tab take the focus: along the tab order, over hidden controls, the option
// buttons not selected and the info panel's button while the panel is hidden; nowhere past the
// ends.
TEST_F(CommandsTest, TabTakesTheFocusAlongTheShownStops) {
    const struct {
        std::vector<std::string_view> presses;
        std::string_view from;
        bool forward;
        std::string_view to;
    } cases[] = {
        {{}, "Button1", true, "Button3"},         // "Weiter" hidden until a pause
        {{}, "Button1", false, ""},               // out of the window
        {{}, "Button5", true, "RadioButton1"},    // "ja" selected, "nein" not
        {{}, "ScrollBar1", true, "RadioButton3"}, // "nicht gekippt" selected
        {{}, "RadioButton3", true, "CheckBox1"},  // "gekippt" not selected
        {{}, "Button7", true, "Button6"},         // the info panel shown at start
        {{"Button6"}, "Button7", true, ""},       // hidden: out of the window
        {{"Button6", "Button1", "Button3"}, "Button1", true, "Button4"}, // paused: "Weiter"
        {{"Button6", "Button1", "Button3"}, "Button2", false, "Button4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programAfter(c.presses)->window.nextTabStop(c.from, c.forward), c.to)
            << c.from << (c.forward ? " Tab" : " Shift+Tab");
}

// The speed bar stays within its range.
TEST_F(CommandsTest, SpeedStaysWithinTheBar) {
    for (const auto& [position, expected] : {std::pair{0, SlowestSpeed}, std::pair{1, 1},
                                             std::pair{37, 37}, std::pair{1000, FastestSpeed}}) {
        program.window.setSpeed(position);
        EXPECT_EQ(program.window.speed(), expected) << "position " << position;
    }
}

// Each step takes the time step of the speed the window shows at that step, however often it moves.
TEST_F(CommandsTest, EachStepTakesTheWindowsSpeed) {
    press("Button1");
    for (const int position : {SpeedAtStart, FastestSpeed, SlowestSpeed, 37, 37, FastestSpeed}) {
        program.window.setSpeed(position);
        const Extended before = state.simTime;
        EXPECT_EQ(run(1), 1);
        EXPECT_EQ(state.timeStep, timeStepAt(position)) << "position " << position;
        EXPECT_EQ(state.simTime, before + timeStepAt(position)) << "position " << position;
    }
}

// Once closed, the window disables every control and takes no more input.
TEST_F(CommandsTest, ClosedWindowTakesNoInput) {
    press("Button1");
    press("Button2");
    EXPECT_TRUE(program.window.closed());
    for (std::size_t i = 0; i < Components.size(); ++i)
        EXPECT_FALSE(program.window.control(i).enabled) << Components[i].name;
    press("Button1");
    EXPECT_TRUE(state.stopped) << "Start after the end";
    program.window.setChecked("RadioButton2", true, state);
    EXPECT_FALSE(checked("RadioButton2"));
}

// A fresh run's first step writes every readout, from the impact instant on.
TEST_F(CommandsTest, FirstStepOfARunWritesEveryReadout) {
    press("Button1");
    run(2);
    press("Button1"); // afresh, inside the first
    const ReadoutTurn turn = program.pass.step(state, program.window);
    EXPECT_TRUE(turn.date && turn.hour);
    EXPECT_EQ(program.window.readout(3), " Stunden:  23");
    EXPECT_EQ(program.window.readout(0), "26");
}

// A typed hour stays in the field until the run's next step writes the hour back, whether it was
// typed while stopped, running or paused; commands that take no step (Info, Simulation, Weiter)
// leave it.
TEST_F(CommandsTest, TypedHourStaysUntilTheNextStep) {
    const std::string impactHour = program.window.readout(3);
    struct Phase {
        const char* name;
        std::vector<std::string_view> before; // pressed before typing
        std::vector<std::string_view> after;  // pressed after typing, before the step
    };
    for (const Phase& phase : {Phase{"stopped", {}, {"Button7", "Button6", "Button1"}},
                               Phase{"running", {"Button1"}, {"Button7", "Button6"}},
                               Phase{"paused", {"Button1", "Button3"}, {"Button7", "Button4"}}}) {
        for (const std::string_view button : phase.before)
            press(button);
        run(3);
        program.window.typeHour("abc");
        for (const std::string_view button : phase.after)
            press(button);
        EXPECT_EQ(program.window.readout(3), "abc") << phase.name << ": before the step";
        EXPECT_EQ(run(1), 1) << phase.name;
        EXPECT_EQ(program.window.readout(3), impactHour) << phase.name << ": after the step";
        EXPECT_EQ(run(1), 1) << phase.name;
        EXPECT_EQ(program.window.readout(3), impactHour) << phase.name;
        press("Button5");
    }
}

// A window whose hour field reports every change of its text, the run's own writes included (as
// the desktop's does), sees the same field as one that reports typing alone.
TEST_F(CommandsTest, HourFieldThatReportsItsOwnWritesShowsTheSame) {
    class ReportingWindow final : public RunWindow {
    public:
        explicit ReportingWindow(PlainWindow& plain) : plain_(plain) {}
        ViewOptions options() const override { return plain_.options(); }
        int speed() const override { return plain_.speed(); }
        const RgbImage& pictureOf(BackgroundKind kind) const override {
            return plain_.pictureOf(kind);
        }
        void showDate(const DateTexts& date) override { plain_.showDate(date); }
        void showHour(std::string_view text) override {
            ++writes;
            if (plain_.readout(3) != text)
                hourFieldChanged();
            plain_.showHour(text);
        }
        void swapShown(std::string_view hidden, std::string_view shown) override {
            plain_.swapShown(hidden, shown);
        }
        void setShown(std::string_view component, bool shown) override {
            plain_.setShown(component, shown);
        }
        void close() override { plain_.close(); }
        int writes = 0;

    private:
        PlainWindow& plain_;
    };
    ReportingWindow reporting(program.window);
    press("Button1");
    RunPass pass;
    for (int i = 0; i < 3; ++i)
        pass.step(state, reporting);
    program.window.typeHour("7");
    reporting.hourFieldChanged();
    const int writes = reporting.writes;
    pass.step(state, reporting);
    EXPECT_EQ(program.window.readout(3), " Stunden:  23");
    pass.step(state, reporting); // finds the text written already
    pass.step(state, reporting);
    EXPECT_EQ(reporting.writes, writes + 2) << "written back once, and once found done";
}

} // namespace
