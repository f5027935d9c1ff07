// The surface, light, camera and settings blocks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/image_readers.h"
#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/scene/texture.h"

const EnumWord kReflectionTypes[2] = {{"sharp", 0}, {"fuzzy", 1}};
const EnumWord kLightTypes[2] = {{"point", 0}, {"spot", 1}};
const EnumWord kShadowTypes[2] = {{"sharp", 0}, {"smooth", 1}};
const EnumWord kAttenuationTypes[3] = {{"none", 0}, {"d", 1}, {"d2", 2}};
const EnumWord kProjectionTypes[2] = {{"flat", 0}, {"fisheye", 1}};
const EnumWord kOutputTypes[7] = {{"tga", 0},  {"bmp", 1},  {"ppm", 2},   {"png", 3},
                                  {"jpeg", 4}, {"tiff", 5}, {"screen", 6}};
const EnumWord kJitterWords[2] = {{"yes", 1}, {"no", 0}};
const EnumWord kAntialiasingTypes[3] = {{"none", 0}, {"quick", 1}, {"adaptive", 2}};

void ExpectOpenBrace(SceneFile& file) {
    if (NextToken(file) != kTokenOpenBrace)
        ParserError(" Opening bracket '{' expected", FoundDetail());
}

int ReadEnum(SceneFile& file, const EnumWord* words, int count, const char* message) {
    ReadString(file);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(lexer.stringValue, words[i].word) == 0) return words[i].code;
    ParserError(message, EnumDetail(lexer.stringValue, words, count));
}

namespace {

// A colour outside its block's range; `rule`, when given, says what the
// components must be.
[[noreturn]] void InvalidColor(const Color& c, const char* rule = nullptr) {
    char detail[160];
    std::snprintf(detail, sizeof detail, " found %g %g %g%s%s", c.red, c.green, c.blue,
                  rule != nullptr ? ": " : "", rule != nullptr ? rule : "");
    ParserError(" invalid color component(s)", detail);
}

// A camera that looks nowhere, or along its up vector, has no image plane:
// every ray would be undefined and the picture black.
void CheckViewDirection(const Camera& camera) {
    const Vector3 d = {camera.look_at.x - camera.position.x, camera.look_at.y - camera.position.y,
                       camera.look_at.z - camera.position.z};
    const Vector3& u = camera.up;
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    const double uu = u.x * u.x + u.y * u.y + u.z * u.z;
    if (dd == 0) ParserError(" camera view direction is zero: look_at is the camera position");
    const Vector3 c = {u.y * d.z - u.z * d.y, u.z * d.x - u.x * d.z, u.x * d.y - u.y * d.x};
    // |c|^2 = |u|^2 |d|^2 sin^2: parallel within about 1e-12 radians, or no up.
    if (c.x * c.x + c.y * c.y + c.z * c.z <= 1e-24 * uu * dd)
        ParserError(
            " camera view direction is parallel to the up vector",
            " the camera looks from position to look_at; give an up that is not along that line");
}

// The rest of `texture "file"`: the picture, found as an include is. A
// picture that cannot be read ends the run naming it.
const Texture* ReadTexture(SceneFile& file) {
    ReadString(file);
    char path[kTokenSize];
    CopyFileName(path, sizeof path, lexer.stringValue);
    const std::string found = FindNextTo(path, CurrentSourceName());
    Image picture;
    std::string reason;
    if (!ReadImageFile(found.c_str(), picture, reason)) {
        ParserError(
            (std::string(" texture \"") + lexer.stringValue + "\" cannot be read: " + reason)
                .c_str());
    }
    Texture* texture = NewTexture();
    if (texture == nullptr) ParserError(" memory allocation failed");
    texture->width = picture.width;
    texture->height = picture.height;
    // The texture keeps the bottom row first, as v runs up.
    const std::size_t rowBytes = std::size_t(picture.width) * 3;
    texture->texels.resize(picture.pixels.size());
    for (int row = 0; row < picture.height; ++row)
        std::copy_n(picture.pixels.data() + std::size_t(picture.height - 1 - row) * rowBytes,
                    rowBytes, texture->texels.data() + std::size_t(row) * rowBytes);
    return texture;
}

// The rest of `checker COLOR COLOR SIZE`.
const Texture* ReadChecker(SceneFile& file) {
    Texture* texture = NewTexture();
    if (texture == nullptr) ParserError(" memory allocation failed");
    ReadColor(file);
    texture->first = lexer.colorValue;
    ReadColor(file);
    texture->second = lexer.colorValue;
    ReadDecimal(file);
    texture->squareSize = lexer.decimalValue;
    if (!(texture->squareSize > 0)) ParserError(" a checker's square size must be above 0");
    return texture;
}

}  // namespace

