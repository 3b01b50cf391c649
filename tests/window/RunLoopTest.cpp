// The run loop and its commands, driven through real clicks: "Start" runs the loop inside its click
// handler, and everything else the test does happens at the turns of the run's own event pump.

#include "Frame.h"
#include "MissionClock.h"
#include "OrbitModel.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>

namespace {

// After a Reset in the face-on view both markers stand at (570, 320) and only the red one shows.
void verifyResetFrame() {
    const std::vector<OffPixel> markers = pixelsOffBackground();
    QVERIFY(!markers.empty());
    for (const OffPixel& pixel : markers) {
        const int dx = pixel.at.x() - 570;
        const int dy = pixel.at.y() - 320;
        QVERIFY2(dx * dx + dy * dy <= 15 * 15, "marker pixel far from (570, 320)");
        QCOMPARE(pixel.colour, PostImpactRed);
    }
}

struct Composition {
    std::int64_t step;
    bool blue;
    bool red;
};

} // namespace

class RunLoopTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { form.reset(); }

    void pauseAtOnceThenResetWhilePaused();
    void continueResumesTheRun();
    void timeStepFollowsSpeedBar_data();
    void timeStepFollowsSpeedBar();
    void readoutsFollowTheRun();
    void runOverwritesTypedHour();
    void clearingCheckBoxDropsMarker();
    void optionChangeDuringRun_data();
    void optionChangeDuringRun();
    void startDuringRunStartsAfresh();
    void compositionsPast32Bits();
    void infoDuringRun();
    void heldRunWaitsForEvents();

private:
    // Records every composition of the run (the presents while it is running, past Start's bare
    // background).
    void recordCompositions();

    std::unique_ptr<TForm1> form;
    QList<Composition> compositions;
};

void RunLoopTest::init() {
    form = makeWindow(true);
    clickWidget(form->Button6);
    compositions.clear();
}

void RunLoopTest::recordCompositions() {
    watchPresents([this] {
        if (Stopped || StepCount == 0)
            return;
        const std::vector<OffPixel> markers = pixelsOffBackground();
        compositions.append(
            {StepCount, anyOfColour(markers, PreImpactBlue), anyOfColour(markers, PostImpactRed)});
    });
}

void RunLoopTest::pauseAtOnceThenResetWhilePaused() {
    std::int64_t stepsAtPause = -1;
    bool bareAtPause = false;
    bool swappedAtPause = false;
    int turnsPaused = 0;
    bool heldWhilePaused = true;
    QVERIFY(runWhile(*form, [&] {
        if (stepsAtPause < 0) {
            clickWidget(form->Button3);
            stepsAtPause = StepCount;
            bareAtPause = Frame.pixels == Background->pixels;
            swappedAtPause = form->Button4->isVisible() && !form->Button3->isVisible();
        } else if (++turnsPaused < 20) {
            heldWhilePaused = heldWhilePaused && StepCount == stepsAtPause;
        } else {
            clickWidget(form->Button5);
        }
    }));

    QVERIFY(stepsAtPause >= 1 && stepsAtPause < 500);
    QVERIFY(bareAtPause);
    QVERIFY(swappedAtPause);
    QVERIFY(heldWhilePaused);
    QCOMPARE(StepCount, stepsAtPause); // the run ended without another step
    QVERIFY(Stopped);
    QVERIFY(!Paused);
    QVERIFY(form->Button3->isVisible());
    QVERIFY(!form->Button4->isVisible());
    QCOMPARE(form->Edit1->text(), QStringLiteral(" Stunden:  23"));
    verifyResetFrame();
    QVERIFY(viewShowsFrame(*form));
}

void RunLoopTest::continueResumesTheRun() {
    std::int64_t stepsAtPause = -1;
    std::int64_t stepsAtContinue = -1;
    int turnsPaused = 0;
    QVERIFY(runWhile(*form, [&] {
        if (stepsAtPause < 0) {
            if (StepCount >= 10) {
                clickWidget(form->Button3);
                stepsAtPause = StepCount;
            }
        } else if (stepsAtContinue < 0) {
            if (++turnsPaused == 10) {
                stepsAtContinue = StepCount;
                clickWidget(form->Button4);
            }
        } else if (StepCount >= stepsAtContinue + 10) {
            clickWidget(form->Button5);
        }
    }));
    QCOMPARE(stepsAtContinue, stepsAtPause);
    QVERIFY(StepCount >= stepsAtContinue + 10);
    QVERIFY(form->Button3->isVisible());
}

