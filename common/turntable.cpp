/*
 * Turns one starting view about a vertical axis and writes a parameters file for each step.
 * WriteTurntable picks the axis once, then for each frame gets a name and a turned view and hands
 * both to WriteParametersFile. The model itself stays still, so the frames can share one objects
 * file.
 */
#include "common/turntable.h"

#include <cmath>
#include <cstdio>

#include "common/initial_view.h"

namespace {

// (x, y) turned about (cx, cy) by the angle of cosine c and sine s.
void TurnPoint(const double in[3], double out[3], double cx, double cy, double c, double s) {
    const double dx = in[0] - cx, dy = in[1] - cy;
    out[0] = cx + c * dx - s * dy;
    out[1] = cy + s * dx + c * dy;
    out[2] = in[2];
}

}  // namespace

ExportView TurntableView(const ExportView& start, double axisX, double axisY, int frame,
                         int frames) {
    // Whole turns return `start` exactly, free of rounding; testing `frames` first avoids a
    // division by zero.
    if (frames <= 0 || frame % frames == 0) return start;
    const double angle = 2 * M_PI * frame / frames;
    const double c = std::cos(angle), s = std::sin(angle);
    ExportView view = start;
    TurnPoint(start.position, view.position, axisX, axisY, c, s);
    TurnPoint(start.lookAt, view.lookAt, axisX, axisY, c, s);
    // Up is a direction, so it turns about the origin; using the axis point would shift it.
    TurnPoint(start.up, view.up, 0, 0, c, s);
    return view;
}

std::string TurntableFrameName(const std::string& base, int frame) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", frame);
    return base + ".frame" + number;
}

bool WriteTurntable(const Model3ds& model, const ExportView& start, int frames,
                    const std::string& base, const char* objectsPath, ExportLayout layout) {
    double axisX = start.lookAt[0], axisY = start.lookAt[1];
    if (ModelHasBounds(model)) {
        axisX = (model.boundsMin[0] + model.boundsMax[0]) / 2;
        axisY = (model.boundsMin[1] + model.boundsMax[1]) / 2;
    }
    bool written = true;
    for (int k = 0; k < frames; ++k) {
        const std::string name = TurntableFrameName(base, k);
        if (!WriteParametersFile(model, (name + ".lms").c_str(),
                                 TurntableView(start, axisX, axisY, k, frames), objectsPath,
                                 name.c_str(), layout))
            written = false;
    }
    return written;
}
