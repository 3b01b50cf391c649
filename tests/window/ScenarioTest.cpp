// The scripted runs (Scenario.h) through the window's real controls and its real RunLoop: each
// command is given by clicking or setting the control at the turn of the run's event pump after the
// command's step, and what the window then shows is read off its controls and the screen: the
// fields' texts, the buttons shown, the options set, the speed bar, the view's description and the
// pixels the view last painted, after every command and every composition. The record must equal
// the committed one byte for byte, as the digest tool's replay on the shared run and the page's
// replay through its controls must.

#include "Scenario.h"
#include "Controls.h"
#include "Frame.h"
#include "RandomRuns.h"
#include "Run.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace {

// A scenario being replayed: its commands, the next one to give and the record.
struct Replay {
    TForm1* form = nullptr;
    std::span<const ScenarioCommand> commands;
    std::size_t next = 0;
    ShownRecord record;
    bool giving = false;
    bool startShownDue = false;   // a Start began a run: the window is read at its first pump
    std::int64_t framedStep = -1; // the composition last recorded
    bool dragging = false;        // the speed bar's thumb is held
    QPoint pointer;               // where the pointer holds it [bar pixel]
};

Replay* Active = nullptr;

// The pixels the view shows, as the screen holds them: the backing store of the area's own window,
// or the window's where the area paints itself; null while nothing of the area can be seen.
QImage viewPixels(const TForm1& form) {
    const QRect seen = form.PaintBox1->visibleRegion().boundingRect();
    if (seen.isEmpty())
        return {};
    if (AreaWindow* own = form.PaintBox1->shownWindow())
        return own->pixels();
    const QPoint inWindow = form.PaintBox1->mapTo(&form, seen.topLeft());
    return form.windowHandle()
        ->screen()
        ->grabWindow(form.winId(), inWindow.x(), inWindow.y(), seen.width(), seen.height())
        .toImage();
}

std::string viewShown(const TForm1& form) {
    const QImage shown = viewPixels(form);
    if (shown.isNull())
        return "covered";
    const QImage pixels = shown.convertToFormat(QImage::Format_RGB32);
    RgbImage image(pixels.width(), pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(&image.pixels[static_cast<std::size_t>(y) * image.width], pixels.scanLine(y),
                    static_cast<std::size_t>(image.width) * sizeof(Pixel));
    return digestText(pixelDigest(image));
}

// What the window shows, read off its controls and the screen.
ShownWindow shownBy(const TForm1& form) {
    ShownWindow shown;
    shown.closed = !form.isVisible();
    if (shown.closed)
        return shown;
    shown.view = viewShown(form);
    const EditField* fields[] = {form.Edit2, form.Edit3, form.Edit4, form.Edit1};
    for (std::size_t i = 0; i < shown.readouts.size(); ++i)
        shown.readouts[i] = fields[i]->text().toStdString();
    shown.speed = form.ScrollBar1->value();
    for (const Component& component : Components) {
        const auto* button =
            qobject_cast<const QAbstractButton*>(componentOf(form, component.name));
        if (button == nullptr)
            continue;
        if (component.kind == ComponentKind::Button && button->isVisible()) {
            std::string& caption = shown.buttons.emplace_back(button->isEnabled() ? "" : "-");
            caption += button->text().toStdString();
        } else if (component.kind != ComponentKind::Button && button->isChecked())
            shown.checked.push_back(button->text().toStdString());
    }
    shown.description = form.PaintBox1->accessibleDescription().toStdString();
    if (const QWidget* focused = form.focusWidget())
        shown.focus = focused->objectName().toStdString();
    return shown;
}

// The middle of a part of the speed bar with its thumb at `value`, as the bar's style lays it out.
QPoint partCentre(const QScrollBar& bar, int value, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    option.state |= QStyle::State_Horizontal;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar).center();
}

QPoint thumbCentre(const QScrollBar& bar, int value) {
    return partCentre(bar, value, QStyle::SC_ScrollBarSlider);
}

