#include "lumra/parser/lexer.h"

#include <sys/stat.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lumra/scene/fatal.h"

Lexer lexer = {kTokenEnd, {0}, kDecimalMode, 0.0, 0, {0}, {0, 0, 0}, {0, 0, 0}, 1, nullptr};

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
    {"cylinder", kKwCylinder},
    {"triangle", kKwTriangle},
    {"patch", kKwPatch},
    {"smooth_triangle", kKwSmoothTriangle},
    {"modify", kKwModify},
};
const int kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];

namespace {

// Character classes of the lexer, one table lookup per character. Only the
// plain ASCII letters and digits count; bytes above 127 are in no class.
enum : unsigned char {
    kSpace = 1,
    kLetter = 2,
    kWordTail = 4,     // may continue a word
    kNumberHead = 8,   // may start a number
    kNumberTail = 16,  // may continue a number
};

struct CharClasses {
    unsigned char bits[256] = {};
    unsigned char punctuation[256] = {};  // token code of a one-character token, else 0
    constexpr CharClasses() {
        punctuation['{'] = kTokenOpenBrace;
        punctuation['}'] = kTokenCloseBrace;
        punctuation['<'] = kTokenLess;
        punctuation['>'] = kTokenGreater;
        punctuation['#'] = kTokenHash;
        punctuation['"'] = kTokenQuote;
        for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) bits[c] |= kSpace;
        for (int c = 'a'; c <= 'z'; ++c) bits[c] |= kLetter | kWordTail;
        for (int c = 'A'; c <= 'Z'; ++c) bits[c] |= kLetter | kWordTail;
        for (int c = '0'; c <= '9'; ++c) bits[c] |= kWordTail | kNumberHead | kNumberTail;
        // `/` is accepted like `\` inside a word, so Unix paths read as words.
        for (int c : {'_', '.', '\\', ':', '/'}) bits[c] |= kWordTail;
        for (int c : {'+', '-', '.'}) bits[c] |= kNumberHead | kNumberTail;
        for (int c : {'e', 'E'}) bits[c] |= kNumberTail;
    }
};
constexpr CharClasses kClasses;

inline bool Is(int c, unsigned char bit) { return c >= 0 && (kClasses.bits[c] & bit) != 0; }

// Keyword lookup by a small open-addressing hash table, built once.
constexpr unsigned kSlots = 256;  // power of two, well above the keyword count

// A cheap hash from the length and three characters; it spreads the 79
// keywords over the slots with few collisions, and probing resolves those.
unsigned HashWord(const char* word, std::size_t length) {
    auto byte = [word](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(word[i])); };
    if (length == 0) return 0;
    return static_cast<unsigned>(length) * 57u + byte(0) * 17u + byte(length - 1) + byte(length / 2) * 3u;
}

struct KeywordTable {
    const Keyword* slots[kSlots] = {};
    unsigned char lengths[kSlots] = {};
    KeywordTable() {
        for (int i = 0; i < kKeywordCount; ++i) {
            std::size_t length = std::strlen(kKeywords[i].text);
            unsigned slot = HashWord(kKeywords[i].text, length) & (kSlots - 1);
            while (slots[slot] != nullptr) slot = (slot + 1) & (kSlots - 1);
            slots[slot] = &kKeywords[i];
            lengths[slot] = static_cast<unsigned char>(length);
        }
    }
};

const KeywordTable& Keywords() {
    static const KeywordTable table;
    return table;
}

[[noreturn]] void TokenTooLong() { ParserError(" token longer than 255 characters"); }

[[noreturn]] void LexicalError(int c) {
    std::printf("\n Syntaxic analyser stopped on character: '%c'", c);
    std::printf("\n Please review the script");
    ParserError("");
}

}  // namespace

