// Scene export writers, the lens table and the initial view.

#include "common/scene_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "common/default_lights.h"
#include "common/material_surface.h"
#include "common/model3ds.h"
#include "support/test_support.h"

namespace {

// Each search resumes one character after the last hit, not after the whole piece, so overlapping
// hits count too: "aa" is found twice in "aaa".
int CountOf(const std::string& text, const std::string& piece) {
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        count++;
    return count;
}

std::vector<double> Components(const Vector3& v) { return {v.x, v.y, v.z}; }

// Prints with six decimals, the form in which the expected scene texts hold their numbers, so a
// computed double can be compared with or searched for in a written file.
std::string Fixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The two factors differ so little that only the sixth decimal shows it, which is why the results
// are compared as text. Dividing the converter column by its factor gives the table's own angles:
// 115 at lens 15, 46 at 50 and 28 at 85. Lens 60 falls on the line between the last two: 46 - 18 *
// 10 / 35 = 40.857, times 0.85106 is 34.772.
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
    // Compared bit for bit, unlike the six decimals above: the result must keep full double
    // precision, and a detour through float would fail here.
    EXPECT_EQ(LensToFov(85), 28 * 0.8510638475418091);
    EXPECT_EQ(LensToFov(1000), 2.5 * 0.8510638475418091);
}

// The model the export tests start from; they change copies of it. The count fields stand beside
// the vectors and are set by hand, so a test that adds or clears elements must change both.
Model3ds SmallModel() {
    Model3ds model;
    Mesh3ds box;
    std::snprintf(box.name, sizeof box.name, "box");
    // Three vertices as one flat run of x, y, z, forming a right triangle in the plane z = 0. Its
    // computed normal points along +z.
    box.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    box.vertexCount = 3;
    Face3ds face;
    face.index[0] = 0;
    face.index[1] = 1;
    face.index[2] = 2;
    box.faces = {face};
    box.faceCount = 1;
    model.meshes.push_back(box);
    // A mesh with a name but no vertices or faces. It still gets a surface line in the objects
    // file, which is why the expected texts below end with one surface that no triangle follows.
    Mesh3ds camera;
    std::snprintf(camera.name, sizeof camera.name, "Camera01");
    model.meshes.push_back(camera);
    model.meshCount = 2;
    // Runs once both meshes are in place and fills the normals that the smooth export prints.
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
    // The same struct is pushed again with only position x and lens changed, so the sign of x (1
    // or -1) and the fov tell the tests which camera was used.
    cam.position[0] = -1;
    cam.lens = 85;
    model.cameras.push_back(cam);
    model.cameraCount = 2;

    Light3ds light;
    light.position[0] = 7, light.position[1] = 8, light.position[2] = 9.5f;
    light.color[0] = 1, light.color[1] = 0.5f;  // a zero component is fine
    model.lights.push_back(light);
    model.lightCount = 1;
    return model;
}

