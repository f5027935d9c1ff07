// The surface, light, camera and settings blocks, each read through its
// table of parameters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/image_readers.h"
#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/parser/shared_parameters.h"
#include "lumra/scene/texture.h"

// The number beside a word is what ReadEnum returns for it. The rows store that number as it is or
// cast it straight to an enum type such as LightType, so it must agree with that type's values,
// while the order of the words is free.
const EnumWord kReflectionTypes[2] = {{"sharp", 0}, {"fuzzy", 1}};
const EnumWord kLightTypes[2] = {{"point", 0}, {"spot", 1}};
const EnumWord kShadowTypes[2] = {{"sharp", 0}, {"smooth", 1}};
const EnumWord kAttenuationTypes[3] = {{"none", 0}, {"d", 1}, {"d2", 2}};
const EnumWord kProjectionTypes[2] = {{"flat", 0}, {"fisheye", 1}};
const EnumWord kOutputTypes[7] = {{"tga", 0},  {"bmp", 1},  {"ppm", 2},   {"png", 3},
                                  {"jpeg", 4}, {"tiff", 5}, {"screen", 6}};
const EnumWord kJitterWords[2] = {{"yes", 1}, {"no", 0}};
const EnumWord kAntialiasingTypes[3] = {{"none", 0}, {"quick", 1}, {"adaptive", 2}};
const EnumWord kEngineWords[2] = {{kEngineNames[0], 0}, {kEngineNames[1], 1}};

// Consumes one token, so a caller must not have read the brace already. ParserError does not come
// back, so a return from here means the block is open.
void ExpectOpenBrace(SceneReader& reader, SceneFile& file) {
    if (NextToken(reader, file) != kTokenOpenBrace)
        ParserError(reader, " Opening bracket '{' expected", FoundDetail(reader.lexer));
}

// Reads the next string and looks it up by exact comparison: with kOutputTypes, a string of "png"
// gives 3, while "PNG" would match no word. No return follows the loop because ParserError ends
// the load.
int ReadEnum(SceneReader& reader, SceneFile& file, const EnumWord* words, int count,
             const char* message) {
    ReadString(reader, file);
    const char* given = reader.lexer.stringValue;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(given, words[i].word) == 0) return words[i].code;
    ParserError(reader, message, EnumDetail(given, words, count));
}

