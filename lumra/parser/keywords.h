// The tokens of the scene description language and the keyword table.
#pragma once

#include <cstddef>

// Room of a token's text (and of a string value), the terminator included. A longer word
// or number is a parser error rather than a truncated value.
constexpr std::size_t kTokenSize = 256;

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
    kKwEngine = 217,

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
    kKwTexture = 313,
    kKwTextureScale = 314,
    kKwChecker = 315,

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
    kKwUv = 802,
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
extern const int kKeywordCount;  // 83
// Code of a word: its keyword code, or kTokenWord.
int KeywordCode(const char* word, std::size_t length);
