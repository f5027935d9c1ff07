// The 3DS render mode: its settings block, and the scene it builds from real
// 3DS files.
#include <cmath>

#include "common/chunk_writer3ds.h"
#include "common/initial_view.h"
#include "common/model3ds.h"
#include "common/scene_export.h"
#include "lumra/parser/load_3ds_scene.h"
#include "lumra/primitives/shapes.h"
#include "lumra/scene/shared_normals.h"
#include "parser_fixture.h"

namespace {

class Load3dsTest : public SceneLanguageTest {
  public:
    // Loads `settings` as the 3DS settings file model.txt, from the scene's
    // settings on, into the scene.
    RunResult Run3ds(const std::string& settings) {
        // The name is the same for each call, so a second run overwrites the first file. Expected
        // texts such as "No light defined in model.txt" and the default output name "model" depend
        // on it.
        WriteFile("model.txt", settings);
        return Load3ds("model.txt");
    }
    RunResult Load3ds(const char* name) {
        // The argument scene.settings is evaluated before the assignment replaces `scene`, so the
        // old settings feed the new scene.
        return Run([&] { scene = Load3dsScene(name, scene.settings, out()); });
    }
    // Reads `settings` as the settings file model.txt into the scene, without
    // its model.
    RunResult ReadSettings3ds(const std::string& settings) {
        WriteFile("model.txt", settings);
        SceneReader& reader = NewReader();
        // `options` lives only inside this call. What the block puts there is gone afterwards, and
        // a test can check just the values that the reader stored in `scene`.
        return Run([&] {
            Options3ds options = DefaultOptions3ds();
            Read3dsSettingsFile(reader, "model.txt", options);
        });
    }
    // Links a test 3DS model into the case's folder under `name` (the
    // settings file can only name files by plain relative words); false when
    // the model is in neither test data folder.
    bool LinkModel(const std::string& file, const std::string& name) {
        std::string path = Model3dsPath(file);
        if (path.empty()) return false;
        // This overload throws when `name` already exists, so a test has to use a new name for
        // each link it makes in its folder.
        std::filesystem::create_symlink(path, name);
        return true;
    }
};

// Settings blocks that must stop the reading with status -1 and a report. The model is read after
// the block, so no model file is needed here; even the case with an input_name fails on the name
// itself, which is not that of a model.
TEST_F(Load3dsTest, SettingsBlockErrors) {
    // `line` is the line the report has to name, counted from 1, and `message` is its text,
    // compared character for character.
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"settings { }", 1, " Opening bracket '{' expected"},
        {"{ input_name \"model.txt\" }", 1, " model file expected."},
        {"{ up_axis \"w\" }", 1, " up_axis must be either 'x', 'y' or 'z'"},
        {"{ default_lights \"off\" }", 1, " default_lights must be either 'yes' or 'no'"},
        {"{ light { position <0 0 0> } }", 1, " Error in light structure - missing parameters"},
        {"{\nsamples 4 }", 2, " Unkown parameter in 3ds settings structure"},
        {"{ position <0 0 0> }", 1, " Unkown parameter in 3ds settings structure"},
        {"{ color 1 1 1 }", 1, " Unkown parameter in 3ds settings structure"},
        {"{ fov 40 }", 1, " Unkown parameter in 3ds settings structure"},
        {"{ shadow_type \"smooth\" light_samples 4\n}", 2,
         " Error in lights specifications - missing parameters"},
        {"{ shadow_type \"smooth\" radius 1 }", 1,
         " Error in lights specifications - missing parameters"},
        {"{ focal_length 3 focal_point <1 1 1> }", 1,
         " focal lenght OR focal point must be defined"},
        {"{ camera_samples 0 }", 1, " camera samples must be greater than 0"},
        {"{ engine \"quick\" }", 1, " invalid engine specified"},
        {"{ ratio 0 }", 1, " camera ratio must be greater than 0"},
        {"{ light_samples 0 }", 1, " smooth light samples must be greater than 0"},
        {"{ radius -1 }", 1, " smooth light radius must be greater than 0"},
        {"{ shadow_type \"soft\" }", 1, " invalid shadow type specified"},
        {"{ attenuation_type \"d4\" }", 1, " invalid light attenuation type specified"},
        {"{ output_type \"gif\" }", 1, " invalid output file type specified"},
        {"{ jitter \"maybe\" }", 1, " jitter must be either 'yes' or 'no'"},
        {"{ crease_angle 181 }", 1, " crease_angle must be from 0 to 180 degrees"},
        {"{ crease_angle -1 }", 1, " crease_angle must be from 0 to 180 degrees"},
        {"{ display 800", 1, " Integer value expected"},
        {"{ aperture 0.1", 1, " Unkown parameter in 3ds settings structure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        RunResult run = Run3ds(c.text);
        EXPECT_EQ(run.status, -1);
        // ThroughReport cuts the output after the report, so the detail lines that may follow it
        // are not compared here. SettingsFileReportsAndModelNextToIt checks such lines.
        EXPECT_EQ(ThroughReport(run.output), Report(c.line, c.message));
    }
}