void RunLoopTest::timeStepFollowsSpeedBar_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<double>("step"); // [s], 0.004 s per unit of the bar
    QTest::newRow("slowest") << 1 << 0.004;
    QTest::newRow("at start") << 25 << 0.1;
    QTest::newRow("fastest") << 100 << 0.4;
}

void RunLoopTest::timeStepFollowsSpeedBar() {
    QFETCH(int, speed);
    QFETCH(double, step);
    form->ScrollBar1->setValue(speed);
    Extended timeStep = 0;
    Extended simTime = 0;
    std::int64_t steps = 0;
    QVERIFY(runWhile(*form, [&] {
        if (StepCount < 20)
            return;
        timeStep = TimeStep;
        simTime = SimTime;
        steps = StepCount;
        clickWidget(form->Button5);
    }));
    QVERIFY2(extFabs(timeStep - step) <= 1e-15L, qPrintable(QString::number(double(timeStep))));
    // Every step has advanced the clock by the same step from the impact instant.
    QVERIFY(extFabs(simTime - steps * Extended(step)) <= 1e-12L * simTime);
}

// The readouts are rewritten at every step, with the time at the start of the step. At 0.4 s a
// step the first midnight (SimTime 2759.616 s) falls between the readouts of steps 6900 (2759.6 s)
// and 6901 (2760.0 s).
void RunLoopTest::readoutsFollowTheRun() {
    form->ScrollBar1->setValue(100);
    QString beforeMidnight[4];
    QString afterMidnight[4];
    const auto read = [this](QString(&texts)[4]) {
        texts[0] = form->Edit2->text();
        texts[1] = form->Edit3->text();
        texts[2] = form->Edit4->text();
        texts[3] = form->Edit1->text();
    };
    QVERIFY(runWhile(*form, [&] {
        if (StepCount >= 6800 && StepCount <= 6900)
            read(beforeMidnight);
        else if (StepCount >= 6901 && StepCount < 7200)
            read(afterMidnight);
        else if (StepCount >= 7200)
            clickWidget(form->Button5);
    }));
    QCOMPARE(beforeMidnight[0], QStringLiteral("26"));
    QCOMPARE(beforeMidnight[3], QStringLiteral(" Stunden:  23"));
    QCOMPARE(afterMidnight[0], QStringLiteral("27"));
    QCOMPARE(afterMidnight[1], QStringLiteral("9"));
    QCOMPARE(afterMidnight[2], QStringLiteral("2022"));
    QCOMPARE(afterMidnight[3], QStringLiteral(" Stunden:  0"));
}

// The hour field takes typing, but the run's next step writes the hour again, also where the hour
// itself has not changed since the run last wrote it.
void RunLoopTest::runOverwritesTypedHour() {
    std::int64_t typedAt = -1;
    QString typed;
    QString afterNextStep;
    QVERIFY(runWhile(*form, [&] {
        if (typedAt < 0 && StepCount >= 10) {
            form->Edit1->setFocus();
            QTest::keyClicks(form->Edit1, "12");
            typed = form->Edit1->text();
            typedAt = StepCount;
        } else if (typedAt >= 0 && StepCount > typedAt) {
            afterNextStep = form->Edit1->text();
            clickWidget(form->Button5);
        }
    }));
    QVERIFY2(typed.endsWith(QStringLiteral("12")), qPrintable(typed));
    QCOMPARE(afterNextStep, QStringLiteral(" Stunden:  23"));
}

