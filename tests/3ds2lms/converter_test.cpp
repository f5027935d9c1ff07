// The converter's command line and runs of the built program.

#include "3ds2lms/converter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "common/chunk_writer3ds.h"
#include "common/platform.h"
#include "support/test_support.h"

using namespace test3ds;

namespace {

// Checks the converter at two levels: the ConverterOptions tests call ParseConverterArguments in
// this process and look at its result, settings and fault text, while the ConverterRun tests start
// the built program and compare its output, exit status and the files it leaves. Each ConverterRun
// test works in a temporary folder of its own, which is also the program's working folder, so
// relative names in its arguments land there. The models are mostly composed chunk by chunk in the
// tests, which lets the expected numbers be worked out from the vertices, colors and camera
// positions given. Some tests go on to hand the scene files to the renderer, which proves that
// they can be read. The banner and usage texts are compared whole, so a change of wording in the
// program has to be made here too.
const std::string kBanner = std::string("\n 3DS2LMS v0.1 beta 3 (") + LUMRA_BUILD_PLATFORM +
                            ") - 3DS to lumra scene converter, by the lumra developers\n";
// Printed straight after kBanner, or after the fault line when an argument was wrong, which is why
// it begins with an empty line of its own.
const std::string kUsage =
    "\n Usage: 3ds2lms [options]\n\n"
    " Example: 3ds2lms -i car.3ds -o cartest\n\n"
    " Reads the model formats: 3ds obj ply stl gltf glb dae fbx off\n\n"
    " Options:\n"
    "  -i/--input    string   specify the file to open\n"
    "  -o/--output   string   specify the output file (no extension)\n"
    "  -c/--camera   int      specify the initial camera to use\n"
    "  -t/--triangle          triangles as output (default is patches)\n"
    "  -crease       degrees  faces meeting at more are not smoothed (default 60)\n"
    "  -turntable    int      write int parameters files circling the model\n"
    "  -up           x|y|z    the model's up axis (default: the file's or format's)\n"
    "  -?/-h/--help           this help message\n"
    "  --version              print the version\n\n"
    " Report bugs to:         bugs@lumra.invalid\n"
    " Send suggestions to:    ideas@lumra.invalid\n";

// The result and the settings in one value, so that a test can parse and read a single setting in
// one expression.
struct Parsed {
    ParseResult result;
    ConverterSettings settings;
};

// Puts the program's name in front, as the parser expects a whole argv, and starts from default
// settings, so whatever the arguments do not mention shows its default. The fault argument is left
// out, which covers the call without it.
Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "3ds2lms");
    Parsed p;
    p.result = ParseConverterArguments(int(args.size()), args.data(), p.settings);
    return p;
}

// Each row gives the arguments without the program's name, the result and the exact fault text.
// The fault stays empty for help, for the version and for an empty command line, although the last
// is a Usage result too. The row "--version -x" shows that an unknown option after --version no
// longer counts, and "-I" that case matters.
TEST(ConverterOptions, UsageHelpAndVersionCases) {
    const struct {
        std::vector<const char*> args;
        ParseResult result;
        const char* fault;
    } cases[] = {
        {{}, ParseResult::Usage, ""},
        {{"-i"}, ParseResult::Usage, "Missing value after -i"},
        {{"-i", "a.3ds", "-o"}, ParseResult::Usage, "Missing value after -o"},
        {{"-i", "a.3ds", "-o", ""}, ParseResult::Usage, "Empty output name after -o"},
        {{"-c"}, ParseResult::Usage, "Missing value after -c"},
        {{"-x"}, ParseResult::Usage, "Unknown option: -x"},
        {{"-"}, ParseResult::Usage, "Unknown option: -"},
        {{"-I", "a.3ds"}, ParseResult::Usage, "Unknown option: -I"},
        {{"--input=a.3ds"}, ParseResult::Usage, "Unknown option: --input=a.3ds"},
        {{"/?"}, ParseResult::Help, ""},
        {{"-?"}, ParseResult::Help, ""},
        {{"-h"}, ParseResult::Help, ""},
        {{"--help"}, ParseResult::Help, ""},
        {{"-i", "a.3ds", "-t", "-?"}, ParseResult::Help, ""},
        {{"--version", "-x"}, ParseResult::Version, ""},
        {{"-crease"}, ParseResult::Usage, "Missing value after -crease"},
        {{"-crease", "181"}, ParseResult::Usage, "Invalid crease angle (0 to 180 degrees): 181"},
        {{"-crease", "-1"}, ParseResult::Usage, "Invalid crease angle (0 to 180 degrees): -1"},
        {{"-crease", "45deg"},
         ParseResult::Usage,
         "Invalid crease angle (0 to 180 degrees): 45deg"},
        {{"-turntable", "0"},
         ParseResult::Usage,
         "Invalid number of turntable frames: 0 (1 to 100000)"},
    };
    for (const auto& c : cases) {
        // The arguments joined by blanks, used only to tell which row failed.
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "3ds2lms");
        ConverterSettings settings;
        std::string fault;
        // The fault starts out empty for every row, so a row expecting "" checks that the parser
        // wrote nothing there.
        EXPECT_EQ(ParseConverterArguments(int(args.size()), args.data(), settings, &fault),
                  c.result)
            << line;
        EXPECT_EQ(fault, c.fault) << line;
    }
}