void ParseSurface(SceneFile& file) {
    ExpectOpenBrace(file);
    Surface s = DefaultSurface();
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwColor: {
                ReadColor(file);
                const Color& c = lexer.colorValue;
                if (c.red < 0 || c.red > 1 || c.green < 0 || c.green > 1 || c.blue < 0 ||
                    c.blue > 1)
                    InvalidColor(c, "a surface color takes components from 0 to 1");
                s.color = c;
                break;
            }
            case kKwAmbient:
                ReadDecimal(file);
                s.ambient = lexer.decimalValue;
                break;
            case kKwDiffuse:
                ReadDecimal(file);
                s.diffuse = lexer.decimalValue;
                break;
            case kKwBrilliance:
                ReadDecimal(file);
                s.brilliance = lexer.decimalValue;
                break;
            case kKwSpecular:
                ReadDecimal(file);
                s.specular = lexer.decimalValue;
                break;
            case kKwRoughness:
                ReadDecimal(file);
                s.roughness = lexer.decimalValue;
                break;
            case kKwReflection:
                ReadDecimal(file);
                s.reflection = lexer.decimalValue;
                break;
            case kKwReflectionType:
                s.reflection_type = ReflectionType(
                    ReadEnum(file, kReflectionTypes, " invalid reflection type specified"));
                break;
            case kKwReflectionSamples:
                ReadInteger(file);
                s.reflection_samples = lexer.integerValue;
                break;
            case kKwReflectionRadius:
                ReadDecimal(file);
                s.reflection_radius = lexer.decimalValue;
                break;
            case kKwRefraction:
                ReadDecimal(file);
                s.refraction = lexer.decimalValue;
                break;
            case kKwRefractionIndex:
                ReadDecimal(file);
                s.refraction_index = lexer.decimalValue;
                if (s.refraction_index < 1.0) {
                    std::printf(" indice of refraction cannot be lower than 1.0");
                    s.refraction_index = 1.0;
                }
                break;
            case kKwTexture:
                s.texture = ReadTexture(file);
                break;
            case kKwChecker:
                s.texture = ReadChecker(file);
                break;
            case kKwTextureScale:
                ReadDecimal(file);
                s.texture_scale = lexer.decimalValue;
                if (!(s.texture_scale > 0)) ParserError(" texture_scale must be above 0");
                break;
            default:
                ParserError(" Unkown parameter in surface structure", UnexpectedTokenDetail());
        }
    }
    loader.surface = s;
}

