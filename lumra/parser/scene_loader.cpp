#include "lumra/parser/scene_loader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/parser/scene_reader.h"
#include "lumra/primitives/face_records.h"
#include "lumra/scene/fatal.h"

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
    explicit DepthGuard(Loader& loader) : loader(loader) { ++loader.depth; }
    ~DepthGuard() { --loader.depth; }
    Loader& loader;
};

// What may begin a statement at the top of a scene file.
constexpr char kStatements[] =
    " expected a statement: include, declare, camera, settings, surface, light, sphere, "
    "cylinder, cone, plane, disc, ring, polygon, triangle or patch";

// A token that begins no statement: its code and what the user wrote, then
// what was found and what may stand there.
void UnknownTerm(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    // Punctuation keeps no text of its own; show the character instead.
    std::string written = lexer.tokenText;
    if (written.empty()) {
        written = DescribeToken(lexer);
        written = written.substr(1, written.size() - 2);
    }
    const std::string lead =
        "\n Scene parser returned error: " + std::to_string(lexer.token) + " '" + written + "'\n";
    if (lexer.token == kTokenHash) {
        // "#include" and "#declare" as other languages write them.
        // The report stays at the '#', whatever lies between it and the next word.
        const SourceLocation hash = lexer.where;
        int next;
        try {
            next = NextToken(reader, file);
        } catch (ProgramExit& exit) {
            // A fault in the next token ends the run after this line.
            exit.message.insert(0, lead);
            throw;
        }
        if (next == kKwInclude)
            ParserErrorAt(reader, hash, " Unkown term",
                          " found '#include': write it without '#', as include \"file.inc\"", lead);
        if (next == kKwDeclare)
            ParserErrorAt(
                reader, hash, " Unkown term",
                " found '#declare': write it without '#', as declare \"name\" color 1 0.5 0", lead);
        lexer.token = kTokenHash;
        lexer.where = hash;
    }
    ParserErrorAt(reader, lexer.where, " Unkown term",
                  UnexpectedTokenDetail(lexer) + "\n" + kStatements, lead);
}

void ParseInclude(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    Loader& loader = reader.loader;
    ReadString(reader, file);
    // stringValue holds at most 255 characters, so the name always fits.
    char path[kTokenSize];
    CopyFileName(path, sizeof path, lexer.stringValue);
    if (loader.depth >= kMaxIncludeDepth)
        ParserError(reader, " includes nested too deep (more than 64 files)");
    const int most = reader.scene.settings.maxIncludes;
    if (++loader.includes > most) {
        ParserError(reader, (" more than " + std::to_string(most) +
                             " includes in one run (raise the limit with -inc)")
                                .c_str());
    }
    // The working folder first, as always; then next to the including file,
    // so that a scene renders from any folder.
    const SourceLocation at = lexer.where;
    const std::string found = FindNextTo(reader.files, path, reader.sources.Name(at.source));
    ParseSceneFile(reader, found.c_str(), at);
    // This file goes on where the include stood; the included lines run on
    // in the run-on line count.
    lexer.where.runOnOffset = lexer.where.RunOnLine() - at.line;
    lexer.where.source = at.source;
}

// An included file that cannot be opened: where it was looked for and which
// include named it.
std::string IncludeNotFound(const SceneReader& reader, const char* path,
                            const SourceLocation& includedAt) {
    const char* includer = reader.sources.Name(includedAt.source);
    if (includer == nullptr) return "";
    std::string text;
    const char* slash = std::strrchr(includer, '/');
    if (path[0] != '/' && slash != nullptr)
        text = " looked for in the working folder and in " +
               std::string(includer, static_cast<std::size_t>(slash - includer + 1)) + "\n";
    return text + reader.sources.Describe(includedAt);
}

}  // namespace

