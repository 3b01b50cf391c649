// The run loop in the real window, against the floor that the toolkit imposes. Run it on an X
// display (a virtual one will do) or natively on Wayland:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/bench_window [rounds] [--no-pause]
//   bench/window-platforms.sh [rounds]      X11 and Wayland in one run, and their ratio
//
// Prints:
//   - steps per second of RunLoop at speed 25 (the speed bar's start position), and the simulated
//     days per wall-clock second that gives;
//   - steps per second of a bare loop doing only what the toolkit imposes on every step: one event
//     pump call per iteration and one present per 500 iterations, of a composition's changes (the
//     squares about two markers that move, as a run's do);
//   - their ratio. The two alternate in rounds of a second each and the medians are reported, so
//     that a machine whose speed drifts still gives a fair ratio;
//   - the CPU the process uses while a run is paused, over 10 s (not with --no-pause).

#include "Frame.h"
#include "RunStep.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int WarmUpMs = 300;
constexpr int RoundMs = 1000;
constexpr int PauseMs = 10000;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QElapsedTimer wallClock;
std::int64_t stepsAtStart = 0;
qint64 nsAtStart = 0;
double runRate = 0.0;

void after(int ms, void (*action)()) {
    QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), action);
}

// One run from "Start" to "Reset": steps per second after a short warm-up.
double runLoopRate() {
    after(WarmUpMs, [] {
        stepsAtStart = StepCount;
        nsAtStart = wallClock.nsecsElapsed();
    });
    after(WarmUpMs + RoundMs, [] {
        runRate = static_cast<double>(StepCount - stepsAtStart) /
                  (static_cast<double>(wallClock.nsecsElapsed() - nsAtStart) * 1e-9);
        Form1->Button5->click(); // Reset ends the run
    });
    Form1->Button1->click(); // Start: the run loop runs inside this click
    return runRate;
}

// A bare loop: one pump per iteration and one present per StepsPerFrame (500) iterations, each of a
// composition whose markers have moved since the last.
double bareLoopRate() {
    QElapsedTimer bare;
    bare.start();
    std::int64_t iterations = 0;
    for (;;) {
        ++iterations;
        if (iterations % StepsPerFrame == 0) {
            const int shift = static_cast<int>(iterations / StepsPerFrame % 200);
            composeFrame(true, {220 + shift, 320}, true, {320, 220 + shift});
        }
        ProcessMessages();
        if (iterations % 1000 == 0 && bare.elapsed() >= RoundMs)
            break;
    }
    return static_cast<double>(iterations) / (static_cast<double>(bare.nsecsElapsed()) * 1e-9);
}

double pausedCpuPercent() {
    static double cpuAtPause = 0.0, percent = 0.0;
    static qint64 nsAtPause = 0;
    after(100, [] {
        Form1->Button3->click(); // Pause
        cpuAtPause = cpuSeconds();
        nsAtPause = wallClock.nsecsElapsed();
        after(PauseMs, [] {
            percent = 100.0 * (cpuSeconds() - cpuAtPause) /
                      (static_cast<double>(wallClock.nsecsElapsed() - nsAtPause) * 1e-9);
            Form1->Button5->click();
        });
    });
    Form1->Button1->click();
    return percent;
}

bool measurePause = true;

void measure(int rounds) {
    std::vector<double> runRates, bareRates, ratios;
    for (int round = 0; round < rounds; ++round) {
        runRates.push_back(runLoopRate());
        bareRates.push_back(bareLoopRate());
        ratios.push_back(runRates.back() / bareRates.back());
    }
    const double run = median(runRates);
    std::printf("platform:                   %10s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("RunLoop at speed 25:        %10.0f steps/s (%.2f simulated days per second)\n",
                run, run * 0.1 / 86400.0);
    std::printf("bare pump + present loop:   %10.0f steps/s\n", median(bareRates));
    std::printf("ratio RunLoop / bare loop:  %10.3f (median of %d rounds, min %.3f, max %.3f)\n",
                median(ratios), rounds, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    if (measurePause)
        std::printf("CPU while paused:           %10.2f %% of one core over %d s\n",
                    pausedCpuPercent(), PauseMs / 1000);
    QCoreApplication::quit();
}

int rounds = 9;

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1)
        rounds = std::max(1, std::atoi(argv[1]));
    measurePause = !(argc > 2 && std::strcmp(argv[2], "--no-pause") == 0);
    new TForm1(startMakingPictures());
    Form1->showMaximized();
    Form1->activateFirstTime();
    wallClock.start();
    QTimer::singleShot(0, Form1, [] {
        Form1->Button6Click(); // "Simulation": the view is on screen
        measure(rounds);
    });
    const int status = app.exec();
    delete Form1;
    return status;
}
