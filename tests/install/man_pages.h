// Reading manual pages the way a user sees them, for the install tests.
#pragma once

#include <string>
#include <vector>

struct ManualPage {
    const char* program;  // the program whose options the page documents; empty for none
    const char* file;     // under docs/man/
    bool script = false;  // the program is a script under scripts/, not a built program
};

// The pages of the package.
const std::vector<ManualPage>& ManualPages();

// The page as man(1) prints it: plain ASCII, no hyphenation, so that every
// word stands whole on one line.
std::string RenderedPage(const std::string& path);

// What man(1) and groff warn about while formatting the page for an 80-column
// terminal; empty for a clean page.
std::string PageWarnings(const std::string& path);

// The lines of one section (such as "OPTIONS") of a rendered page.
std::string PageSection(const std::string& rendered, const std::string& heading);

// Whether `word` stands in `text` on its own, not as part of a longer option
// or name ("-i" is not found inside "--input").
bool ContainsWord(const std::string& text, const std::string& word);