int ParseSceneFile(SceneReader& reader, const char* path, const SourceLocation& includedAt) {
    std::unique_ptr<SceneFile> file = SceneFile::Open(reader.files, reader.out, path);
    if (!file)
        ExitProgram(-1, std::string("\n Scene file: ") + path + " could no be opened\n" +
                            IncludeNotFound(reader, path, includedAt));
    Lexer& lexer = reader.lexer;
    DepthGuard depth(reader.loader);
    // Line 1 of the file runs on from the line of its include.
    lexer.where = {reader.sources.Add(path, includedAt), 1, 1, includedAt.RunOnLine() - 1};
    std::fprintf(reader.out, "\n Parsing %s", path);
    LoaderCounts& counts = reader.loader.counts;
    for (NextToken(reader, *file); lexer.token != kTokenEnd; NextToken(reader, *file)) {
        switch (lexer.token) {
            case kKwInclude:
                ParseInclude(reader, *file);
                break;
            case kKwDeclare:
                ParseDeclare(reader, *file);
                break;
            case kKwCamera:
                ParseCamera(reader, *file);
                ++counts.cameras;
                break;
            case kKwSettings:
                ParseSettings(reader, *file);
                ++counts.settings;
                break;
            case kKwSurface:
                ParseSurface(reader, *file);
                ++counts.surfaces;
                break;
            case kKwLight:
                ParseLight(reader, *file);
                ++counts.lights;
                break;
            case kKwSphere:
                ParseSphere(reader, *file);
                break;
            case kKwCylinder:
                ParseCylinder(reader, *file);
                break;
            case kKwCone:
                ParseCone(reader, *file);
                break;
            case kKwPlane:
                ParsePlane(reader, *file);
                break;
            case kKwDisc:
                ParseDisc(reader, *file);
                break;
            case kKwRing:
                ParseRing(reader, *file);
                break;
            case kKwPolygon:
                ParsePolygon(reader, *file);
                break;
            case kKwTriangle:
                ParseTriangle(reader, *file);
                break;
            case kKwPatch:
            case kKwSmoothTriangle:
                ParsePatch(reader, *file);
                break;
            default:
                UnknownTerm(reader, *file);
        }
    }
    return 0;
}

void ParseDeclare(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    ReadString(reader, file);
    if (std::strlen(lexer.stringValue) >= kColorNameSize)
        ParserError(reader, " color name longer than 67 characters");
    if (NextToken(reader, file) != kKwColor)
        ParserError(reader, " Unkown element in declaration",
                    " expected 'color'," + FoundDetail(lexer));
    double rgb[3];
    for (double& component : rgb) {
        ReadDecimal(reader, file);
        component = lexer.decimalValue;
    }
    auto* declaration = static_cast<ColorDeclaration*>(std::calloc(1, sizeof(ColorDeclaration)));
    if (declaration == nullptr) ParserError(reader, " memory allocation failed");
    std::strcpy(declaration->name, lexer.stringValue);
    declaration->r = rgb[0];
    declaration->g = rgb[1];
    declaration->b = rgb[2];
    ListPush(lexer.colors, declaration);
}

void ReadSceneFile(SceneReader& reader, const char* name) {
    ParseSceneFile(reader, name, kNoLocation);

    std::FILE* out = reader.out;
    const LoaderCounts& c = reader.loader.counts;
    if (c.cameras == 0) ExitProgram(-1, " Missing camera!");
    if (c.settings == 0) ExitProgram(-1, " Missing settings!");
    if (c.surfaces == 0) ExitProgram(-1, " Missing surface!");
    if (c.lights == 0) std::fputs(" Warning: scene doesn't contain any light.", out);

    std::fprintf(out, "\n\n Number of sphere(s):\t\t%d\n", c.spheres);
    std::fprintf(out, " Number of ring(s):\t\t%d\n", c.rings);
    std::fprintf(out, " Number of plane(s):\t\t%d\n", c.planes);
    std::fprintf(out, " Number of cone(s):\t\t%d\n", c.cones);
    std::fprintf(out, " Number of cylinder(s):\t\t%d\n", c.cylinders);
    std::fprintf(out, " Number of disc(s):\t\t%d\n", c.discs);
    std::fprintf(out, " Number of polygon(s):\t\t%d\n", c.polygons);
    std::fprintf(out, " Number of triangle(s):\t\t%d\n", c.triangles);
    std::fprintf(out, " Number of patch(es):\t\t%d\n", c.patches);
    std::fprintf(out, " Number of surface(s):\t\t%d\n", c.surfaces);
    std::fprintf(out, " Number of light(s):\t\t%d\n", c.lights);

    FreeList(reader.lexer.colors);
}

Scene LoadScene(const char* name, const Settings& settings, std::FILE* out,
                const FileOpener& files) {
    Scene scene;
    scene.settings = settings;
    SceneReader reader(scene, out, files);
    ReadSceneFile(reader, name);
    if (!FinishFaces(scene)) ExitProgram(-1, " memory allocation failed\n");
    return scene;
}