int KeywordCode(const char* word, std::size_t length) {
    const KeywordTable& table = Keywords();
    unsigned slot = HashWord(word, length) & (kSlots - 1);
    while (table.slots[slot] != nullptr) {
        if (table.lengths[slot] == length &&
            std::memcmp(table.slots[slot]->text, word, length) == 0)
            return table.slots[slot]->code;
        slot = (slot + 1) & (kSlots - 1);
    }
    return kTokenWord;
}

void ResetLexer() {
    FreeList(lexer.colors);
    lexer.token = kTokenEnd;
    lexer.tokenText[0] = 0;
    lexer.numberMode = kDecimalMode;
    lexer.decimalValue = 0;
    lexer.integerValue = 0;
    lexer.stringValue[0] = 0;
    lexer.vectorValue = {0, 0, 0};
    lexer.colorValue = {0, 0, 0};
    lexer.lineNumber = 1;
}

SceneFile* SceneFile::Open(const char* path) {
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) return nullptr;
    // A folder opens on Linux but cannot be read: treat it as unopenable.
    struct stat info;
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    SceneFile* file = new SceneFile(stream);
    if (file->buffer_ == nullptr) {
        delete file;
        return nullptr;
    }
    return file;
}

namespace {
// What a SceneFile without a block shows: the zero padding alone.
constexpr unsigned char kNoBlock[SceneFile::kPadding] = {};
}  // namespace

SceneFile::SceneFile(std::FILE* stream)
    : stream_(stream),
      // Zeroed, so the padding after the block is always readable.
      buffer_(static_cast<unsigned char*>(std::calloc(kBufferSize + kPadding, 1))),
      bytes_(buffer_ != nullptr ? buffer_ : kNoBlock) {}

SceneFile::~SceneFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
}

int SceneFile::Refill() {
    if (ended_ || buffer_ == nullptr) return EOF;
    size_ = std::fread(buffer_, 1, kBufferSize, stream_);
    buffer_[size_] = 0;  // stops scans by class at the end of the block
    pos_ = 0;
    if (size_ == 0) {
        ended_ = true;
        return EOF;
    }
    return buffer_[pos_++];
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ConvertDecimal(const char* text, std::size_t length) {
    // The longest leading part of the form [sign] digits [. digits]
    // [e [sign] digits]; the rest of the token is ignored. The digits are
    // gathered into an integer mantissa on the way; it is exact as long as
    // there are at most 19 digits.
    const char* p = text;
    const char* const end = text + length;
    bool plus = false, negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        plus = *p == '+';
        negative = !plus;
        ++p;
    }
    std::uint64_t mantissa = 0;
    unsigned digit;
    const char* digitsBegin = p;
    for (; p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p)
        mantissa = mantissa * 10 + digit;
    std::size_t digits = static_cast<std::size_t>(p - digitsBegin);
    int fractionDigits = 0;
    if (p < end && *p == '.') {
        const char* fractionBegin = ++p;
        for (; p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p)
            mantissa = mantissa * 10 + digit;
        fractionDigits = static_cast<int>(p - fractionBegin);
        digits += static_cast<std::size_t>(fractionDigits);
    }
    if (digits == 0) return 0.0;
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        if (q < end && IsDigit(*q)) {
            for (; q < end && IsDigit(*q); ++q) {
                // Saturates far outside the exact range; only the full
                // conversion sees such exponents.
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
            }
            if (negativeExponent) exponent = -exponent;
            p = q;
        }
    }
    // Exact path: when the mantissa and the power of ten are both exact
    // doubles, one multiplication or division rounds the exact value once,
    // which is the correctly rounded result the full conversion gives.
    int power = exponent - fractionDigits;
    if (digits <= 19 && mantissa <= kMaxExactMantissa && power >= -kMaxExactPower &&
        power <= kMaxExactPower) {
        double value = static_cast<double>(mantissa);
        value = power < 0 ? value / kExactPowers[-power] : value * kExactPowers[power];
        return negative ? -value : value;
    }
    const char* begin = text + (plus ? 1 : 0);
    double value = 0.0;
    std::from_chars_result result = std::from_chars(begin, p, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or (near) zero, as
        // the C library gives it.
        char copy[kTokenSize];
        std::size_t used = static_cast<std::size_t>(p - text);
        std::memcpy(copy, text, used);
        copy[used] = 0;
        value = std::strtod(copy, nullptr);
    }
    return value;
}

