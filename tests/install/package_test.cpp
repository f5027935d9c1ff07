// The Debian package: built by cpack, it depends on the libraries the
// programs link, holds the programs, scripts, pages, documents and examples,
// names no path it does not hold, passes lintian, and its programs and
// scripts run from outside the source tree. Also the uninstall script that
// `make uninstall` runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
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

// The package is built once, from the current build, into a folder of its
// own and unpacked there; each test works in a folder of its own.
class PackageTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        packageDir_ = new std::string(MakeTempDir());
        RunResult run = RunCommand(Quote(LUMRA_CPACK) + " -G DEB --config " +
                                   Quote(std::string(LUMRA_BUILD_DIR) + "/CPackConfig.cmake") +
                                   " -B " + Quote(*packageDir_ + "/package"));
        deb_ = new std::string;
        for (const auto& entry : fs::directory_iterator(*packageDir_ + "/package")) {
            if (entry.path().extension() == ".deb") *deb_ = entry.path();
        }
        *packageLog_ = run.output + run.errors;
        if (deb_->empty()) return;
        RunResult unpack = RunCommand("dpkg -x " + Quote(*deb_) + " " + Quote(Root()));
        if (unpack.status != 0) *packageLog_ += unpack.errors;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*packageDir_);
        delete packageDir_;
        delete deb_;
    }
    void SetUp() override {
        ASSERT_FALSE(deb_->empty()) << "cpack made no .deb:\n" << *packageLog_;
        ASSERT_TRUE(FileExists(Root() + "/usr/bin/lumra")) << *packageLog_;
        dir_ = MakeTempDir();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The folder the package is unpacked in, as / on a system that installed it.
    static std::string Root() { return *packageDir_ + "/root"; }

    static std::string* packageDir_;
    static std::string* deb_;
    static std::string* packageLog_;
    std::string dir_;
};
std::string* PackageTest::packageDir_ = nullptr;
std::string* PackageTest::deb_ = nullptr;
std::string* PackageTest::packageLog_ = new std::string;

TEST_F(PackageTest, InstallsAndRendersTheExamplesFromAnotherFolder) {
    const std::string& deb = *deb_;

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

    std::string root = Root();
    std::string bin = root + "/usr/bin/", share = root + "/usr/share/";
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

// The package holds what its README and manual pages speak of: every path
// they name exists in it (a path under /usr/local is the same file after
// `make install`), and they name no folder of the source tree. The scripts,
// their helper and the documents are all there.
TEST_F(PackageTest, HoldsEveryPathItsDocumentsName) {
    std::string usr = Root() + "/usr/";
    for (const char* program : {"bin/lumra-slurm", "bin/lumra-parallel", "lib/lumra/lumra-task"}) {
        EXPECT_NE(fs::status(usr + program).permissions() & fs::perms::others_exec, fs::perms::none)
            << program;
    }
    std::string doc = usr + "share/doc/lumra/";
    EXPECT_EQ(ReadFile(doc + "README.md"), ReadFile(SourcePath("docs/README.installed.md")));
    for (const char* file : {"docs/scene-language.md", "docs/scaling.md", "packaging/copyright"}) {
        EXPECT_EQ(ReadFile(doc + fs::path(file).filename().string()), ReadFile(SourcePath(file)))
            << file;
    }

    std::vector<std::pair<std::string, std::string>> documents = {
        {"README.md", ReadFile(doc + "README.md")}};
    for (const ManualPage& page : ManualPages()) {
        std::string name = page.file;
        std::string installed =
            usr + "share/man/man" + name.substr(name.size() - 1) + "/" + name + ".gz";
        ASSERT_TRUE(FileExists(installed)) << installed;
        EXPECT_EQ(PageWarnings(installed), "") << installed;
        documents.emplace_back(name, RenderedPage(installed));
    }
    const std::regex path("/usr(/local)?((/[A-Za-z0-9_.+-]+)*/?)");
    const std::regex sourceFolder("(^|[\\s`('\"])(build|docs|packaging|scripts|tests)/");
    int named = 0;
    for (const auto& [name, text] : documents) {
        SCOPED_TRACE(name);
        for (std::sregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it) {
            std::string inPackage = "/usr" + (*it)[2].str();
            // A sentence may end right after a path.
            while (inPackage.back() == '.') inPackage.pop_back();
            EXPECT_TRUE(fs::exists(Root() + inPackage)) << (*it)[0] << " is not in the package";
            ++named;
        }
        std::smatch found;
        EXPECT_FALSE(std::regex_search(text, found, sourceFolder))
            << "names the source tree's " << found[0];
    }
    EXPECT_GE(named, 15);
}

// lintian, Debian's package checker, finds no error and no warning (its
// notes, such as the spelling of the programs' own messages, may stay), and
// the changelog's latest entry is the package's version.
TEST_F(PackageTest, PassesLintian) {
    std::string changelog = dir_ + "/changelog";
    RunCommand("zcat " + Quote(Root() + "/usr/share/doc/lumra/changelog.Debian.gz") + " > " +
               Quote(changelog));
    EXPECT_EQ(RunCommand("dpkg-parsechangelog -S Version -l " + Quote(changelog)).output,
              RunCommand("dpkg-deb -f " + Quote(*deb_) + " Version").output);

    if (RunCommand("command -v lintian").status != 0)
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps.sh installs it)";
    RunResult run = RunCommand("lintian " + Quote(*deb_));
    // 0 or 1 (errors found); more means lintian could not check the package.
    ASSERT_LE(run.status, 1) << run.output << run.errors;
    std::istringstream lines(run.output);
    std::string line, complaints;
    while (std::getline(lines, line)) {
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) complaints += line + "\n";
    }
    EXPECT_EQ(complaints, "");
}

