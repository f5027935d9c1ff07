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
#include "lumra/parser/scene_file.h"

// ---- Where: the table of the files read in this load, in the order they
// were opened, so that a token's location names its file by index and the
// reports can walk back through the includes.

// A file is opened, included at `includedAt` (kNoLocation for the file the
// load starts with); returns its index in the table.
int AddSourceFile(const char* name, const SourceLocation& includedAt);
// An empty table: before a new load.
void ResetSourceFiles();
// The name of the file at `source`, or nullptr for -1.
const char* SourceName(int source);
// The scene file the load started with, or nullptr.
const char* OutermostSourceName();
// Prints " in NAME, line N" and " included from NAME, line N" for each file
// that includes it; nothing for a location in no file.
void PrintSourceLocation(const SourceLocation& where);

// Where an included file (or the 3DS model of a settings file) is found:
// `name` as given when it opens from the working folder, otherwise the same
// name next to the file `besides` when it opens there, otherwise `name`.
std::string FindNextTo(const char* name, const char* besides);

// ---- What.

// The current token as the user wrote it: 'word', '{', the end of the file.
std::string DescribeToken();
// The candidate nearest to `word` by edit distance, when near enough to be a
// slip of the keyboard (one edit per three characters of the word, a swap of
// neighbours counting one); empty otherwise.
std::string NearestWord(const char* word, const std::vector<const char*>& candidates);
// The same among the keywords of the language.
std::string NearestKeyword(const char* word);
// For a token that has no place here: the unknown word with the nearest
// keyword, a keyword out of its block, or what was found.
std::string UnexpectedTokenDetail();
// " found X" for a reader that expected something else.
std::string FoundDetail();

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
