// A turntable: the frames of a camera that circles a 3DS model about its
// vertical axis, written as one parameters file per frame that all include
// the same objects file.
#pragma once

#include <cstdio>
#include <string>

#include "common/model3ds.h"
#include "common/scene_export.h"

// Frame `frame` of `frames`: `start` turned by frame * 360 / frames degrees
// about the vertical (z) line through the point (axisX, axisY). Position,
// look-at point and up vector turn together; frame 0 is `start` itself.
ExportView TurntableView(const ExportView& start, double axisX, double axisY, int frame,
                         int frames);

// The name of frame `frame`: base + ".frame" + the number with at least four
// digits, as in "car.frame0007".
std::string TurntableFrameName(const std::string& base, int frame);

// Writes `frames` parameters files named TurntableFrameName(base, k) + ".lms",
// each rendering to TurntableFrameName(base, k), all including objectsPath.
// The camera circles the model's vertical axis through the centre of its
// bounds (through the look-at point of `start` when it has none). False when
// a file could not be written (each one is reported on `out`).
bool WriteTurntable(std::FILE* out, const Model3ds& model, const ExportView& start, int frames,
                    const std::string& base, const char* objectsPath, ExportLayout layout);