void ParseLight(SceneFile& file) {
    ExpectOpenBrace(file);
    Vector3 position{0, 0, 0}, target{0, 0, 0};
    Color color{0, 0, 0};
    LightType lightType = LightType::Point;
    AttenuationType attenuation = AttenuationType::DistanceSquared;
    ShadowType shadow = ShadowType::Sharp;
    // A light that gives no radius or samples (a sharp one) passes 0.
    double radius = 0;
    int samples = 0;
    double cosMin = std::cos(HalfAngle(10)), cosMax = std::cos(HalfAngle(30));
    int positions = 0, colors = 0, radii = 0, sampleCounts = 0, targets = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwPosition:
                ReadVector(file);
                position = lexer.vectorValue;
                ++positions;
                break;
            case kKwColor:
                ReadColor(file);
                color = lexer.colorValue;
                // Real models have lights such as pure red: a component may
                // be 0 as long as the light gives some light.
                if (!(color.red >= 0 && color.green >= 0 && color.blue >= 0) ||
                    color.red + color.green + color.blue <= 0)
                    InvalidColor(color, "a light color takes components of 0 or more, not all 0");
                ++colors;
                break;
            case kKwLightType:
                lightType = LightType(ReadEnum(file, kLightTypes, " invalid light type specified"));
                break;
            case kKwAttenuationType:
                attenuation = AttenuationType(
                    ReadEnum(file, kAttenuationTypes, " invalid light attenuation type specified"));
                break;
            case kKwShadowType:
                shadow = ShadowType(ReadEnum(file, kShadowTypes, " invalid shadow type specified"));
                break;
            case kKwRadius:
                ReadDecimal(file);
                radius = lexer.decimalValue;
                if (!(radius > 0)) ParserError(" smooth light radius must be greater than 0");
                ++radii;
                break;
            case kKwSamples:
            case kKwLightSamples:
                ReadInteger(file);
                samples = lexer.integerValue;
                if (samples <= 0) ParserError(" smooth light samples must be greater than 0");
                ++sampleCounts;
                break;
            case kKwMinAngle:
                ReadDecimal(file);
                cosMin = std::cos(HalfAngle(lexer.decimalValue));
                break;
            case kKwMaxAngle:
                ReadDecimal(file);
                cosMax = std::cos(HalfAngle(lexer.decimalValue));
                break;
            case kKwTarget:
                ReadVector(file);
                target = lexer.vectorValue;
                ++targets;
                break;
            default:
                ParserError(" Unkown parameter in light structure", UnexpectedTokenDetail());
        }
    }
    // Without a target the direction stays zero and is not tested: only spot
    // lights read it, and converted scenes hold point lights without one.
    Vector3 direction{0, 0, 0};
    if (targets > 0) {
        direction = {target.x - position.x, target.y - position.y, target.z - position.z};
        if (direction.x * direction.x + direction.y * direction.y + direction.z * direction.z == 0)
            ParserError(" Error in light structure - invalid target");
    }
    if (colors != 1 || positions != 1)
        ParserError(" Error in light structure - missing parameters",
                    CountDetail({{"position", positions}, {"color", colors}}));
    if (shadow == ShadowType::Smooth && (radii != 1 || sampleCounts != 1))
        ParserError(" Error in light structure - missing parameters",
                    CountDetail({{"radius", radii}, {"samples", sampleCounts}}) +
                        " (a light with shadow_type \"smooth\" needs both)");
    NewLight(position, color, lightType, attenuation, shadow, radius, samples, cosMin, cosMax,
             direction);
}

void ReadRatio(SceneFile& file, Camera& camera) {
    ReadDecimal(file);
    if (!(lexer.decimalValue > 0)) ParserError(" camera ratio must be greater than 0");
    camera.ratio = lexer.decimalValue;
    camera.ratio_given = 1;
}

void ParseCamera(SceneFile& file) {
    ExpectOpenBrace(file);
    Camera& camera = scene.camera;
    SetCameraDefaults(camera, 45);
    Vector3 focalPoint{0, 0, 0};
    int positions = 0, lookAts = 0, focalLengths = 0, focalPoints = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        switch (lexer.token) {
            case kKwPosition:
                ReadVector(file);
                camera.position = lexer.vectorValue;
                ++positions;
                break;
            case kKwLookAt:
                ReadVector(file);
                camera.look_at = lexer.vectorValue;
                ++lookAts;
                break;
            case kKwUp:
                ReadVector(file);
                camera.up = lexer.vectorValue;
                break;
            case kKwFov:
                ReadDecimal(file);
                camera.half_fov = HalfAngle(lexer.decimalValue);
                break;
            case kKwRatio:
                ReadRatio(file, camera);
                break;
            case kKwAperture:
                ReadDecimal(file);
                camera.aperture = lexer.decimalValue;
                break;
            case kKwFocalLength:
                ReadDecimal(file);
                camera.focal_length = lexer.decimalValue;
                ++focalLengths;
                break;
            case kKwFocalPoint:
                ReadVector(file);
                focalPoint = lexer.vectorValue;
                ++focalPoints;
                break;
            case kKwSamples:
            case kKwCameraSamples:
                ReadInteger(file);
                if (lexer.integerValue <= 0) ParserError(" camera samples must be greater than 0");
                camera.camera_samples = lexer.integerValue;
                break;
            case kKwProjectionType:
                camera.projection_type =
                    ReadEnum(file, kProjectionTypes, " invalid camera projection type specified");
                break;
            default:
                ParserError(" Unkown parameter in camera structure", UnexpectedTokenDetail());
        }
    }
    if (positions != 1 || lookAts != 1)
        ParserError(" error in camera structure declaration",
                    CountDetail({{"position", positions}, {"look_at", lookAts}}));
    if (focalLengths > 0 && focalPoints > 0)
        ParserError(" focal lenght OR focal point must be defined");
    CheckViewDirection(camera);
    if (focalPoints > 0) FocusOn(camera, focalPoint);
}

