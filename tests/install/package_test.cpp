// The Debian package: built by cpack, it depends on the libraries the
// programs link, holds the programs, pages, documents and examples, and its
// programs render the examples from outside the source tree. Also the
// uninstall script that `make uninstall` runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "man_pages.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kPrograms[] = {"lumra", "3ds2lms", "gl3ds2lms"};

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::set<std::string> Words(const std::string& text, const char* separators) {
    std::set<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
        std::size_t end = text.find_first_of(separators, at);
        words.insert(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// The Debian packages that hold the shared libraries `binary` names as
// NEEDED, found through ldd and one dpkg -S over each library's path with
// and without /usr (a package may list it under /lib or /usr/lib).
std::set<std::string> LinkedPackages(const std::string& binary) {
    const std::string script = "b=" + Quote(binary) +
                               "; set --; for lib in $(readelf -d \"$b\" | sed -n 's/.*Shared "
                               "library: \\[\\(.*\\)\\]/\\1/p'); do"
                               "  path=$(ldd \"$b\" | awk -v n=\"$lib\" '$1 == n { print $3 }');"
                               "  real=$(readlink -f \"$path\");"
                               "  set -- \"$@\" \"$path\" \"$real\" \"${real#/usr}\" \"/usr$real\";"
                               " done; dpkg -S \"$@\" 2>/dev/null | sed 's/[:,].*//' | sort -u";
    RunResult run = RunCommand(script);
    return Words(run.output, "\n");
}

class PackageTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempDir(); }
    void TearDown() override { fs::remove_all(dir_); }

    // Builds the package from the current build into a folder of its own.
    std::string BuildPackage() {
        RunResult run = RunCommand(Quote(LUMRA_CPACK) + " -G DEB --config " +
                                   Quote(std::string(LUMRA_BUILD_DIR) + "/CPackConfig.cmake") +
                                   " -B " + Quote(dir_ + "/package"));
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        for (const auto& entry : fs::directory_iterator(dir_ + "/package")) {
            if (entry.path().extension() == ".deb") return entry.path();
        }
        ADD_FAILURE() << "cpack made no .deb:\n" << run.output;
        return "";
    }

    std::string dir_;
};