namespace {

// A colour outside its block's range; `rule`, when given, says what the
// components must be.
[[noreturn]] void InvalidColor(const SceneReader& reader, const Color& c,
                               const char* rule = nullptr) {
    char detail[160];
    std::snprintf(detail, sizeof detail, " found %g %g %g%s%s", c.red, c.green, c.blue,
                  rule != nullptr ? ": " : "", rule != nullptr ? rule : "");
    ParserError(reader, " invalid color component(s)", detail);
}

// A camera that looks nowhere, or along its up vector, has no image plane:
// every ray would be undefined and the picture black.
void CheckViewDirection(const SceneReader& reader, const Camera& camera) {
    const Vector3 d = {camera.look_at.x - camera.position.x, camera.look_at.y - camera.position.y,
                       camera.look_at.z - camera.position.z};
    const Vector3& u = camera.up;
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    const double uu = u.x * u.x + u.y * u.y + u.z * u.z;
    // Tested first because a zero d would also meet the parallel test below, as 0 <= 0, and get
    // the wrong message.
    if (dd == 0)
        ParserError(reader, " camera view direction is zero: look_at is the camera position");
    // The cross product of u and d shrinks to zero as they line up. With up 0 1 0, a d of 0 0 5
    // gives c = 5 0 0, and 25 is far above the limit of 25e-24; a d of 0 3 0 gives c = 0 0 0 and
    // is refused. The <= also refuses a zero up, where both sides are 0.
    const Vector3 c = {u.y * d.z - u.z * d.y, u.z * d.x - u.x * d.z, u.x * d.y - u.y * d.x};
    // |c|^2 = |u|^2 |d|^2 sin^2: parallel within about 1e-12 radians, or no up.
    if (c.x * c.x + c.y * c.y + c.z * c.z <= 1e-24 * uu * dd)
        ParserError(
            reader, " camera view direction is parallel to the up vector",
            " the camera looks from position to look_at; give an up that is not along that line");
}

// The rest of `texture "file"`: the picture, found as an include is. A
// picture that cannot be read ends the run naming it.
const Texture* ReadTexture(SceneReader& reader, SceneFile& file) {
    const Lexer& lexer = reader.lexer;
    ReadString(reader, file);
    char path[kTokenSize];
    CopyFileName(path, sizeof path, lexer.stringValue);
    // The lookup is given the name of the file being read, not of the outermost scene, so a
    // texture named inside an include is sought relative to that include.
    const std::string found =
        FindNextTo(reader.files, path, reader.sources.Name(lexer.where.source));
    Image picture;
    std::string reason;
    if (!reader.files.ReadPicture(reader.out, found.c_str(), picture, reason)) {
        ParserError(reader, (std::string(" texture \"") + lexer.stringValue +
                             "\" cannot be read: " + reason)
                                .c_str());
    }
    // The texture is made only once the picture is in hand, so a file that fails adds none to the
    // scene. `picture` is local and its pixels go when this returns, so the texture may not keep
    // the pointer passed to SetPicture.
    Texture* texture = NewTexture(reader.scene);
    if (texture == nullptr ||
        !SetPicture(*texture, picture.width, picture.height, picture.pixels.data()))
        ParserError(reader, " memory allocation failed");
    return texture;
}

// The rest of `checker COLOR COLOR SIZE`.
const Texture* ReadChecker(SceneReader& reader, SceneFile& file) {
    const Lexer& lexer = reader.lexer;
    Texture* texture = NewTexture(reader.scene);
    if (texture == nullptr) ParserError(reader, " memory allocation failed");
    ReadColor(reader, file);
    // Each read overwrites lexer.colorValue, so the first colour has to be stored before the
    // second is read.
    texture->first = lexer.colorValue;
    ReadColor(reader, file);
    texture->second = lexer.colorValue;
    ReadDecimal(reader, file);
    texture->squareSize = lexer.decimalValue;
    // The negated comparison also refuses a size that is not a number, along with 0 and negative
    // ones.
    if (!(texture->squareSize > 0)) ParserError(reader, " a checker's square size must be above 0");
    return texture;
}

void DefaultOutputName(const SceneReader& reader, char* out, std::size_t size) {
    // The scene file's name without folder and extension, written in the
    // working folder: "scenes/balls.lms" gives "balls".
    const char* scene = reader.sources.Outermost();
    std::string name = scene != nullptr ? scene : "scene";
    // The folder goes first, so a dot in it is not taken for the extension: "v1.2/balls" gives
    // "balls". Only the last extension is dropped, so "balls.old.lms" gives "balls.old", and a
    // leading dot is kept, so ".lms" stays whole. A path ending in a slash leaves nothing and
    // becomes "scene".
    std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty()) name = "scene";
    std::snprintf(out, size, "%s", name.c_str());
}

// ---- surface

