// The program itself (window/Velkara.cpp's main), plus a watch on the window's state for the GUI
// fuzz test and the long run: a timer, which fires in whichever event pump runs (the application's,
// the run loop's, a context menu's), checks every 20 ms that the state stays sound and ends the
// program with a message on the first violation. It also writes a status line to the file named by
// VELKARA_STATUS_FILE, so that a driver outside can see that the program answers and how far its
// run has got.
//
// Sound state:
//   - exactly one of "Pause" and "Weiter" is shown, and "Weiter" exactly while Paused is set;
//   - exactly one option of each group is selected, and the background and tilt are those the two
//     groups select; the off-screen frame keeps its size;
//   - the speed bar is within 1..100;
//   - the date fields are read-only and show the date of the time the run has reached (the start
//     of the step just taken), written as ShowDate writes it;
//   - the step counter, the simulated time and both orbits are finite and never negative.

#include "Backgrounds.h"
#include "Frame.h"
#include "MissionClock.h"
#include "OrbitModel.h"
#include "RunStep.h"
#include "Toolkit.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// How often the state is checked [ms]: often enough to catch a state that lasts a moment, rarely
// enough to leave the run loop's pace alone.
constexpr int CheckIntervalMs = 20;
// How often the status file is rewritten [ms].
constexpr int StatusIntervalMs = 250;

