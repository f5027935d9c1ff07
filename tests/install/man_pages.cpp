/*
 * Runs man on a page file to get its text or its warnings, and searches that text by section and
 * by whole word. The tests pass RenderedPage's result to PageSection, and the section to
 * ContainsWord.
 */
#include "man_pages.h"

#include <cctype>
#include <sstream>

#include "support/test_support.h"

const std::vector<ManualPage>& ManualPages() {
    static const std::vector<ManualPage> pages = {
        {"lumra", "lumra.1"},
        {"3ds2lms", "3ds2lms.1"},
        {"gl3ds2lms", "gl3ds2lms.1"},
        {"", "lumra-scene.5"},
        {"lumra-slurm", "lumra-slurm.1", true},
        {"lumra-parallel", "lumra-parallel.1", true},
    };
    return pages;
}

std::string RenderedPage(const std::string& path) {
    return RunCommand("MANROFFOPT=-rHY=0 MANWIDTH=100 man -E ascii -l '" + path + "'").output;
}

std::string PageWarnings(const std::string& path) {
    RunResult run = RunCommand("MANWIDTH=80 man --warnings=w -l '" + path + "' >/dev/null");
    // Adds a failed run to the text, so a caller expecting an empty string notices it even if man
    // printed nothing.
    if (run.status != 0) run.errors += "\nman ended with status " + std::to_string(run.status);
    return run.errors;
}

std::string PageSection(const std::string& rendered, const std::string& heading) {
    std::istringstream lines(rendered);
    std::string line, section;
    bool inside = false;
    while (std::getline(lines, line)) {
        // Section headings start in the first column; everything else is indented.
        bool isHeading = !line.empty() && !std::isspace(static_cast<unsigned char>(line[0]));
        // Any other heading ends the section; blank lines inside it are kept.
        if (isHeading)
            inside = line == heading;
        else if (inside)
            section += line + "\n";
    }
    return section;
}

bool ContainsWord(const std::string& text, const std::string& word) {
    auto partOfName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    };
    // A rejected match moves the search on by one character: in "--input -i", "-i" fails at 1
    // after a dash, then succeeds at 8.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool before = at > 0 && partOfName(text[at - 1]);
        std::size_t end = at + word.size();
        bool after = end < text.size() && partOfName(text[end]);
        if (!before && !after) return true;
    }
    return false;
}