// The settings file may give the camera's ratio, kept whatever the
// picture's shape (the model is read after the block).
TEST_F(Load3dsTest, SettingsBlockTakesTheRatio) {
    Fresh();
    // 1600 by 900 has the shape 1.777..., so a ratio of 1.7 can only have come from the word
    // `ratio`.
    RunResult run = ReadSettings3ds("{ display 1600 900 ratio 1.7 }");
    EXPECT_EQ(run.output.find("Unkown parameter"), std::string::npos) << run.output;
    EXPECT_EQ(scene.camera.ratio, 1.7);
    // The flag tells a given ratio from one taken from the picture; ModelWithCameraAndNoLight
    // expects 0 for a block without the word.
    EXPECT_EQ(scene.camera.ratio_given, 1);
}

TEST_F(Load3dsTest, ModelThatCannotBeLoaded) {
    // One line names the model (or its absence) and the reason; status 1.
    const std::pair<const char*, const char*> cases[] = {
        {"{ }", " Unable to read the model: model.txt has no input_name\n"},
        {"{ input_name \"absent.3ds\" }", " Unable to find the file: absent.3ds!\n"},
        {"{ input_name \"absent.OBJ\" }",
         " Unable to read the model absent.OBJ: the file does not exist\n"},
    };
    // The extension is accepted in upper case too: absent.OBJ gets as far as being looked for, and
    // its message differs from the one for a missing .3ds file.
    for (const auto& [text, message] : cases) {
        Fresh();
        RunResult run = Run3ds(text);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(EndsWith(run.output, message)) << run.output;
    }
    // Compared whole this time, where the loop looked at the end alone: nothing may be printed
    // before the message.
    EXPECT_EQ(Run3ds("{ }").output, " Unable to read the model: model.txt has no input_name\n");
    // A settings file that cannot be opened gives -1, like an error in its text, while a model
    // that cannot be loaded gives 1. Callers can tell the two apart by the status.
    RunResult run = Load3ds("absent.txt");
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.output, "\n 3ds settings file: absent.txt could no be opened\n");
}

// Reads an empty block for the defaults, then a full one over the same scene without starting
// over, so the second set of checks also shows that given values replace those already there.
TEST_F(Load3dsTest, SettingsDefaultsAndValues) {
    // Cleared first, so that the 100 expected further down is not simply what the settings held
    // before the test.
    scene.settings.jpeg_quality = 0;
    ReadSettings3ds("{ }");
    // A reference, not a copy: the checks after the second reading see the new values through it.
    const Settings& s = scene.settings;
    EXPECT_EQ(s.output_type, kOutputTga);
    EXPECT_STREQ(s.output_name, "model");  // the settings file's name without extension
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240);
    EXPECT_EQ(s.aa_distance, 64);
    EXPECT_EQ(scene.camera.camera_samples, 16);
    EXPECT_EQ(scene.camera.focal_length, 10);

    // In the file the output name holds one backslash, as the doubled one is C++ escaping. The
    // reader turns it into '/', which gives renders/car.
    ReadSettings3ds(
        "{ output_type \"png\" output_name \"renders\\car\" resolution 640 480 aa_type "
        "\"adaptive\"\n"
        "  jpeg_quality 500 camera_samples 3 aperture 0.2 focal_length 7 camera_index 2\n"
        "  engine \"fast\" }");
    EXPECT_EQ(s.output_type, kOutputPng);
    EXPECT_STREQ(s.output_name, "renders/car");
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.aa_type, AntialiasingType::Adaptive);
    // 500 is above the range and is lowered to 100 without an error, unlike the out-of-range
    // values in SettingsBlockErrors.
    EXPECT_EQ(s.jpeg_quality, 100);
    // Kept as written, because no model has been read whose cameras could limit it. A full load
    // clamps it, as ModelWithCameraAndNoLight shows.
    EXPECT_EQ(s.camera_index, 2);
    EXPECT_EQ(s.engine, Engine::Fast);
    EXPECT_EQ(scene.camera.camera_samples, 3);
    EXPECT_EQ(scene.camera.aperture, 0.2);
    EXPECT_EQ(scene.camera.focal_length, 7);
}