// The installed scripts find their helper in /usr/lib/lumra: lumra-slurm
// hands it to sbatch (a stand-in that records its arguments), and
// lumra-parallel renders an installed example in strips with the installed
// lumra on this machine, the same picture as a whole run.
TEST_F(PackageTest, InstalledScriptsFindTheirHelper) {
    std::string bin = Root() + "/usr/bin/";
    std::string task = Root() + "/usr/lib/lumra/lumra-task";
    // Run where the example's includes are found, as the README says.
    std::string data = Root() + "/usr/share/lumra", scene = "examples/shapes.lms";
    WriteFile(dir_ + "/sbatch", "#!/bin/sh\necho \"$@\" >> sbatch.log\necho 42\n");
    fs::permissions(dir_ + "/sbatch", fs::perms::owner_all);
    RunResult slurm = RunCommand("PATH=" + Quote(dir_) + ":$PATH " + Quote(bin + "lumra-slurm") +
                                     " still 2 40 30 " + Quote(scene),
                                 dir_);
    ASSERT_EQ(slurm.status, 0) << slurm.output << slurm.errors;
    std::string submitted = ReadFile(dir_ + "/sbatch.log");
    EXPECT_NE(submitted.find(task + " strip array 2 30 picture "), std::string::npos) << submitted;
    EXPECT_NE(submitted.find(task + " stack 2 30 picture"), std::string::npos) << submitted;

    if (RunCommand("command -v parallel && { command -v pamcat || command -v pnmcat; }").status)
        GTEST_SKIP() << "GNU parallel or netpbm is not installed (scripts/install-deps.sh)";
    RunResult strips =
        RunCommand(Quote(bin + "lumra-parallel") + " -S : --lumra " + Quote(bin + "lumra") +
                       " --out " + Quote(dir_ + "/strips") + " still 3 40 30 " + scene,
                   data);
    ASSERT_EQ(strips.status, 0) << strips.output << strips.errors;
    RunResult whole = RunCommand(
        Quote(bin + "lumra") + " -i " + scene + " -r 40 30 -ppm -o " + Quote(dir_ + "/whole"),
        data);
    ASSERT_EQ(whole.status, 0) << whole.output;
    EXPECT_GT(ReadFile(dir_ + "/whole.ppm").size(), 40u * 30 * 3);
    EXPECT_TRUE(ReadFile(dir_ + "/strips.ppm") == ReadFile(dir_ + "/whole.ppm"));
}

// `make uninstall` removes the listed files and the package's own folders,
// and leaves shared folders and files it did not install.
TEST(Uninstall, RemovesListedFilesAndThePackageFolders) {
    // Installed with DESTDIR=dir: the manifest names the files without it.
    std::string dir = MakeTempDir();
    std::string prefix = dir + "/usr";
    const std::vector<std::string> installed = {
        "bin/lumra",
        "lib/lumra/lumra-task",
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
    for (const char* gone : {"share/lumra", "share/doc/lumra", "lib/lumra"})
        EXPECT_FALSE(FileExists(prefix + "/" + gone)) << gone;
    for (const char* kept : {"bin/other", "share/man/man1", "share/doc", "lib"})
        EXPECT_TRUE(FileExists(prefix + "/" + kept)) << kept;

    // Without a manifest there is nothing to go by: say so and fail.
    fs::remove(dir + "/install_manifest.txt");
    run = RunCommand(command);
    EXPECT_NE(run.status, 0);
    EXPECT_NE((run.output + run.errors).find("Nothing to uninstall"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