// Gives each test its own temporary directory, so that files left by one test cannot satisfy the
// checks of another.
class ExportTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override {
        // Only these two names are removed, and rmdir works only on an empty directory. A test
        // that writes a file under another name has to delete it itself, or the directory stays
        // behind.
        for (const char* name : {"/model.inc", "/model.lms"}) std::remove((dir_ + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_;
};

// The diffuse bytes 255, 128, 0 of SmallModel divided by 255: 128 / 255 = 0.501961.
const std::string kSurface = "surface{color 1.000000 0.501961 0.000000 ambient 0.5 diffuse 0.75}\n";

TEST_F(ExportTest, ObjectsFileSmoothAndFlat) {
    Model3ds model = SmallModel();
    std::string path = dir_ + "/model.inc";
    TextSink messages;
    // The argument after the path selects flat triangles: 0 writes a normal after every vertex, 1
    // leaves the normals out. The result is the number of faces written.
    int faces = WriteObjectsFile(messages.stream(), model, path.c_str(), 0);
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(messages.Text(), " All objects successfully dumped to: " + path + "\n");
    // The normals of this face have negative zeros, printed with a sign.
    const std::string n = "normal <-0.000000 -0.000000 1.000000> ";
    EXPECT_EQ(ReadFile(path), kSurface + "smooth_triangle {vertex <0.000000 0.000000 0.000000> " +
                                  n + "vertex <1.000000 0.000000 0.000000> " + n +
                                  "vertex <0.000000 1.000000 0.000000> " + n + "}\n" + kSurface);

    // Goes to the same path, so the exact comparison below also proves that the second export
    // replaces the first one's text instead of adding to it.
    faces = WriteObjectsFile(messages.stream(), model, path.c_str(), 1, ExportLayout::Previewer);
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(
        ReadFile(path),
        kSurface +
            "triangle {vertex <0.000000 0.000000 0.000000> vertex <1.000000 0.000000 0.000000> "
            "vertex <0.000000 1.000000 0.000000> }\n" +
            kSurface);
}

// Faces of other materials switch the surface where the material changes;
// the corners at a crease are written with their own normals.
TEST_F(ExportTest, ObjectsFileSwitchesTheSurfacePerFaceMaterial) {
    // The mesh gets four copies of one triangle, so that only the surface lines between them can
    // differ.
    Model3ds model = SmallModel();
    Material3ds blue;
    blue.diffuse[2] = 255;
    model.materials.push_back(blue);
    model.materialCount = 2;
    Mesh3ds& box = model.meshes[0];
    box.faces.resize(4, box.faces[0]);
    box.faceCount = 4;
    // Face 0 keeps its default and takes the mesh's material. The sequence is therefore own, blue,
    // blue, own, and the surface has to change twice, not once per face.
    box.faces[1].material = 1;
    box.faces[2].material = 1;
    box.faces[3].material = -1;  // the mesh's own again
    ComputeNormals(&model);
    std::string path = dir_ + "/model.inc";
    TextSink quiet;
    WriteObjectsFile(quiet.stream(), model, path.c_str(), 1);
    const std::string kBlue =
        "surface{color 0.000000 0.000000 1.000000 ambient 0.5 diffuse 0.75}\n";
    const std::string face =
        "triangle {vertex <0.000000 0.000000 0.000000> vertex <1.000000 0.000000 0.000000> "
        "vertex <0.000000 1.000000 0.000000> }\n";
    // The two blue faces share a single surface line. The last surface belongs to the mesh without
    // faces.
    EXPECT_EQ(ReadFile(path), kSurface + face + kBlue + face + face + kSurface + face + kSurface);

    // A mesh whose first face is blue starts with the blue surface.
    box.faces[0].material = 1;
    box.faces.resize(1);
    box.faceCount = 1;
    // Three normals for the three vertices, then a fourth at index 3, the place where extra crease
    // normals go.
    box.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0};
    // Only the normal index of the second corner moves; its vertex index stays 1. The output must
    // pair vertex <1 0 0> with normal <0 1 0>, which fails if the writer looks up normals by
    // vertex index.
    box.faces[0].normal[1] = 3;  // a crease corner's normal
    WriteObjectsFile(quiet.stream(), model, path.c_str(), 0);
    EXPECT_EQ(ReadFile(path),
              kBlue +
                  "smooth_triangle {vertex <0.000000 0.000000 0.000000> normal <0.000000 "
                  "0.000000 1.000000> vertex <1.000000 0.000000 0.000000> normal <0.000000 "
                  "1.000000 0.000000> vertex <0.000000 1.000000 0.000000> normal <0.000000 "
                  "0.000000 1.000000> }\n" +
                  kSurface);
}

TEST_F(ExportTest, ObjectsFileWithoutMaterialUsesTheDefaultGrey) {
    Model3ds model = SmallModel();
    model.materials.clear();
    model.materialCount = 0;
    std::string path = dir_ + "/model.inc";
    TextSink quiet;
    WriteObjectsFile(quiet.stream(), model, path.c_str(), 1);
    // Only the first line, up to and including its newline, is compared; the triangles after it
    // are covered by other tests.
    std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "surface{color 0.800000 0.800000 0.800000 ambient 0.5 diffuse 0.75}\n");
}

