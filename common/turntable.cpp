/*
 * Turns a start view about a vertical line and writes one parameters file per step. WriteTurntable
 * picks the axis once, then for each frame builds a name and a turned view and passes both to
 * WriteParametersFile. Each view is computed from the start view, not from the frame before it, so
 * rounding errors do not add up.
 */
#include "common/turntable.h"

#include <cmath>
#include <cstdio>

#include "common/initial_view.h"

namespace {

// (x, y) turned about (cx, cy) by the angle of cosine c and sine s.
Vector3 TurnPoint(const Vector3& v, double cx, double cy, double c, double s) {
    const double dx = v.x - cx, dy = v.y - cy;
    return {cx + c * dx - s * dy, cy + s * dx + c * dy, v.z};
}

}  // namespace

ExportView TurntableView(const ExportView& start, double axisX, double axisY, int frame,
                         int frames) {
    // The first test keeps a zero count from reaching the remainder and the division; whole turns
    // return `start` without rounding.
    if (frames <= 0 || frame % frames == 0) return start;
    // Frame 9 of 36 gives pi/2, which takes an offset (1, 0) from the axis to (0, 1).
    const double angle = 2 * M_PI * frame / frames;
    const double c = std::cos(angle), s = std::sin(angle);
    ExportView view = start;
    view.position = TurnPoint(start.position, axisX, axisY, c, s);
    view.lookAt = TurnPoint(start.lookAt, axisX, axisY, c, s);
    // The up vector is a direction, so it turns about the origin; the axis point would add an
    // offset to it.
    view.up = TurnPoint(start.up, 0, 0, c, s);
    return view;
}

std::string TurntableFrameName(const std::string& base, int frame) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", frame);
    return base + ".frame" + number;
}

bool WriteTurntable(std::FILE* out, const Model3ds& model, const ExportView& start, int frames,
                    const std::string& base, const char* objectsPath, ExportLayout layout) {
    double axisX = start.lookAt.x, axisY = start.lookAt.y;
    if (ModelHasBounds(model)) {
        axisX = (model.boundsMin[0] + model.boundsMax[0]) / 2;
        axisY = (model.boundsMin[1] + model.boundsMax[1]) / 2;
    }
    bool written = true;
    // A failed frame does not stop the later ones.
    for (int k = 0; k < frames; ++k) {
        const std::string name = TurntableFrameName(base, k);
        if (!WriteParametersFile(out, model, (name + ".lms").c_str(),
                                 TurntableView(start, axisX, axisY, k, frames), objectsPath,
                                 name.c_str(), layout))
            written = false;
    }
    return written;
}
