// Inputs that are no regular file, or too large, or that need more memory
// than the process may have: each ends the program at once with a message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/chunk_writer3ds.h"
#include "support/test_support.h"

namespace {

struct TimedRun {
    RunResult result;
    double seconds;
};

TimedRun Timed(const std::string& command, const std::string& dir) {
    const auto start = std::chrono::steady_clock::now();
    RunResult r = RunCommand(command, dir);
    return {r, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

TEST(BoundedInput, DevicesAndFoldersAreRefusedAtOnceByEveryReader) {
    std::string dir = MakeTempDir();
    ASSERT_EQ(symlink("/dev/urandom", (dir + "/urandom.3ds").c_str()), 0);
    ASSERT_EQ(symlink("/dev/urandom", (dir + "/urandom.obj").c_str()), 0);
    WriteFile(dir + "/device.txt", "{ input_name \"urandom.3ds\" }");
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.inc").c_str()), 0);
    WriteFile(dir + "/include.lms", "include \"zero.inc\"\n");
    const struct {
        std::string command;
        std::string refused;  // the path the message names
        int status;
    } cases[] = {
        {ProgramPath("3ds2lms") + " -i /dev/urandom", "/dev/urandom", 1},
        {ProgramPath("3ds2lms") + " -i /dev/zero", "/dev/zero", 1},
        {ProgramPath("3ds2lms") + " -i " + dir, dir, 1},
        {ProgramPath("lumra") + " -i /dev/zero", "/dev/zero", 255},
        {ProgramPath("lumra") + " -i include.lms", "zero.inc", 255},
        {ProgramPath("lumra") + " -3ds /dev/urandom", "/dev/urandom", 255},
        // A model that cannot be read ends with 1, in every format.
        {ProgramPath("lumra") + " -3ds device.txt", "urandom.3ds", 1},
        {ProgramPath("lumra") + " urandom.3ds", "urandom.3ds", 1},
        {ProgramPath("lumra") + " urandom.obj", "urandom.obj", 1},
        {ProgramPath("3ds2lms") + " -i urandom.obj", "urandom.obj", 1},
    };
    for (const auto& c : cases) {
        TimedRun run = Timed(c.command, dir);
        EXPECT_LT(run.seconds, kSanitized ? 5.0 : 1.0) << c.command;
        EXPECT_EQ(run.result.status, c.status) << c.command;
        EXPECT_NE(run.result.output.find("\n " + c.refused + " is not a regular file\n"),
                  std::string::npos)
            << c.command << "\n"
            << run.result.output;
        // Refused, not missing: no line says the file cannot be found.
        EXPECT_EQ(run.result.output.find("Unable to find the file"), std::string::npos)
            << c.command << "\n"
            << run.result.output;
        EXPECT_EQ(run.result.output.find("Unable to read the model"), std::string::npos)
            << c.command << "\n"
            << run.result.output;
    }
}

TEST(BoundedInput, FilesLargerThanTheLimitAreRefusedNamingThem) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/big.3ds", "MM");
    ASSERT_EQ(truncate((dir + "/big.3ds").c_str(), 3 << 20), 0);
    WriteFile(dir + "/big.lms", "");
    ASSERT_EQ(truncate((dir + "/big.lms").c_str(), 3 << 20), 0);
    const std::string limit = "LUMRA_MAX_INPUT_MB=2 ";
    const std::string message = " is larger than 2 MB (set LUMRA_MAX_INPUT_MB to read it)\n";

    RunResult r = RunCommand(limit + ProgramPath("3ds2lms") + " -i big.3ds", dir);
    EXPECT_NE(r.output.find("\n big.3ds" + message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Unable to find the file"), std::string::npos) << r.output;
    r = RunCommand(limit + ProgramPath("lumra") + " -i big.lms", dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.output.find("\n big.lms" + message), std::string::npos) << r.output;
    // A larger limit lets the same file through to the reader.
    r = RunCommand("LUMRA_MAX_INPUT_MB=4 " + ProgramPath("lumra") + " -i big.lms", dir);
    EXPECT_EQ(r.output.find(message), std::string::npos) << r.output;
}

// A model whose chunks nest 60,000 deep (360 KB) is read up to the nesting
// limit by the converter and by the renderer, with the reader's warning.
TEST(BoundedInput, DeeplyNestedModelsAreReadUpToTheNestingLimit) {
    using namespace test3ds;
    std::string dir = MakeTempDir();
    Chunk triangle =
        Object("first", {TriMesh({Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}), Faces({0, 1, 2})})});
    WriteFile(dir + "/deep.3ds",
              File({triangle, Chunk(0x4000, Str("deep") + NestedBytes(0x4100, 60000))}));
    WriteFile(dir + "/deep.txt", "{ input_name \"deep.3ds\" resolution 8 6 output_name \"deep\" }");
    const std::string warning =
        "\n Warning: deep.3ds nests its chunks more than 64 deep; the rest of it was ignored\n";
    for (const std::string& command : {ProgramPath("3ds2lms") + " -i deep.3ds -o deep",
                                       ProgramPath("lumra") + " -3ds deep.txt"}) {
        RunResult r = RunCommand(command, dir);
        EXPECT_EQ(r.status, 0) << command << "\n" << r.output << r.errors;
        EXPECT_NE(r.output.find(warning), std::string::npos) << command << "\n" << r.output;
    }
    EXPECT_NE(ReadFile(dir + "/deep.inc").find("smooth_triangle {"), std::string::npos);
    EXPECT_TRUE(FileExists(dir + "/deep.tga"));
}

// A 3DS file of a gigabyte (a hole on disk) read under an address-space
// limit of 300 MB: the allocation fails and the program says so.
TEST(BoundedInput, OutOfMemoryEndsWithAMessageAndAnErrorStatus) {
    if (kSanitized) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    std::string dir = MakeTempDir();
    WriteFile(dir + "/huge.3ds", "MM");
    ASSERT_EQ(truncate((dir + "/huge.3ds").c_str(), 1000ll << 20), 0);
    WriteFile(dir + "/huge.txt", "{ input_name \"huge.3ds\" }");
    const std::string limited = "ulimit -v 307200; ";

    RunResult r = RunCommand(limited + ProgramPath("3ds2lms") + " -i huge.3ds", dir);
    EXPECT_EQ(r.status, 1) << r.output << r.errors;
    EXPECT_NE(r.output.find("\n Not enough memory to go on.\n"), std::string::npos) << r.output;
    r = RunCommand(limited + ProgramPath("lumra") + " -3ds huge.txt", dir);
    EXPECT_EQ(r.status, 1) << r.output << r.errors;
    EXPECT_NE(r.errors.find("LUMRA is out of memory..."), std::string::npos) << r.errors;
}

}  // namespace
