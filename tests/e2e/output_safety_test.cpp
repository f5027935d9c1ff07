// A failed or stopped render never destroys the picture already on disk:
// signals, a full queue, a frame buffer too big for memory, a full disk, two
// runs writing one name and an output name that is a symbolic link. Each
// case also checks that no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const char kOldPicture[] = "the old picture, which must stay\n";

// Spheres and a plane with fuzzy reflection: a few seconds for 800 x 600.
const char kScene[] =
    "camera { position <3 -7 3> look_at <0 0 0.8> up <0 0 1> }\n"
    "settings { background 0.3 0.5 0.8 }\n"
    "light { position <-4 -5 8> color 1 1 1 attenuation_type \"none\" }\n"
    "surface { color 0.9 0.2 0.2 ambient 0.1 diffuse 0.6 specular 0.8 roughness 40\n"
    "          reflection 0.3 reflection_type \"fuzzy\" reflection_samples 6 }\n"
    "sphere { center <-1 0.5 1> radius 1 }\n"
    "surface { color 0.8 0.8 0.7 ambient 0.1 diffuse 0.7 reflection 0.2 }\n"
    "plane { normal <0 0 1> distance 0 }\n";

std::string Lumra() { return "'" + ProgramPath("lumra") + "'"; }

// The hidden names in `dir`: temporary files left behind.
std::string HiddenFiles(const std::string& dir) {
    return RunCommand("ls -A | grep '^\\.' || true", dir).output;
}

class OutputSafety : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeTempDir();
        WriteFile(dir_ + "/scene.lms", kScene);
    }
    void TearDown() override { RunCommand("rm -rf '" + dir_ + "'"); }

    void WriteOld(const std::string& name) { WriteFile(dir_ + "/" + name, kOldPicture); }
    void ExpectOldKept(const std::string& name) {
        EXPECT_EQ(ReadFile(dir_ + "/" + name), kOldPicture) << name;
        EXPECT_EQ(HiddenFiles(dir_), "") << "temporary files left behind";
    }

    std::string dir_;
};

// Starts a large render, waits for its first progress mark and sends
// `signal`; prints the run's status, then the run's output. (A command that
// starts with a background job is put in parentheses: RunCommand puts a
// "cd" before it.)
std::string StopCommand(const std::string& options, const std::string& signal) {
    return "(" + Lumra() + " -i scene.lms -r 3200 2400 -t 2 " + options +
           " > log 2>&1 & pid=$!\n"
           "mark=$(printf '\\342\\226\\222')\n"
           "i=0; until grep -q \"$mark\" log || [ $i -ge 1200 ]; do sleep 0.1; i=$((i+1)); done\n"
           "kill -" +
           signal + " $pid; wait $pid; echo \"status=$?\"; cat log)";
}

