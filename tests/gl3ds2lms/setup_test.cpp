// Model setup without a window: first view, camera keys and clipping.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/scene_export.h"
#include "gl3ds2lms/preview_state.h"
#include "gl3ds2lms/previewer.h"
#include "gl3ds2lms/view_logic.h"
#include "support/test_support.h"

namespace {

std::string Chunk(unsigned id, const std::string& payload) {
    std::string out;
    unsigned length = unsigned(payload.size()) + 6;
    out += char(id & 0xFF);
    out += char(id >> 8);
    for (int i = 0; i < 4; i++) out += char((length >> (8 * i)) & 0xFF);
    return out + payload;
}

std::string Floats(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

std::string U16(unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

std::string Camera(const char* name, float x, float lens) {
    return Chunk(0x4000, std::string(name) + '\0' +
                             Chunk(0x4700, Floats({x, 0, 0, 0, 0, 0, 0, lens})));
}

// Two cameras at x = 100 and x = 0.5 and one triangle inside the unit box.
std::string TwoCameraModel() {
    std::string mesh = Chunk(0x4100, Chunk(0x4110, U16(3) + Floats({-1, -1, -1, 1, 1, 1, 1, -1, 0})) +
                                         Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(0)));
    std::string editor = Chunk(0x3D3E, Floats({3})) + Camera("First", 100, 50) + Camera("Second", 0.5f, 35) +
                         Chunk(0x4000, std::string("Box") + '\0' + mesh);
    return Chunk(0x4D4D, Chunk(0x3D3D, editor));
}

TEST(PreviewerSetup, SecondCameraFirstAndKeysFromTheFirst) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/two.3ds", TwoCameraModel());
    ResetPreviewState(preview);
    preview.inputFile = dir + "/two.3ds";
    preview.cameraIndex = 1;  // -c 0
    for (int k = 0; k < 3; k++) {
        modelMin[k] = 1.0e12f;
        modelMax[k] = -1.0e12f;
    }
    RunResult run = RunInProcess([] { ASSERT_TRUE(SetupModel()); });
    EXPECT_NE(run.output.find("\n Scene statistics for " + preview.inputFile +
                              "\n    Number of cameras:\t\t2\n    Number of lights:\t\t0\n"
                              "    Number of materials:\t0\n    Number of objects:\t\t3\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Number of faces"), std::string::npos);

    // The second camera sits inside the model's box: near plane 0.01.
    EXPECT_EQ(preview.eye[0], 0.5);
    EXPECT_EQ(preview.fov, LensToFov(35, kPreviewerLensFactor));
    EXPECT_EQ(preview.up[2], 1);
    EXPECT_EQ(preview.nearPlane, 0.01);
    EXPECT_EQ(preview.farPlane, 500);
    EXPECT_EQ(preview.currentCamera, 0);

    // The camera keys count from the first camera.
    ApplyKey(preview, '<');
    EXPECT_EQ(preview.currentCamera, 1);
    EXPECT_EQ(preview.eye[0], 0.5);
    ApplyKey(preview, '>');
    EXPECT_EQ(preview.currentCamera, 0);
    EXPECT_EQ(preview.eye[0], 100);

    // A camera number beyond the model's cameras takes the last one.
    ResetPreviewState(preview);
    preview.inputFile = dir + "/two.3ds";
    preview.cameraIndex = 7;
    RunInProcess([] { ASSERT_TRUE(SetupModel()); });
    EXPECT_EQ(preview.eye[0], 0.5);
    ResetPreviewState(preview);
}

TEST(PreviewerSetup, ModelThatDoesNotLoad) {
    ResetPreviewState(preview);
    preview.inputFile = MakeTempDir() + "/none.3ds";
    RunResult run = RunInProcess([] { EXPECT_FALSE(SetupModel()); });
    EXPECT_NE(run.output.find("!\n An error occured\n"), std::string::npos) << run.output;
    ResetPreviewState(preview);
}

}  // namespace
