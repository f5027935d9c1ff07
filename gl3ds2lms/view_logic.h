// What the key, mouse and idle callbacks do to the previewer's state, kept
// apart from OpenGL so that it can run without a window. The callbacks of
// gl_display.cpp perform the window work that each result asks for.
#pragma once

#include <string>

#include "common/image_formats.h"
#include "common/initial_view.h"
#include "gl3ds2lms/preview_state.h"

enum class CaptureKind { None, Bmp, Tga, Ppm, Png, Jpeg, Tiff };

// Idle function change asked for by a toggle. Installing one idle function
// replaces the other; Remove takes away whichever one is installed.
enum class IdleRequest { Keep, InstallSpin, InstallRotationCapture, Remove };

enum class KeyCommand {
    None,
    FovIn,                  // +
    FovOut,                 // -
    PreviousCamera,         // <
    NextCamera,             // >
    ToggleSpin,             // a A
    ToggleRotationCapture,  // d D
    Capture,                // b B C i I k K p P t T
    Antialias,              // j J
    FullScreen,             // f F
    RestoreSize,            // n N
    NextDisplayMode,        // y
    ToggleLighting,         // Y
    SaveParameters,         // s
    SaveObjects,            // o
    SaveBoth,               // c
    SaveTurntable,          // r
    Quit,                   // q Q
};

// Everything a key asks for beyond the state changes already made.
struct KeyOutcome {
    KeyCommand command = KeyCommand::None;
    bool redraw = false;
    bool rebuildDisplayList = false;  // display mode changed
    bool lightingChanged = false;     // switch OpenGL lighting to `lighting`
    IdleRequest idle = IdleRequest::Keep;
    CaptureKind capture = CaptureKind::None;
    std::string captureFile;  // name of the capture, its number used up
};

// Shrinks the window size asked for (-w, -h) to at most maxWidth x
// maxHeight; a maximum of 0 or less is unknown and leaves its side alone.
// Returns true when the size changed.
bool ClampWindowSize(PreviewState& state, int maxWidth, int maxHeight);

// The command bound to a key (only its byte value counts).
KeyCommand KeyToCommand(unsigned char key);

// Applies the state part of a key to `state` and says what remains to do.
KeyOutcome ApplyKey(PreviewState& state, unsigned char key);

// + and -: one degree less (only while the field of view is above 0) or more.
void StepFov(PreviewState& state, int direction);

// < and >: the previous or next camera of the model, wrapping around, and the
// view taken from it (eye, centre, field of view; `up` unchanged). Returns
// false, changing nothing, when the model has no camera.
bool CycleCamera(PreviewState& state, int direction);

// y: points, lines, triangles, points...
int NextDisplayMode(int mode);

// a / right button and d: the toggles of the two idle animations.
IdleRequest ToggleSpin(PreviewState& state);
IdleRequest ToggleRotationCapture(PreviewState& state);

// Left button press and motion while a button is held: one pixel turns the
// model by one degree (x about z, y about x).
void PressLeftButton(PreviewState& state, int x, int y);
void DragTo(PreviewState& state, int x, int y);

// One step of the spin: rotZ + 1, back to 0 at 360 or more.
void SpinStep(PreviewState& state);

// One step of the rotation capture: false once 360 frames have been taken
// (nothing changes then); otherwise turns the model one degree and returns
// the name of the next turntable frame, using up its number.
bool RotationCaptureStep(PreviewState& state, std::string& fileName);

// The picture format of a capture kind (None gives PNG, never written).
ImageFormat CaptureFormat(CaptureKind kind);

// The file name of a capture kind ("gl3ds2lms%.3d.bmp" ...) for `number`.
std::string CaptureFileName(CaptureKind kind, int number);
// Formats `pattern` (one %.3d) with captureCounter and counts it up.
std::string TakeCaptureNumber(PreviewState& state, const char* pattern);

// n before any f: there is no saved size to go back to.
bool HasSavedSize(const PreviewState& state);

// The eight sub-pixel offsets of the anti-aliased frame.
extern const float kJitter8[8][2];

// The vertical field of view OpenGL is given for the state's field of view,
// which is lumra's horizontal one: lumra spans fov / ratio degrees up and
// down, ratio kFramingRatio in a 4:3 picture, and so does the preview.
double DisplayFovY(double fov);

// The view the window shows, as a camera of the unturned model: the model
// turns (rotX about x, then rotZ about z) are undone on the eye, the centre
// and up, so the parameters file renders what the window shows.
ExportView ShownView(const PreviewState& state);

struct Frustum {
    double left, right, bottom, top, nearPlane, farPlane;
};

// The projection of one anti-aliasing pass: the perspective frustum for
// `fov` and `aspect`, shifted by (jx, jy) pixels of a viewport of
// viewportWidth x viewportHeight.
Frustum JitteredFrustum(double fov, double aspect, double nearPlane, double farPlane, double jx,
                        double jy, int viewportWidth, int viewportHeight);