int ConvertInteger(const char* text, std::size_t length) {
    std::size_t p = 0;
    bool negative = false;
    if (p < length && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    long long value = 0;
    for (; p < length && text[p] >= '0' && text[p] <= '9'; ++p) {
        value = value * 10 + (text[p] - '0');
        // Saturate instead of overflowing.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

namespace {

// Copies a token of `length` bytes that lies inside the block into
// tokenText and terminates it. Short tokens are copied with one fixed-size
// move, which may read into the block's padding.
inline void CopyToken(char* text, const unsigned char* start, std::size_t length) {
    static_assert(SceneFile::kPadding >= 32 && kTokenSize >= 32);
    if (length <= 32)
        std::memcpy(text, start, 32);
    else
        std::memcpy(text, start, length);
    text[length] = 0;
}

// Converts the commonest number text, [sign] digits [. digits] with at most
// 19 digits of which the mantissa stays within 2^53 and at most 22 after the
// point, as one exact integer divided by an exact power of ten: the
// correctly rounded value, the same double ConvertDecimal gives. `text` is
// zero-terminated. Returns false, leaving the text to ConvertDecimal, for
// any other form.
inline bool ConvertPlainDecimal(const char* text, double& value) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint64_t mantissa = 0;
    unsigned digit;
    const char* begin = p;
    for (; (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p) mantissa = mantissa * 10 + digit;
    std::ptrdiff_t digits = p - begin;
    std::ptrdiff_t fractionDigits = 0;
    if (*p == '.') {
        const char* fraction = ++p;
        for (; (digit = static_cast<unsigned char>(*p) - '0') < 10; ++p)
            mantissa = mantissa * 10 + digit;
        fractionDigits = p - fraction;
        digits += fractionDigits;
    }
    if (*p != 0 || digits == 0 || digits > 19 || mantissa > kMaxExactMantissa ||
        fractionDigits > kMaxExactPower)
        return false;
    value = static_cast<double>(mantissa) / kExactPowers[fractionDigits];
    if (negative) value = -value;
    return true;
}

// Converts the number token in tokenText by the current mode.
inline int FinishNumber(char* text, std::size_t length) {
    if (lexer.numberMode == kIntegerMode)
        lexer.integerValue = ConvertInteger(text, length);
    else if (!ConvertPlainDecimal(text, lexer.decimalValue))
        lexer.decimalValue = ConvertDecimal(text, length);
    return lexer.token = kTokenNumber;
}

// The whole algorithm, one byte at a time where needed: comments, tokens
// cut by the end of the block, the end of input and illegal characters.
[[gnu::noinline]] int NextTokenInGeneral(SceneFile& file) {
    char* text = lexer.tokenText;
    text[0] = 0;
    for (;;) {
        // White space inside the block, in place.
        const unsigned char* q = file.Cursor();
        int lines = 0;
        while (kClasses.bits[*q] & kSpace) lines += *q++ == '\n';
        lexer.lineNumber += lines;
        file.MoveTo(q);
        // Across the end of the block, byte by byte.
        int c = file.Get();
        while (Is(c, kSpace)) {
            if (c == '\n') ++lexer.lineNumber;
            c = file.Get();
        }
        switch (c) {
            case EOF:
                return lexer.token = kTokenEnd;
            case '{':
                return lexer.token = kTokenOpenBrace;
            case '}':
                return lexer.token = kTokenCloseBrace;
            case '<':
                return lexer.token = kTokenLess;
            case '>':
                return lexer.token = kTokenGreater;
            case '#':
                return lexer.token = kTokenHash;
            case '"':
                return lexer.token = kTokenQuote;
            case ';':
                // To the end of the line; end of input also ends it.
                do c = file.Get();
                while (c != '\n' && c != EOF);
                if (c == '\n') ++lexer.lineNumber;
                continue;
            case '[':
                // To the first `]` (no nesting); end of input also ends it.
                do {
                    c = file.Get();
                    if (c == '\n') ++lexer.lineNumber;
                } while (c != ']' && c != EOF);
                continue;
            default:
                break;
        }
        std::size_t length = 0;
        if (Is(c, kLetter)) {
            // Fast path: the word ends inside the block; copy it in one go.
            const unsigned char* start = file.Cursor() - 1;
            const unsigned char* p = file.Cursor();
            while (kClasses.bits[*p] & kWordTail) ++p;
            if (p < file.Limit()) {
                length = static_cast<std::size_t>(p - start);
                if (length >= kTokenSize) TokenTooLong();
                CopyToken(text, start, length);
                file.MoveTo(p);
                return lexer.token = KeywordCode(text, length);
            }
            // The word may go on in the next block: byte by byte.
            text[length++] = static_cast<char>(c);
            for (c = file.Get(); Is(c, kWordTail); c = file.Get()) {
                if (length == kTokenSize - 1) TokenTooLong();
                text[length++] = static_cast<char>(c);
            }
            if (c != EOF) file.Unget();
            text[length] = 0;
            return lexer.token = KeywordCode(text, length);
        }
        if (Is(c, kNumberHead)) {
            // As for words: in one go when the number ends inside the block.
            const unsigned char* start = file.Cursor() - 1;
            const unsigned char* p = file.Cursor();
            while (kClasses.bits[*p] & kNumberTail) ++p;
            if (p < file.Limit()) {
                length = static_cast<std::size_t>(p - start);
                if (length >= kTokenSize) TokenTooLong();
                CopyToken(text, start, length);
                file.MoveTo(p);
            } else {
                text[length++] = static_cast<char>(c);
                for (c = file.Get(); Is(c, kNumberTail); c = file.Get()) {
                    if (length == kTokenSize - 1) TokenTooLong();
                    text[length++] = static_cast<char>(c);
                }
                if (c != EOF) file.Unget();
                text[length] = 0;
            }
            return FinishNumber(text, length);
        }
        LexicalError(c);
    }
}

}  // namespace

int NextToken(SceneFile& file) {
    char* text = lexer.tokenText;
    text[0] = 0;
    // The common case in place: white space, then a token that ends inside
    // the block. Everything else goes the general way.
    const unsigned char* q = file.Cursor();
    const unsigned char* const limit = file.Limit();
    if (kClasses.bits[*q] & kSpace) {
        int lines = 0;
        do lines += *q++ == '\n';
        while (kClasses.bits[*q] & kSpace);
        lexer.lineNumber += lines;
    }
    if (q < limit) {
        const unsigned char c = *q;
        if (int code = kClasses.punctuation[c]) {
            file.MoveTo(q + 1);
            return lexer.token = code;
        }
        const unsigned char bits = kClasses.bits[c];
        if (bits & (kLetter | kNumberHead)) {
            const unsigned char tail = bits & kLetter ? kWordTail : kNumberTail;
            const unsigned char* p = q + 1;
            while (kClasses.bits[*p] & tail) ++p;
            if (p < limit) {
                std::size_t length = static_cast<std::size_t>(p - q);
                if (length >= kTokenSize) TokenTooLong();
                CopyToken(text, q, length);
                file.MoveTo(p);
                if (bits & kLetter) return lexer.token = KeywordCode(text, length);
                return FinishNumber(text, length);
            }
        }
    }
    file.MoveTo(q);
    return NextTokenInGeneral(file);
}

void ParserError(const char* message) {
    if (message[0] == 0)
        std::printf("\n Parser Error - line: %d\n", lexer.lineNumber);
    else
        std::printf("\n Parser Error - line: %d - %s\n", lexer.lineNumber, message);
    ExitProgram(-1);
}

namespace {

// The next byte of the file, left unread; EOF at the end.
int PeekByte(SceneFile& file) {
    int c = file.Get();
    if (c != EOF) file.Unget();
    return c;
}

// File names such as harley-d.3ds or /tmp/out are no single token: the
// bytes that may stand in a word or a number and follow the token read so
// far without a gap are added to it.
void ExtendName(SceneFile& file, char* text) {
    std::size_t length = std::strlen(text);
    for (int c = PeekByte(file); Is(c, kWordTail | kNumberTail); c = PeekByte(file)) {
        if (length == kTokenSize - 1) TokenTooLong();
        text[length++] = static_cast<char>(file.Get());
    }
    text[length] = 0;
}

}  // namespace

void ReadString(SceneFile& file) {
    lexer.numberMode = kDecimalMode;
    if (NextToken(file) != kTokenQuote) ParserError(" string expected");
    int c = PeekByte(file);
    if (Is(c, kWordTail) && !Is(c, kLetter | kNumberHead)) {
        // '/', '_', ':' or '\\' begins no token but may begin a name.
        lexer.tokenText[0] = 0;
        ExtendName(file, lexer.tokenText);
    } else if (NextToken(file) != kTokenQuote && lexer.tokenText[0] != 0) {
        ExtendName(file, lexer.tokenText);
    }
    // tokenText always fits stringValue: both hold 255 characters.
    std::memcpy(lexer.stringValue, lexer.tokenText, std::strlen(lexer.tokenText) + 1);
    if (NextToken(file) != kTokenQuote) ParserError(" '\"' string delimiter expected");
}

void ReadDecimal(SceneFile& file) {
    lexer.numberMode = kDecimalMode;
    if (NextToken(file) != kTokenNumber) ParserError(" Decimal value expected");
}

void ReadInteger(SceneFile& file) {
    lexer.numberMode = kIntegerMode;
    if (NextToken(file) != kTokenNumber) ParserError(" Integer value expected");
}

void ReadVector(SceneFile& file) {
    lexer.numberMode = kDecimalMode;
    if (NextToken(file) != kTokenLess)
        ParserError(" Opening backet '<' expected before x component");
    if (NextToken(file) != kTokenNumber) ParserError(" x component expected");
    lexer.vectorValue.x = lexer.decimalValue;
    if (NextToken(file) != kTokenNumber) ParserError(" y component expected");
    lexer.vectorValue.y = lexer.decimalValue;
    if (NextToken(file) != kTokenNumber) ParserError(" z componente expected");
    lexer.vectorValue.z = lexer.decimalValue;
    if (NextToken(file) != kTokenGreater)
        ParserError(" Closing bracket '>' expected after z component");
}

void ReadColor(SceneFile& file) {
    lexer.numberMode = kDecimalMode;
    if (NextToken(file) == kTokenHash) {
        NextToken(file);
        for (const ColorDeclaration* d = lexer.colors; d != nullptr; d = d->next) {
            if (std::strcmp(d->name, lexer.tokenText) == 0) {
                lexer.colorValue = {d->r, d->g, d->b};
                return;
            }
        }
        ParserError(" Color declaration not found");
    }
    if (lexer.token != kTokenNumber) ParserError(" Red component expected");
    lexer.colorValue.red = lexer.decimalValue;
    if (NextToken(file) != kTokenNumber) ParserError(" Green component expected");
    lexer.colorValue.green = lexer.decimalValue;
    if (NextToken(file) != kTokenNumber) ParserError(" Blue component expeced");
    lexer.colorValue.blue = lexer.decimalValue;
}

bool CopyFileName(char* out, std::size_t size, const char* name) {
    std::size_t length = std::strlen(name);
    if (length >= size) return false;
    for (std::size_t i = 0; i <= length; ++i) out[i] = name[i] == '\\' ? '/' : name[i];
    return true;
}