// The fov values are those of lens 50 and lens 85 with the converter's factor, as in the lens
// table test.
const std::string kConverterCamera1 =
    "camera\n{\n\tposition <1.000000 2.000000 3.000000>\n\tlook_at <4.000000 5.000000 6.000000>\n"
    "\tup <0.000000 0.000000 1.000000>\n\tfov 39.148937\n}\n";
const std::string kConverterCamera2 =
    "camera\n{\n\tposition <-1.000000 2.000000 3.000000>\n\tlook_at <4.000000 5.000000 6.000000>\n"
    "\tup <0.000000 0.000000 1.000000>\n\tfov 23.829788\n}\n";

TEST_F(ExportTest, ParametersFileConverterLayout) {
    Model3ds model = SmallModel();
    std::string path = dir_ + "/model.lms";
    TextSink messages;
    // The last two names only go into the include and output_name lines as text. Neither has to
    // exist, and they are independent of the path being written.
    WriteParametersFile(messages.stream(), model, path.c_str(), InitialView(model, 0),
                        "out/model.inc", "out/model");
    EXPECT_EQ(messages.Text(), " All parameters successfully dumped to: " + path + "\n");
    // The order is fixed: the view to render from, the bracketed list of all cameras, the
    // settings, the lights, then the include. The first camera shows up twice because it is both
    // the chosen view and a list entry.
    EXPECT_EQ(ReadFile(path), kConverterCamera1 +
                                  "\n[All cameras from the file are listed below]\n\n[\n" +
                                  kConverterCamera1 + kConverterCamera2 +
                                  "]\n"
                                  "\nsettings\n{\n\tdisplay 1024 768\n\toutput_type "
                                  "\"bmp\"\n\toutput_name \"out/model\"\n"
                                  "\tjitter \"no\"\n\tantialiasing \"adaptive\"\n\taa_distance "
                                  "32\n\tbackground 0.0 0.0 0.0\n}\n"
                                  "light\n{\n\tposition <7.000000 8.000000 9.500000>\n\tcolor "
                                  "1.000000 0.500000 0.000000\n"
                                  "\tattenuation_type \"none\"\n}\n"
                                  "\ninclude \"out/model.inc\"\n");
}

TEST_F(ExportTest, ParametersFilePreviewerLayout) {
    Model3ds model = SmallModel();
    std::string path = dir_ + "/model.lms";
    // The view's fov is worked out here, before the writer sees the layout, so the caller has to
    // pass the factor that belongs to it. With the default factor the first camera would print
    // 23.829788 and disagree with its own entry in the list, 23.829787.
    ExportView view = InitialView(model, 1, kPreviewerLensFactor);
    TextSink messages;
    WriteParametersFile(messages.stream(), model, path.c_str(), view, "model.inc", "model",
                        ExportLayout::Previewer);
    EXPECT_EQ(messages.Text(), " All parameters successfully dumped to: " + path + "\n");
    const std::string camera2 =
        "camera{position <-1.000000 2.000000 3.000000> look_at <4.000000 5.000000 6.000000> "
        "up <0.000000 0.000000 1.000000> fov 23.829787}\n";
    // Camera 1 leads the file as the chosen view, but the list keeps the model's order, with
    // camera 0 first.
    EXPECT_EQ(
        ReadFile(path),
        camera2 + "[\n" +
            "camera{position <1.000000 2.000000 3.000000> look_at <4.000000 5.000000 6.000000> "
            "up <0.000000 0.000000 1.000000> fov 39.148936}\n" +
            camera2 +
            "]\n"
            "settings { display 1024 768\noutput_type \"bmp\"\noutput_name \"model\"\njitter "
            "\"no\"\n"
            "antialiasing \"adaptive\"\naa_distance 32\nbackground 0.0 0.0 0.0\n}\n"
            "light{position <7.000000 8.000000 9.500000> color 1.000000 0.500000 0.000000 "
            "attenuation_type \"none\"}\n"
            "include \"model.inc\"\n");
}

