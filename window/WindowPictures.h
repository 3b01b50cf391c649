#pragma once
// What the window shows that start-up has to make: the program icon, the three backgrounds of the
// view and the decoded info page. The program block starts making them and hands them to the
// window it builds (TForm1's constructor); a test makes them once and hands them to every window
// it builds.

#include "RgbImage.h"

#include <QImage>

#include <future>

struct WindowPictures {
    std::shared_future<QImage> icon;
    std::shared_future<RgbImage> curvesFaceOn; // Image1
    std::shared_future<RgbImage> discOnly;     // Image2
    std::shared_future<RgbImage> curvesTilted; // Image4
    std::shared_future<RgbImage> infoPage;     // Image5
    // Image5 at twice the pixels, which it shows on a screen of TwiceThePixelsFrom or more device
    // pixels per layout unit (Controls.h).
    std::shared_future<RgbImage> infoPage2x;
    // The thread that makes the icon, the face-on background and the info page the screen shows;
    // the other two backgrounds and the other info page are made at their first use, on the thread
    // that uses them. Its shared state is
    // std::async's: whoever lets go of the last copy waits for the thread to end, so it never
    // outlives the pictures' users.
    std::shared_future<void> maker;
};

// Starts making the pictures on a thread of their own and returns at once; each picture is waited
// for, or made, at its first use. Call once the application object exists: the thread first loads
// the font database (see the definition).
WindowPictures startMakingPictures();
