// The block parsers of the scene language and the loader state they share:
// the current surface that new objects copy and the counts of everything
// read in one load. Every parser takes the reader of the load
// (scene_reader.h).
#pragma once

#include "lumra/parser/lexer.h"
#include "lumra/scene/scene.h"

struct LoaderCounts {
    int cameras = 0;
    int settings = 0;
    int surfaces = 0;
    int lights = 0;
    int spheres = 0;
    int rings = 0;
    int planes = 0;
    int cones = 0;
    int cylinders = 0;
    int discs = 0;
    int polygons = 0;
    int triangles = 0;
    int patches = 0;
};

// Include files may nest this deep (the main scene file is level 1); a
// deeper include, such as a file that includes itself, is a parser error.
constexpr int kMaxIncludeDepth = 64;

// The surface of an empty `surface` block: black, every coefficient 0,
// sharp reflection with 10 samples and radius 1, refraction index 1, no
// texture and a texture scale of 1. It is
// also the current surface before the first `surface` block.
Surface DefaultSurface();

struct Loader {
    Surface surface = DefaultSurface();  // the current surface
    LoaderCounts counts;
    int depth = 0;     // files open at once
    int includes = 0;  // include statements read so far
};

struct SceneReader;

// Reads one file and, recursively, what it includes; `includedAt` is the
// place of the include (kNoLocation for the scene file). Returns 0 at its
// end, the current token being its end, located after its last line.
int ParseSceneFile(SceneReader& reader, const char* path, const SourceLocation& includedAt);
// The rest of a `declare` statement.
void ParseDeclare(SceneReader& reader, SceneFile& file);

// Each reads its block from the opening brace to the closing brace.
void ParseSurface(SceneReader& reader, SceneFile& file);
void ParseLight(SceneReader& reader, SceneFile& file);
void ParseCamera(SceneReader& reader, SceneFile& file);
void ParseSettings(SceneReader& reader, SceneFile& file);

void ParseSphere(SceneReader& reader, SceneFile& file);
void ParseCylinder(SceneReader& reader, SceneFile& file);
void ParseCone(SceneReader& reader, SceneFile& file);
void ParsePlane(SceneReader& reader, SceneFile& file);
void ParseDisc(SceneReader& reader, SceneFile& file);
void ParseRing(SceneReader& reader, SceneFile& file);
void ParsePolygon(SceneReader& reader, SceneFile& file);
void ParseTriangle(SceneReader& reader, SceneFile& file);
void ParsePatch(SceneReader& reader, SceneFile& file);  // `patch` and `smooth_triangle`

// How a light's shadow is made and its light weakens: the light block's
// words, which the 3DS settings block gives every light of a model.
struct SmoothLight {
    AttenuationType attenuation_type;
    ShadowType shadow_type;
    double radius;      // of a smooth light
    int light_samples;  // shadow rays of a smooth light
};

// Helpers shared by the block parsers (and the 3DS settings block).
void ExpectOpenBrace(SceneReader& reader, SceneFile& file);
struct EnumWord {
    const char* word;
    int code;
};
// Reads a string and returns the code of the word that equals it exactly;
// any other word ends the run with `message`.
int ReadEnum(SceneReader& reader, SceneFile& file, const EnumWord* words, int count,
             const char* message);

extern const EnumWord kReflectionTypes[2];
extern const EnumWord kLightTypes[2];
extern const EnumWord kShadowTypes[2];
extern const EnumWord kAttenuationTypes[3];
extern const EnumWord kProjectionTypes[2];
extern const EnumWord kOutputTypes[7];
extern const EnumWord kJitterWords[2];
extern const EnumWord kAntialiasingTypes[3];
extern const EnumWord kEngineWords[2];

// Resets what every settings block starts from.
void SetSettingsDefaults(Settings& settings);
