// Surface, light, camera and settings blocks: defaults, conversions and
// every error with its line.
#include <cmath>
#include <cstring>

#include "parser_fixture.h"

namespace {

// Adds nothing to the fixture; it only gives these cases a suite name of their own. The helper
// below takes the base type, so it does not depend on this class.
class BlocksTest : public SceneLanguageTest {};

// One row of the table in BlockErrors: a scene that must fail to load, and the report it must end
// with.
struct ErrorCase {
    const char* text;  // a whole scene file
    // Counted from 1, and it is where the parser notices the problem, not where the block starts.
    // For "light\n\n[ ] position" that is 3, the line of the bracket found in place of the brace.
    int line;
    // Compared letter for letter, so the leading space and the spelling, such as "Unkown", have to
    // match what the parser prints.
    const char* message;
};

// Loads each scene in turn and checks that the run ends with status -1 and the expected report.
// The checks are EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
void ExpectErrors(SceneLanguageTest* test, const ErrorCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const ErrorCase& c = cases[i];
        // All rows fail at the same source lines; the trace adds the scene text to a failure so
        // that the row can be told.
        SCOPED_TRACE(c.text);
        // Every row starts afresh, so that nothing a failed scene left behind can change the
        // result of the next one.
        test->Fresh();
        RunResult run = test->Load(c.text);
        EXPECT_EQ(run.status, -1);
        // Only the end is compared, because a load prints its progress, such as " Parsing
        // scene.lms", ahead of the report.
        EXPECT_TRUE(EndsWith(ThroughReport(run.output), Report(c.line, c.message))) << run.output;
    }
}

TEST_F(BlocksTest, EmptySurfaceIsBlackWithDefaults) {
    // Values that differ from the defaults are planted first. The checks below then pass only if
    // the block itself resets them: red from 1 to 0, reflection_samples from 99 to 10.
    loader().surface.color = {1, 1, 1};
    loader().surface.reflection_samples = 99;
    RunResult run = ParseBlock(ParseSurface, "{ }");
    ASSERT_EQ(run.status, 0);
    const Surface& s = loader().surface;
    EXPECT_EQ(s.color.red, 0);
    EXPECT_EQ(s.color.green, 0);
    EXPECT_EQ(s.color.blue, 0);
    for (double v :
         {s.ambient, s.diffuse, s.brilliance, s.specular, s.roughness, s.reflection, s.refraction})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(s.reflection_type, ReflectionType::Sharp);
    EXPECT_EQ(s.reflection_samples, 10);
    EXPECT_EQ(s.reflection_radius, 1.0);
    EXPECT_EQ(s.refraction_index, 1.0);
}

TEST_F(BlocksTest, SurfaceTakesEveryParameter) {
    // The color is given twice, first and last, to show that a repeated parameter is accepted and
    // the later one wins: 0 0.5 1 is stored, not 1 1 1.
    RunResult run = ParseBlock(
        ParseSurface,
        "{ color 1 1 1 ambient 0.1 diffuse 0.2 brilliance 3 specular 0.4 roughness 50\n"
        "  reflection 0.6 reflection_type \"fuzzy\" reflection_samples 7 reflection_radius 0.05\n"
        "  refraction 0.8 refraction_index 1.5 color 0 0.5 1 }");
    ASSERT_EQ(run.status, 0) << run.output;
    const Surface& s = loader().surface;
    EXPECT_EQ(s.color.red, 0);
    EXPECT_EQ(s.color.green, 0.5);
    EXPECT_EQ(s.color.blue, 1);
    EXPECT_EQ(s.ambient, 0.1);
    EXPECT_EQ(s.diffuse, 0.2);
    EXPECT_EQ(s.brilliance, 3);
    EXPECT_EQ(s.specular, 0.4);
    EXPECT_EQ(s.roughness, 50);
    EXPECT_EQ(s.reflection, 0.6);
    EXPECT_EQ(s.reflection_type, ReflectionType::Fuzzy);
    EXPECT_EQ(s.reflection_samples, 7);
    EXPECT_EQ(s.reflection_radius, 0.05);
    EXPECT_EQ(s.refraction, 0.8);
    EXPECT_EQ(s.refraction_index, 1.5);
}

