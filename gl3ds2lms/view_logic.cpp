// State changes of the key table, the mouse and the idle animations.

#include "gl3ds2lms/view_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/scene_export.h"

// Offsets are in pixels, each less than half a pixel from the centre. Both columns add up to about
// zero, so averaging the eight passes softens edges without displacing the picture.
const float kJitter8[8][2] = {
    {-0.334818f, 0.435331f},  {0.286438f, -0.393495f}, {0.459462f, 0.141540f},
    {-0.414498f, -0.192829f}, {-0.183790f, 0.082102f}, {-0.079263f, -0.317383f},
    {0.102254f, 0.299133f},   {0.164216f, -0.054399f},
};

// Each side is cut on its own, so the proportions may change: 1600 x 900 with maxima 1280 and 0
// becomes 1280 x 900 and returns true. The size on entry is kept for that comparison.
bool ClampWindowSize(PreviewState& state, int maxWidth, int maxHeight) {
    const int width = state.windowWidth, height = state.windowHeight;
    if (maxWidth > 0) state.windowWidth = std::min(state.windowWidth, maxWidth);
    if (maxHeight > 0) state.windowHeight = std::min(state.windowHeight, maxHeight);
    return state.windowWidth != width || state.windowHeight != height;
}

// Case matters for some letters: 'c' saves while 'C' captures, and 'y' and 'Y' differ. 's', 'o'
// and 'r' are bound in lower case only; their capitals fall through to None.
KeyCommand KeyToCommand(unsigned char key) {
    switch (key) {
        case '+':
            return KeyCommand::FovIn;
        case '-':
            return KeyCommand::FovOut;
        case '<':
            return KeyCommand::PreviousCamera;
        case '>':
            return KeyCommand::NextCamera;
        case 'a':
        case 'A':
            return KeyCommand::ToggleSpin;
        case 'd':
        case 'D':
            return KeyCommand::ToggleRotationCapture;
        // These keys must match those of CaptureKindOfKey, which ApplyKey asks for the format. A
        // key listed only here would yield CaptureKind::None and still use up a capture number.
        case 'b':
        case 'B':
        case 'C':
        case 'i':
        case 'I':
        case 'k':
        case 'K':
        case 'p':
        case 'P':
        case 't':
        case 'T':
            return KeyCommand::Capture;
        case 'j':
        case 'J':
            return KeyCommand::Antialias;
        case 'f':
        case 'F':
            return KeyCommand::FullScreen;
        case 'n':
        case 'N':
            return KeyCommand::RestoreSize;
        case 'y':
            return KeyCommand::NextDisplayMode;
        case 'Y':
            return KeyCommand::ToggleLighting;
        case 's':
            return KeyCommand::SaveParameters;
        case 'o':
            return KeyCommand::SaveObjects;
        case 'c':
            return KeyCommand::SaveBoth;
        case 'r':
            return KeyCommand::SaveTurntable;
        case 'q':
        case 'Q':
            return KeyCommand::Quit;
        default:
            return KeyCommand::None;
    }
}

namespace {

CaptureKind CaptureKindOfKey(unsigned char key) {
    switch (key) {
        case 'b':
        case 'B':
            return CaptureKind::Bmp;
        case 'C':
            return CaptureKind::Tga;
        case 'i':
        case 'I':
            return CaptureKind::Ppm;
        case 'k':
        case 'K':
            return CaptureKind::Jpeg;
        case 'p':
        case 'P':
            return CaptureKind::Png;
        case 't':
        case 'T':
            return CaptureKind::Tiff;
        default:
            return CaptureKind::None;
    }
}

// "gl3ds2lms%.3d" and the extension of the kind's format.
std::string CapturePattern(CaptureKind kind) {
    // The result is used as a printf pattern, so the extension must not contain a percent sign.
    return std::string("gl3ds2lms%.3d") + FormatInfo(CaptureFormat(kind)).extension;
}

// `pattern` must hold exactly one int conversion, as it goes straight to snprintf. With %.3d, 7
// becomes 007 and 1000 keeps its four digits; a name longer than 63 characters is cut.
std::string FormatNumber(const char* pattern, int number) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

}  // namespace

ImageFormat CaptureFormat(CaptureKind kind) {
    switch (kind) {
        case CaptureKind::Bmp:
            return ImageFormat::Bmp;
        case CaptureKind::Tga:
            return ImageFormat::Tga;
        case CaptureKind::Ppm:
            return ImageFormat::Ppm;
        case CaptureKind::Jpeg:
            return ImageFormat::Jpeg;
        case CaptureKind::Tiff:
            return ImageFormat::Tiff;
        case CaptureKind::Png:
        case CaptureKind::None:
            break;
    }
    return ImageFormat::Png;
}

