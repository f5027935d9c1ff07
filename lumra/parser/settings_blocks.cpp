// The surface, light, camera and settings blocks.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lumra/parser/blocks.h"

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
    if (NextToken(file) != kTokenOpenBrace) ParserError(" Opening bracket '{' expected");
}

int ReadEnum(SceneFile& file, const EnumWord* words, int count, const char* message) {
    ReadString(file);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(lexer.stringValue, words[i].word) == 0) return words[i].code;
    ParserError(message);
}

namespace {

// Half of an angle given in degrees, in radians.
[[noreturn]] void InvalidColor() { ParserError(" invalid color component(s)"); }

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
                    InvalidColor();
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
                s.reflection_type =
                    ReadEnum(file, kReflectionTypes, " invalid reflection type specified");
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
            default:
                ParserError(" Unkown parameter in surface structure");
        }
    }
    loader.surface = s;
}

void ParseLight(SceneFile& file) {
    ExpectOpenBrace(file);
    Vector3 position{0, 0, 0}, target{0, 0, 0};
    Color color{0, 0, 0};
    int lightType = 0, attenuation = 2, shadow = 0;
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
                    InvalidColor();
                ++colors;
                break;
            case kKwLightType:
                lightType = ReadEnum(file, kLightTypes, " invalid light type specified");
                break;
            case kKwAttenuationType:
                attenuation =
                    ReadEnum(file, kAttenuationTypes, " invalid light attenuation type specified");
                break;
            case kKwShadowType:
                shadow = ReadEnum(file, kShadowTypes, " invalid shadow type specified");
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
                ParserError(" Unkown parameter in light structure");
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
        ParserError(" Error in light structure - missing parameters");
    if (shadow == 1 && (radii != 1 || sampleCounts != 1))
        ParserError(" Error in light structure - missing parameters");
    NewLight(position, color, lightType, attenuation, shadow, radius, samples, cosMin, cosMax,
             direction);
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
                ReadDecimal(file);
                camera.ratio = lexer.decimalValue;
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
                ParserError(" Unkown parameter in camera structure");
        }
    }
    if (positions != 1 || lookAts != 1) ParserError(" error in camera structure declaration");
    if (focalLengths > 0 && focalPoints > 0)
        ParserError(" focal lenght OR focal point must be defined");
    if (focalPoints > 0) FocusOn(camera, focalPoint);
}

void SetSettingsDefaults() {
    Settings& s = scene.settings;
    s.background = {0, 0, 0};
    s.width = 320;
    s.height = 240;
    s.jitter = 0;
    s.aa_type = 0;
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
            s.aa_type = ReadEnum(file, kAntialiasingTypes, " invalid anti-aliasing type specified");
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
                ParserError(" Unkown parameter in settings structure");
        }
    }
    if (outputNames != 1 || outputTypes != 1)
        ParserError(" error in settings structure declaration");
}
