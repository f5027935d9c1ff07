// The lexer of the scene description language: tokens, the five value
// readers, the line counter and the one door through which every
// scene-language error leaves the program.
//
// One Lexer instance holds the state for the whole run. Included files nest,
// but they share this state, so `lineNumber` counts the lines of every file
// read so far, in reading order.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "lumra/scene/scene.h"

// Token codes. Keywords have codes of 4 and up (see the keyword table in
// lexer.cpp); several keywords share one code and are synonyms.
enum TokenCode : int {
    kTokenEnd = -1,
    kTokenWord = 0,  // a word that is no keyword
    kTokenNumber = 1,
    kTokenOpenBrace = 10,
    kTokenCloseBrace = 11,
    kTokenLess = 12,
    kTokenGreater = 13,
    kTokenHash = 14,
    kTokenQuote = 15,

    kKwInclude = 4,
    kKwDeclare = 5,

    kKwCamera = 100,
    kKwPosition = 101,
    kKwLookAt = 102,
    kKwUp = 103,
    kKwFov = 104,
    kKwRatio = 105,
    kKwAperture = 106,
    kKwFocalLength = 107,
    kKwSamples = 108,
    kKwLight = 109,
    kKwProjectionType = 110,
    kKwAttenuationType = 111,
    kKwShadowType = 112,
    kKwLightSamples = 113,
    kKwCameraSamples = 114,
    kKwCameraIndex = 115,
    kKwLightType = 116,
    kKwMinAngle = 117,
    kKwMaxAngle = 118,
    kKwDirection = 119,
    kKwTarget = 120,
    kKwFocalPoint = 121,

    kKwSettings = 200,
    kKwBackground = 201,
    kKwDisplay = 202,  // also `resolution`
    kKwOutputType = 203,
    kKwOutputName = 204,
    kKwJitter = 205,        // also `aa_jitter`
    kKwAntialiasing = 206,  // also `aa_type`
    kKwAaDistance = 207,
    kKwHazeColor = 208,
    kKwHazeFactor = 209,
    kKwJpegQuality = 210,
    kKwInputName = 211,
    kKwGlobalIllumination = 212,
    kKwDistribution = 213,
    kKwBrightness = 214,
    kKwHammersley = 215,
    kKwHalton = 216,

    kKwSurface = 300,
    kKwReflection = 301,
    kKwRefraction = 302,
    kKwRefractionIndex = 303,
    kKwColor = 304,
    kKwAmbient = 305,
    kKwBrilliance = 306,
    kKwRoughness = 307,
    kKwDiffuse = 308,
    kKwSpecular = 309,
    kKwReflectionType = 310,
    kKwReflectionSamples = 311,
    kKwReflectionRadius = 312,

    kKwPlane = 400,
    kKwNormal = 401,
    kKwDistance = 402,
    kKwSphere = 500,
    kKwCenter = 501,
    kKwRadius = 502,
    kKwCone = 600,
    kKwBase = 601,
    kKwCap = 602,
    kKwBaseRadius = 603,
    kKwCapRadius = 604,
    kKwRing = 700,
    kKwInternalRadius = 701,
    kKwExternalRadius = 702,
    kKwDisc = 704,
    kKwPolygon = 800,
    kKwVertex = 801,
    kKwCylinder = 900,
    kKwTriangle = 901,
    kKwPatch = 902,
    kKwSmoothTriangle = 903,
    kKwModify = 1000,
};

struct Keyword {
    const char* text;
    int code;
};
// The keyword table, in the order of the language reference.
extern const Keyword kKeywords[];
extern const int kKeywordCount;  // 79
// Code of a word: its keyword code, or kTokenWord.
int KeywordCode(const char* word, std::size_t length);

enum NumberMode : unsigned char {
    kDecimalMode = 2,
    kIntegerMode = 3,
};