constexpr Parameter<Surface> kSurfaceRows[] = {
    {"color", kKwColor, ValueKind::Color, Presence::Optional,
     [](Surface& s, const Value& v) {
         const Color& c = v.color;
         if (c.red < 0 || c.red > 1 || c.green < 0 || c.green > 1 || c.blue < 0 || c.blue > 1)
             InvalidColor(*v.reader, c, "a surface color takes components from 0 to 1");
         s.color = c;
     }},
    {"ambient", kKwAmbient, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.ambient = v.decimal; }},
    {"diffuse", kKwDiffuse, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.diffuse = v.decimal; }},
    {"brilliance", kKwBrilliance, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.brilliance = v.decimal; }},
    {"specular", kKwSpecular, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.specular = v.decimal; }},
    {"roughness", kKwRoughness, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.roughness = v.decimal; }},
    {"reflection", kKwReflection, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.reflection = v.decimal; }},
    {"reflection_type", kKwReflectionType, ValueKind::Enumeration, Presence::Optional,
     [](Surface& s, const Value& v) { s.reflection_type = ReflectionType(v.code); }, nullptr,
     " invalid reflection type specified", kReflectionTypes},
    {"reflection_samples", kKwReflectionSamples, ValueKind::Integer, Presence::Optional,
     [](Surface& s, const Value& v) { s.reflection_samples = v.integer; }},
    {"reflection_radius", kKwReflectionRadius, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.reflection_radius = v.decimal; }},
    {"refraction", kKwRefraction, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.refraction = v.decimal; }},
    {"refraction_index", kKwRefractionIndex, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) {
         // An index below 1, say 0.8, is reported and raised to 1.0 and the load goes on, unlike a
         // surface colour out of range, which ends it.
         s.refraction_index = v.decimal;
         if (s.refraction_index < 1.0) {
             std::fputs(" indice of refraction cannot be lower than 1.0", v.reader->out);
             s.refraction_index = 1.0;
         }
     }},
    {"texture", kKwTexture, ValueKind::Own, Presence::Optional,
     [](Surface& s, const Value& v) { s.texture = ReadTexture(*v.reader, *v.file); }},
    {"checker", kKwChecker, ValueKind::Own, Presence::Optional,
     [](Surface& s, const Value& v) { s.texture = ReadChecker(*v.reader, *v.file); }},
    {"texture_scale", kKwTextureScale, ValueKind::Decimal, Presence::Optional,
     [](Surface& s, const Value& v) { s.texture_scale = v.decimal; },
     [](const Value& v) { return v.decimal > 0; }, " texture_scale must be above 0"},
};
// Every row is optional, so there is no message for missing parameters. `texture` and `checker`
// write the same field, so when a block holds both, the one read later stands.
constexpr BlockTable<Surface> kSurfaceBlock{
    {kSurfaceRows}, " Unkown parameter in surface structure", nullptr};

// ---- light

