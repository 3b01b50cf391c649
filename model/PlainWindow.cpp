#include "PlainWindow.h"

#include "Backgrounds.h"
#include "Frame.h"

#include <algorithm>

PlainWindow::PlainWindow(const RgbImage& curvesFaceOn, const RgbImage& discOnly,
                         const RgbImage& curvesTilted)
    : pictures_{&curvesFaceOn, &discOnly, &curvesTilted} {
    for (std::size_t i = 0; i < Components.size(); ++i) {
        controls_[i].shown = Components[i].shownAtStart;
        controls_[i].checked = Components[i].checkedAtStart;
    }
    for (std::size_t i = 0; i < readouts_.size(); ++i)
        readouts_[i] = findComponent(ReadoutFields[i])->text;
}

PlainWindow::ControlState& PlainWindow::controlOf(std::string_view component) {
    return controls_[indexOfComponent(component)];
}

bool PlainWindow::checked(std::string_view component) const {
    return controls_[indexOfComponent(component)].checked;
}

void PlainWindow::press(std::string_view component, RunState& run) {
    const Component* pressed = findComponent(component);
    if (pressed == nullptr || pressed->kind != ComponentKind::Button)
        return;
    const ControlState& state = controlOf(component);
    if (!state.shown || !state.enabled)
        return;
    if (component == "Button1")
        startRun(run, *this);
    else if (component == "Button2")
        closeRun(run, *this);
    else if (component == "Button3")
        pauseRun(run, *this);
    else if (component == "Button4")
        continueRun(run, *this);
    else if (component == "Button5")
        resetRun(run, *this);
    else if (component == "Button6")
        hideInfo(*this);
    else if (component == "Button7")
        showInfo(*this);
}

void PlainWindow::setChecked(std::string_view component, bool checked, RunState& run) {
    const Component* option = findComponent(component);
    if (option == nullptr || closed_)
        return;
    ControlState& state = controlOf(component);
    if (state.checked == checked)
        return;
    if (option->kind == ComponentKind::CheckBox) {
        state.checked = checked;
        ++controlsSerial_;
    } else if (option->kind == ComponentKind::RadioButton && checked) {
        const std::string_view group = describe(component).group;
        for (std::size_t i = 0; i < Components.size(); ++i)
            if (Components[i].kind == ComponentKind::RadioButton &&
                describe(Components[i].name).group == group)
                controls_[i].checked = false;
        state.checked = true;
        ++controlsSerial_;
        selectBackground(run, *this); // the option's handler
    }
}

void PlainWindow::setOption(bool ViewOptions::*option, bool value, RunState& run) {
    const OptionControl& control = optionControlOf(option);
    if (control.set == control.cleared)
        setChecked(control.set, value, run);
    else
        setChecked(value ? control.set : control.cleared, true, run);
}

void PlainWindow::setSpeed(int position) {
    speed_ = std::clamp(position, SlowestSpeed, FastestSpeed);
}

void PlainWindow::typeHour(std::string_view text) {
    if (closed_)
        return;
    setReadout(3, text);
    hourFieldChanged();
}

int PlainWindow::run(RunState& run, RunPass& pass, int maxSteps) {
    int done = 0;
    while (done < maxSteps && stepping(run)) {
        pass.step(run, *this);
        ++done;
        if (run.stepCount % StepsPerFrame == 0)
            break;
    }
    return done;
}

bool PlainWindow::showing(std::string_view component) const {
    for (const Component* c = findComponent(component); c != nullptr; c = findComponent(c->parent))
        if (!controls_[indexOfComponent(c->name)].shown)
            return false;
    return true;
}

std::string_view PlainWindow::focusAfterHiding(std::string_view lost) const {
    return ::focusAfterHiding(lost, [this](std::string_view component) {
        return controls_[indexOfComponent(component)].shown;
    });
}

std::string_view PlainWindow::nextTabStop(std::string_view from, bool forward) const {
    return ::nextTabStop(
        from, forward,
        [this](std::string_view component) { return controls_[indexOfComponent(component)].shown; },
        [this](std::string_view component) { return checked(component); });
}

ViewOptions PlainWindow::options() const {
    return optionsShownBy([this](std::string_view control) { return checked(control); });
}

const RgbImage& PlainWindow::pictureOf(BackgroundKind kind) const {
    return *pictures_[static_cast<std::size_t>(kind)]; // in BackgroundKinds' order
}

void PlainWindow::setReadout(std::size_t i, std::string_view text) {
    if (readouts_[i] == text)
        return;
    readouts_[i] = text;
    ++readoutsSerial_;
}

void PlainWindow::showDate(const DateTexts& date) {
    setReadout(0, date.day);
    setReadout(1, date.month);
    setReadout(2, date.year);
}

void PlainWindow::showHour(std::string_view text) {
    setReadout(3, text);
}

void PlainWindow::swapShown(std::string_view hidden, std::string_view shown) {
    setShown(hidden, false);
    setShown(shown, true);
}

void PlainWindow::setShown(std::string_view component, bool shown) {
    ControlState& state = controlOf(component);
    if (state.shown == shown)
        return;
    state.shown = shown;
    ++controlsSerial_;
}

void PlainWindow::close() {
    if (closed_)
        return;
    closed_ = true;
    for (ControlState& state : controls_)
        state.enabled = false;
    ++controlsSerial_;
}

PlainProgram::PlainProgram()
    : curvesFaceOn(makeBackground(BackgroundKind::CurvesFaceOn)),
      discOnly(makeBackground(BackgroundKind::DiscOnly)),
      curvesTilted(makeBackground(BackgroundKind::CurvesTilted)),
      window(curvesFaceOn, discOnly, curvesTilted) {
    createRun(state, window, SceneSize);
}

PlainProgram::~PlainProgram() {
    Background = nullptr;
}
