#include "lumra/parser/scene_loader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/scene/fatal.h"

Loader loader;

Surface DefaultSurface() {
    Surface s{};
    s.reflection_type = ReflectionType::Sharp;
    s.reflection_samples = 10;
    s.reflection_radius = 1.0;
    s.refraction_index = 1.0;
    s.texture_scale = 1.0;
    return s;
}

namespace {

// Keeps the include depth right on every way out of a file, the error exit
// included.
struct DepthGuard {
    DepthGuard() { ++loader.depth; }
    ~DepthGuard() { --loader.depth; }
};

// What may begin a statement at the top of a scene file.
constexpr char kStatements[] =
    " expected a statement: include, declare, camera, settings, surface, light, sphere, "
    "cylinder, cone, plane, disc, ring, polygon, triangle or patch";

// A token that begins no statement: its code and what the user wrote, then
// what was found and what may stand there.
void UnknownTerm(SceneFile& file) {
    // Punctuation keeps no text of its own; show the character instead.
    std::string written = lexer.tokenText;
    if (written.empty()) {
        written = DescribeToken();
        written = written.substr(1, written.size() - 2);
    }
    std::printf("\n Scene parser returned error: %d '%s'\n", lexer.token, written.c_str());
    if (lexer.token == kTokenHash) {
        // "#include" and "#declare" as other languages write them.
        // The report stays at the '#', whatever lies between it and the next word.
        const SourceLocation hash = lexer.where;
        const int next = NextToken(file);
        if (next == kKwInclude)
            ParserErrorAt(hash, " Unkown term",
                          " found '#include': write it without '#', as include \"file.inc\"");
        if (next == kKwDeclare)
            ParserErrorAt(
                hash, " Unkown term",
                " found '#declare': write it without '#', as declare \"name\" color 1 0.5 0");
        lexer.token = kTokenHash;
        lexer.where = hash;
    }
    ParserError(" Unkown term", UnexpectedTokenDetail() + "\n" + kStatements);
}

void ParseInclude(SceneFile& file) {
    ReadString(file);
    // stringValue holds at most 255 characters, so the name always fits.
    char path[kTokenSize];
    CopyFileName(path, sizeof path, lexer.stringValue);
    if (loader.depth >= kMaxIncludeDepth)
        ParserError(" includes nested too deep (more than 64 files)");
    const int most = loader.scene->settings.maxIncludes;
    if (++loader.includes > most) {
        ParserError((" more than " + std::to_string(most) +
                     " includes in one run (raise the limit with -inc)")
                        .c_str());
    }
    // The working folder first, as always; then next to the including file,
    // so that a scene renders from any folder.
    const SourceLocation at = lexer.where;
    const std::string found = FindNextTo(path, SourceName(at.source));
    ParseSceneFile(found.c_str(), at);
    // This file goes on where the include stood; the included lines run on
    // in the run-on line count.
    lexer.where.runOnOffset = lexer.where.RunOnLine() - at.line;
    lexer.where.source = at.source;
}

// An included file that cannot be opened: where it was looked for and which
// include named it.
void PrintIncludeNotFound(const char* path, const SourceLocation& includedAt) {
    const char* includer = SourceName(includedAt.source);
    if (includer == nullptr) return;
    const char* slash = std::strrchr(includer, '/');
    if (path[0] != '/' && slash != nullptr)
        std::printf(" looked for in the working folder and in %.*s\n",
                    static_cast<int>(slash - includer + 1), includer);
    PrintSourceLocation(includedAt);
}

}  // namespace

