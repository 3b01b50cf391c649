#pragma once
// What assistive technology (a screen reader, a braille display) learns about the window: the
// German name and description of every component, roles for the window's own kinds of control (the
// panels are groups, the view and the pictures are graphics), labels tied to the fields they name,
// and the view's description, kept up to date with the options. The texts are the window's
// description's (Description.h); this is where the toolkit is told them.

class QWidget;

// Names and describes the components of `window` (found by their names in the layout table) and
// follows the option groups and the check boxes with the view's description. Called once, when all
// components exist. The view's description changes only with the options, never with a step of
// the run.
void describeForAssistiveTechnology(QWidget& window);