// Only formats: unlike TakeCaptureNumber it leaves the counter alone, so asking twice gives the
// same name.
std::string CaptureFileName(CaptureKind kind, int number) {
    return FormatNumber(CapturePattern(kind).c_str(), number);
}

// The number is spent when the name is made, whether or not a picture is then written. Key
// captures and turntable frames share the counter: after a capture numbered 004 the next frame is
// 005.
std::string TakeCaptureNumber(PreviewState& state, const char* pattern) {
    std::string name = FormatNumber(pattern, state.captureCounter);
    state.captureCounter++;
    return name;
}

void StepFov(PreviewState& state, int direction) {
    if (direction < 0) {
        if (state.fov > 0) state.fov -= 1;
    } else {
        state.fov += 1;
    }
}

bool CycleCamera(PreviewState& state, int direction) {
    const Model3ds& model = state.model;
    int count = int(model.cameras.size());
    // The smaller of the list's size and the stated count is taken, so that the wrap below never
    // picks a camera beyond the list.
    if (model.cameraCount < count) count = model.cameraCount;
    if (count <= 0) return false;
    // With three cameras, previous from 0 goes to 2 and next from 2 goes to 0.
    if (direction < 0)
        state.currentCamera = state.currentCamera <= 0 ? count - 1 : state.currentCamera - 1;
    else
        state.currentCamera = state.currentCamera >= count - 1 ? 0 : state.currentCamera + 1;
    const Camera3ds& camera = model.cameras[size_t(state.currentCamera)];
    state.eye = VectorOf(camera.position);
    state.center = VectorOf(camera.target);
    // The field of view is set anew from the lens, so earlier steps with + and - do not survive a
    // change of camera.
    state.fov = LensToFov(camera.lens, kPreviewerLensFactor);
    return true;
}

// The cycle is 0, 3, 4, 0; a mode outside it returns to 0 and so rejoins the cycle.
int NextDisplayMode(int mode) {
    if (mode == 0) return 3;
    if (mode == 3) return 4;
    return 0;
}

// Only the flag changes here. The caller must carry out the returned request, or the flag and the
// installed idle function fall out of step.
IdleRequest ToggleSpin(PreviewState& state) {
    if (state.spinning == 0) {
        state.spinning = 1;
        return IdleRequest::InstallSpin;
    }
    state.spinning = 0;
    return IdleRequest::Remove;
}

// The frame count is left as it is: a capture stopped after 100 frames has 260 left when it is
// switched on again.
IdleRequest ToggleRotationCapture(PreviewState& state) {
    if (state.capturingRotation == 0) {
        state.capturingRotation = 1;
        return IdleRequest::InstallRotationCapture;
    }
    state.capturingRotation = 0;
    return IdleRequest::Remove;
}

// Recording the press position makes the first DragTo measure from there; otherwise the model
// would jump by the distance from an older position.
void PressLeftButton(PreviewState& state, int x, int y) {
    state.dragMode = 1;
    state.lastX = x;
    state.lastY = y;
}

void DragTo(PreviewState& state, int x, int y) {
    if (state.dragMode != 1) return;
    // Adds only the movement since the last event, which is why the position is stored afterwards.
    // A press at (100, 50) dragged to (110, 45) adds 10 to rotZ and -5 to rotX.
    state.rotZ += x - state.lastX;
    state.rotX += y - state.lastY;
    state.lastX = x;
    state.lastY = y;
}

void SpinStep(PreviewState& state) {
    state.rotZ += 1;
    if (state.rotZ >= 360) state.rotZ = 0;
}

bool RotationCaptureStep(PreviewState& state, std::string& fileName) {
    // Counting stops at 361 so that the frame count cannot overflow however
    // long the function stays installed.
    if (state.rotationFrames > 360) return false;
    // Counted before the second test, so calls 1 to 360 each give a frame, and call 361 only
    // raises the count and returns false with `fileName` untouched.
    state.rotationFrames++;
    if (state.rotationFrames > 360) return false;
    // The turn comes before the frame is named: starting from rotZ 0, the frames show 1 to 359 and
    // finally 0.
    SpinStep(state);
    fileName = TakeCaptureNumber(state, "3dsload%.3d.png");
    return true;
}

bool HasSavedSize(const PreviewState& state) {
    return state.savedWidth > 0 && state.savedHeight > 0;
}

