// Scene export writers, the lens table and the initial view.

#include "common/scene_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "common/model3ds.h"
#include "support/test_support.h"

namespace {

std::string Fixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

TEST(LensToFov, TableCasesInBothFactors) {
    struct Case {
        float lens;
        const char* converter;
        const char* previewer;
    };
    const Case cases[] = {
        {50, "39.148937", "39.148936"},
        {35, "53.617022", "53.617021"},
        {10, "97.872342", "97.872340"},  // below the table: taken as 15
        {15, "97.872342", "97.872340"},
        {2000, "2.127660", "2.127660"},   // above the table: taken as 1000
        {85, "23.829788", "23.829787"},   // a table entry gives its own fov: 28 * K
        {60, "34.772037", "34.772036"},   // between two entries
        {NAN, "97.872342", "97.872340"},  // not a number: the shortest lens
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fixed(LensToFov(c.lens)), c.converter) << c.lens;
        EXPECT_EQ(Fixed(LensToFov(c.lens, kPreviewerLensFactor)), c.previewer) << c.lens;
    }
    EXPECT_EQ(LensToFov(85), 28 * 0.8510638475418091);
    EXPECT_EQ(LensToFov(1000), 2.5 * 0.8510638475418091);
}

Model3ds SmallModel() {
    Model3ds model;
    Mesh3ds box;
    std::snprintf(box.name, sizeof box.name, "box");
    box.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    box.vertexCount = 3;
    Face3ds face;
    face.index[0] = 0;
    face.index[1] = 1;
    face.index[2] = 2;
    box.faces = {face};
    box.faceCount = 1;
    model.meshes.push_back(box);
    Mesh3ds camera;
    std::snprintf(camera.name, sizeof camera.name, "Camera01");
    model.meshes.push_back(camera);
    model.meshCount = 2;
    ComputeNormals(&model);

    Material3ds material;
    material.diffuse[0] = 255;
    material.diffuse[1] = 128;
    material.diffuse[2] = 0;
    model.materials.push_back(material);
    model.materialCount = 1;

    Camera3ds cam;
    cam.position[0] = 1, cam.position[1] = 2, cam.position[2] = 3;
    cam.target[0] = 4, cam.target[1] = 5, cam.target[2] = 6;
    cam.lens = 50;
    model.cameras.push_back(cam);
    cam.position[0] = -1;
    cam.lens = 85;
    model.cameras.push_back(cam);
    model.cameraCount = 2;

    Light3ds light;
    light.position[0] = 7, light.position[1] = 8, light.position[2] = 9.5f;
    model.lights.push_back(light);
    model.lightCount = 1;
    return model;
}

class ExportTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override {
        for (const char* name : {"/model.inc", "/model.lms"}) std::remove((dir_ + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_;
};

const std::string kSurface = "surface{color 1.000000 0.501961 0.000000 ambient 0.5 diffuse 0.75}\n";

TEST_F(ExportTest, ObjectsFileSmoothAndFlat) {
    Model3ds model = SmallModel();
    std::string path = dir_ + "/model.inc";
    int faces = -1;
    RunResult run = RunInProcess([&] { faces = WriteObjectsFile(model, path.c_str(), 0); });
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(run.output, " All objects successfully dumped to: " + path + "\n");
    // The normals of this face have negative zeros, printed with a sign.
    const std::string n = "normal <-0.000000 -0.000000 1.000000> ";
    EXPECT_EQ(ReadFile(path), kSurface + "smooth_triangle {vertex <0.000000 0.000000 0.000000> " +
                                  n + "vertex <1.000000 0.000000 0.000000> " + n +
                                  "vertex <0.000000 1.000000 0.000000> " + n + "}\n" + kSurface);

    RunInProcess(
        [&] { faces = WriteObjectsFile(model, path.c_str(), 1, ExportLayout::Previewer); });
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(
        ReadFile(path),
        kSurface +
            "triangle {vertex <0.000000 0.000000 0.000000> vertex <1.000000 0.000000 0.000000> "
            "vertex <0.000000 1.000000 0.000000> }\n" +
            kSurface);
}

TEST_F(ExportTest, ObjectsFileWithoutMaterialUsesTheDefaultGrey) {
    Model3ds model = SmallModel();
    model.materials.clear();
    model.materialCount = 0;
    std::string path = dir_ + "/model.inc";
    RunInProcess([&] { WriteObjectsFile(model, path.c_str(), 1); });
    std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "surface{color 0.800000 0.800000 0.800000 ambient 0.5 diffuse 0.75}\n");
}

const std::string kConverterCamera1 =
    "camera\n{\n\tposition <1.000000 2.000000 3.000000>\n\tlook_at <4.000000 5.000000 6.000000>\n"
    "\tup <0.000000 0.000000 1.000000>\n\tfov 39.148937\n\tratio 1.333300\n}\n";
const std::string kConverterCamera2 =
    "camera\n{\n\tposition <-1.000000 2.000000 3.000000>\n\tlook_at <4.000000 5.000000 6.000000>\n"
    "\tup <0.000000 0.000000 1.000000>\n\tfov 23.829788\n\tratio 1.333300\n}\n";

TEST_F(ExportTest, ParametersFileConverterLayout) {
    Model3ds model = SmallModel();
    std::string path = dir_ + "/model.lms";
    RunResult run = RunInProcess([&] {
        WriteParametersFile(model, path.c_str(), InitialView(model, 0), "out/model.inc",
                            "out/model");
    });
    EXPECT_EQ(run.output, " All parameters successfully dumped to: " + path + "\n");
    EXPECT_EQ(ReadFile(path), kConverterCamera1 +
                                  "\n[All cameras from the file are listed below]\n\n[\n" +
                                  kConverterCamera1 + kConverterCamera2 +
                                  "]\n"
                                  "\nsettings\n{\n\tdisplay 1024 768\n\toutput_type "
                                  "\"bmp\"\n\toutput_name \"out/model\"\n"
                                  "\tjitter \"no\"\n\tantialiasing \"adaptive\"\n\taa_distance "
                                  "32\n\tbackground 0.0 0.0 0.0\n}\n"
                                  "light\n{\n\tposition <7.000000 8.000000 9.500000>\n\tcolor "
                                  "0.000000 0.000000 0.000000\n"
                                  "\tattenuation_type \"none\"\n}\n"
                                  "\ninclude \"out/model.inc\"\n");
}

TEST_F(ExportTest, ParametersFilePreviewerLayout) {
    Model3ds model = SmallModel();
    std::string path = dir_ + "/model.lms";
    ExportView view = InitialView(model, 1, kPreviewerLensFactor);
    RunResult run = RunInProcess([&] {
        WriteParametersFile(model, path.c_str(), view, "model.inc", "model",
                            ExportLayout::Previewer);
    });
    EXPECT_EQ(run.output, " All parameters successfully dumped to: " + path + "\n");
    const std::string camera2 =
        "camera{position <-1.000000 2.000000 3.000000> look_at <4.000000 5.000000 6.000000> "
        "up <0.000000 0.000000 1.000000> fov 23.829787 ratio 1.333300}\n";
    EXPECT_EQ(
        ReadFile(path),
        camera2 + "[\n" +
            "camera{position <1.000000 2.000000 3.000000> look_at <4.000000 5.000000 6.000000> "
            "up <0.000000 0.000000 1.000000> fov 39.148936 ratio 1.333300}\n" +
            camera2 +
            "]\n"
            "settings { display 1024 768\noutput_type \"bmp\"\noutput_name \"model\"\njitter "
            "\"no\"\n"
            "antialiasing \"adaptive\"\naa_distance 32\nbackground 0.0 0.0 0.0\n}\n"
            "light{position <7.000000 8.000000 9.500000> color 0.000000 0.000000 0.000000 "
            "attenuation_type \"none\"}\n"
            "include \"model.inc\"\n");
}

TEST_F(ExportTest, ModelWithoutCamerasStartsFromTheDefaultView) {
    Model3ds model = SmallModel();
    model.cameras.clear();
    model.cameraCount = 0;
    std::string path = dir_ + "/model.lms";
    RunInProcess(
        [&] { WriteParametersFile(model, path.c_str(), InitialView(model, 3), "m.inc", "m"); });
    std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(0, text.find("settings")),
              "camera\n{\n\tposition <20.000000 20.000000 20.000000>\n\tlook_at <0.000000 0.000000 "
              "0.000000>\n"
              "\tup <0.000000 0.000000 1.000000>\n\tfov 40.000000\n\tratio 1.333300\n}\n"
              "\n[All cameras from the file are listed below]\n\n[\n]\n\n");
}

TEST(InitialView, CameraIndexIsClampedIntoRange) {
    Model3ds model = SmallModel();
    for (int index : {0, -1, -100000})
        EXPECT_EQ(InitialView(model, index).position[0], 1.0) << index;
    for (int index : {1, 2, 1 << 30})
        EXPECT_EQ(InitialView(model, index).position[0], -1.0) << index;
    ExportView view = InitialView(model, 1);
    EXPECT_EQ(view.fov, LensToFov(85));
    EXPECT_EQ(view.lookAt[2], 6.0);
    EXPECT_EQ(view.up[2], 1.0);
}

TEST_F(ExportTest, UnwritableFilesPrintTheLayoutsMessage) {
    Model3ds model = SmallModel();
    std::string path = dir_ + "/missing/model.inc";
    int faces = -1;
    RunResult converter = RunInProcess([&] {
        faces = WriteObjectsFile(model, path.c_str(), 0);
        WriteParametersFile(model, path.c_str(), InitialView(model, 0), "a", "b");
    });
    EXPECT_EQ(faces, 0);
    EXPECT_EQ(converter.output, "There was an error when opening the file: " + path + "\n" +
                                    "There was an error when opening the file: " + path + "\n");
    RunResult previewer = RunInProcess([&] {
        WriteObjectsFile(model, path.c_str(), 0, ExportLayout::Previewer);
        WriteParametersFile(model, path.c_str(), InitialView(model, 0), "a", "b",
                            ExportLayout::Previewer);
    });
    EXPECT_EQ(previewer.output, " There was an error when opening the file: " + path + "\n" +
                                    " There was an error when opening the file: " + path + "\n");
    EXPECT_FALSE(FileExists(path));
}

}  // namespace

namespace {

TEST(SceneLanguageName, NamesTheRendererCanRead) {
    for (const char* good : {"model", "out/car", "a", "C:\\scenes\\car.inc", "x_1.2/y"}) {
        EXPECT_TRUE(SceneLanguageName(good)) << good;
    }
    for (const char* bad :
         {"", "/tmp/car", "./out/car", "2car", "my car", "car-1", "_car", "out/\"x"}) {
        EXPECT_FALSE(SceneLanguageName(bad)) << bad;
    }
}

}  // namespace