TEST_F(BlocksTest, LowRefractionIndexWarnsWithoutNewlineAndBecomesOne) {
    RunResult run = Load(std::string("surface { refraction_index 0.5 }") + kRequiredBlocks);
    ASSERT_EQ(run.status, 0);
    // The warning follows the file name on the same line. 66 is the length of the expected text
    // with both newlines; the last newline is not part of the warning, as the block parsed alone
    // below shows. A change to the text needs a new count.
    EXPECT_EQ(run.output.substr(0, 66),
              "\n Parsing scene.lms indice of refraction cannot be lower than 1.0\n");
    EXPECT_EQ(loader().surface.refraction_index, 1.0);  // the required empty surface came later
    // Parsed alone, no later surface replaces the result, so this shows the raised value itself.
    // 0.99 lies just under the limit.
    run = ParseBlock(ParseSurface, "{ refraction_index 0.99 }");
    EXPECT_EQ(run.output, " indice of refraction cannot be lower than 1.0");
    EXPECT_EQ(loader().surface.refraction_index, 1.0);
}

TEST_F(BlocksTest, LightDefaultsAndConversions) {
    // Zero components are fine as long as the light gives some light.
    for (const char* color : {"color 0 0 0.5", "color 1 0 0"})
        EXPECT_EQ(ParseBlock(ParseLight, std::string("{ position <1 2 3> ") + color + " }").status,
                  0)
            << color;
    // Drops the lights made by the loop above; the count of the list at the end of this test
    // relies on it.
    Fresh();
    // Components above 1 are accepted for a light, while a surface rejects 1.2 as an invalid
    // color.
    RunResult run = ParseBlock(ParseLight, "{ position <1 2 3> color 5 5 5 }");
    ASSERT_EQ(run.status, 0) << run.output;
    const Light* light = static_cast<const Light*>(scene.lights);
    // An ASSERT, since the lines below read through the pointer and would crash on an empty list.
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, kLight);
    EXPECT_EQ(light->position.z, 3);
    EXPECT_EQ(light->color().red, 5);
    EXPECT_EQ(light->light_type, LightType::Point);
    EXPECT_EQ(light->attenuation_type, AttenuationType::DistanceSquared);
    EXPECT_EQ(light->shadow_type, ShadowType::Sharp);
    EXPECT_EQ(light->radius, 0);
    EXPECT_EQ(light->light_samples, 0);
    // cos 5° = 0.996195 and cos 15° = 0.965926, the same as min_angle 10 and max_angle 30 would
    // give. The tolerance fits the six digits written here.
    EXPECT_NEAR(light->cos_min, 0.996195, 1e-6);
    EXPECT_NEAR(light->cos_max, 0.965926, 1e-6);
    // No target: a zero direction, and no target test.
    EXPECT_EQ(light->direction.x, 0);
    EXPECT_EQ(light->direction.y, 0);
    EXPECT_EQ(light->direction.z, 0);

    run = ParseBlock(
        ParseLight,
        "{ position <0 0 0> color 1 1 1 light_type \"spot\" target <0 0 -4> min_angle 20\n"
        " max_angle 60 attenuation_type \"d\" shadow_type \"smooth\" radius 0.5 light_samples 9 }");
    ASSERT_EQ(run.status, 0) << run.output;
    // Read again after each parse: a new light goes to the head of the list, so the old pointer
    // would still show the earlier point light.
    light = static_cast<const Light*>(scene.lights);
    EXPECT_EQ(light->light_type, LightType::Spot);
    EXPECT_EQ(light->attenuation_type, AttenuationType::Distance);
    EXPECT_EQ(light->shadow_type, ShadowType::Smooth);
    EXPECT_EQ(light->radius, 0.5);
    EXPECT_EQ(light->light_samples, 9);
    // The scene gives full cone angles in degrees and the light keeps the cosine of half of each:
    // 20 becomes cos 10° and 60 becomes cos 30°.
    EXPECT_DOUBLE_EQ(light->cos_min, std::cos(10 * M_PI / 180));
    EXPECT_DOUBLE_EQ(light->cos_max, std::cos(30 * M_PI / 180));
    // The unit vector from position to target: <0 0 -4> minus <0 0 0>, divided by its length 4,
    // gives z = -1.
    EXPECT_EQ(light->direction.z, -1);
    // A sharp light may repeat radius and samples; `samples` is a synonym.
    run = ParseBlock(ParseLight,
                     "{ position <0 0 0> color 1 1 1 radius 1 radius 2 samples 3 samples 4 }");
    ASSERT_EQ(run.status, 0) << run.output;
    light = static_cast<const Light*>(scene.lights);
    // The last value wins for both. With a smooth shadow the same repetition of radius is an
    // error, see BlockErrors.
    EXPECT_EQ(light->radius, 2);
    EXPECT_EQ(light->light_samples, 4);
    // Lights accumulate, newest first.
    EXPECT_EQ(light->next->next->next, nullptr);
}

