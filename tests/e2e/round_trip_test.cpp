// Every real 3DS model of the tests goes through the converter and renders with lumra,
// and lumra's own 3DS mode builds the same number of primitives from it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The number lumra prints before building the hierarchy; -1 when absent.
long PrimitiveCount(const std::string& output) {
    const std::string label = "\n Number of primitives:\t\t";
    size_t at = output.find(label);
    if (at == std::string::npos) return -1;
    return std::stol(output.substr(at + label.size()));
}

TEST(RoundTrip, ConvertedModelsRenderAndMatchTheThreeDsMode) {
    std::vector<std::string> models = AllModels3ds();
    ASSERT_FALSE(models.empty());
    std::string dir = MakeTempDir();
    // Output names with a folder must work as well.
    ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
    for (const std::string& path : models) {
        SCOPED_TRACE(path);
        std::string file = path.substr(path.rfind('/') + 1);
        // Scene files name models relatively and the 3DS mode wants a
        // lower-case ".3ds", so each model is linked into the work folder
        // under a plain name.
        std::string stem = file.substr(0, file.size() - 4);
        std::string link = "m" + stem + ".3ds";
        ASSERT_EQ(symlink(path.c_str(), (dir + "/" + link).c_str()), 0);

        RunResult converted =
            RunCommand("'" + ProgramPath("3ds2lms") + "' -i " + link + " -o out/c" + stem, dir);
        ASSERT_EQ(converted.status, 0) << converted.output;

        RunResult rendered = RunCommand("'" + ProgramPath("lumra") + "' -i out/c" + stem +
                                            ".lms -o out/r" + stem + " -ppm -r 16 12",
                                        dir);
        EXPECT_EQ(rendered.status, 0) << rendered.output;
        EXPECT_TRUE(FileExists(dir + "/out/r" + stem + ".ppm"));

        WriteFile(dir + "/s" + stem + ".txt", "{ input_name \"" + link + "\" display 16 12 }\n");
        RunResult direct = RunCommand(
            "'" + ProgramPath("lumra") + "' -3ds s" + stem + ".txt -o out/d" + stem + " -ppm", dir);
        EXPECT_EQ(direct.status, 0) << direct.output;
        EXPECT_EQ(PrimitiveCount(direct.output), PrimitiveCount(rendered.output));
        EXPECT_GE(PrimitiveCount(direct.output), 0);
    }
}

}  // namespace