TEST(ConverterOptions, ValuesAndDefaults) {
    // A word that is no option is passed over: the result is still Run, with no input counted. The
    // complaint about the missing input comes later, from the run itself.
    Parsed none = Parse({"car.3ds"});
    EXPECT_EQ(none.result, ParseResult::Run);
    EXPECT_EQ(none.settings.inputCount, 0);
    EXPECT_EQ(none.settings.parametersFile, "model.lms");
    EXPECT_EQ(none.settings.objectsFile, "model.inc");
    EXPECT_EQ(none.settings.outputName, "model");
    EXPECT_EQ(none.settings.cameraIndex, 0);
    EXPECT_EQ(none.settings.flatTriangles, 0);

    // The option's argument is taken whatever it looks like; later options
    // override earlier ones; -c counts from the next camera.
    Parsed p = Parse(
        {"--input", "-t", "-o", "first", "--output", "out/car", "-c", "0", "extra", "--triangle"});
    EXPECT_EQ(p.result, ParseResult::Run);
    // "-t" was taken as the file name here, so the flat triangles expected below come from the
    // --triangle at the end. The stray word "extra" leaves the input count at 1.
    EXPECT_EQ(p.settings.inputFile, "-t");
    EXPECT_EQ(p.settings.inputCount, 1);
    EXPECT_EQ(p.settings.parametersFile, "out/car.lms");
    EXPECT_EQ(p.settings.objectsFile, "out/car.inc");
    EXPECT_EQ(p.settings.outputName, "out/car");
    EXPECT_EQ(p.settings.cameraIndex, 1);
    EXPECT_EQ(p.settings.flatTriangles, 1);

    // Without -o the files are named after the input, in the working folder.
    for (auto [input, name] :
         std::vector<std::pair<const char*, const char*>>{{"car.3ds", "car"},
                                                          {"models/Harley-D.3DS", "Harley-D"},
                                                          {"a.b/car", "car"},
                                                          {"v1.2/.3ds", ".3ds"}}) {
        // The name is what follows the last slash, without its extension. "a.b/car" shows that a
        // dot in a folder's name starts no extension, and "v1.2/.3ds" that a leading dot does not
        // either, which would leave an empty name.
        Parsed named = Parse({"-i", input});
        EXPECT_EQ(named.settings.parametersFile, std::string(name) + ".lms") << input;
        EXPECT_EQ(named.settings.objectsFile, std::string(name) + ".inc") << input;
        EXPECT_EQ(named.settings.outputName, name) << input;
    }
    // An explicit output name holds even when the input follows it; the name derived from the
    // input only fills in for a missing -o.
    EXPECT_EQ(Parse({"-o", "out", "-i", "car.3ds"}).settings.outputName, "out");

    // The index is the number read plus one: "2" gives 3, "7x" is read as 7 and gives 8, and "abc"
    // is read as 0 and gives 1. A number too large ends at the largest int instead of wrapping
    // round when one is added. Negative results such as -4 are kept, because the parser does not
    // know how many cameras the model has; the run clamps them.
    for (auto [text, index] : std::vector<std::pair<const char*, int>>{
             {"2", 3}, {"abc", 1}, {"-1", 0}, {"-5", -4}, {"7x", 8}, {"99999999999", 2147483647}}) {
        EXPECT_EQ(Parse({"--camera", text}).settings.cameraIndex, index) << text;
    }
    // Both ends of the range, 0 and 180, are accepted, fractions are kept, and the option may be
    // written with two dashes as well.
    EXPECT_EQ(none.settings.creaseDegrees, 60);
    EXPECT_EQ(Parse({"-crease", "0"}).settings.creaseDegrees, 0);
    EXPECT_EQ(Parse({"--crease", "32.5"}).settings.creaseDegrees, 32.5);
    EXPECT_EQ(Parse({"-crease", "180"}).settings.creaseDegrees, 180);
}