namespace {

void DefaultOutputName(char* out, std::size_t size) {
    // The scene file's name without folder and extension, written in the
    // working folder: "scenes/balls.lms" gives "balls".
    const char* scene = OutermostSourceName();
    std::string name = scene != nullptr ? scene : "scene";
    std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty()) name = "scene";
    std::snprintf(out, size, "%s", name.c_str());
}

}  // namespace

void SetSettingsDefaults() {
    Settings& s = scene.settings;
    s.background = {0, 0, 0};
    s.width = 320;
    s.height = 240;
    s.jitter = 0;
    s.aa_type = AntialiasingType::None;
    s.aa_distance = 64;
    s.haze_color = {0, 0, 0};
    s.haze_factor = 0;
}

bool ReadCommonSetting(SceneFile& file, int keyword) {
    Settings& s = scene.settings;
    switch (keyword) {
        case kKwBackground:
            ReadColor(file);
            s.background = lexer.colorValue;
            return true;
        case kKwDisplay:
            ReadInteger(file);
            s.width = lexer.integerValue;
            ReadInteger(file);
            s.height = lexer.integerValue;
            return true;
        case kKwJitter:
            s.jitter = ReadEnum(file, kJitterWords, " jitter must be either 'yes' or 'no'");
            return true;
        case kKwAntialiasing:
            s.aa_type = AntialiasingType(
                ReadEnum(file, kAntialiasingTypes, " invalid anti-aliasing type specified"));
            return true;
        case kKwAaDistance:
            ReadInteger(file);
            s.aa_distance = lexer.integerValue;
            return true;
        case kKwHazeColor:
            ReadColor(file);
            s.haze_color = lexer.colorValue;
            return true;
        case kKwHazeFactor:
            ReadDecimal(file);
            s.haze_factor = lexer.decimalValue;
            return true;
        case kKwJpegQuality:
            ReadInteger(file);
            s.jpeg_quality = lexer.integerValue;
            if (s.jpeg_quality < 1) s.jpeg_quality = 90;
            if (s.jpeg_quality > 100) s.jpeg_quality = 100;
            return true;
        default:
            return false;
    }
}

void ParseSettings(SceneFile& file) {
    ExpectOpenBrace(file);
    SetSettingsDefaults();
    Settings& s = scene.settings;
    int outputTypes = 0, outputNames = 0;
    while (NextToken(file) != kTokenCloseBrace) {
        if (ReadCommonSetting(file, lexer.token)) continue;
        switch (lexer.token) {
            case kKwOutputType:
                s.output_type = ReadEnum(file, kOutputTypes, " invalid output file type specified");
                ++outputTypes;
                break;
            case kKwOutputName:
                ReadString(file);
                // 255 characters at most: always fits the 280-byte field.
                CopyFileName(s.output_name, sizeof s.output_name, lexer.stringValue);
                ++outputNames;
                break;
            default:
                ParserError(" Unkown parameter in settings structure", UnexpectedTokenDetail());
        }
    }
    if (outputNames > 1 || outputTypes > 1)
        ParserError(" error in settings structure declaration",
                    // Either may be left out; only a repetition is at fault.
                    CountDetail({{"output_name", outputNames == 0 ? 1 : outputNames},
                                 {"output_type", outputTypes == 0 ? 1 : outputTypes}}));
    // Without output_type the command line's (or BMP, its default) stands;
    // without output_name the command line's, or else the scene file's.
    if (outputNames == 0 && s.output_name[0] == 0)
        DefaultOutputName(s.output_name, sizeof s.output_name);
}
