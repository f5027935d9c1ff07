// The manual pages document every option the programs accept and render
// cleanly.
#include "man_pages.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "support/test_support.h"

namespace {

std::string PagePath(const ManualPage& page) { return SourcePath("docs/man/") + page.file; }

// The option spellings a program's own usage text lists: the leading words
// of its option lines ("  -o/--ouput  filename ..." or "  -h, --help ..."),
// so that an option added to the program later is checked too.
std::set<std::string> UsageOptions(const ManualPage& page) {
    std::string path =
        page.script ? SourcePath("scripts/") + page.program : ProgramPath(page.program);
    RunResult run = RunCommand("'" + path + "' --help");
    std::istringstream lines(run.output + run.errors);
    std::set<std::string> options;
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] != '-') continue;
        std::istringstream words(line.substr(start));
        std::string word;
        bool more = true;
        while (more && words >> word) {
            more = word.back() == ',';  // "-h, --help": the next word is a spelling too
            std::istringstream spellings(more ? word.substr(0, word.size() - 1) : word);
            std::string spelling;
            while (std::getline(spellings, spelling, '/')) {
                if (spelling.empty() || spelling[0] != '-') continue;
                // "--jobs=N" or "-t[N]" name the option "--jobs" or "-t".
                options.insert(spelling.substr(0, spelling.find_first_of("=[<")));
            }
        }
    }
    return options;
}

// The lines of a rendered section at its outermost indent: the terms of its
// entries, without their descriptions.
std::string EntryHeadings(const std::string& section) {
    std::istringstream lines(section);
    std::string line, headings;
    std::size_t outermost = std::string::npos;
    while (std::getline(lines, line)) {
        std::size_t indent = line.find_first_not_of(' ');
        if (indent != std::string::npos && indent < outermost) outermost = indent;
    }
    lines.clear();
    lines.seekg(0);
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(' ') == outermost) headings += line + "\n";
    }
    return headings;
}

TEST(ManPages, DocumentEveryOptionOfTheUsageText) {
    // Accepted but missing from today's usage texts.
    const std::vector<std::pair<std::string, std::string>> unlisted = {
        {"lumra", "-pqs"}, {"lumra", "--pqsize"}, {"lumra", "/?"},
        {"3ds2lms", "/?"}, {"gl3ds2lms", "/?"},
    };
    for (const ManualPage& page : ManualPages()) {
        if (*page.program == '\0') continue;
        SCOPED_TRACE(page.file);
        std::set<std::string> options = UsageOptions(page);
        // A usage text that lost its option lines would pass every check below.
        ASSERT_GE(options.size(), page.script ? 3u : 8u)
            << page.program << " --help lists too few options";
        for (const auto& [program, option] : unlisted) {
            if (program == page.program) options.insert(option);
        }
        std::string described = PageSection(RenderedPage(PagePath(page)), "OPTIONS");
        ASSERT_FALSE(described.empty()) << "no OPTIONS section";
        // Each option heads an entry of its own: it stands on a line of the
        // section's outermost indent, not inside another option's text.
        std::string headings = EntryHeadings(described);
        for (const std::string& option : options) {
            EXPECT_TRUE(ContainsWord(described, option))
                << option << " is not in the OPTIONS section";
            EXPECT_TRUE(ContainsWord(headings, option))
                << option << " does not head an entry of the OPTIONS section";
        }
    }
}

TEST(ManPages, HaveTheSectionsAUserLooksFor) {
    for (const ManualPage& page : ManualPages()) {
        SCOPED_TRACE(page.file);
        std::string text = RenderedPage(PagePath(page));
        for (const char* heading :
             {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXAMPLES", "SEE ALSO"}) {
            EXPECT_FALSE(PageSection(text, heading).empty()) << "no " << heading << " section";
        }
        // The scene language reports its errors under DIAGNOSTICS.
        const char* statuses = *page.program ? "EXIT STATUS" : "DIAGNOSTICS";
        EXPECT_FALSE(PageSection(text, statuses).empty()) << "no " << statuses << " section";
    }
}

TEST(ManPages, RenderWithoutWarnings) {
    for (const ManualPage& page : ManualPages()) {
        SCOPED_TRACE(page.file);
        EXPECT_EQ(PageWarnings(PagePath(page)), "");
        // whatis and apropos read the NAME line through lexgrog.
        RunResult whatis = RunCommand("lexgrog '" + PagePath(page) + "'");
        EXPECT_EQ(whatis.status, 0) << whatis.output << whatis.errors;
        std::string name = std::string(page.file).substr(0, std::string(page.file).rfind('.'));
        EXPECT_NE(whatis.output.find(": \"" + name + " - "), std::string::npos) << whatis.output;
    }
}

// lumra-scene(5) names every keyword of the language that the reference in
// docs/ lists.
TEST(ManPages, SceneLanguagePageNamesEveryKeyword) {
    std::string reference = ReadFile(SourcePath("docs/scene-language.md"));
    std::size_t start = reference.find("\n## Keywords\n");
    ASSERT_NE(start, std::string::npos);
    std::size_t end = reference.find("\n## ", start + 1);
    std::string table = reference.substr(start, end - start);
    std::string page = RenderedPage(SourcePath("docs/man/lumra-scene.5"));
    std::regex keyword("`([a-z_0-9]+)`");
    int count = 0;
    for (std::sregex_iterator it(table.begin(), table.end(), keyword), last; it != last; ++it) {
        ++count;
        EXPECT_TRUE(ContainsWord(page, (*it)[1])) << (*it)[1] << " is not in lumra-scene(5)";
    }
    EXPECT_GT(count, 60);
}

}  // namespace
