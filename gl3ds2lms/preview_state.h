// Process-wide state of the previewer: the options, the window and capture
// sizes, the view, the mouse and animation state and the loaded model.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/model3ds.h"
#include "maths/vector.h"

struct PreviewState {
    std::string inputFile = "model.3ds";
    std::string parametersFile = "model.lms";
    std::string objectsFile = "model.inc";
    std::string outputName = "model";
    int inputCount = 0;  // how many -i options were seen

    int windowWidth = 800, windowHeight = 600;    // window size at creation
    int captureWidth = 800, captureHeight = 600;  // size of captures and full-screen saves
    int savedWidth = 0, savedHeight = 0;          // size saved by the full-screen key
    int savedX = 10, savedY = 10;                 // window position (creation, then saved)

    int displayMode = 3;    // primitive of the display list: 0 points, 3 line strip, 4 triangles
    int flatTriangles = 0;  // 1: no normals loaded, drawn or exported
    int fileLights = 0;     // -l, kept for old command lines: the model's lights always light
    int loadTextures = 0;   // 1: texture maps are loaded
    double creaseDegrees = kDefaultCreaseDegrees;  // -crease: no smoothing across sharper edges
    int cameraIndex = 0;                           // camera of the first view (-c value + 1)
    char upAxis = 0;        // -up x|y|z; 0: the axis of the file or its format
    int currentCamera = 0;  // camera chosen by the camera keys

    Vector3 eye = {20, 20, 20};
    Vector3 center = {0, 0, 0};
    Vector3 up = {0, 0, 1};
    double fov = 40;  // vertical field of view, degrees
    double nearPlane = 0.01, farPlane = 500;

    int rotX = 0, rotZ = 0;  // model rotations in whole degrees
    int dragMode = 0, lastX = 0, lastY = 0;
    int spinning = 0, capturingRotation = 0, rotationFrames = 0;
    int captureCounter = 0;  // number of the next capture file, shared by all kinds
    int writeFailures = 0;   // captures and exports that could not be written; the quit status
    int lighting = 1;
    int openGlLights = 0;  // lights of SceneLights that OpenGL has (at most GL_MAX_LIGHTS)

    // Where the window's callbacks print: the stream RunPreviewer was given.
    std::FILE* messages = stdout;

    // OpenGL texture name of each material, by material index (0: none).
    std::vector<unsigned int> textureIds;
    Model3ds model;
};

// Process-wide: GLUT's callbacks are given no context to find it through.
extern PreviewState preview;

// Puts every field back to its start value (the model is emptied).
void ResetPreviewState(PreviewState& state);