TEST_F(BlocksTest, CameraDefaultsAndConversions) {
    // Planted so that the default of 16 below proves a reset by the block.
    scene.camera.camera_samples = 3;
    RunResult run = ParseBlock(ParseCamera, "{ position <1 2 3> look_at <0 0 0> }");
    ASSERT_EQ(run.status, 0) << run.output;
    // Bound once and used after each later parse, which works because the blocks are all parsed
    // into this one camera.
    const Camera& c = scene.camera;
    EXPECT_EQ(c.position.x, 1);
    EXPECT_EQ(c.up.x, 0);
    EXPECT_EQ(c.up.z, 1);
    // Half the field of view in radians: π/8 is 22.5°, so the default field of view is 45°.
    EXPECT_EQ(c.half_fov, M_PI / 8);
    EXPECT_EQ(c.ratio, 4.0 / 3.0);
    // Tells a default ratio from one written in the scene; it turns 1 below, where the block has
    // ratio 2.
    EXPECT_EQ(c.ratio_given, 0);
    EXPECT_EQ(c.aperture, 0);
    EXPECT_EQ(c.focal_length, 10);
    EXPECT_EQ(c.camera_samples, 16);
    EXPECT_EQ(c.projection_type, 0);

    run = ParseBlock(ParseCamera,
                     "{ position <3 4 0> look_at <0 0 1> up <0 1 0> fov 90 ratio 2 aperture 0.5\n"
                     "  focal_point <0 0 0> camera_samples 4 projection_type \"fisheye\" }");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(c.up.y, 1);
    // fov is in degrees and covers the whole view; 90 is stored as 45° in radians, π/4.
    EXPECT_EQ(c.half_fov, 90 * 0.5 * M_PI / 180);
    EXPECT_EQ(c.ratio, 2);
    EXPECT_EQ(c.ratio_given, 1);
    EXPECT_EQ(c.aperture, 0.5);
    // The straight distance from position <3 4 0> to focal_point <0 0 0>: √(9 + 16) = 5. Measured
    // along the view direction it would be about 4.90.
    EXPECT_EQ(c.focal_length, 5);
    EXPECT_EQ(c.camera_samples, 4);
    EXPECT_EQ(c.projection_type, 1);

    // focal_length sets the distance directly and excludes focal_point, and samples is a synonym
    // of camera_samples. 1 is the lowest count accepted.
    run = ParseBlock(ParseCamera, "{ position <0 0 0> look_at <1 0 0> focal_length 7 samples 1 }");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(c.focal_length, 7);
    EXPECT_EQ(c.camera_samples, 1);
    EXPECT_EQ(c.projection_type, 0);  // a new block starts from the defaults
}

