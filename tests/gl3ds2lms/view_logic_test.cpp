// Key table, camera cycling, field-of-view steps, dragging, idle toggles
// and capture numbering, all without a window.

#include "gl3ds2lms/view_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/scene_export.h"

namespace {

// Drives the previewer's state the way the window would, with keys, mouse positions, idle steps
// and window sizes, and checks what changes. ApplyKey alters the PreviewState and returns a
// KeyOutcome telling the caller what is left to do, such as redraw, rebuild the display list or
// write a capture. Dragging and the idle steps alter the two model angles, which ShownView later
// turns into an exported camera. Captures draw their numbers from one counter in the state.
// WithCameras gives camera i its own position, target and lens, so a test can tell from the view
// which camera was taken: index 2 has eye x 3, centre y 12 and lens 65.
PreviewState WithCameras(int count) {
    PreviewState state;
    for (int i = 0; i < count; i++) {
        Camera3ds camera;
        camera.position[0] = float(i + 1);
        camera.target[1] = float(i + 10);
        camera.lens = 35.0f + float(i) * 15.0f;
        state.model.cameras.push_back(camera);
    }
    // The count is a field apart from the list, so it has to be set to match.
    state.model.cameraCount = count;
    return state;
}

// Width and height are limited separately: 2000 x 600 on a 1280 x 1024 maximum becomes 1280 x 600.
// A maximum of zero or less counts as unknown and limits nothing, and a size equal to the maximum
// is not reported as changed.
TEST(PreviewWindowSize, ClampedToEachKnownMaximum) {
    const struct {
        int width, height, maxWidth, maxHeight;
        int wantWidth, wantHeight;
        bool changed;
    } cases[] = {
        {32767, 32767, 1280, 1024, 1280, 1024, true}, {800, 600, 1280, 1024, 800, 600, false},
        {2000, 600, 1280, 1024, 1280, 600, true},     {800, 2000, 16384, 16384, 800, 2000, false},
        {32767, 32767, 0, -1, 32767, 32767, false},  // maxima unknown
        {1280, 1024, 1280, 1024, 1280, 1024, false},
    };
    for (const auto& c : cases) {
        PreviewState state;
        state.windowWidth = c.width;
        state.windowHeight = c.height;
        EXPECT_EQ(ClampWindowSize(state, c.maxWidth, c.maxHeight), c.changed) << c.width;
        EXPECT_EQ(state.windowWidth, c.wantWidth);
        EXPECT_EQ(state.windowHeight, c.wantHeight);
    }
}

// Case matters for some letters and not for others. C captures an image while c saves both export
// files, y and Y do different things, and S, O and R do nothing although their small letters save.
TEST(PreviewKeys, TableOfCommands) {
    struct Case {
        // Unsigned, so that a key above 127 such as 0xE9 stays 233 and does not turn negative.
        unsigned char key;
        KeyCommand command;
    } cases[] = {
        {'+', KeyCommand::FovIn},
        {'-', KeyCommand::FovOut},
        {'<', KeyCommand::PreviousCamera},
        {'>', KeyCommand::NextCamera},
        {'a', KeyCommand::ToggleSpin},
        {'A', KeyCommand::ToggleSpin},
        {'d', KeyCommand::ToggleRotationCapture},
        {'D', KeyCommand::ToggleRotationCapture},
        {'b', KeyCommand::Capture},
        {'B', KeyCommand::Capture},
        {'C', KeyCommand::Capture},
        {'c', KeyCommand::SaveBoth},
        {'i', KeyCommand::Capture},
        {'K', KeyCommand::Capture},
        {'p', KeyCommand::Capture},
        {'T', KeyCommand::Capture},
        {'j', KeyCommand::Antialias},
        {'J', KeyCommand::Antialias},
        {'f', KeyCommand::FullScreen},
        {'N', KeyCommand::RestoreSize},
        {'y', KeyCommand::NextDisplayMode},
        {'Y', KeyCommand::ToggleLighting},
        {'s', KeyCommand::SaveParameters},
        {'S', KeyCommand::None},
        {'o', KeyCommand::SaveObjects},
        {'O', KeyCommand::None},
        {'r', KeyCommand::SaveTurntable},
        {'R', KeyCommand::None},
        {'q', KeyCommand::Quit},
        {'Q', KeyCommand::Quit},
        {'z', KeyCommand::None},
        {0xE9, KeyCommand::None},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyToCommand(c.key), c.command) << c.key;
}

// Each + takes one degree off as long as the angle is still above zero. The check comes before the
// step, so the result is not clamped and a fractional angle can end just below zero.
TEST(PreviewKeys, FovStepsStopAtZero) {
    PreviewState state;
    state.fov = 40;
    for (int i = 0; i < 45; i++) ApplyKey(state, '+');
    // 40 presses reach 0 and the other five change nothing. Whole degrees are exact in a double,
    // so no tolerance is needed.
    EXPECT_EQ(state.fov, 0);

    state.fov = 39.148936;
    for (int i = 0; i < 45; i++) ApplyKey(state, '+');
    // After 39 presses 0.148936 is left, which is still positive, so the 40th goes to -0.851064
    // and the rest are ignored.
    EXPECT_NEAR(state.fov, -0.851064, 1e-9);
    KeyOutcome out = ApplyKey(state, '-');
    // A negative angle is no dead end: the other key adds its degree as usual.
    EXPECT_TRUE(out.redraw);
    EXPECT_NEAR(state.fov, 0.148936, 1e-9);
}

TEST(PreviewKeys, CameraCycling) {
    PreviewState state = WithCameras(3);
    state.up.z = 7;  // up is kept as it is
    std::vector<int> seen;
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(ApplyKey(state, '>').redraw);
        seen.push_back(state.currentCamera);
    }
    // Starting from camera 0, the third step wraps from the last camera to the first.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
    ApplyKey(state, '<');
    // Backwards from camera 0 wraps to the last one, and eye, centre and angle all come from it.
    EXPECT_EQ(state.currentCamera, 2);
    EXPECT_EQ(state.eye.x, 3);
    EXPECT_EQ(state.center.y, 12);
    EXPECT_EQ(state.fov, LensToFov(65.0f, kPreviewerLensFactor));
    EXPECT_EQ(state.up.z, 7);