// State changes are complete on return; the outcome lists the window work still to be done by the
// caller.
KeyOutcome ApplyKey(PreviewState& state, unsigned char key) {
    KeyOutcome out;
    out.command = KeyToCommand(key);
    switch (out.command) {
        case KeyCommand::FovIn:
            StepFov(state, -1);
            out.redraw = true;
            break;
        case KeyCommand::FovOut:
            StepFov(state, 1);
            out.redraw = true;
            break;
        case KeyCommand::PreviousCamera:
            out.redraw = CycleCamera(state, -1);
            break;
        case KeyCommand::NextCamera:
            out.redraw = CycleCamera(state, 1);
            break;
        case KeyCommand::ToggleSpin:
            out.idle = ToggleSpin(state);
            break;
        case KeyCommand::ToggleRotationCapture:
            out.idle = ToggleRotationCapture(state);
            break;
        case KeyCommand::Capture:
            // The kind must be known before the name, since it decides the extension.
            out.capture = CaptureKindOfKey(key);
            out.captureFile = TakeCaptureNumber(state, CapturePattern(out.capture).c_str());
            break;
        case KeyCommand::FullScreen:
            state.savedWidth = state.captureWidth;
            state.savedHeight = state.captureHeight;
            break;
        case KeyCommand::RestoreSize:
            if (!HasSavedSize(state)) {
                // Clearing the command keeps the caller from acting on a restore that has no size
                // to go back to.
                out.command = KeyCommand::None;  // nothing saved yet
                break;
            }
            state.captureWidth = state.savedWidth;
            state.captureHeight = state.savedHeight;
            break;
        case KeyCommand::NextDisplayMode:
            state.displayMode = NextDisplayMode(state.displayMode);
            out.rebuildDisplayList = true;
            out.redraw = true;
            break;
        case KeyCommand::ToggleLighting:
            state.lighting = state.lighting ? 0 : 1;
            out.lightingChanged = true;
            out.redraw = true;
            break;
        // Nothing in the state changes for these; the caller acts on `command` alone.
        case KeyCommand::Antialias:
        case KeyCommand::SaveParameters:
        case KeyCommand::SaveObjects:
        case KeyCommand::SaveBoth:
        case KeyCommand::SaveTurntable:
        case KeyCommand::Quit:
        case KeyCommand::None:
            break;
    }
    return out;
}

Frustum JitteredFrustum(double fov, double aspect, double nearPlane, double farPlane, double jx,
                        double jy, int viewportWidth, int viewportHeight) {
    double half = fov * 3.141592653589793 * (1.0 / 180) * 0.5;
    // Dividing by the cotangent equals nearPlane * tan(half): at 90 degrees `top` equals
    // nearPlane.
    double top = nearPlane / (std::cos(half) / std::sin(half));
    double bottom = -top;
    double right = top * aspect;
    double left = -right;
    // A window minimised to nothing has no pixels to shift by.
    if (viewportWidth <= 0) viewportWidth = 1;
    if (viewportHeight <= 0) viewportHeight = 1;
    // (right - left) / viewportWidth is one pixel's width on the near plane. With a width of 2
    // over 800 pixels, jx = 0.4 gives dx = -0.001. Opposite edges move together, so the frustum
    // keeps its size.
    double dx = -(jx * (right - left) / viewportWidth);
    double dy = -(jy * (top - bottom) / viewportHeight);
    return Frustum{left + dx, right + dx, bottom + dy, top + dy, nearPlane, farPlane};
}

double DisplayFovY(double fov) { return fov / kFramingRatio; }

ExportView ShownView(const PreviewState& state) {
    // The window draws Rx(rotX) Rz(rotZ) v; the same picture comes from the
    // camera moved by the inverse, Rz(-rotZ) Rx(-rotX).
    const double x = -state.rotX * M_PI / 180, z = -state.rotZ * M_PI / 180;
    const double cx = std::cos(x), sx = std::sin(x), cz = std::cos(z), sz = std::sin(z);
    // Undoes the x turn first, then the z turn; the other order gives another view once both
    // angles are set. With rotZ 90 and rotX 0, an eye at (0, -10, 0) moves to (-10, 0, 0).
    auto undo = [&](const Vector3& v) {
        double y1 = cx * v.y - sx * v.z, z1 = sx * v.y + cx * v.z;
        return Vector3{cz * v.x - sz * y1, sz * v.x + cz * y1, z1};
    };
    ExportView view;
    view.position = undo(state.eye);
    view.lookAt = undo(state.center);
    // The turns are about the origin, without a shift, so a direction can go through the same
    // function as the points.
    view.up = undo(state.up);
    // Passed on unconverted: DisplayFovY is only for the angle given to OpenGL.
    view.fov = state.fov;
    return view;
}
