/*
 * Builds the text that tells where a fault in a scene lies and what was wrong there. Places come
 * from a table that gains one entry per opened file; each entry keeps the location that included
 * it, and Describe follows those links outwards. Guesses at a misspelt word go through
 * NearestWord, fed either with the keyword table or with the words of one enumeration. The detail
 * texts begin with a space, or are empty when there is nothing to tell, so they can be appended to
 * a message as they are.
 */
#include "lumra/parser/error_context.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace {

// Optimal string alignment distance: insertions, deletions, substitutions
// and swaps of two neighbours each count 1 ("bleu" is 1 from "blue").
std::size_t EditDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
    // column 0 compare with an empty string, hence the extra row and column and the plain counts i
    // and j in them.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap costs one edit on top of the prefixes before both pairs. For "bleu" and
            // "blue" at i = j = 4 the last pairs are crossed, so d[2][2] + 1 = 1 replaces the 2
            // that two substitutions would give.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

std::string Quoted(const char* text) { return std::string("'") + text + "'"; }

}  // namespace

std::string NearestWord(const char* word, const std::vector<const char*>& candidates) {
    const std::string given(word);
    // Integer division: words of up to 5 characters allow one edit, 6 to 8 allow two. The maximum
    // keeps words shorter than 3 from allowing none.
    const std::size_t allowed = std::max<std::size_t>(1, given.size() / 3);
    std::string best;
    std::size_t bestDistance = allowed + 1;
    for (const char* candidate : candidates) {
        std::size_t distance = EditDistance(given, candidate);
        // Distance 0 is passed over, since suggesting the very word that was given helps nobody.
        // The strict comparison lets the earliest candidate win a tie.
        if (distance > 0 && distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

// The index returned is what SourceLocation::source holds. Entries are only ever appended, so
// earlier indexes stay valid.
int SourceFiles::Add(const char* name, const SourceLocation& includedAt) {
    entries_.push_back({name, includedAt});
    return static_cast<int>(entries_.size()) - 1;
}

// The pointer leads into the entry's own string; use it before the next Add, which may move the
// entries.
const char* SourceFiles::Name(int source) const {
    return source >= 0 && std::size_t(source) < entries_.size()
               ? entries_[static_cast<std::size_t>(source)].name.c_str()
               : nullptr;
}

const char* SourceFiles::Outermost() const {
    return entries_.empty() ? nullptr : entries_[0].name.c_str();
}

std::string SourceFiles::Describe(const SourceLocation& where) const {
    std::string text;
    // The first line is led by " in ", every further one by " included from ". The walk ends at a
    // source outside the table, as the outermost file's includedAt has, and relies on includes
    // never forming a loop of entries.
    const char* lead = " in ";
    // A location in no file of this table names none.
    for (SourceLocation at = where; at.source >= 0 && std::size_t(at.source) < entries_.size();) {
        const Entry& entry = entries_[static_cast<std::size_t>(at.source)];
        text += lead + entry.name + ", line " + std::to_string(at.line) + "\n";
        lead = " included from ";
        at = entry.includedAt;
    }
    return text;
}

std::string FindNextTo(const FileOpener& files, const char* name, const char* besides) {
    if (name[0] == '/' || besides == nullptr || files.Exists(name)) return name;
    const char* slash = std::strrchr(besides, '/');
    if (slash == nullptr) return name;
    // The + 1 keeps the slash: "b.inc" beside "scenes/a.txt" becomes "scenes/b.inc".
    std::string candidate =
        std::string(besides, static_cast<std::size_t>(slash - besides) + 1) + name;
    return files.Exists(candidate.c_str()) ? candidate : std::string(name);
}

std::string DescribeToken(const Lexer& lexer) {
    switch (lexer.token) {
        case kTokenEnd:
            return "the end of the file";
        case kTokenOpenBrace:
            return "'{'";
        case kTokenCloseBrace:
            return "'}'";
        case kTokenLess:
            return "'<'";
        case kTokenGreater:
            return "'>'";
        case kTokenHash:
            return "'#'";
        case kTokenQuote:
            return "'\"'";
        default:
            return Quoted(lexer.tokenText);
    }
}

std::string NearestKeyword(const char* word) {
    std::vector<const char*> keywords;
    keywords.reserve(static_cast<std::size_t>(kKeywordCount));
    for (int i = 0; i < kKeywordCount; ++i) keywords.push_back(kKeywords[i].text);
    return NearestWord(word, keywords);
}

std::string UnexpectedTokenDetail(const Lexer& lexer) {
    switch (lexer.token) {
        case kTokenWord: {
            std::string detail = " unknown word " + Quoted(lexer.tokenText);
            std::string nearest = NearestKeyword(lexer.tokenText);
            if (!nearest.empty()) detail += ": did you mean " + Quoted(nearest.c_str()) + "?";
            return detail;
        }
        case kTokenCloseBrace:
            return " a '}' that closes no block";
        case kTokenEnd:
            return " the end of the file came before the block's closing '}'";
        case kTokenNumber:
        case kTokenOpenBrace:
        case kTokenLess:
        case kTokenGreater:
        case kTokenHash:
        case kTokenQuote:
            return FoundDetail(lexer);
        // What remains are words the lexer does recognise, so a spelling suggestion would be
        // pointless here.
        default:
            return " " + Quoted(lexer.tokenText) + " does not belong here";
    }
}

std::string FoundDetail(const Lexer& lexer) { return " found " + DescribeToken(lexer); }

std::string CountDetail(std::initializer_list<ParameterCount> counts) {
    return CountDetail(counts.begin(), int(counts.size()));
}

std::string CountDetail(const ParameterCount* counts, int count) {
    std::string missing, repeated;
    for (const ParameterCount& c : std::span(counts, std::size_t(count))) {
        if (c.given == 0) {
            missing += (missing.empty() ? "" : ", ") + Quoted(c.keyword);
        } else if (c.given > 1) {
            repeated +=
                (repeated.empty() ? " " : "; ") + Quoted(c.keyword) +
                (c.given == 2 ? " given twice" : " given " + std::to_string(c.given) + " times");
        }
    }
    std::string detail;
    if (!missing.empty()) detail = " missing " + missing;
    // With radius given 0 times and center twice this yields " missing 'radius'; 'center' given
    // twice"; the space after the semicolon is the one that repeated starts with.
    if (!repeated.empty()) detail += (detail.empty() ? "" : ";") + repeated;
    return detail;
}

std::string EnumDetail(const char* given, const EnumWord* words, int count) {
    std::string detail = " " + Quoted(given) + " is none of:";
    std::vector<const char*> candidates;
    for (int i = 0; i < count; ++i) {
        detail += std::string(i == 0 ? " " : ", ") + words[i].word;
        candidates.push_back(words[i].word);
    }
    std::string nearest = NearestWord(given, candidates);
    if (!nearest.empty()) detail += "; did you mean " + Quoted(nearest.c_str()) + "?";
    return detail;
}