TEST_F(ExportTest, ModelWithoutCamerasOrBoundsStartsFromTheDefaultView) {
    // A model the reader did not load has no bounds to fit a view to.
    Model3ds model = SmallModel();
    // Vector and count are cleared together. Index 3 below then refers to no camera at all, and
    // the fixed view from (20, 20, 20) towards the origin with fov 40 is expected.
    model.cameras.clear();
    model.cameraCount = 0;
    std::string path = dir_ + "/model.lms";
    TextSink quiet;
    WriteParametersFile(quiet.stream(), model, path.c_str(), InitialView(model, 3), "m.inc", "m");
    std::string text = ReadFile(path);
    // The text is cut where the settings begin. What is left shows that the camera list keeps its
    // brackets even when it is empty.
    EXPECT_EQ(text.substr(0, text.find("settings")),
              "camera\n{\n\tposition <20.000000 20.000000 20.000000>\n\tlook_at <0.000000 0.000000 "
              "0.000000>\n"
              "\tup <0.000000 0.000000 1.000000>\n\tfov 40.000000\n}\n"
              "\n[All cameras from the file are listed below]\n\n[\n]\n\n");
}

TEST_F(ExportTest, ModelWithoutLightsGetsTheAddedOnes) {
    // Black lights (no colour chunk) and damaged ones give no light: they are
    // left out, and the model counts as one without lights.
    Model3ds model = SmallModel();
    // Blue is already 0 in SmallModel, so clearing red and green makes the light fully black.
    model.lights[0].color[0] = model.lights[0].color[1] = 0;
    Light3ds damaged;
    // This light has a colour, so it can only be dropped because of its position: one coordinate
    // that is not a number is enough.
    damaged.position[1] = NAN;
    damaged.color[0] = 1;
    model.lights.push_back(damaged);
    model.lightCount = 2;
    ExportView view = InitialView(model, 0);
    // Worked out from the same model and view that the writer receives, so the values searched for
    // below are those it should have added itself. Element 0 is the key light, element 1 the fill
    // light.
    std::array<AddedLight, 2> added = DefaultLights(model, view);
    EXPECT_EQ(Components(added[1].position),
              Components(view.position));  // the fill light is at the eye
    for (ExportLayout layout : {ExportLayout::Converter, ExportLayout::Previewer}) {
        std::string path = dir_ + "/model.lms";
        TextSink quiet;
        WriteParametersFile(quiet.stream(), model, path.c_str(), view, "m.inc", "m", layout);
        std::string text = ReadFile(path);
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        size_t comment =
            text.find("[No light in the model: a key light and a fill light were added]\n");
        ASSERT_NE(comment, std::string::npos) << text;
        const char* light =
            layout == ExportLayout::Converter ? "light\n{\n\tposition <" : "light{position <";
        // Counts by searching on from the comment: a first and a second light must follow it, and
        // a third must not.
        size_t first = text.find(light, comment);
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(text.find(light, first + 1), std::string::npos);
        EXPECT_EQ(text.find(light, text.find(light, first + 1) + 1), std::string::npos);
        EXPECT_GT(text.find(Fixed(added[0].position.x)), comment);
        for (const AddedLight& added_light : added) {
            // The added lights are grey, so the red value stands for all three channels.
            std::string c = Fixed(added_light.color.red);
            EXPECT_NE(text.find("color " + c + " " + c + " " + c), std::string::npos)
                << added_light.role;
        }
        // One note per light left out: the black one and the damaged one.
        EXPECT_EQ(
            CountOf(
                text,
                "[A light of the model gives no light (color 0 0 0) or is damaged: left out]\n"),
            2);
    }
}