struct LightValues {
    Vector3 position{0, 0, 0}, target{0, 0, 0};
    Color color{0, 0, 0};
    LightType lightType = LightType::Point;
    // A light that gives no radius or samples (a sharp one) passes 0.
    SmoothLight smooth{AttenuationType::DistanceSquared, ShadowType::Sharp, 0, 0};
    // The angles are kept only as cosines. A wider angle has a smaller cosine, so with a max_angle
    // wider than min_angle, cosMax is the lower of the two numbers.
    double cosMin = std::cos(HalfAngle(10)), cosMax = std::cos(HalfAngle(30));
    Vector3 direction{0, 0, 0};
};
constexpr Parameter<LightValues> kLightRows[] = {
    {"position", kKwPosition, ValueKind::Vector, Presence::Required,
     [](LightValues& t, const Value& v) { t.position = v.vector; }},
    {"color", kKwColor, ValueKind::Color, Presence::Required,
     [](LightValues& t, const Value& v) {
         // There is no upper limit, unlike for a surface colour: 2 2 2 and 1 0 0 pass, 0 0 0 is
         // refused by its sum and 1 -0.5 1 by its sign.
         const Color& c = v.color;
         // Real models have lights such as pure red: a component may be 0
         // as long as the light gives some light.
         if (!(c.red >= 0 && c.green >= 0 && c.blue >= 0) || c.red + c.green + c.blue <= 0)
             InvalidColor(*v.reader, c, "a light color takes components of 0 or more, not all 0");
         t.color = c;
     }},
    {"light_type", kKwLightType, ValueKind::Enumeration, Presence::Optional,
     [](LightValues& t, const Value& v) { t.lightType = LightType(v.code); }, nullptr,
     " invalid light type specified", kLightTypes},
    {"min_angle", kKwMinAngle, ValueKind::Decimal, Presence::Optional,
     [](LightValues& t, const Value& v) { t.cosMin = std::cos(HalfAngle(v.decimal)); }},
    {"max_angle", kKwMaxAngle, ValueKind::Decimal, Presence::Optional,
     [](LightValues& t, const Value& v) { t.cosMax = std::cos(HalfAngle(v.decimal)); }},
    {"target", kKwTarget, ValueKind::Vector, Presence::Optional,
     [](LightValues& t, const Value& v) { t.target = v.vector; }},
};
// Passing kKwSamples as the alias lets a light block use that token for light_samples too. The
// first function derives the direction and the second checks the smooth-light words; both depend
// on more than one row, so neither can sit in a row's setter.
constexpr BlockTable<LightValues> kLightBlock{
    {kLightRows, kSmoothLightParameters<LightValues, kKwSamples>},
    " Unkown parameter in light structure",
    " Error in light structure - missing parameters",
    // Without a target the direction stays zero and is not tested: only spot
    // lights read it, and converted scenes hold point lights without one.
    [](LightValues& t, const BlockCounts<LightValues>& counts, SceneReader& reader) {
        if (counts.Of("target") == 0) return;
        // Worked out after the rows, as target may be written before position. It keeps its full
        // length: position 0 10 0 and target 0 0 0 give 0 -10 0, and NewLight receives it that
        // way.
        t.direction = {t.target.x - t.position.x, t.target.y - t.position.y,
                       t.target.z - t.position.z};
        const Vector3& d = t.direction;
        if (d.x * d.x + d.y * d.y + d.z * d.z == 0)
            ParserError(reader, " Error in light structure - invalid target");
    },
    [](LightValues& t, const BlockCounts<LightValues>& counts, SceneReader& reader) {
        // A smooth light must give each exactly once, so two radius lines fail just as none does.
        // A sharp light is not tested.
        const int radii = counts.Of("radius"), samples = counts.Of("light_samples");
        if (t.smooth.shadow_type == ShadowType::Smooth && (radii != 1 || samples != 1))
            ParserError(reader, " Error in light structure - missing parameters",
                        CountDetail({{"radius", radii}, {"samples", samples}}) +
                            " (a light with shadow_type \"smooth\" needs both)");
    }};

// ---- camera

struct CameraValues {
    Camera& camera;
    // Used only when focal_point was counted, because 0 0 0 is also a point a scene may ask for.
    Vector3 focalPoint{0, 0, 0};
};
constexpr Parameter<CameraValues> kCameraRows[] = {
    {"position", kKwPosition, ValueKind::Vector, Presence::Required,
     [](CameraValues& t, const Value& v) { t.camera.position = v.vector; }},
    {"look_at", kKwLookAt, ValueKind::Vector, Presence::Required,
     [](CameraValues& t, const Value& v) { t.camera.look_at = v.vector; }},
    {"up", kKwUp, ValueKind::Vector, Presence::Optional,
     [](CameraValues& t, const Value& v) { t.camera.up = v.vector; }},
    {"fov", kKwFov, ValueKind::Decimal, Presence::Optional,
     [](CameraValues& t, const Value& v) { t.camera.half_fov = HalfAngle(v.decimal); }},
    {"projection_type", kKwProjectionType, ValueKind::Enumeration, Presence::Optional,
     [](CameraValues& t, const Value& v) { t.camera.projection_type = v.code; }, nullptr,
     " invalid camera projection type specified", kProjectionTypes},
};
constexpr BlockTable<CameraValues> kCameraBlock{
    {kCameraRows, kFocusParameters<CameraValues, kKwSamples>},
    " Unkown parameter in camera structure",
    " error in camera structure declaration",
    nullptr,
    [](CameraValues& t, const BlockCounts<CameraValues>& counts, SceneReader& reader) {
        // These run on the finished block, since focal_point may be written before position or
        // look_at. FocusOn goes last: by then a focal_length given as well has been ruled out, and
        // so has a view direction that is zero or along the up vector.
        CheckFocus(reader, counts);
        CheckViewDirection(reader, t.camera);
        if (counts.Of("focal_point") > 0) FocusOn(t.camera, t.focalPoint);
    }};