// Gives each test a fresh folder, removed again afterwards, so no test finds the output of
// another.
class ConverterRun : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override { RunCommand("rm -rf '" + dir_ + "'"); }

    // The arguments go into the shell line as they stand and the shell splits them into words, so
    // a caller has to quote a name with a blank in it, or an empty argument, itself.
    RunResult Run(const std::string& args) {
        return RunCommand("'" + ProgramPath("3ds2lms") + "' " + args, dir_);
    }

    // A model with three cameras (lens 50, 35, 85), a light and a mesh.
    std::string WriteModel() {
        std::string path = dir_ + "/three.3ds";
        // The cameras stand at x = 1, 2 and 3, so the position in a written scene tells which one
        // was chosen. The two faces are the same triangle wound both ways, within the bounds <0 0
        // 0> to <1 1 0>. Several tests expect these numbers, so a change here has to be carried
        // over to them.
        WriteFile(
            path,
            File({
                Material({MaterialName("red"), Diffuse({Color24(255, 0, 0)})}),
                Object("Camera01", {Camera({1, 0, 0, 0, 0, 0, 0, 50})}),
                Object("Camera02", {Camera({2, 0, 0, 0, 0, 0, 0, 35})}),
                Object("Camera03", {Camera({3, 0, 0, 0, 0, 0, 0, 85})}),
                Object("Omni01", {Light(0, 0, 10, {Chunk(0x0010, Floats({1, 1, 1}))})}),
                Object("tri", {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                        Faces({0, 1, 2, 0, 2, 1}, {FaceGroup("red", {0, 1})})})}),
            }));
        return path;
    }

    std::string dir_;
};

// Everything a run prints goes to the stream it is given: in this process
// on a sink it prints what the program prints on its standard output, for
// conversions, turntables, warnings and the failures alike.
TEST_F(ConverterRun, PrintsOnTheStreamItIsGiven) {
    const std::string model = WriteModel();
    WriteFile(dir_ + "/bad.3ds", "not a 3DS file");
    // Cut short, with texture maps that are not there: warnings of both.
    WriteFile(dir_ + "/cut.3ds", ReadFile(Model3dsPath("test1.3ds")).substr(0, 3000));
    // The paths start with dir_ because each case runs twice, once in this process with the test's
    // own working folder and once as a program inside dir_; both runs must name the same files,
    // since the messages repeat the names.
    const std::vector<std::vector<std::string>> cases = {
        {"-i", model, "-o", dir_ + "/a"},
        {"-i", model, "-o", dir_ + "/b", "-turntable", "2", "-t"},
        {"-i", dir_ + "/cut.3ds", "-o", dir_ + "/c"},
        {"-i", dir_ + "/bad.3ds"},
        {"-i", model, "-o", dir_ + "/no/such/folder/d"},
        {"-turntable", "0"},
        {"--version"},
    };
    for (const std::vector<std::string>& words : cases) {
        // The same words are kept in two forms: joined for the shell, which works only while none
        // of them contains a blank, and as pointers for the call in this process. The pointers
        // stay valid because the strings belong to `cases`, which outlives the call.
        std::string line;
        std::vector<const char*> argv = {"3ds2lms"};
        for (const std::string& word : words) {
            argv.push_back(word.c_str());
            line += " " + word;
        }
        TextSink messages;
        const int status = RunConverter(messages.stream(), int(argv.size()), argv.data());
        const RunResult program = Run(line);
        EXPECT_EQ(messages.Text(), program.output) << line;
        // A process hands on only the low eight bits of its status, so the returned value is cut
        // down likewise: -1 would compare as 255.
        EXPECT_EQ(status & 0xff, program.status) << line;
    }
}