TEST_F(ExportTest, FacesWithValuesNotFiniteAreLeftOutWithOneWarningPerMesh) {
    Model3ds model = SmallModel();
    Mesh3ds& mesh = model.meshes[0];
    // A fourth vertex with an infinite x. It harms nothing until a face uses it, so the original
    // triangle stays valid.
    mesh.vertices.insert(mesh.vertices.end(), {INFINITY, 0, 0});
    // Keeps the rule of at least three normal floats per vertex; this normal is finite, so the
    // vertex alone is at fault.
    mesh.normals.insert(mesh.normals.end(), {0, 0, 1});
    mesh.vertexCount = 4;
    Face3ds bad;
    bad.index[0] = 0, bad.index[1] = 3, bad.index[2] = 1;
    // The good face stands between two bad ones, so the writer has to go on after a skipped face
    // and also skip the last one. The initializer list copies mesh.faces[0] before the vector is
    // overwritten.
    mesh.faces = {bad, mesh.faces[0], bad};
    mesh.faceCount = 3;
    std::string path = dir_ + "/model.inc";
    TextSink messages;
    // The result counts the faces written, not those in the mesh: 1 of 3. The other two appear
    // together in one warning.
    EXPECT_EQ(WriteObjectsFile(messages.stream(), model, path.c_str(), 0), 1);
    const std::string printed = messages.Text();
    EXPECT_EQ(CountOf(printed, "Warning"), 1);
    EXPECT_NE(printed.find(" Warning: 2 faces of mesh \"box\" left out: vertices or normals are "
                           "not finite numbers\n"),
              std::string::npos);
    std::string text = ReadFile(path);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(CountOf(text, "smooth_triangle"), 1);
}

TEST(InitialView, CameraIndexIsClampedIntoRange) {
    Model3ds model = SmallModel();
    // Everything at or below 0 gives the first camera (x = 1) and everything past the end the last
    // one (x = -1), so a caller can pass any index without checking it.
    for (int index : {0, -1, -100000})
        EXPECT_EQ(InitialView(model, index).position.x, 1.0) << index;
    for (int index : {1, 2, 1 << 30})
        EXPECT_EQ(InitialView(model, index).position.x, -1.0) << index;
    ExportView view = InitialView(model, 1);
    EXPECT_EQ(view.fov, LensToFov(85));
    EXPECT_EQ(view.lookAt.z, 6.0);
    EXPECT_EQ(view.up.z, 1.0);
}

