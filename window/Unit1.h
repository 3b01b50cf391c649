#pragma once
// The program's one window, its controls and handlers, and the run loop that the "Start" button
// drives: the Qt front end of the model (model/). The window is built from the model's description;
// the handlers call the model's commands (Run.h), and the run loop takes the model's pass and
// handles the window's events after each.
//
// Every command runs on the window's one thread. A run is a loop inside the handler of "Start" that
// lets the window handle all pending events after each step; the other commands run inside that
// event handling and steer the loop through the flags Stopped and Paused.

#include "Backgrounds.h"
#include "Controls.h"
#include "OrbitModel.h"
#include "Run.h"
#include "WindowPictures.h"

#include <QMargins>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QCheckBox;
class QCloseEvent;
class QEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Sets Form1 first, then builds all 36 components, showing `pictures`, then runs FormCreate.
    // Not yet shown.
    explicit TForm1(WindowPictures pictures, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs FormActivate at the window's first activation, and never again. Start-up calls it right
    // after showing the window, because without a window manager no activation ever comes.
    void activateFirstTime();

    // The area that holds the panels; scroll bars appear when the window is smaller than it.
    QWidget* clientArea() const { return client_; }

    // The component of that name in the layout table.
    QWidget* componentNamed(std::string_view name) const;

    // The view.
    Panel* Panel1;
    PictureBox* Image1; // face-on, both orbit curves
    PictureBox* Image2; // the primary alone; never shown
    PictureBox* Image4; // tilted, both orbit curves
    PaintBox* PaintBox1;
    // The side panel.
    Panel* Panel2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Button1; // "Start"
    QPushButton* Button4; // "Weiter"
    QPushButton* Button3; // "Pause"
    QPushButton* Button2; // "Ende"
    QPushButton* Button5; // "Reset"
    Panel* Panel3;        // "Bahnkurve"
    QLabel* Label5;
    QRadioButton* RadioButton1; // "ja"
    QRadioButton* RadioButton2; // "nein"
    EditField* Edit2;           // day
    EditField* Edit3;           // month
    EditField* Edit4;           // year
    QScrollBar* ScrollBar1;     // speed, 1..100
    Panel* Panel4;              // "Bahnebene"
    QLabel* Label6;
    QRadioButton* RadioButton3; // "nicht gekippt"
    QRadioButton* RadioButton4; // "gekippt"
    Panel* Panel5;              // the choice of moons
    QLabel* Label7;
    QCheckBox* CheckBox1; // pre-impact moon
    QCheckBox* CheckBox2; // post-impact moon
    EditField* Edit1;     // hour
    QPushButton* Button7; // "Info"
    // The info panel.
    Panel* Panel6;
    PictureBox* Image5;
    QPushButton* Button6; // "Simulation"

    void FormCreate();
    void FormActivate();
    void Button1Click(); // Start
    void Button2Click(); // Ende
    void Button3Click(); // Pause
    void Button4Click(); // Weiter
    void Button5Click(); // Reset
    void Button6Click(); // Simulation
    void Button7Click(); // Info
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();

protected:
    bool event(QEvent* event) override;
    // Every way of closing the window is the End command.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildComponents();
    void fitViewToDisplay();
    void fitMinimumToShown();
    void infoPanelShownOrHidden();
    void orderTabStops();
    void connectHandlers();
    void placeRestoredWindow();
    void fitRestoredSizeToFrame();

    QScrollArea* scrollArea_ = nullptr;
    QWidget* client_ = nullptr;
    std::array<QWidget*, Components.size()> components_{}; // in the layout table's order
    bool activated_ = false;
    QMargins restoredFrame_; // the frame the restored size was last reckoned with
    // What the components show; the last copy waits for the thread still making them.
    WindowPictures pictures_;
};

extern TForm1* Form1;

// The run's state (Run.h), and the window unit's names for its fields.
extern RunState Run;
extern bool& Stopped;               // the run ends at its next check
extern bool& Paused;                // the run holds after the current step
extern std::int64_t& StepCount;     // steps since the last Start
extern OrbitState& PreImpactOrbit;  // drawn blue
extern OrbitState& PostImpactOrbit; // drawn red
extern Extended& SimTime;           // simulated time since the impact instant [s]
extern Extended& TimeStep;          // simulated seconds per step [s]
extern std::int32_t& Tilt;          // view tilt [degrees]

// Writes the calendar date of an instant given as MJD [days] into the day, month and year fields.
void ShowDate(double mjd);

// The picture box that holds a background: Image1, Image2 or Image4.
const RgbImage& pictureOf(BackgroundKind kind);

// Takes the background and view tilt the two option groups select and shows the bare background.
void SelectBackground();