// Gives the next command through the window's controls, recording it first, and what the window
// then shows (once the run's first step is taken, where the command starts a run).
void giveNext(Replay& replay) {
    const ScenarioCommand& command = replay.commands[replay.next++];
    replay.record.command(command, StepCount);
    QWidget* control = componentOf(*replay.form, command.component);
    QScrollBar* bar = replay.form->ScrollBar1;
    // A Start that begins a run returns when the run has ended: the window is read at the run's
    // first pump instead.
    const QWidget* focused = replay.form->focusWidget();
    const bool starting =
        startsRun(command, Run, focused ? focused->objectName().toStdString() : std::string());
    replay.startShownDue = starting;
    switch (command.action) {
    case ScenarioAction::Press:
        QVERIFY2(control->isVisible(), command.component.data());
        clickWidget(control);
        break;
    case ScenarioAction::Set: {
        auto* option = qobject_cast<QAbstractButton*>(control);
        if (option->isChecked() != (command.value != 0))
            clickWidget(option);
        QCOMPARE(option->isChecked(), command.value != 0);
        break;
    }
    case ScenarioAction::Speed:
        bar->setValue(command.value);
        break;
    case ScenarioAction::Drag:
        if (!replay.dragging) {
            replay.pointer = thumbCentre(*bar, bar->value());
            QTest::mousePress(bar, Qt::LeftButton, {}, replay.pointer);
            replay.dragging = true;
        }
        replay.pointer.setX(thumbCentre(*bar, command.value).x());
        QTest::mouseMove(bar, replay.pointer);
        break;
    case ScenarioAction::Release:
        QTest::mouseRelease(bar, Qt::LeftButton, {}, replay.pointer);
        replay.dragging = false;
        break;
    case ScenarioAction::Arrow:
    case ScenarioAction::Track: {
        const bool arrow = command.action == ScenarioAction::Arrow;
        const QStyle::SubControl part =
            command.value < 0 ? (arrow ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarSubPage)
                              : (arrow ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarAddPage);
        QTest::mouseClick(bar, Qt::LeftButton, {}, partCentre(*bar, bar->value(), part));
        break;
    }
    case ScenarioAction::Type: {
        // A click into the field, its text deleted from the end, the new one typed.
        EditField* field = replay.form->Edit1;
        clickWidget(field);
        QTest::keyClick(field, Qt::Key_End);
        for (qsizetype i = field->text().size(); i > 0; --i)
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, toQString(command.component));
        break;
    }
    case ScenarioAction::Key: {
        // The key as the keyboard gives it, to the control with the focus.
        struct KeyOf {
            std::string_view name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        static constexpr KeyOf Keys[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier},
                                         {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier},
                                         {"Space", Qt::Key_Space, Qt::NoModifier},
                                         {"Left", Qt::Key_Left, Qt::NoModifier},
                                         {"Right", Qt::Key_Right, Qt::NoModifier}};
        const auto* key = std::find_if(std::begin(Keys), std::end(Keys),
                                       [&](const KeyOf& k) { return k.name == command.component; });
        QVERIFY2(key != std::end(Keys), command.component.data());
        QWidget* target = replay.form->focusWidget();
        QVERIFY2(target != nullptr, "no control has the keyboard focus");
        QTest::keyClick(target, key->key, key->modifiers);
        break;
    }
    }
    if (!starting)
        replay.record.window(StepCount, shownBy(*replay.form));
}

// At every turn of the event pump while a run is going: the commands that are due, up to one that
// holds the run (the next is then given from the held run's own waiting). The commands given while
// no run is going are the test's own (replay).
void giveDueCommands() {
    Replay* replay = Active;
    if (replay == nullptr || replay->giving || Stopped)
        return;
    replay->giving = true; // a command's own event pump ("Simulation") gives nothing
    if (replay->startShownDue) {
        replay->startShownDue = false;
        replay->record.window(StepCount, shownBy(*replay->form));
    }
    if (StepCount < replay->framedStep)
        replay->framedStep = -1; // a new run counts from 0 again
    if (StepCount > 0 && StepCount % StepsPerFrame == 0 && StepCount != replay->framedStep) {
        replay->framedStep = StepCount;
        replay->record.frame(StepCount, shownBy(*replay->form));
    }
    bool gave = false;
    while (replay->next < replay->commands.size() && !Stopped &&
           commandDue(replay->commands[replay->next], Run)) {
        giveNext(*replay);
        gave = true;
        if (Paused)
            break;
    }
    replay->giving = false;
    // A held run waits for the next event: one is posted, so that it takes the commands given.
    if (gave)
        QTimer::singleShot(0, replay->form, [] {});
}

