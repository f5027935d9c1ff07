/*
 * Turns a word of the scene language into its token code. A plain array pairs spellings with
 * codes, and a hash index of pointers into that array is filled from it on the first lookup.
 * Filling and lookup share one hash and one probing order, so a change to either must be made in
 * both places. Matching is by exact bytes, so case counts, and a word without a match gets
 * kTokenWord.
 */
#include "lumra/parser/keywords.h"

#include <cstring>

// The header's extern declaration gives this const array external linkage; without it the array
// would be local to this file. Rows that share a code, such as display and resolution, are
// synonyms to the parser.
const Keyword kKeywords[] = {
    {"include", kKwInclude},
    {"declare", kKwDeclare},
    {"camera", kKwCamera},
    {"position", kKwPosition},
    {"look_at", kKwLookAt},
    {"up", kKwUp},
    {"fov", kKwFov},
    {"ratio", kKwRatio},
    {"aperture", kKwAperture},
    {"focal_length", kKwFocalLength},
    {"samples", kKwSamples},
    {"light", kKwLight},
    {"projection_type", kKwProjectionType},
    {"attenuation_type", kKwAttenuationType},
    {"shadow_type", kKwShadowType},
    {"light_samples", kKwLightSamples},
    {"camera_samples", kKwCameraSamples},
    {"camera_index", kKwCameraIndex},
    {"light_type", kKwLightType},
    {"min_angle", kKwMinAngle},
    {"max_angle", kKwMaxAngle},
    {"direction", kKwDirection},
    {"target", kKwTarget},
    {"focal_point", kKwFocalPoint},
    {"settings", kKwSettings},
    {"background", kKwBackground},
    {"display", kKwDisplay},
    {"resolution", kKwDisplay},
    {"output_type", kKwOutputType},
    {"output_name", kKwOutputName},
    {"jitter", kKwJitter},
    {"aa_jitter", kKwJitter},
    {"antialiasing", kKwAntialiasing},
    {"aa_type", kKwAntialiasing},
    {"aa_distance", kKwAaDistance},
    {"haze_color", kKwHazeColor},
    {"haze_factor", kKwHazeFactor},
    {"jpeg_quality", kKwJpegQuality},
    {"input_name", kKwInputName},
    {"global_illumination", kKwGlobalIllumination},
    {"distribution", kKwDistribution},
    {"brightness", kKwBrightness},
    {"hammersley", kKwHammersley},
    {"halton", kKwHalton},
    {"engine", kKwEngine},
    {"surface", kKwSurface},
    {"reflection", kKwReflection},
    {"refraction", kKwRefraction},
    {"refraction_index", kKwRefractionIndex},
    {"color", kKwColor},
    {"ambient", kKwAmbient},
    {"brilliance", kKwBrilliance},
    {"roughness", kKwRoughness},
    {"diffuse", kKwDiffuse},
    {"specular", kKwSpecular},
    {"reflection_type", kKwReflectionType},
    {"reflection_samples", kKwReflectionSamples},
    {"reflection_radius", kKwReflectionRadius},
    {"texture", kKwTexture},
    {"texture_scale", kKwTextureScale},
    {"checker", kKwChecker},
    {"plane", kKwPlane},
    {"normal", kKwNormal},
    {"distance", kKwDistance},
    {"sphere", kKwSphere},
    {"center", kKwCenter},
    {"radius", kKwRadius},
    {"cone", kKwCone},
    {"base", kKwBase},
    {"cap", kKwCap},
    {"base_radius", kKwBaseRadius},
    {"cap_radius", kKwCapRadius},
    {"ring", kKwRing},
    {"internal_radius", kKwInternalRadius},
    {"external_radius", kKwExternalRadius},
    {"disc", kKwDisc},
    {"polygon", kKwPolygon},
    {"vertex", kKwVertex},
    {"uv", kKwUv},
    {"cylinder", kKwCylinder},
    {"triangle", kKwTriangle},
    {"patch", kKwPatch},
    {"smooth_triangle", kKwSmoothTriangle},
    {"modify", kKwModify},
};
const int kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];

namespace {

// Keyword lookup by a small open-addressing hash table, built once.
constexpr unsigned kSlots = 256;  // power of two, well above the keyword count

// A cheap hash from the length and three characters; it spreads the 83
// keywords over the slots with few collisions, and probing resolves those.
unsigned HashWord(const char* word, std::size_t length) {
    // Going through unsigned char keeps bytes above 127 from turning negative where char is
    // signed.
    auto byte = [word](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(word[i]));
    };
    // With no characters, length - 1 would wrap around and index far outside the word.
    if (length == 0) return 0;
    // For "up" this is 2*57 + 117*17 + 112 + 112*3 = 2551, and the callers' mask with 255 makes
    // 247 the first slot tried.
    return static_cast<unsigned>(length) * 57u + byte(0) * 17u + byte(length - 1) +
           byte(length / 2) * 3u;
}

struct KeywordTable {
    const Keyword* slots[kSlots] = {};
    unsigned char lengths[kSlots] = {};
    KeywordTable() {
        for (int i = 0; i < kKeywordCount; ++i) {
            std::size_t length = std::strlen(kKeywords[i].text);
            // Linear probing needs at least one slot to stay empty: in a full table, the search
            // for an unknown word would never end.
            unsigned slot = HashWord(kKeywords[i].text, length) & (kSlots - 1);
            while (slots[slot] != nullptr) slot = (slot + 1) & (kSlots - 1);
            slots[slot] = &kKeywords[i];
            // One byte is enough while keywords stay under 256 characters; a longer one would be
            // stored with a wrong length and never match.
            lengths[slot] = static_cast<unsigned char>(length);
        }
    }
};

// Made on first use and only read after: the language's keywords, the same
// for every load.
const KeywordTable& Keywords() {
    static const KeywordTable table;
    return table;
}

}  // namespace

int KeywordCode(const char* word, std::size_t length) {
    const KeywordTable& table = Keywords();
    unsigned slot = HashWord(word, length) & (kSlots - 1);
    while (table.slots[slot] != nullptr) {
        // Comparing lengths first rejects mere prefixes and keeps memcmp inside the keyword's
        // text. The word itself needs no terminator.
        if (table.lengths[slot] == length &&
            std::memcmp(table.slots[slot]->text, word, length) == 0)
            return table.slots[slot]->code;
        slot = (slot + 1) & (kSlots - 1);
    }
    // An empty slot proves the word absent, because entries are never removed and an insertion
    // would have used that slot.
    return kTokenWord;
}