    // The 50 mm camera gives the previewer's lens conversion.
    ApplyKey(state, '<');
    EXPECT_EQ(state.currentCamera, 1);
    char text[32];
    std::snprintf(text, sizeof text, "%f", state.fov);
    // Compared as text with six decimals, which gives the very value the field-of-view test starts
    // from.
    EXPECT_STREQ(text, "39.148936");

    // Without cameras there is nothing to cycle through: no redraw is asked for, and index and
    // angle stay as they were.
    PreviewState none;
    none.fov = 33;
    EXPECT_FALSE(ApplyKey(none, '>').redraw);
    EXPECT_FALSE(ApplyKey(none, '<').redraw);
    EXPECT_EQ(none.currentCamera, 0);
    EXPECT_EQ(none.fov, 33);
}

TEST(PreviewKeys, DisplayModeAndLighting) {
    PreviewState state;
    std::vector<int> modes;
    for (int i = 0; i < 3; i++) {
        KeyOutcome out = ApplyKey(state, 'y');
        EXPECT_TRUE(out.rebuildDisplayList);
        modes.push_back(state.displayMode);
    }
    // From the default 3 the cycle runs 4, 0, 3, so values 1 and 2 are not visited.
    EXPECT_EQ(modes, (std::vector<int>{4, 0, 3}));

    KeyOutcome out = ApplyKey(state, 'Y');
    EXPECT_TRUE(out.lightingChanged);
    EXPECT_EQ(state.lighting, 0);
    ApplyKey(state, 'Y');
    EXPECT_EQ(state.lighting, 1);
}

// Spin and rotation capture each keep a flag, but only one idle function is installed at a time.
// The flags record what was toggled and not what is running, so the two can differ.
TEST(PreviewKeys, IdleToggles) {
    PreviewState state;
    EXPECT_EQ(ApplyKey(state, 'a').idle, IdleRequest::InstallSpin);
    EXPECT_EQ(state.spinning, 1);
    // The rotation capture replaces the spin; the spin's flag stays set.
    EXPECT_EQ(ApplyKey(state, 'D').idle, IdleRequest::InstallRotationCapture);
    EXPECT_EQ(state.spinning, 1);
    // The spin's next toggle removes whichever function is installed.
    EXPECT_EQ(ApplyKey(state, 'A').idle, IdleRequest::Remove);
    EXPECT_EQ(state.spinning, 0);
    // The capture's flag outlives the removal of its function, so the next d asks for a removal
    // again and not for an installation.
    EXPECT_EQ(state.capturingRotation, 1);
    EXPECT_EQ(ApplyKey(state, 'd').idle, IdleRequest::Remove);
    // The spin's flag is clear by now, so the toggle installs it again.
    EXPECT_EQ(ToggleSpin(state), IdleRequest::InstallSpin);  // the right button
}

