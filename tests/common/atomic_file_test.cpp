// Output files written under a temporary name and renamed into place.
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "support/test_support.h"

namespace {

class AtomicFileTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override { RunCommand("rm -rf '" + dir_ + "'"); }

    std::string Listing() { return RunCommand("ls -A", dir_).output; }
    std::string Path(const std::string& name) { return dir_ + "/" + name; }

    std::string dir_;
};

// While pending, the only new entry is hidden and matches no pattern of the
// final names; the final name keeps its old bytes until the commit.
TEST_F(AtomicFileTest, CommitReplacesTheFileOnlyWhenComplete) {
    WriteFile(Path("out.rows0000-0010.ppm"), "old");
    AtomicFile file;
    ASSERT_TRUE(CreateAtomicFile(file, Path("out.rows0000-0010.ppm").c_str()));
    std::fputs("new picture", file.stream);
    const std::string pending = Listing();
    EXPECT_EQ(ReadFile(Path("out.rows0000-0010.ppm")), "old");
    ASSERT_EQ(pending.rfind(".out.rows0000-0010.ppm.", 0), 0u) << pending;
    EXPECT_EQ(RunCommand("ls out.rows* out.frame* 2>/dev/null", dir_).output,
              "out.rows0000-0010.ppm\n");
    ASSERT_TRUE(CommitAtomicFile(file));
    EXPECT_EQ(ReadFile(Path("out.rows0000-0010.ppm")), "new picture");
    EXPECT_EQ(Listing(), "out.rows0000-0010.ppm\n");
    EXPECT_EQ(file.stream, nullptr);
}

TEST_F(AtomicFileTest, DiscardAndRemovePendingLeaveTheOldFile) {
    WriteFile(Path("a.png"), "old");
    AtomicFile file;
    ASSERT_TRUE(CreateAtomicFile(file, Path("a.png").c_str()));
    std::fputs("half", file.stream);
    DiscardAtomicFile(file);
    EXPECT_EQ(Listing(), "a.png\n");
    EXPECT_EQ(ReadFile(Path("a.png")), "old");
    // What a fatal exit does: the temporary files go, the table stays usable.
    AtomicFile first, second;
    ASSERT_TRUE(CreateAtomicFile(first, Path("a.png").c_str()));
    ASSERT_TRUE(CreateAtomicFile(second, Path("b.png").c_str()));
    RemovePendingAtomicFiles();
    EXPECT_EQ(Listing(), "a.png\n");
    DiscardAtomicFile(first);
    DiscardAtomicFile(second);
}

// A replaced file keeps its permissions; a new one gets what the umask lets
// through, as a file opened by fopen would.
TEST_F(AtomicFileTest, PermissionsOfTheReplacedOrANewFile) {
    WriteFile(Path("kept"), "old");
    chmod(Path("kept").c_str(), 0640);
    const mode_t mask = umask(022);
    for (const char* name : {"kept", "new"}) {
        AtomicFile file;
        ASSERT_TRUE(CreateAtomicFile(file, Path(name).c_str()));
        ASSERT_TRUE(CommitAtomicFile(file));
    }
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat(Path("kept").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(Path("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(AtomicFileTest, SymbolicLinkIsReplacedNotFollowed) {
    WriteFile(Path("target"), "target bytes");
    ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
    AtomicFile file;
    ASSERT_TRUE(CreateAtomicFile(file, Path("link").c_str()));
    std::fputs("new", file.stream);
    ASSERT_TRUE(CommitAtomicFile(file));
    EXPECT_EQ(ReadFile(Path("target")), "target bytes");
    struct stat info;
    ASSERT_EQ(lstat(Path("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadFile(Path("link")), "new");
}

// A folder that takes no file fails at once, with the reason in errno; a
// name of 255 bytes (the usual limit) still gets its temporary file.
TEST_F(AtomicFileTest, FailuresAndLongNames) {
    AtomicFile file;
    EXPECT_FALSE(CreateAtomicFile(file, Path("missing/out.ppm").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(CreateAtomicFile(file, ""));
    EXPECT_EQ(file.stream, nullptr);
    const std::string longName = Path(std::string(251, 'n') + ".ppm");
    ASSERT_TRUE(CreateAtomicFile(file, longName.c_str()));
    ASSERT_TRUE(CommitAtomicFile(file));
    EXPECT_TRUE(FileExists(longName));
    if (getuid() != 0) {
        // An existing file the user may not write stays as it is.
        WriteFile(Path("locked"), "old");
        chmod(Path("locked").c_str(), 0444);
        EXPECT_FALSE(CreateAtomicFile(file, Path("locked").c_str()));
        EXPECT_EQ(errno, EACCES);
    }
}

// A signal removes the pending file and still ends the program as it would.
TEST_F(AtomicFileTest, SignalRemovesThePendingFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string name = Path("out.tif");
    EXPECT_EXIT(
        {
            AtomicFile file;
            if (!CreateAtomicFile(file, name.c_str())) std::_Exit(2);
            RemoveAtomicFilesOnSignals();
            raise(SIGTERM);
            std::_Exit(3);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Listing(), "");
}

}  // namespace
