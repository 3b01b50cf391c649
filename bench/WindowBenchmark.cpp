// The run loop in the real window, against the floor that the toolkit imposes. Run it on an X
// display (a virtual one will do):
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/bench_window
//
// Prints, in one run:
//   - steps per second of RunLoop at speed 25 (the speed bar's start position), and the simulated
//     days per wall-wallClock second that gives;
//   - steps per second of a bare loop doing only what the toolkit imposes on every step: one event
//     pump call per iteration and one 640x640 present per 500 iterations; and the ratio of the two;
//   - the CPU the process uses while a run is paused, over 10 s.

#include "MissionClock.h"
#include "Toolkit.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int WarmUpMs = 1000;
constexpr int MeasureMs = 5000;
constexpr int PauseMs = 10000;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct Mark {
    std::int64_t steps;
    qint64 ns;
};

QElapsedTimer wallClock;
Mark runStart, runEnd;
double pauseCpuStart = 0.0;
qint64 pauseWallStart = 0;

void at(int ms, void (*action)()) {
    QTimer::singleShot(ms, Qt::PreciseTimer, action);
}

// A bare loop: one pump per iteration and one present per 500 iterations, for MeasureMs.
double bareLoopRate() {
    QElapsedTimer bare;
    bare.start();
    std::int64_t iterations = 0;
    for (;;) {
        ++iterations;
        if (iterations % 500 == 0)
            Form1->PaintBox1->repaint();
        ProcessMessages();
        if (iterations % 1000 == 0 && bare.elapsed() >= MeasureMs)
            break;
    }
    return iterations / (bare.nsecsElapsed() * 1e-9);
}

void report() {
    const double runRate = (runEnd.steps - runStart.steps) / ((runEnd.ns - runStart.ns) * 1e-9);
    const double bareRate = bareLoopRate();
    std::printf("RunLoop at speed 25:        %10.0f steps/s (%.1f simulated days per second)\n",
                runRate, runRate * 0.1 / 86400.0);
    std::printf("bare pump + present loop:   %10.0f steps/s\n", bareRate);
    std::printf("ratio RunLoop / bare loop:  %10.3f\n", runRate / bareRate);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    new TForm1;
    Form1->showMaximized();
    Form1->activateFirstTime();
    wallClock.start();

    at(0, [] { Form1->Button6Click(); });
    at(100, [] {
        at(WarmUpMs, [] { runStart = {StepCount, wallClock.nsecsElapsed()}; });
        at(WarmUpMs + MeasureMs, [] {
            runEnd = {StepCount, wallClock.nsecsElapsed()};
            Form1->Button3->click(); // Pause
            pauseCpuStart = cpuSeconds();
            pauseWallStart = wallClock.nsecsElapsed();
        });
        at(WarmUpMs + MeasureMs + PauseMs, [] {
            const double cpu = cpuSeconds() - pauseCpuStart;
            const double wall = (wallClock.nsecsElapsed() - pauseWallStart) * 1e-9;
            std::printf("CPU while paused:           %10.2f %% of one core over %.1f s\n",
                        100.0 * cpu / wall, wall);
            Form1->Button5->click(); // Reset ends the run
            at(100, report);
        });
        Form1->Button1->click(); // Start: the run loop runs inside this click
    });
    const int status = app.exec();
    delete Form1;
    return status;
}