// At 0.4 s a step the two moons have drifted apart far enough by step 4000 that the red ring no
// longer covers the blue one.
void RunLoopTest::clearingCheckBoxDropsMarker() {
    form->ScrollBar1->setValue(100);
    recordCompositions();
    std::int64_t clearedAt = -1;
    QVERIFY(runWhile(*form, [&] {
        if (clearedAt < 0 && StepCount >= 4000) {
            clickWidget(form->CheckBox1);
            clearedAt = StepCount;
        } else if (clearedAt >= 0 && StepCount >= clearedAt + 1000) {
            clickWidget(form->Button5);
        }
    }));
    QVERIFY(!form->CheckBox1->isChecked());
    int before = 0;
    int after = 0;
    for (const Composition& c : compositions) {
        QCOMPARE(c.step % 500, 0);
        QVERIFY(c.red);
        if (c.step >= 4000 && c.step <= clearedAt) {
            QVERIFY2(c.blue, qPrintable(QString::number(c.step)));
            ++before;
        } else if (c.step > clearedAt) {
            QVERIFY2(!c.blue, qPrintable(QString::number(c.step)));
            ++after;
        }
    }
    QVERIFY(before >= 1);
    QVERIFY(after >= 2);
}

void RunLoopTest::optionChangeDuringRun_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("tilt");
    QTest::newRow("nein") << "RadioButton2"
                          << "Image2" << 90;
    QTest::newRow("gekippt") << "RadioButton4"
                             << "Image4" << 12;
}

// A new option shows its bare background at once; the markers come back at the next composition,
// drawn on it at the new tilt.
void RunLoopTest::optionChangeDuringRun() {
    QFETCH(QString, option);
    QFETCH(QString, picture);
    QFETCH(int, tilt);
    const RgbImage& expected = form->findChild<PictureBox*>(picture)->picture();
    recordCompositions();
    std::int64_t changedAt = -1;
    bool markersBefore = false;
    bool bareAtOnce = false;
    QVERIFY(runWhile(*form, [&] {
        if (changedAt < 0 && StepCount >= 600) {
            markersBefore = !pixelsOffBackground().empty();
            clickWidget(form->findChild<QRadioButton*>(option));
            changedAt = StepCount;
            bareAtOnce = Frame.pixels == expected.pixels && Tilt == tilt;
        } else if (changedAt >= 0 && StepCount >= changedAt + 600) {
            clickWidget(form->Button5);
        }
    }));
    QVERIFY(markersBefore);
    QVERIFY(bareAtOnce);
    QCOMPARE(Background, &expected);
    const auto next = std::find_if(compositions.begin(), compositions.end(),
                                   [&](const Composition& c) { return c.step > changedAt; });
    QVERIFY(next != compositions.end());
    QVERIFY(next->red);
}

// A Start during a run starts it afresh without nesting a second loop: many Start clicks, each in
// a different step, leave the stack where it was, and the run carries on from the impact instant.
void RunLoopTest::startDuringRunStartsAfresh() {
    constexpr int Clicks = 1000;
    int clicks = 0;
    std::uintptr_t lowest = std::numeric_limits<std::uintptr_t>::max();
    std::uintptr_t highest = 0;
    std::int64_t stepsAfterLastStart = -1;
    Extended simTimeAfterLastStart = -1;
    QVERIFY(runWhile(*form, [&] {
        volatile char probe = 0;
        const auto depth = reinterpret_cast<std::uintptr_t>(&probe);
        lowest = std::min(lowest, depth);
        highest = std::max(highest, depth);
        if (clicks < Clicks) {
            if (StepCount >= 2) { // the run has moved on since the last Start
                ++clicks;         // first: a nested run would not return from the click
                clickWidget(form->Button1);
            }
        } else if (stepsAfterLastStart < 0) {
            stepsAfterLastStart = StepCount;
            simTimeAfterLastStart = SimTime;
        } else {
            clickWidget(form->Button5);
        }
    }));
    QCOMPARE(clicks, Clicks);
    QVERIFY2(highest - lowest < 16UL * 1024,
             qPrintable(QStringLiteral("stack grew by %1 bytes").arg(highest - lowest)));
    QVERIFY(stepsAfterLastStart >= 1 && stepsAfterLastStart < 500);
    QVERIFY(extFabs(simTimeAfterLastStart - stepsAfterLastStart * Extended(0.1L)) < 1e-9L);
}