// 255 only after the usage text for wrong arguments; help and the version
// end with 0, a run that converts nothing with 1.
TEST_F(ConverterRun, StatusesWithoutAConversion) {
    RunResult usage = Run("");
    EXPECT_EQ(usage.status, 255);
    EXPECT_EQ(usage.output, kBanner + kUsage);
    // The fault line stands between the banner and the usage text.
    RunResult unknown = Run("-x");
    EXPECT_EQ(unknown.status, 255);
    EXPECT_EQ(unknown.output, kBanner + "\n Unknown option: -x\n" + kUsage);
    EXPECT_EQ(Run("-i").status, 255);
    for (const char* help : {"/?", "-?", "-h", "--help"}) {
        RunResult r = Run(help);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.output, kBanner + kUsage) << help;
    }
    RunResult version = Run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output,
              kBanner + " 3ds2lms version 0.1 beta 3, built for " LUMRA_BUILD_PLATFORM "\n");

    // The arguments parse without a fault here, so the run ends with 1 and prints no usage text,
    // unlike the wrong arguments above.
    RunResult noInput = Run("car.3ds");
    EXPECT_EQ(noInput.status, 1);
    EXPECT_EQ(noInput.output, kBanner + "\n No input file specified.\n");

    RunResult missing = Run("-i nothere.3ds");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, kBanner + " Unable to find the file: nothere.3ds!\n");

    WriteFile(dir_ + "/bad.3ds", "not a 3DS file");
    RunResult bad = Run("-i bad.3ds");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, kBanner + "  Unable to load PRIMARY chuck from file: bad.3ds!\n");
    EXPECT_FALSE(FileExists(dir_ + "/model.lms"));
}

TEST_F(ConverterRun, DefaultOutputNamesAndStatistics) {
    WriteModel();
    RunResult run = Run("-i three.3ds");
    EXPECT_EQ(run.status, 0);
    // The whole output is compared, so the order of the messages counts as well. The files take
    // their name from the input, the view is that of Camera01 at <1 0 0>, and the five objects are
    // the three cameras, the light and the mesh.
    EXPECT_EQ(run.output,
              kBanner +
                  "\n Reading three.3ds...\n Computing normals...\n"
                  " Model bounds: <0 0 0> to <1 1 0>\n"
                  " View: camera 0 of the model, position <1 0 0> look_at <0 0 0> fov 39.1489\n"
                  " Lights: the model's 1\n"
                  " All parameters successfully dumped to: three.lms\n"
                  " All objects successfully dumped to: three.inc\n"
                  "\n Scene statistics for three.3ds\n"
                  "    Number of cameras:\t\t3\n"
                  "    Number of lights:\t\t1\n"
                  "    Number of materials:\t1\n"
                  "    Number of objects:\t\t5\n"
                  "    Number of faces:\t\t2\n");
    std::string parameters = ReadFile(dir_ + "/three.lms");
    EXPECT_NE(parameters.find("\toutput_type \"bmp\"\n\toutput_name \"three\"\n"),
              std::string::npos);
    EXPECT_NE(parameters.find("\ninclude \"three.inc\"\n"), std::string::npos);
    EXPECT_NE(parameters.find(
                  "\tposition <0.000000 0.000000 10.000000>\n\tcolor 1.000000 1.000000 1.000000\n"),
              std::string::npos);
    // Found at position 0: the objects file has to open with the surface, ahead of the first
    // triangle. The channel 255 of the material is written as 1.000000.
    std::string objects = ReadFile(dir_ + "/three.inc");
    EXPECT_EQ(objects.find("surface{color 1.000000 0.000000 0.000000 ambient 0.5 diffuse 0.75}\n"),
              0u);
    EXPECT_NE(objects.find("smooth_triangle {vertex <0.000000 0.000000 0.000000> normal <"),
              std::string::npos);
}