// ---- settings

struct SettingsValues {
    Settings& settings;
};
constexpr Parameter<SettingsValues> kSettingsRows[] = {
    {"output_name", kKwOutputName, ValueKind::String, Presence::Once,
     [](SettingsValues& t, const Value& v) {
         // 255 characters at most: always fits the 280-byte field.
         CopyFileName(t.settings.output_name, sizeof t.settings.output_name, v.string);
     }},
    {"output_type", kKwOutputType, ValueKind::Enumeration, Presence::Once,
     [](SettingsValues& t, const Value& v) { t.settings.output_type = v.code; }, nullptr,
     " invalid output file type specified", kOutputTypes},
};
constexpr BlockTable<SettingsValues> kSettingsBlock{
    {kSettingsRows, kRenderSettingParameters<SettingsValues>},
    " Unkown parameter in settings structure",
    " error in settings structure declaration",
    nullptr,
    // Without output_type the command line's (or BMP, its default) stands;
    // without output_name the command line's, or else the scene file's.
    [](SettingsValues& t, const BlockCounts<SettingsValues>& counts, SceneReader& reader) {
        // The count alone is not enough: a name from the command line is already in the field, and
        // only a field that is still empty gets the default.
        if (counts.Of("output_name") == 0 && t.settings.output_name[0] == 0)
            DefaultOutputName(reader, t.settings.output_name, sizeof t.settings.output_name);
    }};

}  // namespace

void ParseSurface(SceneReader& reader, SceneFile& file) {
    // Starts from the defaults and not from loader.surface, so nothing carries over from an
    // earlier surface block.
    Surface s = DefaultSurface();
    ReadBlock(reader, file, kSurfaceBlock, s);
    reader.loader.surface = s;
}

void ParseLight(SceneReader& reader, SceneFile& file) {
    LightValues t;
    ReadBlock(reader, file, kLightBlock, t);
    // Reached only after the block's checks have passed, so a block with an error adds no light. A
    // failed allocation is only reported here and the load goes on without the light, whereas one
    // for a texture ends it.
    if (!NewLight(reader.scene, t.position, t.color, t.lightType, t.smooth.attenuation_type,
                  t.smooth.shadow_type, t.smooth.radius, t.smooth.light_samples, t.cosMin, t.cosMax,
                  t.direction))
        std::fputs(" Memory allocation for light failed. Light not added to scene.", reader.out);
}

void ParseCamera(SceneReader& reader, SceneFile& file) {
    CameraValues t{reader.scene.camera};
    // Must precede ReadBlock: the rows write straight into the scene's camera through t, and
    // defaults set afterwards would wipe out what the file gave.
    SetCameraDefaults(t.camera, 45);
    ReadBlock(reader, file, kCameraBlock, t);
}

// Leaves output_name, output_type, engine, engine_named and jpeg_quality alone: the first four can
// hold the command line's choice, which must survive a settings block that does not mention them.
// A second settings block puts the other fields back to these values before it is read.
void SetSettingsDefaults(Settings& s) {
    s.background = {0, 0, 0};
    s.width = 320;
    s.height = 240;
    s.jitter = 0;
    s.aa_type = AntialiasingType::None;
    s.aa_distance = 64;
    s.haze_color = {0, 0, 0};
    s.haze_factor = 0;
}

void ParseSettings(SceneReader& reader, SceneFile& file) {
    SetSettingsDefaults(reader.scene.settings);
    SettingsValues t{reader.scene.settings};
    ReadBlock(reader, file, kSettingsBlock, t);
}
