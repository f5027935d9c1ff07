// Start-up of gl3ds2lms.

#include "gl3ds2lms/previewer.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/model_file.h"
#include "common/platform.h"
#include "common/scene_export.h"
#include "gl3ds2lms/command_line.h"
#include "gl3ds2lms/gl_display.h"
#include "gl3ds2lms/preview_state.h"
#include "gl3ds2lms/view_logic.h"

// Process-wide: GLUT's callbacks are given no context to find it through.
PreviewState preview;

// Assigning a fresh object applies the defaults written in the struct, so a new field with a
// default needs no change here.
void ResetPreviewState(PreviewState& state) { state = PreviewState(); }

namespace {

// GLUT cannot go on (no display to open, no suitable visual): say so and
// end like the other start-up failures.
void WindowError(const char* format, va_list args) {
    // Uses `preview.messages`, which RunPreviewer sets before it registers this handler.
    std::fprintf(preview.messages, " Unable to open the OpenGL window: ");
    std::vfprintf(preview.messages, format, args);
    std::fprintf(preview.messages, "\n");
    std::fflush(preview.messages);
    std::exit(1);
}

// Shrinks the window size to `what`, maxWidth x maxHeight, saying so.
bool LimitWindowSize(int maxWidth, int maxHeight, const char* what) {
    // Copied first because ClampWindowSize overwrites the state and the message shows both sizes.
    // The result tells the caller whether a window that is already open must be resized.
    const int width = preview.windowWidth, height = preview.windowHeight;
    if (!ClampWindowSize(preview, maxWidth, maxHeight)) return false;
    std::fprintf(preview.messages,
                 " The window size %d x %d is larger than %s (%d x %d): using %d x %d\n", width,
                 height, what, maxWidth, maxHeight, preview.windowWidth, preview.windowHeight);
    std::fflush(preview.messages);
    return true;
}

}  // namespace

// Loads the model, then its textures, then derives the first view and the clipping planes from it.
// Creating textures needs a current OpenGL context, so the window has to exist already. False
// means that the model could not be loaded; a refused texture only gives a warning.
bool SetupModel(std::FILE* out) {
    Model3ds& model = preview.model;
    if (!LoadModelFile(out, &model, preview.inputFile.c_str(), preview.flatTriangles == 0 ? 1 : 0,
                       preview.upAxis, preview.creaseDegrees)) {
        std::fflush(out);
        return false;
    }
    // One slot per material, 0 meaning no texture, so lookups by material index work even when
    // textures are not loaded.
    preview.textureIds.assign(model.materials.size(), 0);
    if (preview.loadTextures == 1) {
        for (size_t i = 0; i < model.materials.size() && int(i) < model.materialCount; i++) {
            // The model's loading found and decoded the pictures, and warned
            // of those it could not; their materials keep their colours.
            const Material3ds& material = model.materials[i];
            if (material.picture == nullptr) continue;
            if (!CreateTexture(int(i), *material.picture)) {
                std::fprintf(out,
                             " Warning: the texture %s of material \"%s\" is not drawn: OpenGL "
                             "did not take the picture\n",
                             material.mapName, material.name);
            }
        }
    }
    ExportView view = InitialView(model, preview.cameraIndex, kPreviewerLensFactor);
    preview.eye = view.position;
    preview.center = view.lookAt;
    preview.up = view.up;
    preview.fov = view.fov;
    // Needs the eye set just above, as the planes depend on its distance from the model box.
    ClippingPlanes planes = ComputeClipping(model.boundsMin, model.boundsMax, preview.eye);
    preview.nearPlane = planes.nearPlane;
    preview.farPlane = planes.farPlane;
    PrintPreviewStatistics(out, preview);
    std::fflush(out);
    return true;
}

// Returns the exit status: 0 for help and version, -1 for wrong arguments, 1 when there is no
// input file or the model does not load. The arguments are dealt with before GLUT starts, so those
// answers need no display.
int RunPreviewer(std::FILE* out, int argc, char** argv) {
    ResetPreviewState(preview);
    // Must follow the reset, which puts the stream back to stdout.
    preview.messages = out;
    PrintPreviewerBanner(out);
    std::string fault;
    switch (ParsePreviewerArguments(argc, argv, preview, &fault)) {
        case PreviewParse::Usage:
            if (!fault.empty()) std::fprintf(out, "\n %s\n", fault.c_str());
            PrintPreviewerUsage(out);
            std::fflush(out);
            return -1;
        case PreviewParse::Help:
            PrintPreviewerUsage(out);
            std::fflush(out);
            return 0;
        case PreviewParse::Version:
            std::fprintf(out,
                         " gl3ds2lms version 0.1 beta 3, built for " LUMRA_BUILD_PLATFORM "\n");
            std::fflush(out);
            return 0;
        case PreviewParse::BadWidth:
            std::fprintf(out, " Display width must be strictly positive.\n");
            std::fflush(out);
            return -1;
        case PreviewParse::BadHeight:
            std::fprintf(out, " Display height must be strictly positive.\n");
            std::fflush(out);
            return -1;
        case PreviewParse::Run:
            break;
    }
    // The count is tested because `inputFile` has a default name and is not empty even when no -i
    // was given.
    if (preview.inputCount == 0) {
        std::fprintf(out, "\n No input file specified.\n");
        std::fflush(out);
        return 1;
    }
    WarnIfUnreadableName(out, preview.outputName.c_str());

    // Registered before glutInit, which may already fail for lack of a display.
    glutInitErrorFunc(WindowError);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH | GLUT_ACCUM);
    // A window larger than the screen or than OpenGL can draw into makes
    // buffers the driver may not survive.
    LimitWindowSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT), "the screen");
    glutInitWindowSize(preview.windowWidth, preview.windowHeight);
    glutInitWindowPosition(preview.savedX, preview.savedY);
    glutCreateWindow("gl3ds2lms");
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // OpenGL's limit can be asked only once a window has given it a context, so this second
    // reduction has to resize the open window.
    if (LimitWindowSize(viewport[0], viewport[1], "OpenGL's largest viewport"))
        glutReshapeWindow(preview.windowWidth, preview.windowHeight);
    // Taken after both limits, so that captures match the window really used.
    preview.captureWidth = preview.windowWidth;
    preview.captureHeight = preview.windowHeight;

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    if (!SetupModel(out)) return 1;
    // Needs the model and view from SetupModel, as SceneLights picks the lights from them.
    SetupLights();
    BuildDisplayList(preview.displayMode);
    // Registered once everything is ready, so that no callback draws before the list, lights and
    // clipping planes exist.
    RegisterCallbacks();
    glutMainLoop();
    return 0;
}