TEST(InitialView, ModelWithoutCameraIsFittedToItsBounds) {
    // Boxes of all shapes and places, framed for pictures of every shape
    // (the converter's 4:3, wide, tall, and so tall that the vertical angle
    // bounds nothing): every corner must fall inside lumra's picture
    // (horizontal half angle h, vertical h / ratio) and the fit must be
    // tight, some corner near the 90 % margin.
    struct Box {
        float lo[3], hi[3];
    };
    const Box boxes[] = {
        {{-1, -1, -1}, {1, 1, 1}},
        {{5000, -3000, 200}, {5100, -2980, 202}},
        {{0, 0, 0}, {1, 1, 60}},
        {{-10, -10, 0}, {10, 10, 0}},
        {{-1e-3f, 0, 0}, {1e-3f, 2e-3f, 0}},
        {{-2e5f, -1e5f, 0}, {2e5f, 1e5f, 5e4f}},
        {{3, 3, 3}, {3, 3, 3}},  // a single point still gets a view
    };
    // The ratio is width over height. The fov of 40 is the horizontal angle, so the vertical half
    // angle is 20 / ratio degrees: 15 for 4:3, about 26.7 for 0.75. At 0.2 it would be 100, past a
    // right angle, where a tangent no longer describes a limit.
    for (const double ratio : {double(kFramingRatio), 16.0 / 9, 3.0, 0.75, 0.2}) {
        for (const Box& box : boxes) {
            SCOPED_TRACE(ratio);
            Model3ds model;
            for (int k = 0; k < 3; k++)
                model.boundsMin[k] = box.lo[k], model.boundsMax[k] = box.hi[k];
            // The converter's own ratio goes through InitialView with a model that has bounds but
            // no cameras, which ties the fallback to the fit; the other ratios can only be given
            // to FitViewToBounds directly.
            ExportView view = ratio == kFramingRatio ? InitialView(model, 0)
                                                     : FitViewToBounds(box.lo, box.hi, ratio);
            EXPECT_EQ(view.fov, 40);
            EXPECT_EQ(Components(view.up), std::vector<double>({0, 0, 1}));
            double d[3], right[3], up[3];
            // Builds the camera's axes from the view alone, independently of how the fit computed
            // it. d becomes the unit vector from the eye to the box centre.
            for (int k = 0; k < 3; k++) {
                EXPECT_DOUBLE_EQ(Coordinate(view.lookAt, k), (double(box.lo[k]) + box.hi[k]) / 2);
                d[k] = Coordinate(view.lookAt, k) - Coordinate(view.position, k);
            }
            // Seen from the front right (+x, -y) and above.
            EXPECT_LT(d[0], 0);
            EXPECT_GT(d[1], 0);
            EXPECT_LT(d[2], 0);
            double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (double& c : d) c /= length;
            right[0] = d[1], right[1] = -d[0], right[2] = 0;  // d x z
            // The length is not 0, because d[0] and d[1] were just checked to be nonzero. A view
            // straight down would leave no right vector.
            double r = std::hypot(right[0], right[1]);
            right[0] /= r, right[1] /= r;
            // right x d. Both are unit vectors at right angles, so up has length 1 without being
            // normalized.
            up[0] = right[1] * d[2] - right[2] * d[1];
            up[1] = right[2] * d[0] - right[0] * d[2];
            up[2] = right[0] * d[1] - right[1] * d[0];
            const bool boundUp = 20 * M_PI / 180 / ratio < M_PI / 2;
            double tanAcross = std::tan(20 * M_PI / 180);
            double tanUp = boundUp ? std::tan(20 * M_PI / 180 / ratio) : 0;
            double fullest = 0;
            for (int corner = 0; corner < 8; corner++) {
                double q[3];
                // Each bit of corner picks the high or low bound of one axis: corner 5 (binary
                // 101) is high x, low y, high z.
                for (int k = 0; k < 3; k++)
                    q[k] =
                        ((corner >> k & 1) ? box.hi[k] : box.lo[k]) - Coordinate(view.position, k);
                double depth = q[0] * d[0] + q[1] * d[1] + q[2] * d[2];
                // Has to hold before the divisions below: a corner behind the eye would give a
                // meaningless ratio, so the test stops here.
                ASSERT_GT(depth, 0);
                // Sideways distance as a share of half the picture's width at that depth: 0 is the
                // middle, 1 the edge. y is the same for the height and stays 0 when the vertical
                // angle sets no limit.
                double x = std::fabs(q[0] * right[0] + q[1] * right[1] + q[2] * right[2]) / depth /
                           tanAcross;
                double y =
                    boundUp ? std::fabs(q[0] * up[0] + q[1] * up[1] + q[2] * up[2]) / depth / tanUp
                            : 0;
                EXPECT_LE(x, 0.9 + 1e-6);
                EXPECT_LE(y, 0.9 + 1e-6);
                fullest = std::max({fullest, x, y});
            }
            // The single point sits in the middle of the picture, so its fullest value is about 0
            // and tightness means nothing. It is the only box here without an extent in x.
            if (box.lo[0] < box.hi[0]) {
                EXPECT_GT(fullest, 0.89) << box.lo[0];
            }
        }
    }
}