// Sideways movement turns about z and vertical movement about x. The angle follows the distance
// from the press: x 110 after a press at 100 gives 10, without adding the earlier 4 on top. Going
// back past the start gives negative angles.
TEST(PreviewMouse, DragTurnsOneDegreePerPixel) {
    PreviewState state;
    DragTo(state, 50, 50);  // no left press yet: nothing turns
    EXPECT_EQ(state.rotZ, 0);
    PressLeftButton(state, 100, 100);
    DragTo(state, 104, 102);
    DragTo(state, 110, 105);
    EXPECT_EQ(state.rotZ, 10);
    EXPECT_EQ(state.rotX, 5);
    DragTo(state, 90, 95);
    EXPECT_EQ(state.rotZ, -10);
    EXPECT_EQ(state.rotX, -5);
}

TEST(PreviewIdle, SpinWrapsAt360) {
    PreviewState state;
    state.rotZ = 358;
    SpinStep(state);
    EXPECT_EQ(state.rotZ, 359);
    SpinStep(state);
    EXPECT_EQ(state.rotZ, 0);
    state.rotZ = 400;
    SpinStep(state);
    // An angle past the full turn goes to 0, not to its remainder: 400 does not become 41.
    EXPECT_EQ(state.rotZ, 0);
}

// The step returns true with a file name for each frame to write, and false once the full turn is
// done.
TEST(PreviewIdle, RotationCaptureTakes360Frames) {
    PreviewState state;
    std::string name, first, last;
    int frames = 0;
    while (RotationCaptureStep(state, name)) {
        if (frames == 0) first = name;
        last = name;
        frames++;
        // Ends the test if the step function fails to stop, which would otherwise loop forever.
        ASSERT_LE(frames, 360);
    }
    EXPECT_EQ(frames, 360);
    EXPECT_EQ(first, "3dsload000.png");
    EXPECT_EQ(last, "3dsload359.png");
    EXPECT_EQ(state.rotZ, 0);
    EXPECT_EQ(state.captureCounter, 360);
    // Idle calls may still arrive after the last frame; they must use up no number and turn
    // nothing.
    for (int i = 0; i < 5; i++) EXPECT_FALSE(RotationCaptureStep(state, name));
    EXPECT_EQ(state.captureCounter, 360);
    EXPECT_EQ(state.rotZ, 0);
}

// The seven keys take numbers 0 to 6, the rotation frame takes 7 and P takes 8, which leaves the
// counter at 9. Numbers are not kept per format, so the order of captures can be read across all
// files.
TEST(PreviewCapture, CounterSharedByAllKinds) {
    PreviewState state;
    const char keys[] = "bCikptB";
    const char* expected[] = {"gl3ds2lms000.bmp", "gl3ds2lms001.tga", "gl3ds2lms002.ppm",
                              "gl3ds2lms003.jpg", "gl3ds2lms004.png", "gl3ds2lms005.tif",
                              "gl3ds2lms006.bmp"};
    for (int i = 0; i < 7; i++) {
        KeyOutcome out = ApplyKey(state, static_cast<unsigned char>(keys[i]));
        EXPECT_EQ(out.captureFile, expected[i]);
    }
    std::string name;
    ASSERT_TRUE(RotationCaptureStep(state, name));
    EXPECT_EQ(name, "3dsload007.png");
    EXPECT_EQ(ApplyKey(state, 'P').captureFile, "gl3ds2lms008.png");
    // Three digits are a minimum width, so larger numbers are not cut. Asking for a name directly
    // does not move the counter.
    EXPECT_EQ(CaptureFileName(CaptureKind::Tiff, 1234), "gl3ds2lms1234.tif");
    EXPECT_EQ(ApplyKey(state, 'c').capture, CaptureKind::None);  // lowercase c exports
    EXPECT_EQ(state.captureCounter, 9);
}

TEST(PreviewKeys, FullScreenSizes) {
    PreviewState state;
    state.captureWidth = 320;
    state.captureHeight = 240;
    // n before any f: nothing saved, nothing changes.
    EXPECT_EQ(ApplyKey(state, 'n').command, KeyCommand::None);
    EXPECT_EQ(state.captureWidth, 320);
    EXPECT_EQ(ApplyKey(state, 'f').command, KeyCommand::FullScreen);
    // f has to save the size before the window reports the new one, or n would have nothing to go
    // back to.
    EXPECT_EQ(state.savedWidth, 320);
    EXPECT_EQ(state.savedHeight, 240);
    state.captureWidth = 1280;  // what the window reports after going full screen
    state.captureHeight = 1024;
    EXPECT_EQ(ApplyKey(state, 'N').command, KeyCommand::RestoreSize);
    EXPECT_EQ(state.captureWidth, 320);
    EXPECT_EQ(state.captureHeight, 240);
}

