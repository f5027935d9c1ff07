// The built converter on every real 3DS model of the tests.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/test_support.h"

namespace {

// Runs the 3ds2lms program on each model in a table and checks its exit status, its printed
// statistics and the two scene files it writes. Each table row becomes one parameterized test that
// works in a temporary directory. The counts of a row are used twice: in the exact statistics
// text, and as the number of lines with a given prefix in scene.inc and scene.lms. A model that
// can't be found fails its test, unless its row is marked optional, which skips it.
struct RealModel {
    const char* file;
    // The rows fill the fields by position. An optional row must therefore spell out absentMaps as
    // 0, since a lone true after the faces would silently become absentMaps = 1.
    int cameras, lights, materials, objects, faces;
    int absentMaps = 0;     // texture maps named whose pictures the test data lacks
    bool optional = false;  // kept out of the repository
};

// Objects include camera and light objects; mp5_sil.3ds loses its only
// material (the first child of the editor chunk is passed over).
const RealModel kModels[] = {
    {"CameraRollAnim.3ds", 1, 0, 0, 2, 12},
    {"CameraRollAnimWithChildObject.3ds", 1, 0, 0, 3, 24},
    {"RotatingCube.3DS", 0, 0, 0, 1, 12},
    {"cube_with_diffuse_texture.3DS", 0, 0, 1, 1, 12, 1},
    {"cubes_with_alpha.3DS", 0, 0, 5, 5, 60, 1},
    {"fels.3ds", 0, 0, 1, 1, 768},
    {"test1.3ds", 0, 0, 3, 9, 108, 3},
    {"cart_wheel.3DS", 0, 0, 2, 13, 1400},
    {"mp5_sil.3ds", 0, 0, 0, 1, 366},
    {"jeep1.3ds", 0, 0, 1, 7, 2032, 1},
    {"pyramob.3DS", 1, 3, 1, 5, 31460, 0, true},
    {"iflamigm.3ds", 0, 0, 4, 33, 12862, 0, true},
};

// Tests the prefix only where a line begins: "ab\ncab\nabc" with prefix "ab" gives 2. Empty text
// gives 0.
int CountLinesStartingWith(const std::string& text, const std::string& prefix) {
    int count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text.compare(pos, prefix.size(), prefix) == 0) count++;
        size_t next = text.find('\n', pos);
        // A last line without a newline has already been counted here.
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return count;
}

class ConvertRealModel : public testing::TestWithParam<RealModel> {};

TEST_P(ConvertRealModel, WritesBothFilesAndItsStatistics) {
    const RealModel& m = GetParam();
    std::string input = Model3dsPath(m.file);
    if (input.empty() && m.optional) GTEST_SKIP() << MissingModel3ds(m.file);
    ASSERT_FALSE(input.empty()) << m.file << " is missing from " << RepoDataDir();
    std::string dir = MakeTempDir();
    // The relative name out/scene matters: the include line checked in scene.lms repeats it.
    RunResult run = RunCommand(
        "mkdir out && '" + ProgramPath("3ds2lms") + "' -i '" + input + "' -o out/scene", dir);
    EXPECT_EQ(run.status, 0);
    std::string expected = "\n Scene statistics for " + input + "\n" +
                           "    Number of cameras:\t\t" + std::to_string(m.cameras) + "\n" +
                           "    Number of lights:\t\t" + std::to_string(m.lights) + "\n" +
                           "    Number of materials:\t" + std::to_string(m.materials) + "\n" +
                           "    Number of objects:\t\t" + std::to_string(m.objects) + "\n" +
                           "    Number of faces:\t\t" + std::to_string(m.faces) + "\n";
    // Without this check a shorter output would wrap the unsigned subtraction below, and substr
    // would throw.
    ASSERT_GE(run.output.size(), expected.size());
    // Only the tail is compared, because warnings may come before the statistics.
    EXPECT_EQ(run.output.substr(run.output.size() - expected.size()), expected);
    // The only warnings: one for each map whose picture is absent.
    EXPECT_EQ(CountLinesStartingWith(run.output, " Warning: the texture "), m.absentMaps);
    // The shorter prefix also catches other warnings, so equal counts mean there were none.
    EXPECT_EQ(CountLinesStartingWith(run.output, " Warning"), m.absentMaps) << run.output;

    std::string objects = ReadFile(dir + "/out/scene.inc");
    EXPECT_EQ(CountLinesStartingWith(objects, "surface{color "), m.objects);
    EXPECT_EQ(CountLinesStartingWith(objects, "smooth_triangle {vertex <"), m.faces);
    EXPECT_EQ(objects.find("nan"), std::string::npos);
    std::string parameters = ReadFile(dir + "/out/scene.lms");
    // One camera line is expected beyond those of the model, so CameraRollAnim.3ds needs two.
    EXPECT_EQ(CountLinesStartingWith(parameters, "camera"), 1 + m.cameras);
    // A model without lights gets the key and the fill light.
    EXPECT_EQ(CountLinesStartingWith(parameters, "light"), m.lights > 0 ? m.lights : 2);
    EXPECT_EQ(parameters.find("[No light in the model") != std::string::npos, m.lights == 0);
    EXPECT_NE(parameters.find("\ninclude \"out/scene.inc\"\n"), std::string::npos);
    EXPECT_EQ(parameters.find("nan"), std::string::npos);
    RunCommand("rm -rf '" + dir + "'");
}

INSTANTIATE_TEST_SUITE_P(Shared, ConvertRealModel, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<RealModel>& info) {
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 // GoogleTest accepts only letters, digits and underscores here,
                                 // so test1.3ds becomes test1_3ds. Names must stay distinct after
                                 // this replacement.
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
