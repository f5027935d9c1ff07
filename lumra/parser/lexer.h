// The lexer of the scene description language: tokens with their
// locations, the five value readers and the one door through which every
// scene-language error leaves the program.
//
// A reader's Lexer holds the current token for the whole load; included
// files nest and share it. Each file counts its own lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "lumra/parser/keywords.h"
#include "lumra/parser/number_text.h"
#include "lumra/parser/scene_file.h"
#include "lumra/scene/scene.h"

enum NumberMode : unsigned char {
    kDecimalMode = 2,
    kIntegerMode = 3,
};

// Room of a declared color name, the terminator included.
constexpr std::size_t kColorNameSize = 68;

// A named color made by `declare`; kept on a list, newest first.
struct ColorDeclaration {
    ColorDeclaration* next;
    char name[kColorNameSize];
    double r, g, b;
};

// The token and values of a load. It starts with no location, no
// declarations, decimal mode and no token, and frees its declarations when
// it ends.
struct Lexer {
    Lexer() = default;
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    ~Lexer() { FreeList(colors); }

    int token = kTokenEnd;
    char tokenText[kTokenSize] = {};
    unsigned char numberMode = kDecimalMode;
    double decimalValue = 0;
    int integerValue = 0;
    char stringValue[kTokenSize] = {};
    Vector3 vectorValue = {0, 0, 0};
    Color colorValue = {0, 0, 0};
    // Of the current token. Its file and run-on offset are set when a file
    // begins or is taken up again after an include, its line and column by
    // every token.
    SourceLocation where = kNoLocation;
    ColorDeclaration* colors = nullptr;  // searched by ReadColor, filled by declare
    // While a vector or a color is read: how its components are written, for
    // the report of a comma between them. Null otherwise.
    const char* componentsExample = nullptr;
};

struct SceneReader;

// Reads the next token into lexer.token (returned) and, for words and
// numbers, lexer.tokenText; numbers are converted by lexer.numberMode.
int NextToken(SceneReader& reader, SceneFile& file);

// Ends the run with status -1 and the report "\n Parser Error - line: N"
// (N the run-on line of the current token) and the message (nothing after
// the line number when it is empty). The line is followed by `detail` (what
// is at fault; none when empty) and by the token's file and line.
[[noreturn]] void ParserError(const SceneReader& reader, const char* message,
                              const std::string& detail = {});
// The same for the token at `where`, when the fault lies with an earlier one;
// `lead` comes before the report line.
[[noreturn]] void ParserErrorAt(const SceneReader& reader, const SourceLocation& where,
                                const char* message, const std::string& detail,
                                const std::string& lead = {});

// The value readers; each ends the run through ParserError on a mismatch.
void ReadString(SceneReader& reader, SceneFile& file);   // " word " -> stringValue
void ReadDecimal(SceneReader& reader, SceneFile& file);  // -> decimalValue
void ReadInteger(SceneReader& reader, SceneFile& file);  // -> integerValue
void ReadVector(SceneReader& reader, SceneFile& file);   // < x y z > -> vectorValue
void ReadColor(SceneReader& reader, SceneFile& file);    // r g b, or # name -> colorValue

// Copies a file name read from a scene or settings file, taking `\` as the
// folder separator `/`. `size` is the room of `out`, terminator included;
// returns false when the name does not fit.
bool CopyFileName(char* out, std::size_t size, const char* name);