TEST(PreviewAntialias, JitteredFrustum) {
    // Without an offset the frustum is gluPerspective's.
    Frustum f = JitteredFrustum(90, 1.333333, 1, 100, 0, 0, 400, 300);
    // Half of 90 degrees has a tangent of 1, so at near distance 1 the top is 1 and the right edge
    // equals the aspect ratio.
    EXPECT_NEAR(f.top, 1, 1e-12);
    EXPECT_NEAR(f.bottom, -1, 1e-12);
    EXPECT_NEAR(f.right, 1.333333, 1e-12);
    EXPECT_NEAR(f.left, -1.333333, 1e-12);
    // Half a pixel to the right moves the frustum half a pixel's width left.
    Frustum g = JitteredFrustum(90, 1.333333, 1, 100, 0.5, -0.25, 400, 300);
    // The frustum is 2 * 1.333333 wide over 400 pixels, so half a pixel is about 0.00333.
    // Vertically, -0.25 of a pixel in 300 moves it up by about 0.00167.
    EXPECT_NEAR(g.left - f.left, -0.5 * 2 * 1.333333 / 400, 1e-12);
    EXPECT_NEAR(g.top - f.top, 0.25 * 2 / 300.0, 1e-12);
    // Pins the first and last of the eight offsets, so an accidental edit at either end of the
    // table shows.
    EXPECT_EQ(kJitter8[0][0], -0.334818f);
    EXPECT_EQ(kJitter8[7][1], -0.054399f);
    // A zero-sized viewport gives finite numbers.
    Frustum h = JitteredFrustum(40, 1.333333, 1, 100, 0.5, 0.5, 0, 0);
    // Dividing the offset by a width or height of 0 would give infinity.
    EXPECT_TRUE(std::isfinite(h.left) && std::isfinite(h.top));
}

}  // namespace

namespace {

TEST(PreviewExport, ShownViewUndoesTheModelTurns) {
    // The window draws M v with M = Rx(rotX) Rz(rotZ) (glRotatef order); the
    // exported camera must see v as the window's camera sees M v, that is
    // M maps the exported eye, centre and up onto the window's.
    PreviewState state;
    state.eye = {10, -4, 3};
    state.center = {1, 2, -1};
    state.fov = 33;
    // Covers no turn, each axis alone, and both together with a negative angle. Only the combined
    // case can reveal a wrong order of the two turns.
    for (auto [rotX, rotZ] :
         std::vector<std::pair<int, int>>{{0, 0}, {30, 0}, {0, 75}, {-40, 200}}) {
        state.rotX = rotX, state.rotZ = rotZ;
        ExportView view = ShownView(state);
        double ax = rotX * M_PI / 180, az = rotZ * M_PI / 180;
        // Applies the z turn first and then the x turn. It has no shift, so the same function
        // serves for the two points and for the up direction.
        auto turn = [&](const Vector3& v) {
            double x = std::cos(az) * v.x - std::sin(az) * v.y,
                   y = std::sin(az) * v.x + std::cos(az) * v.y;
            return Vector3{x, std::cos(ax) * y - std::sin(ax) * v.z,
                           std::sin(ax) * y + std::cos(ax) * v.z};
        };
        const Vector3 eye = turn(view.position), center = turn(view.lookAt), up = turn(view.up);
        for (int k = 0; k < 3; k++) {
            // Sines and cosines round, hence the small tolerance.
            EXPECT_NEAR(Coordinate(eye, k), Coordinate(state.eye, k), 1e-12) << rotX << " " << rotZ;
            EXPECT_NEAR(Coordinate(center, k), Coordinate(state.center, k), 1e-12);
            EXPECT_NEAR(Coordinate(up, k), Coordinate(state.up, k), 1e-12);
        }
        // Turning the camera does not alter its angle of view, so this is compared exactly.
        EXPECT_EQ(view.fov, 33);
    }
    // Unturned, the view is passed on exactly.
    state.rotX = state.rotZ = 0;
    // With both angles at 0 no rounding may creep into the exported numbers, so the comparison has
    // no tolerance.
    EXPECT_EQ(ShownView(state).position.y, -4);
}

}  // namespace