TEST_F(PackageTest, InstallsAndRendersTheExamplesFromAnotherFolder) {
    std::string deb = BuildPackage();
    ASSERT_FALSE(deb.empty());

    // Depends: every library the programs link, by its Debian package name.
    std::string depends = RunCommand("dpkg-deb -f " + Quote(deb) + " Depends").output;
    // "libc6 (>= 2.34), libglu1-mesa | libglu1, ...": each alternative counts.
    std::set<std::string> declared;
    for (const std::string& entry : Words(depends, ",|\n")) {
        std::size_t name = entry.find_first_not_of(' ');
        declared.insert(entry.substr(name, entry.find_first_of(" (", name) - name));
    }
    for (const char* program : kPrograms) {
        std::set<std::string> linked = LinkedPackages(ProgramPath(program));
        EXPECT_GE(linked.size(), 3u) << program;
        for (const std::string& package : linked) {
            EXPECT_EQ(declared.count(package), 1u)
                << program << " links a library of " << package << ", not in Depends: " << depends;
        }
    }
    // lumra loads SDL only when it opens a window; the linker cannot see
    // that, so the package has to name it itself.
    for (const std::string& package : Words(
             RunCommand("dpkg -S 'libSDL2-2.0.so.0' | sed 's/[:,].*//' | sort -u").output, "\n")) {
        EXPECT_EQ(declared.count(package), 1u) << package << " not in Depends: " << depends;
    }

    std::string root = dir_ + "/root";
    RunResult unpack = RunCommand("dpkg -x " + Quote(deb) + " " + Quote(root));
    ASSERT_EQ(unpack.status, 0) << unpack.errors;
    std::string bin = root + "/usr/bin/", share = root + "/usr/share/";
    for (const char* file : {"doc/lumra/scene-language.md", "doc/lumra/README.md"}) {
        EXPECT_TRUE(FileExists(share + file)) << file;
    }
    for (const ManualPage& page : ManualPages()) {
        std::string name = page.file;
        std::string installed =
            share + "man/man" + name.substr(name.size() - 1) + "/" + name + ".gz";
        ASSERT_TRUE(FileExists(installed)) << installed;
        EXPECT_EQ(PageWarnings(installed), "") << installed;
    }
    // The converter and the previewer start (their libraries resolve) and
    // print their usage.
    for (const char* program : {"3ds2lms", "gl3ds2lms"}) {
        RunResult run = RunCommand(Quote(bin + program));
        EXPECT_EQ(run.status, 255) << program;
        EXPECT_NE(run.output.find(std::string(" Usage: ") + program), std::string::npos)
            << run.output;
    }

    // Every example is installed and renders with the installed lumra, named
    // by its full path from a folder of its own and by its plain name from
    // inside the examples folder (the includes are found next to the
    // example), the same picture as the built lumra in the source tree.
    std::string examples = share + "lumra/examples/";
    std::string work = dir_ + "/work";
    fs::create_directory(work);
    int rendered = 0;
    for (const auto& entry : fs::directory_iterator(SourcePath("examples"))) {
        std::string name = entry.path().filename();
        SCOPED_TRACE(name);
        ASSERT_TRUE(FileExists(examples + name));
        EXPECT_EQ(ReadFile(examples + name), ReadFile(entry.path()));
        if (entry.path().extension() != ".lms") continue;
        std::string stem = entry.path().stem();
        const std::string options = " -r 80 60 -ppm -o ";
        RunResult run = RunCommand(
            Quote(bin + "lumra") + " -i " + Quote(examples + name) + options + Quote(stem), work);
        ASSERT_EQ(run.status, 0) << run.output;
        RunResult inside = RunCommand(
            Quote(bin + "lumra") + " -i " + name + options + Quote(work + "/inside-" + stem),
            examples);
        ASSERT_EQ(inside.status, 0) << inside.output;
        RunResult reference = RunCommand(Quote(ProgramPath("lumra")) + " -i examples/" + name +
                                             options + Quote(work + "/built-" + stem),
                                         SourcePath(""));
        ASSERT_EQ(reference.status, 0) << reference.output;
        std::string picture = ReadFile(work + "/" + stem + ".ppm");
        EXPECT_GT(picture.size(), 80u * 60 * 3);
        EXPECT_TRUE(picture == ReadFile(work + "/built-" + stem + ".ppm"));
        EXPECT_TRUE(picture == ReadFile(work + "/inside-" + stem + ".ppm"));
        ++rendered;
    }
    EXPECT_GE(rendered, 3);
}

// `make uninstall` removes the listed files and the package's own folders,
// and leaves shared folders and files it did not install.
TEST(Uninstall, RemovesListedFilesAndThePackageFolders) {
    // Installed with DESTDIR=dir: the manifest names the files without it.
    std::string dir = MakeTempDir();
    std::string prefix = dir + "/usr";
    const std::vector<std::string> installed = {
        "bin/lumra",
        "share/man/man1/lumra.1.gz",
        "share/doc/lumra/README.md",
        "share/lumra/examples/shapes.lms",
        "share/lumra/examples/tent.inc",
    };
    std::string manifest;
    for (const std::string& file : installed) {
        fs::create_directories(fs::path(prefix + "/" + file).parent_path());
        WriteFile(prefix + "/" + file, "x");
        manifest += "/usr/" + file + "\n";
    }
    WriteFile(prefix + "/bin/other", "not ours");
    WriteFile(dir + "/install_manifest.txt", manifest);

    std::string command = "DESTDIR=" + Quote(dir) + " " + Quote(LUMRA_CMAKE) +
                          " -DMANIFEST=" + Quote(dir + "/install_manifest.txt") + " -P " +
                          Quote(SourcePath("cmake/uninstall.cmake"));
    RunResult run = RunCommand(command);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    for (const std::string& file : installed) EXPECT_FALSE(FileExists(prefix + "/" + file)) << file;
    for (const char* gone : {"share/lumra", "share/doc/lumra"})
        EXPECT_FALSE(FileExists(prefix + "/" + gone)) << gone;
    for (const char* kept : {"bin/other", "share/man/man1", "share/doc"})
        EXPECT_TRUE(FileExists(prefix + "/" + kept)) << kept;

    // Without a manifest there is nothing to go by: say so and fail.
    fs::remove(dir + "/install_manifest.txt");
    run = RunCommand(command);
    EXPECT_NE(run.status, 0);
    EXPECT_NE((run.output + run.errors).find("Nothing to uninstall"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
