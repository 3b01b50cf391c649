// Helper for the real-window tests: computes, with the program's own libraries, where each
// component lies and what the window must show, and compares it with screenshots. (The driver in
// tests/driver talks to the window system itself.)
//
//   e2e_tool info-page <out.ppm>                      the decoded info page
//   e2e_tool info-page-2x <out.ppm>                   the info page at twice the pixels, decoded
//   e2e_tool reset-frame <curves 0|1> <tilted 0|1> <out.ppm>
//                                                     the frame Reset composes
//   e2e_tool same <a.ppm> <b.ppm>                      exit 0 when both pictures are identical
//   e2e_tool find-run-frame <view.ppm> <day> <month> <year> <hour text> <max steps>
//       finds the composition of a run at speed 25 (both moons, face-on with curves) that the
//       view shows, and checks that the readouts belong to a step between that composition and
//       the next one
//   e2e_tool where <component> [ratio]                 the component's rectangle in the window's
//                                                     client area [device pixel]: x y width height

#include "Backgrounds.h"
#include "Frame.h"
#include "JpegDecoder.h"
#include "Layout.h"
#include "MissionClock.h"
#include "OrbitModel.h"
#include "Pictures.h"
#include "RunStep.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

bool writePpm(const std::string& path, const RgbImage& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    for (const Pixel p : image.pixels) {
        const char rgb[3] = {static_cast<char>(redOf(p)), static_cast<char>(greenOf(p)),
                             static_cast<char>(blueOf(p))};
        out.write(rgb, 3);
    }
    return static_cast<bool>(out);
}

// Reads a binary PPM (P6, maxval 255) as ImageMagick writes it.
bool readPpm(const std::string& path, RgbImage& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255 ||
        width <= 0 || height <= 0 || width > 10000 || height > 10000)
        return false;
    in.get();
    image = RgbImage(width, height);
    for (Pixel& p : image.pixels) {
        unsigned char rgb[3];
        if (!in.read(reinterpret_cast<char*>(rgb), 3))
            return false;
        p = rgbPixel(rgb[0], rgb[1], rgb[2]);
    }
    return true;
}

long countDifferences(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    long differences = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        differences += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return differences;
}

RgbImage resetFrame(bool curves, bool tilted) {
    const BackgroundChoice choice = chooseBackground(curves, tilted);
    static RgbImage background;
    background = makeBackground(choice.picture);
    createFrame(SceneSize, SceneSize, background);
    OrbitState pre{};
    OrbitState post{};
    Extended simTime = 0.0L;
    SetUpOrbits(pre, post, simTime);
    OrbitRadius(pre);
    OrbitRadius(post);
    composeFrame(true, ProjectToScreen(pre.r, pre.phi, choice.tilt), true,
                 ProjectToScreen(post.r, post.phi, choice.tilt));
    return Frame;
}

int findRunFrame(const RgbImage& view, const std::string& day, const std::string& month,
                 const std::string& year, const std::string& hour, long maxSteps) {
    const RgbImage background = makeBackground(BackgroundKind::CurvesFaceOn);
    createFrame(SceneSize, SceneSize, background);
    OrbitState pre{};
    OrbitState post{};
    Extended simTime = 0.0L;
    SetUpOrbits(pre, post, simTime);
    const Extended timeStep = timeStepAt(25); // the speed bar's start position
    long found = -1;
    OrbitPairStepper orbits;
    for (long step = 1; step <= maxSteps; ++step) {
        // The readouts of a step show the time at its start.
        if (found > 0) {
            const DateTexts& date = dateTextsOf(mjdAt(simTime));
            if (date.day == day && date.month == month && date.year == year &&
                hourText(simTime) == hour) {
                std::cout << "view shows the composition of step " << found
                          << "; readouts match step " << step << '\n';
                return 0;
            }
            if (step >= found + StepsPerFrame)
                break;
        }
        const StepMarkers markers =
            orbits.step(pre, post, timeStep, FaceOnTilt, step % StepsPerFrame == 0);
        if (found < 0 && step % StepsPerFrame == 0) {
            composeFrame(true, markers.pre, true, markers.post);
            if (countDifferences(Frame, view) == 0) {
                found = step;
                // This step's own readouts count too: they were written before its composition.
                const DateTexts& date = dateTextsOf(mjdAt(simTime));
                if (date.day == day && date.month == month && date.year == year &&
                    hourText(simTime) == hour) {
                    std::cout << "view shows the composition of step " << found
                              << "; readouts match that step\n";
                    return 0;
                }
            }
        }
        simTime += timeStep;
    }
    if (found < 0)
        std::cerr << "no composition of the first " << maxSteps << " steps matches the view\n";
    else
        std::cerr << "the view shows step " << found << " but the readouts " << day << '.' << month
                  << '.' << year << " '" << hour << "' belong to no step up to "
                  << found + StepsPerFrame - 1 << '\n';
    return 1;
}

// Prints where the named component lies in the client area at `ratio` device pixels per layout
// unit, in device pixels: the layout's rectangle scaled, its edges rounded to whole pixels.
int where(const char* name, double ratio) {
    const std::optional<LayoutRect> rect = clientRect(name);
    if (!rect || ratio <= 0) {
        std::cerr << "no component " << name << " at ratio " << ratio << '\n';
        return 1;
    }
    const auto device = [ratio](int units) { return static_cast<int>(std::lround(units * ratio)); };
    const int left = device(rect->left);
    const int top = device(rect->top);
    std::cout << left << ' ' << top << ' ' << device(rect->left + rect->width) - left << ' '
              << device(rect->top + rect->height) - top << '\n';
    return 0;
}

int usage() {
    std::cerr
        << "usage: e2e_tool info-page|info-page-2x|reset-frame|same|find-run-frame|where ...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if ((command == "info-page" || command == "info-page-2x") && argc == 3) {
        const JpegDecodeResult page = command == "info-page"
                                          ? decodeJpeg(InfoPageJpeg, InfoPageJpegSize)
                                          : decodeJpeg(InfoPage2xJpeg, InfoPage2xJpegSize);
        return page.ok() && writePpm(argv[2], page.image) ? 0 : 1;
    }
    if (command == "reset-frame" && argc == 5)
        return writePpm(argv[4],
                        resetFrame(std::string(argv[2]) == "1", std::string(argv[3]) == "1"))
                   ? 0
                   : 1;
    if (command == "same" && argc == 4) {
        RgbImage a, b;
        if (!readPpm(argv[2], a) || !readPpm(argv[3], b)) {
            std::cerr << "cannot read the pictures\n";
            return 1;
        }
        const long differences = countDifferences(a, b);
        if (differences != 0) {
            std::cerr << "pictures differ: " << differences << " pixels (" << a.width << 'x'
                      << a.height << " vs " << b.width << 'x' << b.height << ")\n";
            return 1;
        }
        return 0;
    }
    if (command == "find-run-frame" && argc == 8) {
        RgbImage view;
        if (!readPpm(argv[2], view)) {
            std::cerr << "cannot read " << argv[2] << '\n';
            return 1;
        }
        return findRunFrame(view, argv[3], argv[4], argv[5], argv[6], std::atol(argv[7]));
    }
    if (command == "where" && (argc == 3 || argc == 4))
        return where(argv[2], argc == 4 ? std::atof(argv[3]) : 1.0);
    return usage();
}