TEST_F(ConverterRun, TurntableFramesCircleTheModelAndShareOneObjectsFile) {
    // No camera: the frames start from the fitted view, whose look-at point
    // is the centre of the bounds <0 0 0> to <2 2 1>.
    WriteFile(dir_ + "/box.3ds",
              File({Object("tri",
                           {TriMesh({Vertices({0, 0, 0, 2, 0, 0, 0, 2, 1}), Faces({0, 1, 2})})})}));
    // Four frames are numbered from 0 with four digits, 0000 to 0003. They take the place of
    // car.lms, which must not appear, while the one car.inc serves all of them.
    RunResult run = Run("-i box.3ds -o car -turntable 4");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Turntable of 4 frames: car.frame0000.lms to car.frame0003.lms\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(FileExists(dir_ + "/car.lms"));
    EXPECT_FALSE(FileExists(dir_ + "/car.frame0004.lms"));
    EXPECT_TRUE(FileExists(dir_ + "/car.inc"));
    std::vector<std::array<double, 3>> positions;
    for (int k = 0; k < 4; k++) {
        const std::string name = "car.frame000" + std::to_string(k);
        std::string frame = ReadFile(dir_ + "/" + name + ".lms");
        EXPECT_NE(frame.find("\ninclude \"car.inc\"\n"), std::string::npos) << name;
        EXPECT_NE(frame.find("\toutput_name \"" + name + "\"\n"), std::string::npos) << name;
        std::array<double, 3> p{};
        // The first position in a frame is the camera's, as the camera block opens the file. The
        // search has to succeed before its result is used as an offset into the text, hence the
        // ASSERT.
        size_t at = frame.find("position <");
        ASSERT_NE(at, std::string::npos) << frame;
        ASSERT_EQ(std::sscanf(frame.c_str() + at, "position <%lf %lf %lf>", &p[0], &p[1], &p[2]),
                  3);
        EXPECT_NE(frame.find("look_at <1.000000 1.000000 0.500000>"), std::string::npos) << frame;
        positions.push_back(p);
    }
    // Quarter turns about the vertical line through (1, 1): same height and
    // distance, each position the previous one turned by 90 degrees.
    for (int k = 1; k < 4; k++) {
        const auto& a = positions[k - 1];
        const auto& b = positions[k];
        // Seen from the centre (1, 1), a quarter turn takes the offset (x, y) to (-y, x): an
        // offset of (3, 0) becomes (0, 3). The coordinates were read back from six decimals, so
        // they only agree to within 1e-5; the height is the same in each frame and is compared
        // exactly.
        EXPECT_NEAR(b[0] - 1, -(a[1] - 1), 1e-5) << k;
        EXPECT_NEAR(b[1] - 1, a[0] - 1, 1e-5) << k;
        EXPECT_EQ(b[2], a[2]) << k;
    }

    // Unlike -c, the frame count must be a number from end to end: "4x" is refused where "7x"
    // passes for a camera. 100001 is the first count above the range, and the quotes in the
    // command let the empty string arrive as an argument.
    for (const char* count : {"0", "-3", "x", "4x", "100001", ""}) {
        RunResult bad = Run(std::string("-i box.3ds -turntable '") + count + "'");
        EXPECT_EQ(bad.status, 255) << count;
        EXPECT_NE(bad.output.find(" Invalid number of turntable frames: " + std::string(count) +
                                  " (1 to 100000)"),
                  std::string::npos)
            << bad.output;
    }
}

TEST_F(ConverterRun, CameraOptionChoosesTheNextCameraAndIsClamped) {
    WriteModel();
    // The option to append to the command and the x of the camera position expected in the scene.
    struct Case {
        const char* option;
        const char* position;
    };
    const Case cases[] = {
        {"", "1.000000"},                             // first camera by default
        {"-c 0", "2.000000"},                         // -c n takes camera n + 1
        {"-c 1", "3.000000"},  {"-c 5", "3.000000"},  // past the last camera: the last one
        {"-c -7", "1.000000"},                        // below the first: the first one
    };
    for (const Case& c : cases) {
        RunResult run = Run("-i three.3ds -o view " + std::string(c.option));
        EXPECT_EQ(run.status, 0) << c.option;
        std::string parameters = ReadFile(dir_ + "/view.lms");
        // Everything before look_at is compared, which also fixes that the camera block comes
        // first and how it is laid out. Were look_at missing, substr would return the whole file
        // and the comparison would fail.
        EXPECT_EQ(parameters.substr(0, parameters.find("look_at")),
                  "camera\n{\n\tposition <" + std::string(c.position) + " 0.000000 0.000000>\n\t")
            << c.option;
    }
}

