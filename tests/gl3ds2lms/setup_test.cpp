// Model setup without a window: first view, camera keys and clipping.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/scene_export.h"
#include "gl3ds2lms/model_bytes.h"
#include "gl3ds2lms/preview_state.h"
#include "gl3ds2lms/previewer.h"
#include "gl3ds2lms/view_logic.h"
#include "support/test_support.h"

namespace {

// Two cameras at x = 100 and x = 0.5 and one triangle inside the unit box.
std::string TwoCameraModel() {
    return Model3dsFile(CameraObject("First", 100, 50) + CameraObject("Second", 0.5f, 35) +
                        TriangleObject("Box"));
}

TEST(PreviewerSetup, SecondCameraFirstAndKeysFromTheFirst) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/two.3ds", TwoCameraModel());
    ResetPreviewState(preview);
    preview.inputFile = dir + "/two.3ds";
    preview.cameraIndex = 1;  // -c 0
    TextSink messages;
    ASSERT_TRUE(SetupModel(messages.stream()));
    const std::string printed = messages.Text();
    EXPECT_NE(printed.find("\n Scene statistics for " + preview.inputFile +
                           "\n    Number of cameras:\t\t2\n    Number of lights:\t\t0\n"
                           "    Number of materials:\t0\n    Number of objects:\t\t3\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("Number of faces"), std::string::npos);

    // The second camera sits inside the model's box: near plane 0.01.
    EXPECT_EQ(preview.eye.x, 0.5);
    EXPECT_EQ(preview.fov, LensToFov(35, kPreviewerLensFactor));
    EXPECT_EQ(preview.up.z, 1);
    EXPECT_EQ(preview.nearPlane, 0.01);
    EXPECT_EQ(preview.farPlane, 500);
    EXPECT_EQ(preview.currentCamera, 0);

    // The camera keys count from the first camera.
    ApplyKey(preview, '<');
    EXPECT_EQ(preview.currentCamera, 1);
    EXPECT_EQ(preview.eye.x, 0.5);
    ApplyKey(preview, '>');
    EXPECT_EQ(preview.currentCamera, 0);
    EXPECT_EQ(preview.eye.x, 100);

    // A camera number beyond the model's cameras takes the last one.
    ResetPreviewState(preview);
    preview.inputFile = dir + "/two.3ds";
    preview.cameraIndex = 7;
    TextSink again;
    ASSERT_TRUE(SetupModel(again.stream()));
    EXPECT_EQ(preview.eye.x, 0.5);
    ResetPreviewState(preview);
}

TEST(PreviewerSetup, ModelThatDoesNotLoad) {
    // One line names the model and the reason, whatever its format.
    for (const char* name : {"none.3ds", "none.obj"}) {
        ResetPreviewState(preview);
        preview.inputFile = MakeTempDir() + "/" + name;
        TextSink messages;
        EXPECT_FALSE(SetupModel(messages.stream()));
        const std::string printed = messages.Text();
        EXPECT_NE(printed.find(name), std::string::npos) << printed;
        EXPECT_EQ(printed.find("An error occured"), std::string::npos) << printed;
    }
    ResetPreviewState(preview);
}

// A map that is not found is a warning naming it as the model gives it, and
// the model is shown all the same.
TEST(PreviewerSetup, MissingTextureIsAWarning) {
    std::string dir = MakeTempDir();
    std::string material =
        Chunk(0xAFFF, Chunk(0xA000, std::string("Tex") + '\0') +
                          Chunk(0xA200, Chunk(0xA300, std::string("maps\\none.tga") + '\0')));
    WriteFile(dir + "/tex.3ds", Model3dsFile(material + TriangleObject("Box")));
    ResetPreviewState(preview);
    preview.inputFile = dir + "/tex.3ds";
    preview.loadTextures = 1;
    TextSink messages;
    EXPECT_TRUE(SetupModel(messages.stream()));
    const std::string printed = messages.Text();
    EXPECT_NE(printed.find(" Warning: the texture maps\\none.tga of material \"Tex\" was not "
                           "found next to "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Scene statistics"), std::string::npos) << printed;
    EXPECT_EQ(preview.textureIds, std::vector<unsigned>{0});
    ResetPreviewState(preview);
}

}  // namespace