TEST_F(BlocksTest, SettingsDefaultsAndConversions) {
    // Two planted values with opposite outcomes: the quality survives the block, while aa_distance
    // goes back to 64.
    scene.settings.jpeg_quality = 42;
    scene.settings.aa_distance = 5;
    RunResult run = ParseBlock(ParseSettings, "{ output_type \"jpeg\" output_name \"render\" }");
    ASSERT_EQ(run.status, 0) << run.output;
    const Settings& s = scene.settings;
    EXPECT_EQ(s.output_type, kOutputJpeg);
    EXPECT_STREQ(s.output_name, "render");
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240);
    EXPECT_EQ(s.jitter, 0);
    EXPECT_EQ(s.aa_type, AntialiasingType::None);
    EXPECT_EQ(s.aa_distance, 64);
    EXPECT_EQ(s.haze_factor, 0);
    EXPECT_EQ(s.jpeg_quality, 42);  // not reset by the block

    run = ParseBlock(
        ParseSettings,
        "{ output_type \"screen\" output_name \"out\\frame\" resolution 800 600 jitter \"yes\"\n"
        "  aa_type \"adaptive\" aa_distance 12 background 0.1 0.2 0.3 haze_color 1 1 1\n"
        "  haze_factor 0.25 }");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(s.output_type, kOutputScreen);
    // The C++ literal holds one backslash, so the scene says out\frame; the parser stores it with
    // a forward slash.
    EXPECT_STREQ(s.output_name, "out/frame");
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_EQ(s.jitter, 1);
    EXPECT_EQ(s.aa_type, AntialiasingType::Adaptive);
    EXPECT_EQ(s.aa_distance, 12);
    EXPECT_EQ(s.background.green, 0.2);
    EXPECT_EQ(s.haze_color.blue, 1);
    EXPECT_EQ(s.haze_factor, 0.25);

    // A jpeg_quality as written in the scene and the value kept for it.
    struct Quality {
        const char* text;
        int stored;
    };
    // Values from 1 to 100 are kept, with both ends tried. Above that the value is cut to 100, but
    // 0 and below give 90 and not 1.
    for (Quality q : {Quality{"0", 90}, Quality{"-5", 90}, Quality{"150", 100}, Quality{"75", 75},
                      Quality{"1", 1}, Quality{"100", 100}}) {
        run = ParseBlock(ParseSettings,
                         std::string("{ display 1 1 antialiasing \"quick\" aa_jitter \"no\" "
                                     "output_type \"tga\" output_name \"o\" jpeg_quality ") +
                             q.text + " }");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(s.jpeg_quality, q.stored) << q.text;
        // antialiasing is another spelling of aa_type and sets the same field.
        EXPECT_EQ(s.aa_type, AntialiasingType::Quick);
    }
    // These blocks name neither output_type nor output_name and still parse. The first element
    // spells out std::pair, which fixes the type for the second.
    for (auto [word, engine] : {std::pair{"fast", Engine::Fast}, {"exact", Engine::Exact}}) {
        run = ParseBlock(ParseSettings, std::string("{ engine \"") + word + "\" }");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(s.engine, engine) << word;
    }
    // The position in this array is the expected output_type code, from 0 for "tga" to 6 for
    // "screen", so the order matters.
    const char* types[] = {"tga", "bmp", "ppm", "png", "jpeg", "tiff", "screen"};
    for (int code = 0; code < 7; ++code) {
        run = ParseBlock(ParseSettings,
                         std::string("{ output_type \"") + types[code] + "\" output_name \"o\" }");
        EXPECT_EQ(s.output_type, code);
    }
}