// Room of tokenText and stringValue, the terminator included. A longer word
// or number is a parser error rather than a truncated value.
constexpr std::size_t kTokenSize = 256;
// Room of a declared color name, the terminator included.
constexpr std::size_t kColorNameSize = 68;

// A named color made by `declare`; kept on a list, newest first.
struct ColorDeclaration {
    ColorDeclaration* next;
    char name[kColorNameSize];
    double r, g, b;
};

struct Lexer {
    int token;
    char tokenText[kTokenSize];
    unsigned char numberMode;
    double decimalValue;
    int integerValue;
    char stringValue[kTokenSize];
    Vector3 vectorValue;
    Color colorValue;
    int lineNumber;
    ColorDeclaration* colors;  // searched by ReadColor, filled by declare
};

extern Lexer lexer;

// Back to the program-start state: line 1, no declarations (freed), decimal
// mode, no token. Tests call it between cases.
void ResetLexer();

// An open scene or settings file read in large blocks, with room to push
// back the character just read. Closes its file when destroyed, so files are
// closed on every way out, the error exit included.
class SceneFile {
  public:
    // Opens `path` for reading; nullptr when it cannot be opened.
    static SceneFile* Open(const char* path);
    // Reads from an already open stream (for example fmemopen in tests);
    // takes it over and closes it.
    explicit SceneFile(std::FILE* stream);
    ~SceneFile();
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;

    // Next byte (0..255) or EOF.
    int Get() {
        if (pos_ < size_) return bytes_[pos_++];
        return Refill();
    }
    // Pushes back the byte the last Get returned (never EOF).
    void Unget() { --pos_; }

    // Direct view of the block in memory, for scanning a token in place:
    // the byte the last Get returned is at Cursor()[-1], the unread bytes
    // run from Cursor() to Limit(), and Limit() is followed by kPadding
    // readable bytes, the first of them 0, a byte of no character class, so
    // a scan by class stops at Limit() at the latest.
    static constexpr std::size_t kPadding = 32;
    const unsigned char* Cursor() const { return bytes_ + pos_; }
    const unsigned char* Limit() const { return bytes_ + size_; }
    // Consumes the unread bytes before `to` (between Cursor() and Limit()).
    void MoveTo(const unsigned char* to) { pos_ = static_cast<std::size_t>(to - bytes_); }

  private:
    int Refill();

    static constexpr std::size_t kBufferSize = 1 << 16;
    std::FILE* stream_;
    std::size_t pos_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;
    unsigned char* buffer_;       // the block; null when it could not be allocated
    const unsigned char* bytes_;  // the block, or a padding of zeros without one
};

// Reads the next token into lexer.token (returned) and, for words and
// numbers, lexer.tokenText; numbers are converted by lexer.numberMode.
int NextToken(SceneFile& file);

// Prints "\n Parser Error - line: N" and the message (nothing after the
// line number when it is empty), then ends the run with status -1. The line
// is followed by `detail` (what is at fault; none when empty) and by the
// file and the line inside it.
[[noreturn]] void ParserError(const char* message);
[[noreturn]] void ParserError(const char* message, const std::string& detail);

// The value readers; each ends the run through ParserError on a mismatch.
void ReadString(SceneFile& file);   // " word " -> stringValue
void ReadDecimal(SceneFile& file);  // -> decimalValue
void ReadInteger(SceneFile& file);  // -> integerValue
void ReadVector(SceneFile& file);   // < x y z > -> vectorValue
void ReadColor(SceneFile& file);    // r g b, or # name -> colorValue

// Converts a number token's text the way NextToken does in each mode.
double ConvertDecimal(const char* text, std::size_t length);
int ConvertInteger(const char* text, std::size_t length);

// Copies a file name read from a scene or settings file, taking `\` as the
// folder separator `/`. `size` is the room of `out`, terminator included;
// returns false when the name does not fit.
bool CopyFileName(char* out, std::size_t size, const char* name);
