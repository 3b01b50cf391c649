#include "Toolkit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLatin1StringView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <QWidget>

bool TerminateRequested = false;

namespace {

PumpHook Hook = nullptr;

} // namespace

void setPumpHook(PumpHook hook) {
    Hook = hook;
}

QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void setTextIfChanged(QLineEdit* edit, std::string_view text) {
    // text() hands out a shared copy and the comparison with a Latin-1 view allocates nothing.
    const QLatin1StringView wanted(text.data(), static_cast<qsizetype>(text.size()));
    if (edit->text() == wanted)
        return;
    edit->setText(QString(wanted));
}

void setVisibleIfChanged(QWidget* widget, bool visible) {
    // isHidden() is the widget's own state; isVisible() would also depend on its ancestors.
    if (widget->isHidden() == !visible)
        return;
    widget->setVisible(visible);
}

void loadToolkitTranslations() {
    // German whatever the desktop's language: every text of the window is German. Where the
    // translations are not installed, the toolkit keeps its English texts.
    static bool loaded = false;
    if (loaded)
        return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    loaded = true;
}

void ProcessMessages() {
    if (Hook)
        Hook();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitMessages() {
    if (Hook)
        Hook();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Terminate() {
    TerminateRequested = true;
    // Does nothing unless the application's event loop runs; then that loop ends once control is
    // back in it, after any run in progress has returned.
    QCoreApplication::quit();
}
