// What the render threads read while they trace: the scene, the accelerator
// over its shapes and the camera frame. Made on the main thread before the
// threads start and read-only while they run, so every thread can hold the
// same one.
#pragma once

#include "lumra/accel/accelerator.h"
#include "lumra/scene/scene.h"
#include "lumra/shading/camera.h"

struct Tracer {
    // The frame is derived from the scene's camera here; the scene and the
    // accelerator must outlive the tracer.
    Tracer(const Scene& traced, const Accelerator& answering)
        : scene(traced), accelerator(answering), camera(MakeCameraFrame(traced.camera)) {}

    const Scene& scene;
    const Accelerator& accelerator;
    CameraFrame camera;
};
