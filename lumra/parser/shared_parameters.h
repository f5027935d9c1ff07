// The groups of parameters that several blocks take, each written once: the
// render settings (settings block, 3DS settings block), the camera's focus
// words (camera block, 3DS settings block) and the smooth-light words (light
// block, 3DS settings block). A group is made for a block's own record type,
// which has the members the group writes: `settings`; `camera` and
// `focalPoint`; `smooth`. `SamplesAlias` is a token the block also takes for
// the group's samples keyword (0: none).
#pragma once

#include "lumra/parser/parameter_table.h"

template <class Target>
inline constexpr Parameter<Target> kRenderSettingParameters[] = {
    {"background", kKwBackground, ValueKind::Color, Presence::Optional,
     [](Target& t, const Value& v) { t.settings.background = v.color; }},
    {"resolution", kKwDisplay, ValueKind::IntegerPair, Presence::Optional,
     [](Target& t, const Value& v) {
         t.settings.width = v.integers[0];
         t.settings.height = v.integers[1];
     }},
    {"jitter", kKwJitter, ValueKind::Enumeration, Presence::Optional,
     [](Target& t, const Value& v) { t.settings.jitter = v.code; }, nullptr,
     " jitter must be either 'yes' or 'no'", kJitterWords},
    {"aa_type", kKwAntialiasing, ValueKind::Enumeration, Presence::Optional,
     [](Target& t, const Value& v) { t.settings.aa_type = AntialiasingType(v.code); }, nullptr,
     " invalid anti-aliasing type specified", kAntialiasingTypes},
    {"aa_distance", kKwAaDistance, ValueKind::Integer, Presence::Optional,
     [](Target& t, const Value& v) { t.settings.aa_distance = v.integer; }},
    {"haze_color", kKwHazeColor, ValueKind::Color, Presence::Optional,
     [](Target& t, const Value& v) { t.settings.haze_color = v.color; }},
    {"haze_factor", kKwHazeFactor, ValueKind::Decimal, Presence::Optional,
     [](Target& t, const Value& v) { t.settings.haze_factor = v.decimal; }},
    // The command line's engine wins (engine_named): the faces read from
    // here on are loaded for the engine that will render them.
    {"engine", kKwEngine, ValueKind::Enumeration, Presence::Optional,
     [](Target& t, const Value& v) {
         if (t.settings.engine_named == 0) t.settings.engine = Engine(v.code);
     },
     nullptr, " invalid engine specified", kEngineWords},
    {"jpeg_quality", kKwJpegQuality, ValueKind::Integer, Presence::Optional,
     [](Target& t, const Value& v) {
         int& quality = t.settings.jpeg_quality;
         quality = v.integer;
         if (quality < 1) quality = 90;
         if (quality > 100) quality = 100;
     }},
};

template <class Target, int SamplesAlias>
inline constexpr Parameter<Target> kFocusParameters[] = {
    {"aperture", kKwAperture, ValueKind::Decimal, Presence::Optional,
     [](Target& t, const Value& v) { t.camera.aperture = v.decimal; }},
    {"focal_length", kKwFocalLength, ValueKind::Decimal, Presence::Optional,
     [](Target& t, const Value& v) { t.camera.focal_length = v.decimal; }},
    {"focal_point", kKwFocalPoint, ValueKind::Vector, Presence::Optional,
     [](Target& t, const Value& v) { t.focalPoint = v.vector; }},
    // Above 0, kept as written whatever the picture's shape.
    {"ratio", kKwRatio, ValueKind::Decimal, Presence::Optional,
     [](Target& t, const Value& v) {
         t.camera.ratio = v.decimal;
         t.camera.ratio_given = 1;
     },
     [](const Value& v) { return v.decimal > 0; }, " camera ratio must be greater than 0"},
    {"camera_samples",
     kKwCameraSamples,
     ValueKind::Integer,
     Presence::Optional,
     [](Target& t, const Value& v) { t.camera.camera_samples = v.integer; },
     [](const Value& v) { return v.integer > 0; },
     " camera samples must be greater than 0",
     {},
     SamplesAlias},
};

// A focal length and a focal point contradict each other.
template <class Target>
void CheckFocus(const SceneReader& reader, const BlockCounts<Target>& counts) {
    if (counts.Of("focal_length") > 0 && counts.Of("focal_point") > 0)
        ParserError(reader, " focal lenght OR focal point must be defined");
}

template <class Target, int SamplesAlias>
inline constexpr Parameter<Target> kSmoothLightParameters[] = {
    {"attenuation_type", kKwAttenuationType, ValueKind::Enumeration, Presence::Optional,
     [](Target& t, const Value& v) { t.smooth.attenuation_type = AttenuationType(v.code); },
     nullptr, " invalid light attenuation type specified", kAttenuationTypes},
    {"shadow_type", kKwShadowType, ValueKind::Enumeration, Presence::Optional,
     [](Target& t, const Value& v) { t.smooth.shadow_type = ShadowType(v.code); }, nullptr,
     " invalid shadow type specified", kShadowTypes},
    {"radius", kKwRadius, ValueKind::Decimal, Presence::Optional,
     [](Target& t, const Value& v) { t.smooth.radius = v.decimal; },
     [](const Value& v) { return v.decimal > 0; }, " smooth light radius must be greater than 0"},
    {"light_samples",
     kKwLightSamples,
     ValueKind::Integer,
     Presence::Optional,
     [](Target& t, const Value& v) { t.smooth.light_samples = v.integer; },
     [](const Value& v) { return v.integer > 0; },
     " smooth light samples must be greater than 0",
     {},
     SamplesAlias},
};
