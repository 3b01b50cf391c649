// The scripted runs (Scenario.h) through the window's real controls and its real RunLoop: each
// command is given by clicking or setting the control at the turn of the run's event pump after the
// command's step, and the run's record must equal the committed one byte for byte, as the digest
// tool's replay on the shared run and the page's replay through its controls must.

#include "Scenario.h"
#include "Run.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <string>

namespace {

// The run's state: the window's globals.
RunState globals() {
    return {Stopped, Paused, StepCount, PreImpactOrbit, PostImpactOrbit, SimTime, TimeStep, Tilt};
}

// A scenario being replayed: its commands, the next one to give and the record.
struct Replay {
    TForm1* form = nullptr;
    const Scenario* scenario = nullptr;
    std::size_t next = 0;
    std::string record;
    bool giving = false;
};

Replay* Active = nullptr;

// Gives the next command through the window's controls, recording it first.
void giveNext(Replay& replay) {
    const ScenarioCommand& command = replay.scenario->commands[replay.next++];
    replay.record += commandLine(command, StepCount);
    QWidget* control = componentOf(*replay.form, command.component);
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
        replay.form->ScrollBar1->setValue(command.value);
        break;
    }
}

// At every turn of the event pump while a run is going: the commands that are due, up to one that
// holds the run (the next is then given from the held run's own waiting). The commands given while
// no run is going are the test's own (replay).
void giveDueCommands() {
    Replay* replay = Active;
    if (replay == nullptr || replay->giving || Stopped)
        return;
    replay->giving = true; // a command's own event pump ("Simulation") gives nothing
    bool gave = false;
    const RunState run = globals();
    while (replay->next < replay->scenario->commands.size() && !Stopped &&
           commandDue(replay->scenario->commands[replay->next], run)) {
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
};

void ScenarioTest::cleanup() {
    setPumpHook(nullptr);
    setRunTrace(nullptr);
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

    std::unique_ptr<TForm1> form = makeWindow(true);
    StepCount = 0; // as in a program just started: the earlier tests' runs left theirs
    Replay replay;
    replay.form = form.get();
    replay.scenario = &scenario;
    Active = &replay;
    setRunTrace(&replay.record);
    setPumpHook(&giveDueCommands);
    // No run is going here: each command is due at once. "Start" returns when its run has ended,
    // the commands meanwhile given at the turns of its event pump.
    while (replay.next < scenario.commands.size()) {
        giveNext(replay);
        if (QTest::currentTestFailed())
            return;
    }
    replay.record += stateLine(globals());

    if (replay.record != expected) {
        // The first line that differs, with the committed one.
        std::size_t line = 1;
        std::size_t at = 0;
        while (at < expected.size() && at < replay.record.size() &&
               expected[at] == replay.record[at]) {
            if (expected[at] == '\n')
                ++line;
            ++at;
        }
        const auto lineAt = [](const std::string& text, std::size_t at) {
            const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
            const std::size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
            return text.substr(from, text.find('\n', from) - from);
        };
        QFAIL(qPrintable(QStringLiteral("line %1 differs:\n  got:      %2\n  expected: %3")
                             .arg(QString::number(line), toQString(lineAt(replay.record, at)),
                                  toQString(lineAt(expected, at)))));
    }
    QVERIFY(Stopped);
}

QTEST_MAIN(ScenarioTest)
#include "ScenarioTest.moc"