// A material's specular colour, strength and shininess become a highlight
// on its surface line; a material whose strength is 0 (as most 3DS files
// write for a dull material) keeps the plain line.
TEST_F(ConverterRun, SpecularMaterialsGetAHighlight) {
    WriteFile(
        dir_ + "/shiny.3ds",
        File({Material({MaterialName("shiny"), Diffuse({Color24(255, 0, 0)}),
                        Specular({Color24(255, 128, 0)}), Shininess(Percent(25)),
                        ShininessStrength(Percent(50)), Transparency(Percent(30))}),
              Material({MaterialName("dull"), Diffuse({Color24(0, 255, 0)}),
                        Specular({Color24(255, 255, 255)}), Shininess(Percent(25)),
                        ShininessStrength(Percent(0))}),
              Object("parts", {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
                                        Faces({0, 1, 2, 1, 0, 3}, {FaceGroup("shiny", {0}),
                                                                   FaceGroup("dull", {1})})})})}));
    // The shiny material also carries a transparency of 30 percent; the surface line expected for
    // it below has no entry for that.
    ASSERT_EQ(Run("-i shiny.3ds -o shiny").status, 0);
    std::string objects = ReadFile(dir_ + "/shiny.inc");
    // Strength 0.5 times the brightest specular channel; exponent 5.12 * 25.
    EXPECT_EQ(objects.find("surface{color 1.000000 0.000000 0.000000 ambient 0.5 diffuse 0.75 "
                           "specular 0.5 roughness 128}\n"),
              0u)
        << objects;
    // The dull material has a white specular color and a shininess of 25, yet its strength of 0
    // alone keeps specular and roughness off the line.
    EXPECT_NE(objects.find("surface{color 0.000000 1.000000 0.000000 ambient 0.5 diffuse 0.75}\n"),
              std::string::npos)
        << objects;
}

// One object in several material groups: the objects file switches the
// surface where the face's material changes; the box's edges stay sharp
// unless -crease says otherwise.
TEST_F(ConverterRun, FaceGroupsSwitchTheSurfaceAndCreasesSplitNormals) {
    // Builds a material from nothing but a name and a diffuse color, which gives the plain surface
    // line without a highlight.
    auto material = [](const std::string& name, unsigned r, unsigned g, unsigned b) {
        return Material({MaterialName(name), Diffuse({Color24(r, g, b)})});
    };
    // Faces 0 and 1 share the edge 0-1 at 90 degrees.
    WriteFile(
        dir_ + "/parts.3ds",
        File({material("red", 255, 0, 0), material("green", 0, 255, 0), material("blue", 0, 0, 255),
              Object("parts",
                     {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
                               Faces({0, 1, 2, 1, 0, 3, 0, 2, 3},
                                     {FaceGroup("red", {0, 2}), FaceGroup("green", {1})})})})}));
    ASSERT_EQ(Run("-i parts.3ds -o parts").status, 0);
    std::string objects = ReadFile(dir_ + "/parts.inc");
    const std::string red = "surface{color 1.000000 0.000000 0.000000 ambient 0.5 diffuse 0.75}\n";
    const std::string green =
        "surface{color 0.000000 1.000000 0.000000 ambient 0.5 diffuse 0.75}\n";
    // Faces 0, 1 and 2 are red, green and red, so the surface lines must come in that order: faces
    // keep their places and are not gathered by material. The third search starts one past the
    // first red line so as to find the second one.
    size_t first = objects.find(red), second = objects.find(green),
           third = objects.find(red, first + 1);
    ASSERT_EQ(first, 0u) << objects;
    ASSERT_NE(second, std::string::npos) << objects;
    ASSERT_NE(third, std::string::npos) << objects;
    EXPECT_LT(second, third);
    // No surface line follows the second red one, so the blue material, which no face uses, is not
    // written.
    EXPECT_EQ(objects.find("surface", third + 1), std::string::npos) << objects;
    // Face 0 lies in z = 0: creased, its first corner keeps the face's normal.
    const std::string up = "normal <-0.000000 -0.000000 1.000000>";
    EXPECT_NE(objects.find("smooth_triangle {vertex <0.000000 0.000000 0.000000> " + up),
              std::string::npos)
        << objects;
    // At 180 degrees no edge counts as a crease. Each corner of face 0 is shared with a face at
    // right angles to it, so each normal is tilted by a neighbour and none equals the face's own
    // <0 0 1>. The signs of the zeros belong to the text searched for, since the comparison is by
    // characters.
    ASSERT_EQ(Run("-i parts.3ds -o smooth -crease 180").status, 0);
    EXPECT_EQ(ReadFile(dir_ + "/smooth.inc").find(up), std::string::npos);
}

