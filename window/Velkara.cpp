// The program block: one window, shown maximised, and the application's event loop.

#include "Toolkit.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Whole device pixel ratios only, rounded down: on common displays the view then shows each
    // frame pixel for pixel, where a fractional ratio would smear it.
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    QApplication application(argc, argv);

    TForm1 form; // sets Form1, builds the components, runs FormCreate
    QApplication::setWindowIcon(form.windowIcon());
    form.showMaximized();
    // Without a window manager the window is never activated, so the first activation is run here;
    // a later activation finds it done.
    form.activateFirstTime();

    // A close during start-up could not stop an event loop that was not running yet.
    if (!TerminateRequested)
        QApplication::exec();
    return 0;
}