// The step counter runs past 2^31 - 1 and compositions keep coming every 500 steps.
void RunLoopTest::compositionsPast32Bits() {
    constexpr std::int64_t Jump = 2147483646; // 2^31 - 2
    recordCompositions();
    bool jumped = false;
    QVERIFY(runWhile(*form, [&] {
        if (!jumped) {
            compositions.clear();
            StepCount = Jump;
            jumped = true;
        } else if (StepCount >= Jump + 1100 || StepCount < Jump) { // a counter that wrapped
            clickWidget(form->Button5);
        }
    }));
    QList<std::int64_t> steps;
    for (const Composition& c : compositions)
        steps << c.step;
    QCOMPARE(steps, (QList<std::int64_t>{2147484000, 2147484500}));
}

// "Info" during a run hides the view but not the run; "Simulation" shows the latest frame and
// readouts at once.
void RunLoopTest::infoDuringRun() {
    enum class Phase { Running, InfoShown, Back } phase = Phase::Running;
    std::int64_t stepsAtInfo = 0;
    bool latestFrameShown = false;
    bool readoutsCurrent = false;
    QVERIFY(runWhile(*form, [&] {
        switch (phase) {
        case Phase::Running:
            if (StepCount >= 10) {
                phase = Phase::InfoShown;
                clickWidget(form->Button7);
                stepsAtInfo = StepCount;
            }
            break;
        case Phase::InfoShown:
            if (StepCount >= stepsAtInfo + 1200) {
                phase = Phase::Back;
                clickWidget(form->Button6);
                latestFrameShown = viewShowsFrame(*form) && !pixelsOffBackground().empty();
                // The readouts show the time at the start of the step just taken.
                const Extended shownTime = SimTime - TimeStep;
                readoutsCurrent =
                    form->Edit1->text() == QString::fromStdString(hourText(shownTime)) &&
                    form->Edit2->text() ==
                        QString::fromStdString(dateTextsOf(mjdAt(shownTime)).day);
                clickWidget(form->Button5);
            }
            break;
        case Phase::Back:
            break;
        }
    }));
    QCOMPARE(phase, Phase::Back);
    QVERIFY(latestFrameShown);
    QVERIFY(readoutsCurrent);
}

namespace {

// The processor time the process has used, all its threads [ns].
std::int64_t processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

} // namespace

// A held run waits for the next event: while "Pause" holds it, the process uses next to no
// processor time. A run that polled for events instead would keep a core busy for as long as it is
// held (on a tablet: a warm case and a flat battery). Measured over half a second of a held run
// with nothing to do; a poll uses it all, or, on a machine crowded with other work, its share of a
// core, still far above the fifth allowed here.
void RunLoopTest::heldRunWaitsForEvents() {
    QObject context;
    QElapsedTimer held;
    std::int64_t cpuAtPause = 0;
    std::int64_t heldMs = -1;
    std::int64_t cpuHeldMs = -1;
    bool paused = false;
    std::function<void()> pauseOnceStepping = [&] {
        if (StepCount < 10) {
            QTimer::singleShot(0, &context, pauseOnceStepping);
            return;
        }
        clickWidget(form->Button3);
        paused = Paused;
        cpuAtPause = processCpuNs();
        held.start();
        QTimer::singleShot(500, &context, [&] {
            heldMs = held.elapsed();
            cpuHeldMs = (processCpuNs() - cpuAtPause) / 1'000'000;
            clickWidget(form->Button5);
        });
    };
    QTimer::singleShot(0, &context, pauseOnceStepping);
    clickWidget(form->Button1); // returns when the Reset has ended the run
    QVERIFY(paused);
    QVERIFY(Stopped);
    QVERIFY(heldMs >= 500);
    QVERIFY2(
        cpuHeldMs * 5 < heldMs,
        qPrintable(
            QStringLiteral("%1 ms of processor time in %2 ms held").arg(cpuHeldMs).arg(heldMs)));
}

QTEST_MAIN(RunLoopTest)
#include "RunLoopTest.moc"
