// Closing the window during a run, by "Ende" or by the close box, running or paused: the run ends
// after its current step and the program is asked to end. The same holds for commands that reach
// the window after it has been closed. A program that is busy (a long paste, a slow machine) reads
// the user's input ahead: clicks made just after "Ende" are already queued when the close is
// handled and are delivered in the same turn of the event pump. They must not keep the closed
// program alive: a "Start" that set up a fresh run, or a "Pause" that held the run, would leave the
// run loop going on behind a window nobody can see, and the program would never end.

#include "Toolkit.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cstdint>
#include <memory>

class CommandsAfterCloseTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form = makeWindow(true);
        clickWidget(form->Button6);
    }
    void cleanup() { form.reset(); }

    void runEndsWhateverComesAfterTheClose_data();
    void runEndsWhateverComesAfterTheClose();
    void startAfterTheCloseStartsNoRun();

private:
    std::unique_ptr<TForm1> form;
};

void CommandsAfterCloseTest::runEndsWhateverComesAfterTheClose_data() {
    QTest::addColumn<bool>("closeBox"); // else "Ende"
    QTest::addColumn<bool>("pausedFirst");
    QTest::addColumn<QString>("after"); // the buttons clicked right after the close; may be none
    QTest::newRow("Ende while running") << false << false << "";
    QTest::newRow("Ende while paused") << false << true << "";
    QTest::newRow("close box while running") << true << false << "";
    QTest::newRow("close box while paused") << true << true << "";
    QTest::newRow("Ende, then Start") << false << false << "Button1";
    QTest::newRow("Ende, then Pause") << false << false << "Button3";
    QTest::newRow("Ende while paused, then Start") << false << true << "Button1";
    QTest::newRow("close box, then Start") << true << false << "Button1";
    QTest::newRow("close box, then Pause") << true << false << "Button3";
    QTest::newRow("close box while paused, then Weiter, then Pause")
        << true << true << "Button4,Button3";
}

void CommandsAfterCloseTest::runEndsWhateverComesAfterTheClose() {
    QFETCH(bool, closeBox);
    QFETCH(bool, pausedFirst);
    QFETCH(QString, after);
    std::int64_t stepsAtClose = -1;
    // runWhile gives up after its limit and resets the run: a run that went on after the close
    // fails here instead of hanging the test.
    const bool ended = runWhile(
        *form,
        [&] {
            if (StepCount < 10 || stepsAtClose >= 0)
                return;
            if (pausedFirst && !Paused) {
                clickWidget(form->Button3);
                return;
            }
            stepsAtClose = StepCount;
            if (closeBox)
                form->windowHandle()->close();
            else
                clickWidget(form->Button2);
            // Delivered in the same turn, as input read ahead would be: the buttons are hidden
            // with their window by now, so they are pressed as the toolkit would deliver a click.
            for (const QString& name : after.split(u',', Qt::SkipEmptyParts))
                form->findChild<QPushButton*>(name)->click();
        },
        10);
    QVERIFY2(ended, "the run went on after the window was closed");
    QVERIFY(stepsAtClose >= 10);
    QCOMPARE(StepCount, stepsAtClose); // no step after the close, and no fresh run
    QVERIFY(Stopped);
    if (after.isEmpty())
        QVERIFY(!Paused); // the close clears a pause
    QVERIFY(TerminateRequested);
    QVERIFY(!form->isVisible());
}

// Without a run: "Ende", then a "Start" read ahead of the close. Started, that run would hold the
// program inside the click's handler for good.
void CommandsAfterCloseTest::startAfterTheCloseStartsNoRun() {
    const std::int64_t stepsBefore = StepCount;
    const bool ended = runWhileStartedBy(
        [this] {
            clickWidget(form->Button2);
            form->Button1->click();
        },
        *form, [] {}, 10);
    QVERIFY2(ended, "a run started after the window was closed");
    QCOMPARE(StepCount, stepsBefore);
    QVERIFY(TerminateRequested);
}

QTEST_MAIN(CommandsAfterCloseTest)
#include "CommandsAfterCloseTest.moc"