TEST_F(ExportTest, UnwritableFilesPrintTheLayoutsMessage) {
    Model3ds model = SmallModel();
    // The directory "missing" is never made, so opening fails for both writers.
    std::string path = dir_ + "/missing/model.inc";
    int faces = 0;
    bool parameters = true;
    TextSink converter;
    faces = WriteObjectsFile(converter.stream(), model, path.c_str(), 0);
    parameters = WriteParametersFile(converter.stream(), model, path.c_str(), InitialView(model, 0),
                                     "a", "b");
    // Failure is -1, not 0, which keeps it apart from an export that simply wrote no faces.
    EXPECT_EQ(faces, -1);
    EXPECT_FALSE(parameters);
    EXPECT_EQ(converter.Text(), "There was an error when opening the file: " + path + "\n" +
                                    "There was an error when opening the file: " + path + "\n");
    TextSink previewer;
    WriteObjectsFile(previewer.stream(), model, path.c_str(), 0, ExportLayout::Previewer);
    WriteParametersFile(previewer.stream(), model, path.c_str(), InitialView(model, 0), "a", "b",
                        ExportLayout::Previewer);
    // The two layouts word the error alike, but the previewer's begins with a space.
    EXPECT_EQ(previewer.Text(), " There was an error when opening the file: " + path + "\n" +
                                    " There was an error when opening the file: " + path + "\n");
    EXPECT_FALSE(FileExists(path));
}

// A full disk shows only when the file is closed: no success line then.
TEST_F(ExportTest, FullDiskIsAWriteFailure) {
    // Linux lets a program open this device and fails its writes with "no space left"; systems
    // without it skip the test.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    Model3ds model = SmallModel();
    for (ExportLayout layout : {ExportLayout::Converter, ExportLayout::Previewer}) {
        const std::string lead = layout == ExportLayout::Previewer ? " " : "";
        int faces = 0;
        bool parameters = true;
        TextSink messages;
        faces = WriteObjectsFile(messages.stream(), model, "/dev/full", 0, layout);
        parameters = WriteParametersFile(messages.stream(), model, "/dev/full",
                                         InitialView(model, 0), "a", "b", layout);
        EXPECT_EQ(faces, -1);
        EXPECT_FALSE(parameters);
        // The message says "writing", not "opening" as for a missing directory, and the exact
        // match leaves no room for a success line.
        EXPECT_EQ(messages.Text(), lead + "There was an error when writing the file: /dev/full\n" +
                                       lead +
                                       "There was an error when writing the file: /dev/full\n");
    }
}

// A write that fails part way (here: a file size limit, as a full disk)
// leaves the files already there as they were, and no temporary file.
TEST_F(ExportTest, FailedWriteKeepsTheOldFiles) {
    Model3ds model = SmallModel();
    const std::string objects = dir_ + "/model.inc", parameters = dir_ + "/model.lms";
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the size limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write call returns an error instead, and that is the path under test.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (ExportLayout layout : {ExportLayout::Converter, ExportLayout::Previewer}) {
        // Both files are put back in every round, and before the limit is lowered, so that each
        // layout starts from known contents.
        WriteFile(objects, "old objects");
        WriteFile(parameters, "old parameters");
        int faces = 0;
        bool written = true;
        TextSink quiet;
        // Copied from the saved limits so that only the soft limit changes. The hard limit stays
        // as it was, which is what allows the soft one to be raised again afterwards.
        struct rlimit limited = saved;
        // Shorter than the first surface line alone, so neither writer can finish its file.
        limited.rlim_cur = 50;
        setrlimit(RLIMIT_FSIZE, &limited);
        faces = WriteObjectsFile(quiet.stream(), model, objects.c_str(), 0, layout);
        written = WriteParametersFile(quiet.stream(), model, parameters.c_str(),
                                      InitialView(model, 0), "a", "b", layout);
        // Restored before the checks, because the limit holds for the whole process: it would also
        // hit the next round's WriteFile and any log file the test run writes.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(faces, -1);
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFile(objects), "old objects");
        EXPECT_EQ(ReadFile(parameters), "old parameters");
    }
    std::signal(SIGXFSZ, oldHandler);
    // -A also lists names that begin with a dot, so a hidden temporary file would show up here.
    EXPECT_EQ(RunCommand("ls -A", dir_).output, "model.inc\nmodel.lms\n");
}

}  // namespace

