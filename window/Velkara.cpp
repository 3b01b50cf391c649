// The program block: one window, shown maximised, and the application's event loop.

#include "Description.h"
#include "Toolkit.h"
#include "Unit1.h"
#include "WindowPictures.h"

#include <QApplication>

#include <utility>

int main(int argc, char* argv[]) {
    // Whole device pixel ratios only, rounded down: on common displays the view then shows each
    // frame pixel for pixel, where a fractional ratio would smear it.
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    // The name of the program and of its menu entry (velkara.desktop): Wayland desktops match the
    // window to the entry by it, X11 ones by the window class, which Qt takes from the name.
    QApplication::setApplicationName(QStringLiteral("velkara"));
    QApplication::setDesktopFileName(QStringLiteral("velkara"));
    // Qt appends the display name to every window title that does not already end with it; the
    // window's caption is the name shown.
    QApplication::setApplicationDisplayName(toQString(WindowTitle));
    QApplication application(argc, argv);
    // Made on a thread of their own while this one loads the translations and builds the window.
    WindowPictures pictures = startMakingPictures();
    loadToolkitTranslations(); // the edit fields' and the speed bar's context menus in German

    TForm1 form(std::move(pictures)); // sets Form1, builds the components, runs FormCreate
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
