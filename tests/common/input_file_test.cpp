/*
 * Checks that opening and reading input files respects file type and a size limit taken from an
 * environment variable. InputLimitScope sets that variable for the rest of a block, and TryOpen
 * reduces an open to a success flag and the text it printed, which the tests compare with exact
 * messages. The variable belongs to the whole process, so a scope must be in place before the
 * calls it governs. Size is checked at the open and again during the read, because a file can grow
 * in between.
 */
#include "common/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Sets LUMRA_MAX_INPUT_MB for one test and puts the old value back.
class InputLimitScope {
  public:
    explicit InputLimitScope(const char* value) {
        // The old value is copied before the variable changes, since setenv and unsetenv may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv("LUMRA_MAX_INPUT_MB")) old_ = old, had_ = true;
        if (value != nullptr)
            setenv("LUMRA_MAX_INPUT_MB", value, 1);
        else
            unsetenv("LUMRA_MAX_INPUT_MB");
    }
    ~InputLimitScope() {
        if (had_)
            setenv("LUMRA_MAX_INPUT_MB", old_.c_str(), 1);
        else
            unsetenv("LUMRA_MAX_INPUT_MB");
    }

  private:
    std::string old_;
    // Tells a variable that was set to an empty string from one that was unset; old_ is empty in
    // both cases, but they are restored differently.
    bool had_ = false;
};

// What OpenInputFile printed and whether it opened the file.
std::pair<bool, std::string> TryOpen(const std::string& path) {
    TextSink messages;
    std::FILE* file = OpenInputFile(messages.stream(), path.c_str());
    const bool opened = file != nullptr;
    if (file) std::fclose(file);
    return {opened, messages.Text()};
}

// A refused file is told apart from a missing one, so that callers add no
// "not found" line after the refusal's own.
TEST(InputFile, RefusedIsToldApartFromMissing) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/plain.txt", "x");
    const struct {
        std::string path;
        bool opened, refused;
    } cases[] = {
        {dir + "/plain.txt", true, false},
        {dir + "/none.txt", false, false},
        {dir, false, true},
        {"/dev/zero", false, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the check below passes only if the
        // call writes the flag in every case, success included.
        bool refused = !c.refused;
        TextSink messages;
        std::FILE* file = OpenInputFile(messages.stream(), c.path.c_str(), &refused);
        EXPECT_EQ(file != nullptr, c.opened) << c.path;
        if (file) std::fclose(file);
        EXPECT_EQ(refused, c.refused) << c.path << messages.Text();
        // Only a refusal has a line of its own.
        EXPECT_EQ(messages.Text().empty(), !c.refused) << c.path;
    }
}

TEST(InputFile, LimitComesFromTheEnvironmentOrIsOneGigabyte) {
    // A whole positive number is taken as megabytes: "5" gives 5 << 20 = 5242880 bytes. Unset,
    // empty, zero, negative, trailing text and a number too large for 64 bits all fall back to
    // 1024, which is 1073741824 bytes.
    const struct {
        const char* value;
        std::uint64_t megabytes;
    } cases[] = {{nullptr, 1024},
                 {"5", 5},
                 {"0", 1024},
                 {"-3", 1024},
                 {"12x", 1024},
                 {"", 1024},
                 {"99999999999999999999", 1024}};
    for (const auto& c : cases) {
        InputLimitScope scope(c.value);
        EXPECT_EQ(InputLimit(), c.megabytes << 20) << (c.value ? c.value : "(unset)");
    }
}

TEST(InputFile, OnlyRegularFilesWithinTheLimitAreOpened) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/small.lms", "camera {}");
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    // Two mebibytes and one byte, mostly a hole.
    WriteFile(dir + "/big.3ds", "x");
    ASSERT_EQ(truncate((dir + "/big.3ds").c_str(), (2 << 20) + 1), 0);
    InputLimitScope scope("2");

    EXPECT_EQ(TryOpen(dir + "/small.lms"), std::make_pair(true, std::string()));
    EXPECT_EQ(TryOpen(dir + "/missing.lms"), std::make_pair(false, std::string()));
    const auto start = std::chrono::steady_clock::now();
    for (std::string device :
         {dir, dir + "/pipe", std::string("/dev/zero"), std::string("/dev/urandom")}) {
        EXPECT_EQ(TryOpen(device),
                  std::make_pair(false, "\n " + device + " is not a regular file\n"));
    }
    // A pipe without a writer does not block the open.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(TryOpen(dir + "/big.3ds"),
              std::make_pair(
                  false, "\n " + dir +
                             "/big.3ds is larger than 2 MB (set LUMRA_MAX_INPUT_MB to read it)\n"));
    // Exactly 2 << 20 = 2097152 bytes is still accepted, so the limit is inclusive: one byte more
    // was refused above.
    ASSERT_EQ(truncate((dir + "/big.3ds").c_str(), 2 << 20), 0);
    EXPECT_TRUE(TryOpen(dir + "/big.3ds").first);
}

TEST(InputFile, ReadStopsAtTheLimitWhenTheFileGrew) {
    std::string dir = MakeTempDir();
    std::string path = dir + "/model.3ds";
    WriteFile(path, std::string(1000, 'a'));
    InputLimitScope scope("1");
    TextSink quiet;
    std::FILE* file = OpenInputFile(quiet.stream(), path.c_str());
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(ReadInputFile(quiet.stream(), file, path.c_str(), bytes));
    EXPECT_EQ(bytes.size(), 1000u);
    std::fclose(file);

    // Opened when small, grown past the limit before the read.
    file = OpenInputFile(quiet.stream(), path.c_str());
    ASSERT_NE(file, nullptr);
    // Truncating by path changes the same file the open stream refers to, so the read meets
    // 1048586 bytes against a limit of 1048576.
    ASSERT_EQ(truncate(path.c_str(), (1 << 20) + 10), 0);
    TextSink messages;
    EXPECT_FALSE(ReadInputFile(messages.stream(), file, path.c_str(), bytes));
    EXPECT_EQ(messages.Text(),
              "\n " + path + " is larger than 1 MB (set LUMRA_MAX_INPUT_MB to read it)\n");
    // The vector still held the 1000 bytes of the first read, so this shows that a failed read
    // leaves no old or partial data behind.
    EXPECT_TRUE(bytes.empty());
    std::fclose(file);
    EXPECT_EQ(quiet.Text(), "");
}

}  // namespace