TEST_F(BlocksTest, BlockErrors) {
    // Missing parameters are noticed at the closing brace, so their line is that of the brace.
    // Required ones must appear exactly once: a second position in a light fails like a missing
    // one, and so does a second radius with a smooth shadow.
    const ErrorCase cases[] = {
        // Every block wants its brace.
        {"surface color 1 1 1 }", 1, " Opening bracket '{' expected"},
        {"light\n\n[ ] position", 3, " Opening bracket '{' expected"},
        {"camera }", 1, " Opening bracket '{' expected"},
        {"settings", 1, " Opening bracket '{' expected"},
        // surface
        {"surface { color 1.2 0 0 }", 1, " invalid color component(s)"},
        {"surface { color 0 -0.1 0 }", 1, " invalid color component(s)"},
        {"surface { reflection_type \"Fuzzy\" }", 1, " invalid reflection type specified"},
        {"surface { position <0 0 0> }", 1, " Unkown parameter in surface structure"},
        {"surface { ambient\n\n\"0.5\" }", 3, " Decimal value expected"},
        {"surface { reflection_samples x }", 1, " Integer value expected"},
        {"surface { color #nothing }", 1, " Color declaration not found"},
        {"surface { ambient 0.2\n", 2, " Unkown parameter in surface structure"},
        // light
        {"light { position <0 0 0> color 0 0 0 }", 1, " invalid color component(s)"},
        {"light { position <0 0 0> color 1 -0.1 1 }", 1, " invalid color component(s)"},
        {"light { position <0 0 0>\n}", 2, " Error in light structure - missing parameters"},
        {"light { color 1 1 1 }", 1, " Error in light structure - missing parameters"},
        {"light { position <1 1 1> position <1 1 1> color 1 1 1 }", 1,
         " Error in light structure - missing parameters"},
        {"light { position <1 1 1>\ntarget <1 1 1>\n}", 3,
         " Error in light structure - invalid target"},
        {"light { position <0 0 0> color 1 1 1 shadow_type \"smooth\" light_samples 4 }", 1,
         " Error in light structure - missing parameters"},
        {"light { position <0 0 0> color 1 1 1 shadow_type \"smooth\" radius 1 }", 1,
         " Error in light structure - missing parameters"},
        {"light { position <0 0 0> color 1 1 1 shadow_type \"smooth\" radius 1 radius 1 samples 2 "
         "}",
         1, " Error in light structure - missing parameters"},
        {"light { radius 0 }", 1, " smooth light radius must be greater than 0"},
        {"light { samples 0 }", 1, " smooth light samples must be greater than 0"},
        {"light { light_type \"area\" }", 1, " invalid light type specified"},
        {"light { shadow_type \"soft\" }", 1, " invalid shadow type specified"},
        {"light { attenuation_type \"d3\" }", 1, " invalid light attenuation type specified"},
        {"light { look_at <0 0 0> }", 1, " Unkown parameter in light structure"},
        {"light { direction <0 0 1> }", 1, " Unkown parameter in light structure"},
        // camera
        {"camera { }", 1, " error in camera structure declaration"},
        {"camera { position <0 0 0>\n}", 2, " error in camera structure declaration"},
        {"camera { position <0 0 0> look_at <1 0 0> look_at <1 0 0> }", 1,
         " error in camera structure declaration"},
        {"camera { position <0 0 0> look_at <1 0 0> focal_length 2\nfocal_point <0 0 0> }", 2,
         " focal lenght OR focal point must be defined"},
        {"camera { samples 0 }", 1, " camera samples must be greater than 0"},
        {"camera { camera_samples -2 }", 1, " camera samples must be greater than 0"},
        {"camera { ratio -1.5 }", 1, " camera ratio must be greater than 0"},
        {"camera { projection_type \"wide\" }", 1, " invalid camera projection type specified"},
        {"camera { target <0 0 0> }", 1, " Unkown parameter in camera structure"},
        {"camera { fov <45> }", 1, " Decimal value expected"},
        // settings
        {"settings { output_name \"x\" output_name \"y\" }", 1,
         " error in settings structure declaration"},
        {"settings { output_type \"tga\" output_type \"tga\" output_name \"x\" }", 1,
         " error in settings structure declaration"},
        {"settings { output_type \"jpg\" }", 1, " invalid output file type specified"},
        {"settings { output_type \"JPEG\" }", 1, " invalid output file type specified"},
        {"settings { jitter \"true\" }", 1, " jitter must be either 'yes' or 'no'"},
        {"settings { antialiasing \"full\" }", 1, " invalid anti-aliasing type specified"},
        {"settings { engine \"embree\" }", 1, " invalid engine specified"},
        {"settings { input_name \"a.3ds\" }", 1, " Unkown parameter in settings structure"},
        {"settings { display 640 }", 1, " Integer value expected"},
        {"settings { background 1 1 }", 1, " Blue component expeced"},
        {"settings { output_name out }", 1, " string expected"},
    };
    // The array decays to a pointer in the call, so its length has to be passed along.
    ExpectErrors(this, cases, std::size(cases));
}

TEST_F(BlocksTest, LastCameraAndSettingsBlockDecide) {
    RunResult run = Load(std::string(kRequiredBlocks) +
                         "settings { output_type \"png\" output_name \"second\" haze_factor 0.5 }\n"
                         "settings { output_type \"ppm\" output_name \"third\" }\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(scene.settings.output_type, kOutputPpm);
    EXPECT_STREQ(scene.settings.output_name, "third");
    // The 0.5 of the block before does not carry over: the last block starts from the defaults and
    // gives no haze_factor.
    EXPECT_EQ(scene.settings.haze_factor, 0);
}

}  // namespace
