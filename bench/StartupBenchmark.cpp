// Start-up cost of the window: time from process start to the first painted window, and peak
// memory at that moment, for Velkara's window and for a bare Qt window.
//
//   bench_startup velkara|bare
// prints "first_paint_ms=<ms since the process started> peak_rss_kb=<kB>" and exits.
// bench/startup.sh runs both in turns on a virtual display and prints medians and their ratio.

#include "Toolkit.h"
#include "Unit1.h"
#include "WindowPictures.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Milliseconds since this process started: its start time in clock ticks since boot, from
// /proc/self/stat, against the boot-time clock.
double msSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    // Field 22 (starttime) counts from the field after the command name's closing parenthesis.
    const std::size_t close = stat.rfind(')');
    const char* p = stat.c_str() + close + 2;
    for (int field = 3; field < 22; ++field)
        p = std::strchr(p, ' ') + 1;
    const double startTicks = std::strtod(p, nullptr);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs =
        (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9) * 1000.0;
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reports at the end of the first paint of a window and quits.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Measured once the paint has been delivered and flushed to the screen.
            QTimer::singleShot(0, this, [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("first_paint_ms=%.1f peak_rss_kb=%ld\n", msSinceProcessStart(),
                            usage.ru_maxrss);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    QApplication application(argc, argv);
    FirstPaint firstPaint;
    application.installEventFilter(&firstPaint);
    if (bare) {
        QWidget window;
        window.setWindowTitle("bare");
        window.resize(1220, 1082);
        window.showMaximized();
        return QApplication::exec();
    }
    TForm1 form(startMakingPictures());
    form.showMaximized();
    form.activateFirstTime();
    return QApplication::exec();
}