namespace {

TEST(SceneLanguageName, NamesTheRendererCanRead) {
    // Path separators of both kinds, a drive colon, dots, and a leading digit, dash, underscore or
    // plus are all accepted.
    for (const char* good : {"model", "out/car", "a", "C:\\scenes\\car.inc", "x_1.2/y", "/tmp/car",
                             "./out/car", "2car", "car-1", "_car", "harley-d", "+x"}) {
        EXPECT_TRUE(SceneLanguageName(good)) << good;
    }
    // One reason for refusal each: empty, a space, a double quote, a semicolon, a square bracket
    // and a brace. WriteParametersFile puts its names between double quotes, where a quote inside
    // the name would end it early.
    for (const char* bad : {"", "my car", "out/\"x", "a;b", "a[b]", "a{b"}) {
        EXPECT_FALSE(SceneLanguageName(bad)) << bad;
    }
}

}  // namespace

// The mapping of a material's highlight: strength times the brightest
// specular channel, at most 1; the shininess as the exponent within 1..1000.
// A material without a specular colour, or with nothing to show, is the
// plain surface; odd numbers from damaged files give no highlight.
TEST(MaterialSurface, HighlightFromSpecularStrengthAndShininess) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        bool hasSpecular;
        float specular[3];
        float strength, shininess;
        // The roughness field carries the shininess exponent. It is 0 whenever there is no
        // highlight, even if the material has a shininess: strength 0 with shininess 32 expects 0
        // and 0.
        double expectSpecular, expectRoughness;
    };
    // In the second row the brightest channel, 0.5, times the strength, 0.5, gives 0.25. Values
    // that are not numbers differ by field: a NaN strength removes the highlight, while a NaN
    // shininess keeps it with the lowest exponent, 1. An infinite strength is capped at 1 like any
    // other large one.
    const Case cases[] = {
        {"no specular colour", false, {1, 1, 1}, 1, 50, 0, 0},
        {"strength times brightest channel", true, {0.25f, 0.5f, 0.125f}, 0.5f, 32, 0.25, 32},
        {"strength 0", true, {1, 1, 1}, 0, 32, 0, 0},
        {"black specular", true, {0, 0, 0}, 1, 32, 0, 0},
        {"strength above 1", true, {1, 1, 1}, 9.99f, 10, 1, 10},
        {"shininess 0", true, {1, 1, 1}, 0.5f, 0, 0.5, 1},
        {"shininess above the cap", true, {1, 1, 1}, 0.5f, 1e6f, 0.5, 1000},
        {"NaN strength", true, {1, 1, 1}, nan, 10, 0, 0},
        {"NaN shininess", true, {1, 1, 1}, 0.5f, nan, 0.5, 1},
        {"infinite strength", true, {1, 1, 1}, INFINITY, 10, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model3ds model;
        Material3ds material;
        material.diffuse[0] = 51;
        material.hasSpecular = c.hasSpecular;
        std::copy(c.specular, c.specular + 3, material.specular);
        material.specularStrength = c.strength;
        material.shininess = c.shininess;
        material.opacity = 0.5f;  // not rendered
        model.materials.push_back(material);
        model.materialCount = 1;
        MaterialSurfaceValues s = MaterialSurface(model, 0);
        // Diffuse bytes map to 0..1 by dividing by 255, here 0.2. Ambient and diffuse are the same
        // for every row, whatever the highlight.
        EXPECT_EQ(s.color.red, 51 / 255.0);
        EXPECT_EQ(s.ambient, 0.5);
        EXPECT_EQ(s.diffuse, 0.75);
        EXPECT_FLOAT_EQ(s.specular, c.expectSpecular);
        EXPECT_FLOAT_EQ(s.roughness, c.expectRoughness);
    }
    // No such material: the default grey, no highlight.
    MaterialSurfaceValues none = MaterialSurface(Model3ds{}, 3);
    EXPECT_EQ(none.color.green, kDefaultMeshColor[1] / 255.0);
    EXPECT_EQ(none.specular, 0);
}