TEST_F(ConverterRun, FlatTrianglesAndAnOutputFolder) {
    WriteModel();
    // The folder has to be there first: the converter reports an error for an output folder that
    // does not exist.
    RunCommand("mkdir out", dir_);
    RunResult run = Run("-t -i three.3ds -o out/car");
    EXPECT_EQ(run.status, 0);
    // Flat triangles carry no normals, so the step that computes them is left out along with its
    // message.
    EXPECT_EQ(run.output.find("Computing normals"), std::string::npos);
    EXPECT_NE(run.output.find(" All parameters successfully dumped to: out/car.lms\n"),
              std::string::npos);
    std::string objects = ReadFile(dir_ + "/out/car.inc");
    // The leading brace is the end of the surface line, so the triangle has to follow it directly.
    EXPECT_NE(
        objects.find(
            "}\ntriangle {vertex <0.000000 0.000000 0.000000> vertex <1.000000 0.000000 0.000000> "
            "vertex <0.000000 1.000000 0.000000> }\n"),
        std::string::npos);
    EXPECT_EQ(objects.find("normal"), std::string::npos);
    // The include names the objects file as given, relative to the folder
    // the renderer runs in, like the output name.
    std::string parameters = ReadFile(dir_ + "/out/car.lms");
    EXPECT_NE(parameters.find("\toutput_name \"out/car\"\n"), std::string::npos);
    EXPECT_NE(parameters.find("\ninclude \"out/car.inc\"\n"), std::string::npos);
}

TEST_F(ConverterRun, WarnsAboutNamesTheRendererCannotRead) {
    WriteModel();
    RunResult run = Run("-i three.3ds -o 'my car'");
    EXPECT_EQ(run.status, 0);
    // Position 0 means that the warning comes right after the banner, before the model is read. It
    // is only a warning: the status is 0 and the files are written under that name.
    EXPECT_EQ(run.output.find(
                  kBanner +
                  " Warning: lumra cannot read the name my car in a scene file; use a name "
                  "of letters, digits and '_', '.', ':', '/', '-', '+'\n\n Reading three.3ds...\n"),
              0u);
    EXPECT_TRUE(FileExists(dir_ + "/my car.inc"));
    // Only the warning matters here, so the folder out9 is never made and the status is not
    // checked.
    EXPECT_EQ(Run("-i three.3ds -o out9/car_2.x").output.find("Warning"), std::string::npos);
}

TEST_F(ConverterRun, NamesOfRealFilesConvertAndRender) {
    // Real files have names such as harley-d.3ds: what the converter writes
    // for them, lumra reads.
    WriteModel();
    RunCommand("mv three.3ds harley-d.3DS", dir_);
    // The first run names its output, the second leaves the name to be derived from harley-d.3DS;
    // both must end up with the same files.
    for (const char* options : {"-i harley-d.3DS -o harley-d", "-i harley-d.3DS"}) {
        RunResult run = Run(options);
        EXPECT_EQ(run.status, 0) << options;
        EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
        RunResult render =
            RunCommand("'" + ProgramPath("lumra") + "' -i harley-d.lms -r 16 12 -ppm", dir_);
        EXPECT_EQ(render.status, 0) << options << render.output;
        EXPECT_TRUE(FileExists(dir_ + "/harley-d.ppm")) << options;
        // Without this the second round could pass on the files of the first.
        RunCommand("rm -f harley-d.lms harley-d.inc harley-d.ppm", dir_);
    }
}

// A conversion ends with 0 so that "3ds2lms ... && lumra ..." goes on.
TEST_F(ConverterRun, ConversionThenRenderInOneShellLine) {
    WriteModel();
    RunResult run = RunCommand("'" + ProgramPath("3ds2lms") + "' -i three.3ds -o car && '" +
                                   ProgramPath("lumra") + "' -i car.lms -r 8 6 -ppm",
                               dir_);
    // The shell starts the renderer only after a status of 0, so a 0 here and the image below show
    // that both programs succeeded.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(FileExists(dir_ + "/car.ppm"));
}

