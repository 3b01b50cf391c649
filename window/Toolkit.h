#pragma once
// The few services the window code needs from the toolkit beyond its standard controls, in one
// place: UTF-8 texts as Qt's, a text setter and a visibility setter that do nothing when nothing
// changes, the event pump the run loop calls after every step, and the program's terminate request.

#include <QString>

#include <string_view>

class QLineEdit;
class QWidget;

// A UTF-8 text (the layout table's captions, component names) as Qt holds it.
QString toQString(std::string_view utf8);

// Shows `text` (ASCII) in `edit` unless the field already shows exactly that: an unchanged text
// costs no more than the comparison, and setting the same text again would still clear the
// selection, move the cursor to the end and drop the undo history of a field the user is typing in.
void setTextIfChanged(QLineEdit* edit, std::string_view text);

// Shows or hides `widget` unless it already is in that state.
void setVisibleIfChanged(QWidget* widget, bool visible);

// Loads Qt's own German texts (its translations from the system's Qt installation), so that what
// the toolkit itself shows, such as the edit fields' context menu, is in the window's language.
// Call once the application object exists.
void loadToolkitTranslations();

// Handles every event pending for the program (input, repaints, timers, close requests) and returns
// when none is left. Handlers run nested inside it.
void ProcessMessages();

// A routine that ProcessMessages and waitMessages call first, before they handle events: where a
// test gives a scripted run's commands at exact steps. nullptr: none.
using PumpHook = void (*)();
void setPumpHook(PumpHook hook);

// Waits until at least one event arrives and handles it with everything else pending. The paused
// run loop calls this instead of ProcessMessages so that it sleeps instead of spinning a core.
void waitMessages();

// The program's terminate request. Closing the main window sets it and asks the application to
// quit; a quit request only takes effect once the application's event loop runs, so start-up reads
// the flag to skip the event loop when the window was closed before it began.
extern bool TerminateRequested;
void Terminate();