// A model with a camera but no light: the view must come from the model's camera, and lights must
// be added. The expected numbers are taken from a second, direct reading of the same file, not
// written out by hand.
TEST_F(Load3dsTest, ModelWithCameraAndNoLight) {
    ASSERT_TRUE(LinkModel("CameraRollAnim.3ds", "roll.3ds"));
    Model3ds model;
    ASSERT_EQ(Load3dsFile(out(), &model, "roll.3ds", 1), 1);
    const Camera3ds& camera = model.cameras[0];
    // One index above the range, one below and one inside it. All three must end at camera 0, the
    // model's only one.
    for (int index : {5, -3, 0}) {
        SCOPED_TRACE(index);
        Fresh();
        // With the focal point at the origin, the expected focal length is simply the length of
        // the camera's position vector, which is computed below.
        RunResult run = Run3ds("{ input_name \"roll.3ds\" camera_index " + std::to_string(index) +
                               " focal_point <0 0 0> }");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(" No light defined in model.txt.\n"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(" View: camera 0 of the model"), std::string::npos) << run.output;
        EXPECT_EQ(scene.settings.camera_index, 0);  // clamped and stored back
        EXPECT_EQ(scene.camera.position.x, camera.position[0]);
        EXPECT_EQ(scene.camera.look_at.y, camera.target[1]);
        // The lens gives the full angle in degrees, while the scene camera holds half of it in
        // radians, hence the 0.5 and the pi / 180. The factors stand in the order that yields the
        // same double, as the comparison is exact.
        EXPECT_EQ(scene.camera.half_fov, LensToFov(camera.lens) * 0.5 * M_PI / 180.0);
        // The block gives no picture size, so this is the default 320 by 240, which is 4 / 3.
        EXPECT_EQ(scene.camera.ratio, 4.0 / 3.0);
        EXPECT_EQ(scene.camera.ratio_given, 0);  // the picture's shape decides
        EXPECT_EQ(scene.camera.up.z, 1);
        // Copied into doubles so that the squares and their sum are computed in double, whatever
        // type the model keeps its coordinates in.
        double p[3] = {camera.position[0], camera.position[1], camera.position[2]};
        EXPECT_DOUBLE_EQ(scene.camera.focal_length,
                         std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
        // The key and the fill light were added; the fill light is at the eye.
        int lights = 0;
        for (const Primitive* p = scene.lights; p != nullptr; p = p->next) ++lights;
        EXPECT_EQ(lights, 2);
        ASSERT_NE(scene.lights, nullptr);
        // Lights are listed newest first, so the head is the light added last, the fill light. The
        // cast is valid because the list holds lights and no other primitives.
        EXPECT_EQ(static_cast<const Light*>(scene.lights)->position.x, scene.camera.position.x);
        EXPECT_EQ(scene.primitiveCount, 12);
    }
}

// A model without camera, light or material, so each of the three has to be filled in. The
// expected view comes from InitialView, which ties this mode to the view of the other tools: a
// change to the fitted view must reach both.
TEST_F(Load3dsTest, ModelWithoutCameraUsesTheFittedView) {
    ASSERT_TRUE(LinkModel("RotatingCube.3DS", "cube.3ds"));
    RunResult run = Run3ds("{ input_name \"cube.3ds\" }");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" No camera defined in model.txt. Using default settings.\n"),
              std::string::npos);
    // The view 3ds2lms and gl3ds2lms start with.
    Model3ds model;
    // Read again on its own, since InitialView needs the model itself and the loaded scene holds
    // just patches made from it.
    ASSERT_EQ(Load3dsFile(out(), &model, "cube.3ds", 1), 1);
    ExportView view = InitialView(model, 0);
    EXPECT_EQ(scene.camera.position.x, view.position.x);
    EXPECT_EQ(scene.camera.position.z, view.position.z);
    EXPECT_EQ(scene.camera.look_at.y, view.lookAt.y);
    // The fitted view has a full angle of 40 degrees: half is 20 degrees, or about 0.349 radians.
    EXPECT_EQ(scene.camera.half_fov, 40 * 0.5 * M_PI / 180.0);
    EXPECT_NE(run.output.find(
                  " Model bounds: <-46.0925 -40.8152 -35.5429> to <8.76112 25.8876 39.0875>\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" View: fitted to the bounds (no camera in the model), position <"),
              std::string::npos);
    EXPECT_NE(run.output.find(" Lights: added (no light in the model), key light at <"),
              std::string::npos);
    // No material at all: the patches take the reader's default mesh color.
    ASSERT_NE(scene.primitives, nullptr);
    const Surface& surface = *scene.primitives->surface;
    // Default colors are bytes from 0 to 255 and surface colors run from 0 to 1, so the byte is
    // divided by 255.
    EXPECT_EQ(surface.color.red, kDefaultMeshColor[0] / 255.0);
    // The converter's surface weights, so both routes give one picture.
    EXPECT_EQ(surface.ambient, 0.5);
    EXPECT_EQ(surface.diffuse, 0.75);
    EXPECT_EQ(surface.refraction_index, 0);
}