[[noreturn]] void reportViolation(const std::string& what) {
    std::fprintf(stderr, "STATE VIOLATION: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void expect(bool condition, const char* what) {
    if (!condition)
        reportViolation(what);
}

std::string utf8Text(const QString& text) {
    return text.toStdString();
}

bool isFinite(const OrbitState& orbit) {
    return std::isfinite(orbit.a) && std::isfinite(orbit.e) && std::isfinite(orbit.T) &&
           std::isfinite(orbit.phi) && std::isfinite(orbit.r);
}

// The date fields show the date of the start of the step just taken: SimTime - TimeStep during a
// run, SimTime (the impact instant) after a Start, a Reset or the start-up. Its day number
// therefore lies between those of SimTime - TimeStep and SimTime; a millisecond more below covers
// the last bit of rounding in SimTime - TimeStep.
void checkDateFields() {
    expect(Form1->Edit2->isReadOnly() && Form1->Edit3->isReadOnly() && Form1->Edit4->isReadOnly(),
           "a date field became editable");
    const std::string day = utf8Text(Form1->Edit2->text());
    const std::string month = utf8Text(Form1->Edit3->text());
    const std::string year = utf8Text(Form1->Edit4->text());
    const std::int32_t first = dayNumberOfMjd(mjdAt(SimTime - TimeStep - 0.001L));
    const std::int32_t last = dayNumberOfMjd(mjdAt(SimTime));
    for (std::int32_t z = first; z <= last; ++z) {
        const CalendarDate date = calendarDateOfDayNumber(z);
        if (day == formatGeneral(date.day) && month == std::to_string(date.month) &&
            year == std::to_string(date.year))
            return;
    }
    const CalendarDate expected = calendarDateOfDayNumber(last);
    reportViolation("date fields show '" + day + "' '" + month + "' '" + year +
                    "', expected about " + formatGeneral(expected.day) + "." +
                    std::to_string(expected.month) + "." + std::to_string(expected.year));
}

void checkState() {
    if (Form1 == nullptr || TerminateRequested)
        return; // closing: the flags are set for the end, the buttons no longer matter

    const bool pauseShown = !Form1->Button3->isHidden();
    const bool weiterShown = !Form1->Button4->isHidden();
    expect(pauseShown != weiterShown, R"(not exactly one of "Pause" and "Weiter" is shown)");
    expect(weiterShown == Paused, R"("Weiter" is shown but the run is not paused, or the reverse)");

    expect(Form1->RadioButton1->isChecked() != Form1->RadioButton2->isChecked(),
           "not exactly one option of \"Bahnkurve\" is selected");
    expect(Form1->RadioButton3->isChecked() != Form1->RadioButton4->isChecked(),
           "not exactly one option of \"Bahnebene\" is selected");
    const BackgroundChoice choice =
        chooseBackground(Form1->RadioButton1->isChecked(), Form1->RadioButton4->isChecked());
    expect(Background == &pictureOf(choice.picture),
           "the background is not the one the options select");
    expect(Tilt == choice.tilt, "the tilt is not the one the options select");
    expect(Frame.width == SceneSize && Frame.height == SceneSize &&
               Frame.pixels.size() == static_cast<std::size_t>(SceneSize) * SceneSize,
           "the off-screen frame lost its size");

    const QScrollBar* bar = Form1->ScrollBar1;
    expect(bar->minimum() == 1 && bar->maximum() == 100, "the speed bar's range changed");
    expect(bar->value() >= 1 && bar->value() <= 100, "the speed bar left 1..100");

    expect(StepCount >= 0, "the step counter is negative");
    expect(std::isfinite(SimTime) && SimTime >= 0.0L, "the simulated time is not finite and >= 0");
    expect(std::isfinite(TimeStep) && TimeStep >= 0.0L && TimeStep <= timeStepAt(bar->maximum()),
           "the time step left 0..0.4 s");
    expect(isFinite(PreImpactOrbit) && isFinite(PostImpactOrbit), "an orbit is no longer finite");

    checkDateFields();
}

// The wall clock [ms since 1970, UTC], which a driver outside compares its own times with.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The watch's state, for the program's whole life.
std::int64_t Checks = 0;
bool Started = false;        // the start-up Reset has written the readouts
bool Closed = false;         // the window has had its close event
std::int64_t ClosedAtMs = 0; // when [ms since 1970, UTC]
std::int64_t InputAtMs = 0;  // the last key, button or wheel event taken [ms since 1970, UTC]
const char* StatusPath = nullptr;

// One line, replaced as a whole (written aside, then renamed), so that a reader never sees half.
void writeStatus() {
    if (StatusPath == nullptr)
        return;
    const std::string path = StatusPath;
    const std::string aside = path + ".new";
    {
        std::ofstream out(aside, std::ios::trunc);
        out << "checks=" << Checks << " steps=" << StepCount
            << " speed=" << (Form1 ? Form1->ScrollBar1->value() : 0)
            << " paused=" << static_cast<int>(Paused) << " stopped=" << static_cast<int>(Stopped)
            << " simtime=" << static_cast<double>(SimTime) << " closed=" << static_cast<int>(Closed)
            << " closed_at=" << ClosedAtMs << " input_at=" << InputAtMs << '\n';
    }
    std::rename(aside.c_str(), path.c_str());
}

// Notes when the window is closed, for a driver that checks how soon after that the program ends:
// a close request can wait in the queue behind slow work (a paste of 32767 characters takes the
// sanitizer build more than a second), and the program can only act on it once it gets to it.
class CloseWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && !Closed) {
            Closed = true;
            ClosedAtMs = nowMs();
            writeStatus();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Notes when the program last took input. Input that was already waiting when the window was
// closed is still handled before the run in progress returns (each pass lets all pending events
// run), and some of it is slow (a key in a field holding 32767 characters of mixed scripts lays
// the whole text out again): a driver holds the program to ending soon after the later of the
// close and the last input.
class InputWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            InputAtMs = nowMs();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The watch begins once the first activation has run the start-up Reset, which writes the
// readouts (until then the date fields are empty); the status file appears at the same time.
void watchState() {
    if (Form1 == nullptr)
        return;
    if (!Started) {
        if (Form1->Edit2->text().isEmpty())
            return;
        Started = true;
        Form1->installEventFilter(new CloseWatch(Form1));
        QCoreApplication::instance()->installEventFilter(new InputWatch(Form1));
        writeStatus();
    }
    checkState();
    ++Checks;
}

// Runs in the application's constructor, before the window exists; the timers belong to the
// application and end with it.
void startWatch() {
    auto* checker = new QTimer(QCoreApplication::instance());
    QObject::connect(checker, &QTimer::timeout, &watchState);
    checker->start(CheckIntervalMs);
    auto* status = new QTimer(QCoreApplication::instance());
    QObject::connect(status, &QTimer::timeout, [] {
        if (Started)
            writeStatus();
    });
    status->start(StatusIntervalMs);
}

} // namespace

// The program's own main (window/Velkara.cpp), built into this executable under this name: the
// start-up watched is the program's, not a copy of it.
int VelkaraMain(int argc, char* argv[]);

int main(int argc, char* argv[]) {
    const char* path = std::getenv("VELKARA_STATUS_FILE");
    StatusPath = path != nullptr && *path != '\0' ? path : nullptr;
    qAddPreRoutine(&startWatch);
    const int status = VelkaraMain(argc, argv);
    writeStatus(); // the last word: the checks made, whether the window was closed
    return status;
}