int ParseSceneFile(const char* path, const SourceLocation& includedAt) {
    std::unique_ptr<SceneFile> file(SceneFile::Open(path));
    if (!file) {
        std::printf("\n Scene file: %s could no be opened\n", path);
        PrintIncludeNotFound(path, includedAt);
        ExitProgram(-1);
    }
    DepthGuard depth;
    // Line 1 of the file runs on from the line of its include.
    lexer.where = {AddSourceFile(path, includedAt), 1, 1, includedAt.RunOnLine() - 1};
    std::printf("\n Parsing %s", path);
    LoaderCounts& counts = loader.counts;
    for (NextToken(*file); lexer.token != kTokenEnd; NextToken(*file)) {
        switch (lexer.token) {
            case kKwInclude:
                ParseInclude(*file);
                break;
            case kKwDeclare:
                ParseDeclare(*file);
                break;
            case kKwCamera:
                ParseCamera(*file);
                ++counts.cameras;
                break;
            case kKwSettings:
                ParseSettings(*file);
                ++counts.settings;
                break;
            case kKwSurface:
                ParseSurface(*file);
                ++counts.surfaces;
                break;
            case kKwLight:
                ParseLight(*file);
                ++counts.lights;
                break;
            case kKwSphere:
                ParseSphere(*file);
                break;
            case kKwCylinder:
                ParseCylinder(*file);
                break;
            case kKwCone:
                ParseCone(*file);
                break;
            case kKwPlane:
                ParsePlane(*file);
                break;
            case kKwDisc:
                ParseDisc(*file);
                break;
            case kKwRing:
                ParseRing(*file);
                break;
            case kKwPolygon:
                ParsePolygon(*file);
                break;
            case kKwTriangle:
                ParseTriangle(*file);
                break;
            case kKwPatch:
            case kKwSmoothTriangle:
                ParsePatch(*file);
                break;
            default:
                UnknownTerm(*file);
        }
    }
    return 0;
}

void ParseDeclare(SceneFile& file) {
    ReadString(file);
    if (std::strlen(lexer.stringValue) >= kColorNameSize)
        ParserError(" color name longer than 67 characters");
    if (NextToken(file) != kKwColor)
        ParserError(" Unkown element in declaration", " expected 'color'," + FoundDetail());
    double rgb[3];
    for (double& component : rgb) {
        ReadDecimal(file);
        component = lexer.decimalValue;
    }
    auto* declaration = static_cast<ColorDeclaration*>(std::calloc(1, sizeof(ColorDeclaration)));
    if (declaration == nullptr) ParserError(" memory allocation failed");
    std::strcpy(declaration->name, lexer.stringValue);
    declaration->r = rgb[0];
    declaration->g = rgb[1];
    declaration->b = rgb[2];
    ListPush(lexer.colors, declaration);
}

int LoadScene(Scene& scene, const char* name) {
    loader.scene = &scene;
    loader.counts = LoaderCounts{};
    loader.depth = 0;
    loader.includes = 0;
    ResetSourceFiles();
    // Objects written before the first surface block get the defaults of an
    // empty surface block rather than undefined values.
    loader.surface = DefaultSurface();
    FreeList(lexer.colors);

    ParseSceneFile(name, kNoLocation);

    const LoaderCounts& c = loader.counts;
    if (c.cameras == 0) {
        std::printf(" Missing camera!");
        return -1;
    }
    if (c.settings == 0) {
        std::printf(" Missing settings!");
        return -1;
    }
    if (c.surfaces == 0) {
        std::printf(" Missing surface!");
        return -1;
    }
    if (c.lights == 0) std::printf(" Warning: scene doesn't contain any light.");

    std::printf("\n\n Number of sphere(s):\t\t%d\n", c.spheres);
    std::printf(" Number of ring(s):\t\t%d\n", c.rings);
    std::printf(" Number of plane(s):\t\t%d\n", c.planes);
    std::printf(" Number of cone(s):\t\t%d\n", c.cones);
    std::printf(" Number of cylinder(s):\t\t%d\n", c.cylinders);
    std::printf(" Number of disc(s):\t\t%d\n", c.discs);
    std::printf(" Number of polygon(s):\t\t%d\n", c.polygons);
    std::printf(" Number of triangle(s):\t\t%d\n", c.triangles);
    std::printf(" Number of patch(es):\t\t%d\n", c.patches);
    std::printf(" Number of surface(s):\t\t%d\n", c.surfaces);
    std::printf(" Number of light(s):\t\t%d\n", c.lights);

    FreeList(lexer.colors);
    return 0;
}