TEST_F(Load3dsTest, EveryFaceBecomesAPatchColoredByItsMaterial) {
    ASSERT_TRUE(LinkModel("cubes_with_alpha.3DS", "cubes.3ds"));
    RunResult run = Run3ds("{ input_name \"cubes.3ds\" }");
    ASSERT_EQ(run.status, 0) << run.output;
    Model3ds model;
    ASSERT_EQ(Load3dsFile(out(), &model, "cubes.3ds", 1), 1);
    std::vector<const Primitive*> patches;  // in creation order
    // The list is newest first, and inserting each patch at the front turns it round: patches met
    // as 2, 1, 0 end up as 0, 1, 2.
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next)
        patches.insert(patches.begin(), p);
    // `i` runs on from one mesh to the next and is not reset, because the patches of all meshes
    // form one sequence in the order of the model's faces.
    std::size_t i = 0;
    for (const Mesh3ds& mesh : model.meshes) {
        for (std::size_t f = 0; f < mesh.faces.size(); ++f, ++i) {
            const unsigned char* rgb = FaceDiffuse(model, mesh, mesh.faces[f]);
            // Stops the test before patches[i] reads past the end if fewer patches than faces were
            // made.
            ASSERT_LT(i, patches.size());
            // The converter's surface weights.
            EXPECT_EQ(patches[i]->surface->ambient, 0.5);
            EXPECT_EQ(patches[i]->surface->diffuse, 0.75);
            EXPECT_EQ(patches[i]->type, kPatch);
            EXPECT_EQ(patches[i]->surface->color.red, rgb[0] / 255.0);
            EXPECT_EQ(patches[i]->surface->color.green, rgb[1] / 255.0);
            EXPECT_EQ(patches[i]->surface->color.blue, rgb[2] / 255.0);
        }
    }
    // `i` counts the faces walked and patches.size() the patches made. Both must be 60: a dropped
    // face would stop at the bound above, and a surplus patch would show up here.
    EXPECT_EQ(i, 60u);
    EXPECT_EQ(patches.size(), 60u);
}