// A model too small for the six decimals of the scene files is refused, with
// status 1 and nothing written; a little above 1e-4 it converts and renders.
TEST_F(ConverterRun, ModelsTooSmallToWriteAreRefused) {
    // The sizes are the smallest positive float, a model with no extent, one just under the limit
    // and one above it. The last must stay last: it writes small.lms and small.inc, which the
    // refused sizes check to be absent.
    for (float side : {1.4e-45f, 0.0f, 5e-5f, 2e-4f}) {
        SCOPED_TRACE(side);
        WriteFile(dir_ + "/small.3ds",
                  File({Object("speck", {TriMesh({Vertices({0, 0, 0, side, 0, 0, 0, side, 0}),
                                                  Faces({0, 1, 2})})})}));
        RunResult run = RunCommand("'" + ProgramPath("3ds2lms") + "' -i small.3ds && '" +
                                       ProgramPath("lumra") + "' -i small.lms -r 8 6 -ppm",
                                   dir_);
        if (side < 1e-4f) {
            // The renderer is not started after a refusal, so this status is the converter's own.
            EXPECT_EQ(run.status, 1);
            char message[200];
            std::snprintf(message, sizeof message,
                          " The model is too small to write: its largest side is %g, below "
                          "0.0001 (scene files keep six decimals). Scale it up in the modelling "
                          "program.\n",
                          double(side));
            // The size appears as %g prints the float once widened to double: 1.4e-45f reads
            // 1.4013e-45.
            EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
            EXPECT_FALSE(FileExists(dir_ + "/small.lms"));
            EXPECT_FALSE(FileExists(dir_ + "/small.inc"));
        } else {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_TRUE(FileExists(dir_ + "/small.ppm"));
        }
    }
}

// A file that cannot be written ends with 1: a folder that does not exist,
// or a full disk.
TEST_F(ConverterRun, UnwritableOutputEndsWithStatusOne) {
    WriteModel();
    RunResult run = Run("-i three.3ds -o nofolder/car");
    EXPECT_EQ(run.status, 1);
    // A failure on the parameters file does not stop the attempt at the objects file, so both
    // errors are reported, in this order.
    EXPECT_NE(run.output.find("There was an error when opening the file: nofolder/car.lms\n"
                              "There was an error when opening the file: nofolder/car.inc\n"),
              std::string::npos);
    // The model has two faces, but none is counted when the objects file could not be opened.
    EXPECT_NE(run.output.find("    Number of faces:\t\t0\n"), std::string::npos);

    // A full disk (here: no file may grow): the files already there keep
    // their bytes, and no temporary file is left.
    WriteFile(dir_ + "/full.lms", "old scene");
    WriteFile(dir_ + "/full.inc", "old objects");
    // (The limit holds for the converter only; its output goes through a pipe.)
    RunResult full = RunCommand("(trap '' XFSZ; ulimit -f 0; '" + ProgramPath("3ds2lms") +
                                    "' -i three.3ds -o full; echo \"status=$?\") | cat",
                                dir_);
    // The status is read from the echoed line because the pipeline itself ends with that of cat.
    // Ignoring XFSZ matters as well: the signal would otherwise kill the converter at its first
    // write over the limit, where an ignored one turns the write into an error it can report.
    EXPECT_NE(full.output.find("status=1\n"), std::string::npos) << full.output;
    EXPECT_NE(full.output.find("There was an error when writing the file: full.lms\n"),
              std::string::npos)
        << full.output;
    EXPECT_NE(full.output.find("There was an error when writing the file: full.inc\n"),
              std::string::npos)
        << full.output;
    EXPECT_EQ(ReadFile(dir_ + "/full.lms"), "old scene");
    EXPECT_EQ(ReadFile(dir_ + "/full.inc"), "old objects");
    // Lists the names that begin with a dot, none of which may remain. grep fails when it finds
    // nothing, hence the "|| true".
    EXPECT_EQ(RunCommand("ls -A | grep '^[.]' || true", dir_).output, "");
}

// Output names that are symbolic links are replaced; the files they point
// to keep their bytes.
TEST_F(ConverterRun, LinkedOutputsAreReplacedNotFollowed) {
    WriteModel();
    WriteFile(dir_ + "/target", "keep");
    // Both names link to the same file, so writing through either one would change its "keep".
    ASSERT_EQ(symlink("target", (dir_ + "/car.lms").c_str()), 0);
    ASSERT_EQ(symlink("target", (dir_ + "/car.inc").c_str()), 0);
    ASSERT_EQ(Run("-i three.3ds -o car").status, 0);
    EXPECT_EQ(ReadFile(dir_ + "/target"), "keep");
    // Read under their own names, the outputs hold the new scene and its triangles, so the
    // conversion did write them and did not merely leave the links alone.
    EXPECT_NE(ReadFile(dir_ + "/car.lms").find("include \"car.inc\""), std::string::npos);
    EXPECT_NE(ReadFile(dir_ + "/car.inc").find("triangle"), std::string::npos);
}

}  // namespace
