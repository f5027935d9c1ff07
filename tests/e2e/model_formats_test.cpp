// Models of any format through the programs: lumra's model mode, and the
// files that cannot be read, in every program and route.
#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/test_support.h"

namespace {

std::string Models() { return SourcePath("tests/data/models"); }

std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::string& path) {
    std::string bytes = ReadFile(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&bytes](size_t at) {
        return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
               int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
    };
    return {word(16), word(20)};
}

class ModelFormats : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override { RunCommand("rm -rf '" + dir_ + "'"); }
    RunResult Lumra(const std::string& args) {
        return RunCommand("'" + ProgramPath("lumra") + "' " + args, dir_);
    }
    std::string dir_;
};

// `lumra dir/model.off` renders a 640 x 480 PNG named after the model in the
// working folder, with the fitted view and the added lights.
TEST_F(ModelFormats, LumraRendersAModelFile) {
    if (!FileExists(Models() + "/SOURCES.md")) GTEST_SKIP() << "tests/data/models is absent";
    RunResult run = Lumra("'" + Models() + "/off/tetrahedron.off' -t 2");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" View: fitted to the bounds"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Lights: added"), std::string::npos) << run.output;
    EXPECT_EQ(PngSize(dir_ + "/tetrahedron.png"), std::make_pair(640, 480));

    // -i, and the options still apply; the model's own camera and light.
    run = Lumra("-i '" + Models() + "/dae/tall_box_zup.dae' -r 40 30 -ppm -o box");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" View: camera 0 of the model"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Lights: the model's 1"), std::string::npos) << run.output;
    EXPECT_TRUE(FileExists(dir_ + "/box.ppm"));

    // -up turns the model: the tetrahedron's bounds follow.
    run = Lumra("'" + Models() + "/off/tetrahedron.off' -up z -r 8 6 -o z");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(FileExists(dir_ + "/z.png"));
    run = Lumra("'" + Models() + "/off/tetrahedron.off' -up w");
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.output.find("The up axis must be x, y or z: w"), std::string::npos);
}

// A model that cannot be read: one line naming it and the reason, status 1,
// nothing written, in every program and route.
TEST_F(ModelFormats, BadModelsEndWithOneLine) {
    WriteFile(dir_ + "/points.ply",
              "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
              "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n");
    WriteFile(dir_ + "/junk.fbx", "no FBX here");
    WriteFile(dir_ + "/empty.3ds", std::string("\x4d\x4d\x06\x00\x00\x00", 6));
    struct Case {
        const char* file;
        const char* line;
    };
    const Case cases[] = {
        {"points.ply", " Unable to read the model points.ply: the file holds no triangles\n"},
        {"junk.fbx", " Unable to read the model junk.fbx: "},
        {"absent.glb", " Unable to read the model absent.glb: the file does not exist\n"},
        {"empty.3ds", " Unable to read the model empty.3ds: it holds no triangles\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = c.file;
        WriteFile(dir_ + "/set.txt", "{ input_name \"" + file + "\" }\n");
        const std::set<std::string> before = Listing(dir_);
        const std::string routes[] = {
            "'" + ProgramPath("3ds2lms") + "' -i " + file + " -o out",
            "'" + ProgramPath("lumra") + "' " + file,
            "'" + ProgramPath("lumra") + "' -i " + file + " -o out",
            "'" + ProgramPath("lumra") + "' -3ds set.txt -o out",
        };
        for (const std::string& command : routes) {
            SCOPED_TRACE(command);
            RunResult run = RunCommand(command, dir_);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Unable", run.output.find("Unable") + 1), std::string::npos)
                << run.output;
            EXPECT_EQ(Listing(dir_), before);
        }
    }
}

}  // namespace