// A model built chunk by chunk: one object with several material groups and
// a 90 degree edge. Each patch takes its face's material, and the crease
// angle of the settings file decides whether the edge is smoothed.
TEST_F(Load3dsTest, PatchesTakeTheirFacesMaterialsAndCreases) {
    using namespace test3ds;
    // Builds a material chunk with just a name and a diffuse color, the two parts this test needs.
    auto material = [](const std::string& name, unsigned r, unsigned g, unsigned b) {
        return Material({MaterialName(name), Diffuse({Color24(r, g, b)})});
    };
    // Four corners, the origin and one unit along each axis, carry three triangles that lie in the
    // planes z = 0, y = 0 and x = 0 and meet at right angles in the origin. Face 0 belongs to
    // "red" and face 1 to "green", while face 2 is in no group. "green" comes first among the
    // groups although it holds the later face, so colors handed out in group order would be
    // caught.
    WriteFile("parts.3ds",
              File({material("red", 255, 0, 0), material("green", 0, 255, 0),
                    Object("parts",
                           {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
                                     Faces({0, 1, 2, 1, 0, 3, 0, 2, 3},
                                           {FaceGroup("green", {1}), FaceGroup("red", {0})})})})}));
    struct Case {
        const char* settings;
        bool creased;
    };
    // The faces meet at 90 degrees. The default crease angle keeps that edge sharp, while 100 is
    // wider than the edge and lets it be smoothed.
    const Case cases[] = {
        {"{ input_name \"parts.3ds\" }", true},
        {"{ input_name \"parts.3ds\" crease_angle 100 }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Fresh();
        RunResult run = Run3ds(c.settings);
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<const Primitive*> patches;  // in creation order
        for (const Primitive* p = scene.primitives; p != nullptr; p = p->next)
            patches.insert(patches.begin(), p);
        ASSERT_EQ(patches.size(), 3u);
        EXPECT_EQ(patches[0]->surface->color.red, 1.0);
        EXPECT_EQ(patches[1]->surface->color.green, 1.0);
        // The face in no group: the mesh's material, the last group's.
        EXPECT_EQ(patches[2]->surface->color.red, 1.0);
        // Face 0 lies in z = 0: at its first corner, creased, its own normal.
        const Vector3& n =
            SharedNormal(scene, static_cast<const Patch*>(patches[0])->cornerNormals[0]);
        // Creased, the normal is the face's own, along z, and abs() accepts either direction.
        // Smoothed, it is shared with the faces in y = 0 and x = 0; an even mix of the three has z
        // near 0.577, far below 0.999. The test compares the outcome with `creased`, so it fails
        // both when smoothing is missing and when it is unwanted.
        EXPECT_EQ(std::abs(n.z) > 0.999, c.creased) << n.x << " " << n.y << " " << n.z;
    }
}