TEST_F(OutputSafety, StopSignalKeepsTheOldFileAndSavesTheRowsSoFar) {
    const struct {
        const char* signal;
        const char* status;
    } cases[] = {{"INT", "status=130"}, {"TERM", "status=143"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        WriteOld("out.ppm");
        std::remove((dir_ + "/out.partial.ppm").c_str());
        RunResult run = RunCommand(StopCommand("-ppm -o out", c.signal), dir_);
        ASSERT_NE(run.output.find(c.status), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\n Stopped: the rows rendered so far are in out.partial.ppm\n"),
                  std::string::npos)
            << run.output;
        ExpectOldKept("out.ppm");
        // The rows so far in the output's format, the others black: the top
        // row (the first of the first band) is sky, the bottom row not done.
        const std::string header = "P6\n3200 2400\n255\n";
        const std::string partial = ReadFile(dir_ + "/out.partial.ppm");
        ASSERT_EQ(partial.size(), header.size() + 3200u * 2400 * 3);
        EXPECT_EQ(partial.compare(0, header.size(), header), 0);
        EXPECT_NE(partial.substr(header.size(), 3200 * 3), std::string(3200 * 3, '\0'));
        EXPECT_EQ(partial.substr(partial.size() - 3200 * 3), std::string(3200 * 3, '\0'));
    }
}

TEST_F(OutputSafety, StoppedScreenRenderWritesNoFile) {
    RunResult run =
        RunCommand("export SDL_VIDEODRIVER=dummy; " + StopCommand("-screen", "INT"), dir_);
    ASSERT_NE(run.output.find("status=130"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n Stopped before the end of the render.\n"), std::string::npos);
    EXPECT_EQ(RunCommand("ls -A", dir_).output, "log\nscene.lms\n");
}

// Triangles along the line of sight that no ray meets, with boxes that every
// ray crosses: the smallest queue overflows in a render thread.
TEST_F(OutputSafety, QueueOverflowKeepsTheOldFile) {
    std::string scene =
        "camera { position <0 0 0> look_at <0 1 0> up <0 0 1> }\n"
        "settings { background 0.3 0.5 0.8 }\n"
        "light { position <0 0 0.5> color 1 1 1 }\n"
        "surface { color 0.9 0.2 0.2 diffuse 0.6 }\n";
    unsigned seed = 3;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double y = 1 + (seed >> 16) % 100, length = 1 + (seed >> 8) % 100;
        scene += "triangle { vertex <-1 " + std::to_string(y) + " -0.5> vertex <1 " +
                 std::to_string(y) + " 1.5> vertex <1 " + std::to_string(y + length) + " 1.5> }\n";
    }
    WriteFile(dir_ + "/queue.lms", scene);
    WriteOld("out.png");
    RunResult run = RunCommand(Lumra() + " -i queue.lms -r 40 30 -pqs 101 -png -o out", dir_);
    ASSERT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.errors.find("LUMRA is out of space"), std::string::npos) << run.errors;
    ExpectOldKept("out.png");
}

// The address-space limit leaves no room for 20000 x 20000 pixels.
TEST_F(OutputSafety, FrameBufferTooBigKeepsTheOldFile) {
    if (kSanitized) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    for (const char* type : {"ppm", "tif"}) {
        SCOPED_TRACE(type);
        WriteOld(std::string("out.") + type);
        RunResult run = RunCommand(
            "ulimit -v 307200; " + Lumra() + " -i scene.lms -r 20000 20000 -o out -" + type, dir_);
        EXPECT_EQ(run.status, 255) << run.output;
        EXPECT_NE(
            run.output.find("Memory allocation for the frame buffer of out." + std::string(type)),
            std::string::npos)
            << run.output;
        ExpectOldKept(std::string("out.") + type);
    }
}

// A file size limit (any user) and, for root, a real full disk (a small
// tmpfs): the write fails, the run ends with 255 naming the file.
TEST_F(OutputSafety, FullDiskKeepsTheOldFile) {
    for (const char* type : {"ppm", "png", "tif"}) {
        SCOPED_TRACE(type);
        const std::string name = std::string("out.") + type;
        WriteOld(name);
        RunResult run = RunCommand("trap '' XFSZ; ulimit -f 20; " + Lumra() +
                                       " -i scene.lms -r 400 300 -aan -o out -" + type,
                                   dir_);
        EXPECT_EQ(run.status, 255) << run.output;
        EXPECT_NE(run.output.find("Writing output file " + name + " failed"), std::string::npos)
            << run.output;
        ExpectOldKept(name);
    }
    if (getuid() != 0) GTEST_SKIP() << "the full tmpfs needs root to mount";
    const std::string disk = dir_ + "/disk";
    mkdir(disk.c_str(), 0755);
    if (RunCommand("mount -t tmpfs -o size=64k tmpfs '" + disk + "'").status != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    WriteOld("disk/out.ppm");
    RunResult run = RunCommand(Lumra() + " -i ../scene.lms -r 200 150 -aan -o out -ppm", disk);
    const std::string kept = ReadFile(disk + "/out.ppm");
    const std::string hidden = HiddenFiles(disk);
    RunCommand("umount '" + disk + "'");
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("Writing output file out.ppm failed: No space left on device"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(kept, kOldPicture);
    EXPECT_EQ(hidden, "");
}

// Two runs of different scenes to one name, at the same moment: the file is
// one of the two pictures, whole.
TEST_F(OutputSafety, ConcurrentRunsLeaveOneWholePicture) {
    RunCommand("sed 's/<3 -7 3>/<-3 -7 3>/' scene.lms > other.lms", dir_);
    const std::string size = " -r 400 300 -aan -t 1 -ppm";
    ASSERT_EQ(RunCommand(Lumra() + " -i scene.lms -o a" + size, dir_).status, 0);
    ASSERT_EQ(RunCommand(Lumra() + " -i other.lms -o b" + size, dir_).status, 0);
    const std::string a = ReadFile(dir_ + "/a.ppm"), b = ReadFile(dir_ + "/b.ppm");
    ASSERT_NE(a, b);
    for (int round = 0; round < 3; ++round) {
        RunResult run =
            RunCommand("(" + Lumra() + " -i scene.lms -o shared" + size + " > 1.log & p=$!; " +
                           Lumra() + " -i other.lms -o shared" + size +
                           " > 2.log & q=$!; wait $p; a=$?; wait $q; echo $a $?)",
                       dir_);
        EXPECT_EQ(run.output, "0 0\n");
        const std::string shared = ReadFile(dir_ + "/shared.ppm");
        EXPECT_TRUE(shared == a || shared == b) << "a mixed or cut picture, round " << round;
    }
    EXPECT_EQ(HiddenFiles(dir_), "");
}

// The link itself is replaced; the file it points to keeps its bytes.
TEST_F(OutputSafety, SymbolicLinkOutputIsReplacedNotFollowed) {
    WriteOld("target.ppm");
    ASSERT_EQ(symlink("target.ppm", (dir_ + "/out.ppm").c_str()), 0);
    ASSERT_EQ(RunCommand(Lumra() + " -i scene.lms -r 16 12 -ppm -o out", dir_).status, 0);
    ExpectOldKept("target.ppm");
    struct stat info;
    ASSERT_EQ(lstat((dir_ + "/out.ppm").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadFile(dir_ + "/out.ppm").rfind("P6\n16 12\n255\n", 0), 0u);
}

}  // namespace
