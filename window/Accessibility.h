#pragma once
// What assistive technology (a screen reader, a braille display) learns about the window: a German
// name for every component, a description where the name alone does not say what a control does,
// roles for the window's own kinds of control (the panels are groups, the view and the pictures are
// graphics), labels tied to the fields they name, and a description of what the view shows, kept
// up to date with the options.

class TForm1;

// Names and describes the window's components and follows the option groups and the check boxes
// with the view's description. Called once, when all components exist. The view's description
// changes only with the options, never with a step of the run.
void describeForAssistiveTechnology(TForm1& form);