// A shiny material and a plain one: the 3DS mode's patches carry the
// surface values that lumra reads back from the converter's objects file.
TEST_F(Load3dsTest, HighlightsMatchTheConvertersSurfaces) {
    using namespace test3ds;
    // The plain material has a white specular color as well, but a strength of 0, and must end up
    // without a highlight. The shiny one has a transparency of 30 percent to show that it does not
    // turn into refraction.
    WriteFile(
        "shiny.3ds",
        File({Material({MaterialName("shiny"), Diffuse({Color24(255, 0, 0)}),
                        Specular({Color24(255, 255, 255)}), Shininess(Percent(50)),
                        ShininessStrength(Percent(40)), Transparency(Percent(30))}),
              Material({MaterialName("plain"), Diffuse({Color24(0, 255, 0)}),
                        Specular({Color24(255, 255, 255)}), ShininessStrength(Percent(0))}),
              Object("parts", {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
                                        Faces({0, 1, 2, 1, 0, 3}, {FaceGroup("shiny", {0}),
                                                                   FaceGroup("plain", {1})})})})}));
    RunResult run = Run3ds("{ input_name \"shiny.3ds\" }");
    ASSERT_EQ(run.status, 0) << run.output;
    // Copies of the surfaces, not pointers: the scene is replaced by the second load before the
    // two sets are compared.
    std::vector<Surface> direct;  // in creation order
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next)
        direct.insert(direct.begin(), *p->surface);
    ASSERT_EQ(direct.size(), 2u);
    // The strength of 40 percent becomes the specular weight 0.4. The comparison is made in float,
    // so tiny differences in the last digits of the double do not count.
    EXPECT_FLOAT_EQ(direct[0].specular, 0.4);
    EXPECT_FLOAT_EQ(direct[0].roughness, 256);
    // No highlight, and no see-through term, as before.
    EXPECT_EQ(direct[1].specular, 0);
    EXPECT_EQ(direct[1].roughness, 0);
    EXPECT_EQ(direct[0].refraction, 0);

    Model3ds model;
    ASSERT_EQ(Load3dsFile(out(), &model, "shiny.3ds", 1), 1);
    // The second route: the converter writes the same model as an include file, which is then read
    // as an ordinary scene. kRequiredBlocks supplies the camera, settings and surface that a scene
    // file must have.
    WriteObjectsFile(out(), model, "shiny.inc", 0);
    Fresh();
    run = Load(kRequiredBlocks + std::string("include \"shiny.inc\"\n"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<Surface> converted;
    for (const Primitive* p = scene.primitives; p != nullptr; p = p->next)
        converted.insert(converted.begin(), *p->surface);
    ASSERT_EQ(converted.size(), direct.size());
    for (size_t i = 0; i < direct.size(); i++) {
        SCOPED_TRACE(i);
        // The objects file keeps six digits.
        EXPECT_NEAR(converted[i].color.red, direct[i].color.red, 1e-6);
        EXPECT_NEAR(converted[i].color.green, direct[i].color.green, 1e-6);
        // 0.5 and 0.75 survive being written with six digits unchanged, so these are compared
        // exactly, whereas values such as 0.4 get a tolerance.
        EXPECT_EQ(converted[i].ambient, direct[i].ambient);
        EXPECT_EQ(converted[i].diffuse, direct[i].diffuse);
        EXPECT_NEAR(converted[i].specular, direct[i].specular, 1e-6);
        EXPECT_NEAR(converted[i].roughness, direct[i].roughness, 1e-6);
        EXPECT_EQ(converted[i].refraction, direct[i].refraction);
    }
}

TEST_F(Load3dsTest, ModelLightsTakeTheSettingsLightOptions) {
    // Skips where the other tests fail: without this model there is nothing to check, and the run
    // is not counted as an error.
    if (!LinkModel("pyramob.3DS", "pyramob.3ds")) GTEST_SKIP() << MissingModel3ds("pyramob.3DS");
    RunResult run = Run3ds(
        "{ input_name \"pyramob.3ds\" shadow_type \"smooth\" radius 1 light_samples 4\n"
        "  attenuation_type \"d\" }");
    ASSERT_EQ(run.status, 0) << run.output;
    Model3ds model;
    ASSERT_EQ(Load3dsFile(out(), &model, "pyramob.3ds", 1), 1);
    // Counted apart from `index`, so that the last checks can tell how many lights the list really
    // held.
    int count = 0;
    // Newest first: the list runs against the model's order.
    std::size_t index = model.lights.size();
    for (const Primitive* p = scene.lights; p != nullptr; p = p->next) {
        const Light* light = static_cast<const Light*>(p);
        // `index` starts one past the last light and is lowered before use: with three lights the
        // list is matched with lights 2, 1 and 0.
        const Light3ds& source = model.lights[--index];
        ++count;
        EXPECT_EQ(light->light_type, LightType::Point);
        EXPECT_EQ(light->shadow_type, ShadowType::Smooth);
        EXPECT_EQ(light->attenuation_type, AttenuationType::Distance);
        EXPECT_EQ(light->radius, 1);
        EXPECT_EQ(light->light_samples, 4);
        // These point lights leave cos_min and the direction at zero; the shadow, radius and
        // attenuation come from the settings, the position and color from the model.
        EXPECT_EQ(light->cos_min, 0);
        EXPECT_EQ(light->direction.x, 0);
        EXPECT_EQ(light->position.x, source.position[0]);
        EXPECT_EQ(light->color().green, source.color[1]);
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(scene.primitiveCount, 31460);
}

// default_lights "no" stops just the lights that would be added for a model without any. A light
// written in the settings file stays, although the message says "none", which speaks of the model
// and the added lights.
TEST_F(Load3dsTest, SettingsFileLightsAndAddedLightsSwitchedOff) {
    ASSERT_TRUE(LinkModel("RotatingCube.3DS", "cube.3ds"));
    RunResult run = Run3ds(
        "{ input_name \"cube.3ds\" default_lights \"no\"\n"
        "  light { position <1 2 3> color 1 0 0 attenuation_type \"d\" } }");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Lights: none (no light in the model, added lights switched off)\n"),
              std::string::npos)
        << run.output;
    ASSERT_NE(scene.lights, nullptr);
    const Light* light = static_cast<const Light*>(scene.lights);
    // The settings file's light is the only one in the list, so neither key nor fill light slipped
    // in.
    EXPECT_EQ(scene.lights->next, nullptr);
    EXPECT_EQ(light->position.y, 2);
    EXPECT_EQ(light->color().green, 0);
    EXPECT_EQ(light->attenuation_type, AttenuationType::Distance);
}

// Runs the program itself as a separate process in the case's folder, to check the command line,
// the names of the pictures written and the exit status, which the in-process loads cannot show.
TEST_F(Load3dsTest, ProgramRendersThroughTheSettingsFile) {
    ASSERT_TRUE(LinkModel("CameraRollAnim.3ds", "roll.3ds"));
    WriteFile("roll.txt", "{ input_name \"roll.3ds\" display 32 24 output_type \"ppm\" }\n");
    RunResult run = RunCommand("'" + ProgramPath("lumra") + "' -3ds roll.txt", dir_);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n Number of primitives:"), std::string::npos);
    // The picture is named after the settings file without its extension.
    EXPECT_TRUE(FileExists(dir_ + "/roll.ppm"));
    EXPECT_FALSE(FileExists(dir_ + "/roll.txt.ppm"));
    // Names as real files have them: '-', an upper-case extension.
    ASSERT_TRUE(LinkModel("CameraRollAnim.3ds", "Roll-2.3DS"));
    WriteFile("roll-2.txt", "{ input_name \"Roll-2.3DS\" display 32 24 }\n");
    // The name given with -o already ends in .png, and -png must not add the extension a second
    // time.
    run = RunCommand("'" + ProgramPath("lumra") + "' -3ds roll-2.txt -o out-2.png -png", dir_);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(FileExists(dir_ + "/out-2.png"));
    EXPECT_FALSE(FileExists(dir_ + "/out-2.png.png"));
    // roll.txt does exist, so the refusal comes from its name and not from a missing file.
    WriteFile("bad.txt", "{ input_name \"roll.txt\" }\n");
    run = RunCommand("'" + ProgramPath("lumra") + "' -3ds bad.txt", dir_);
    // A process hands on the low eight bits of its status, so the -1 of the in-process tests
    // appears as 255.
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(EndsWith(ThroughReport(run.output), Report(1, " model file expected.")))
        << run.output;
    // A model that cannot be read ends with 1.
    WriteFile("missing.txt", "{ input_name \"missing.obj\" }\n");
    run = RunCommand("'" + ProgramPath("lumra") + "' -3ds missing.txt", dir_);
    EXPECT_EQ(run.status, 1) << run.output;
}

}  // namespace

namespace {

// The settings file's reports name it; its model is looked for next to it
// when the working folder does not hold it.
TEST_F(Load3dsTest, SettingsFileReportsAndModelNextToIt) {
    std::filesystem::create_directory("cars");
    WriteFile("cars/car.txt", "{\n  output_type \"gif\" }");
    RunResult run = Load3ds("cars/car.txt");
    EXPECT_EQ(run.status, -1);
    // The part after the report: the word that was found, the words allowed there, and the file
    // and line. The file is named with its folder, as it was given to the load.
    EXPECT_EQ(
        AfterReport(run.output),
        " 'gif' is none of: tga, bmp, ppm, png, jpeg, tiff, screen\n in cars/car.txt, line 2\n");

    // The link is made in cars/ alone, so the plain name jeep.3ds matches nothing in the working
    // folder and has to be found beside the settings file.
    std::filesystem::create_symlink(Model3dsPath("jeep1.3ds"), "cars/jeep.3ds");
    WriteFile("cars/car.txt", "{ input_name \"jeep.3ds\" }");
    Fresh();
    run = Load3ds("cars/car.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n Reading cars/jeep.3ds...\n"), std::string::npos) << run.output;
}

}  // namespace