// The record of `commands` given through a fresh window's controls; empty when a command could
// not be given.
std::string replayedThroughWindow(std::span<const ScenarioCommand> commands) {
    std::unique_ptr<TForm1> form = makeWindow(true);
    StepCount = 0; // as in a program just started: the earlier tests' runs left theirs
    Replay replay;
    replay.form = form.get();
    replay.commands = commands;
    Active = &replay;
    setPumpHook(&giveDueCommands);
    // No run is going here: each command is due at once. "Start" returns when its run has ended,
    // the commands meanwhile given at the turns of its event pump.
    while (replay.next < commands.size()) {
        giveNext(replay);
        if (QTest::currentTestFailed())
            return {};
    }
    setPumpHook(nullptr);
    Active = nullptr;
    replay.record.state(Run);
    return replay.record.text();
}

// The first line in which `record` differs from `expected`, with the expected one; empty when
// they are equal.
QString firstDifference(const std::string& record, const std::string& expected) {
    if (record == expected)
        return {};
    std::size_t line = 1;
    std::size_t at = 0;
    while (at < expected.size() && at < record.size() && expected[at] == record[at]) {
        if (expected[at] == '\n')
            ++line;
        ++at;
    }
    const auto lineAt = [](const std::string& text, std::size_t at) {
        const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
        return text.substr(from, text.find('\n', from) - from);
    };
    return QStringLiteral("line %1 differs:\n  got:      %2\n  expected: %3")
        .arg(QString::number(line), toQString(lineAt(record, at)), toQString(lineAt(expected, at)));
}

// The random runs replayed: VELKARA_RANDOM_SEEDS=<first>:<count> and VELKARA_RANDOM_COMMANDS=<n>
// (the long mode), else a fixed set short enough for every build.
struct RandomRuns {
    std::uint64_t first = 1;
    std::uint64_t count = 12;
    int commands = 30;
};

RandomRuns randomRuns() {
    RandomRuns runs;
    const QByteArray seeds = qgetenv("VELKARA_RANDOM_SEEDS");
    if (const qsizetype colon = seeds.indexOf(':'); colon > 0) {
        runs.first = seeds.left(colon).toULongLong();
        runs.count = seeds.mid(colon + 1).toULongLong();
    }
    if (const QByteArray commands = qgetenv("VELKARA_RANDOM_COMMANDS"); !commands.isEmpty())
        runs.commands = commands.toInt();
    return runs;
}

std::string committedRecord(std::string_view name) {
    QFile file(QStringLiteral(VELKARA_RESULTS_DIR "/scenario-%1.txt").arg(toQString(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

} // namespace

class ScenarioTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void replaysTheCommittedRecord_data();
    void replaysTheCommittedRecord();
    void replaysRandomRunsAsTheModel();
};

void ScenarioTest::cleanup() {
    setPumpHook(nullptr);
    Active = nullptr;
}

void ScenarioTest::replaysTheCommittedRecord_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < scenarios().size(); ++i)
        QTest::newRow(std::string(scenarios()[i].name).c_str()) << int(i);
}

void ScenarioTest::replaysTheCommittedRecord() {
    QFETCH(int, index);
    const Scenario& scenario = scenarios()[static_cast<std::size_t>(index)];
    const std::string expected = committedRecord(scenario.name);
    QVERIFY2(!expected.empty(), "no committed record");
    const std::string record = replayedThroughWindow(scenario.commands);
    if (QTest::currentTestFailed())
        return;
    const QString difference = firstDifference(record, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(Stopped);
}

// Each random run through the window's controls records what the model's replay records; the
// first run that differs fails the test with its seed.
void ScenarioTest::replaysRandomRunsAsTheModel() {
    const RandomRuns runs = randomRuns();
    for (std::uint64_t seed = runs.first; seed < runs.first + runs.count; ++seed) {
        const std::vector<ScenarioCommand> commands = randomCommands(seed, runs.commands);
        const std::string expected = replayCommands(commands);
        const std::string record = replayedThroughWindow(commands);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("seed %1: a command could not be given").arg(seed)));
        const QString difference = firstDifference(record, expected);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("seed %1 (velkara_run_digest --random %1 %2): %3")
                                .arg(seed)
                                .arg(runs.commands)
                                .arg(difference)));
    }
    qInfo("%llu random runs of %d commands, from seed %llu: as the model",
          static_cast<unsigned long long>(runs.count), runs.commands,
          static_cast<unsigned long long>(runs.first));
}

QTEST_MAIN(ScenarioTest)
#include "ScenarioTest.moc"
