// What a scene-language report adds after its line so that the user can act
// on it: where (the file and the line inside it, with the files that include
// it) and what (the word at fault, the nearest keyword, the valid words, the
// parameters missing or given twice). Everything here runs only on the way
// to a report, never per token.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "lumra/parser/blocks.h"
#include "lumra/parser/file_opener.h"
#include "lumra/parser/lexer.h"
#include "lumra/parser/scene_file.h"

// ---- Where: the table of the files read in a load, in the order they were
// opened, so that a token's location names its file by index and the
// reports can walk back through the includes.
class SourceFiles {
  public:
    // A file is opened, included at `includedAt` (kNoLocation for the file
    // the load starts with); returns its index in the table.
    int Add(const char* name, const SourceLocation& includedAt);
    // The name of the file at `source`, or nullptr for -1.
    const char* Name(int source) const;
    // The file the load started with, or nullptr.
    const char* Outermost() const;
    // " in NAME, line N\n" and " included from NAME, line N\n" for each file
    // that includes it; empty for a location in no file.
    std::string Describe(const SourceLocation& where) const;

  private:
    struct Entry {
        std::string name;
        SourceLocation includedAt;
    };
    std::vector<Entry> entries_;
};

// Where an included file (or the 3DS model of a settings file) is found:
// `name` as given when it opens from the working folder, otherwise the same
// name next to the file `besides` when it opens there, otherwise `name`.
std::string FindNextTo(const FileOpener& files, const char* name, const char* besides);

// ---- What.

// The current token as the user wrote it: 'word', '{', the end of the file.
std::string DescribeToken(const Lexer& lexer);
// The candidate nearest to `word` by edit distance, when near enough to be a
// slip of the keyboard (one edit per three characters of the word, a swap of
// neighbours counting one); empty otherwise.
std::string NearestWord(const char* word, const std::vector<const char*>& candidates);
// The same among the keywords of the language.
std::string NearestKeyword(const char* word);
// For a token that has no place here: the unknown word with the nearest
// keyword, a keyword out of its block, or what was found.
std::string UnexpectedTokenDetail(const Lexer& lexer);
// " found X" for a reader that expected something else.
std::string FoundDetail(const Lexer& lexer);

// One required parameter of a block and how often it was given.
struct ParameterCount {
    const char* keyword;
    int given;
};
// Names the parameters given other than once: " missing 'radius'",
// " 'center' given twice"; empty when every count is 1.
std::string CountDetail(std::initializer_list<ParameterCount> counts);
std::string CountDetail(const ParameterCount* counts, int count);

// The words an enumeration accepts, with the nearest one to the word given.
std::string EnumDetail(const char* given, const EnumWord* words, int count);
