// The block parsers of the scene language and the loader state they share:
// the current surface that new objects copy and the counts of everything
// read in one load.
#pragma once

#include "lumra/parser/lexer.h"
#include "lumra/scene/scene.h"

struct LoaderCounts {
    int cameras;
    int settings;
    int surfaces;
    int lights;
    int spheres;
    int rings;
    int planes;
    int cones;
    int cylinders;
    int discs;
    int polygons;
    int triangles;
    int patches;
};

// Include files may nest this deep (the main scene file is level 1); a
// deeper include, such as a file that includes itself, is a parser error.
constexpr int kMaxIncludeDepth = 64;

struct Loader {
    Scene* scene;     // the scene being filled
    Surface surface;  // the current surface
    LoaderCounts counts;
    int depth;     // files open at once
    int includes;  // include statements read so far
};

extern Loader loader;

// The surface of an empty `surface` block: black, every coefficient 0,
// sharp reflection with 10 samples and radius 1, refraction index 1, no
// texture and a texture scale of 1. It is
// also the current surface before the first `surface` block.
Surface DefaultSurface();

// Reads one file and, recursively, what it includes; `includedAt` is the
// place of the include (kNoLocation for the scene file). Returns 0 at its
// end, the current token being its end, located after its last line.
int ParseSceneFile(const char* path, const SourceLocation& includedAt);
// The rest of a `declare` statement.
void ParseDeclare(SceneFile& file);

// Each reads its block from the opening brace to the closing brace.
void ParseSurface(SceneFile& file);
void ParseLight(SceneFile& file);
void ParseCamera(SceneFile& file);
void ParseSettings(SceneFile& file);

void ParseSphere(SceneFile& file);
void ParseCylinder(SceneFile& file);
void ParseCone(SceneFile& file);
void ParsePlane(SceneFile& file);
void ParseDisc(SceneFile& file);
void ParseRing(SceneFile& file);
void ParsePolygon(SceneFile& file);
void ParseTriangle(SceneFile& file);
void ParsePatch(SceneFile& file);  // `patch` and `smooth_triangle`

// How a light's shadow is made and its light weakens: the light block's
// words, which the 3DS settings block gives every light of a model.
struct SmoothLight {
    AttenuationType attenuation_type;
    ShadowType shadow_type;
    double radius;      // of a smooth light
    int light_samples;  // shadow rays of a smooth light
};

// Helpers shared by the block parsers (and the 3DS settings block).
void ExpectOpenBrace(SceneFile& file);
struct EnumWord {
    const char* word;
    int code;
};
// Reads a string and returns the code of the word that equals it exactly;
// any other word ends the run with `message`.
int ReadEnum(SceneFile& file, const EnumWord* words, int count, const char* message);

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
void SetSettingsDefaults();
