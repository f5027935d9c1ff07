#include "lumra/parser/lexer.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "lumra/parser/error_context.h"
#include "lumra/parser/scene_reader.h"
#include "lumra/scene/fatal.h"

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

[[noreturn]] void TokenTooLong(const SceneReader& reader) {
    ParserError(reader, " token longer than 255 characters");
}

void UnclosedComment(const SceneReader& reader, const SourceLocation& open) {
    if (const char* name = reader.sources.Name(open.source))
        std::fprintf(
            reader.out,
            "\n Warning: the comment '[' opened in %s, line %d, is never closed: the rest of "
            "the file is skipped\n",
            name, open.line);
    else
        std::fprintf(
            reader.out,
            "\n Warning: the comment '[' opened on line %d is never closed: the rest of the "
            "file is skipped\n",
            open.RunOnLine());
}

// The start of the line that holds `q`, a newline having been seen before it
// in the block.
inline const unsigned char* LineStart(const unsigned char* q) {
    while (q[-1] != '\n') --q;
    return q;
}

[[noreturn]] void LexicalError(const SceneReader& reader, int c) {
    const std::string lead = std::string("\n Syntaxic analyser stopped on character: '") + char(c) +
                             "'\n Please review the script";
    const char* example = reader.lexer.componentsExample;
    std::string detail;
    if (c == ',' && example != nullptr)
        detail = std::string(" components are separated by blanks, not commas: write ") + example;
    ParserErrorAt(reader, reader.lexer.where, "", detail, lead);
}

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

// Copies the word or number that starts at `start` (its first byte already
// classified) into `text` when it ends inside the block, before `limit`:
// returns its end and sets `length`. Returns nullptr, copying nothing, when
// the token may go on in the next block.
inline const unsigned char* CopyInBlock(const SceneReader& reader, const unsigned char* start,
                                        const unsigned char* limit, unsigned char tail, char* text,
                                        std::size_t& length) {
    const unsigned char* p = start + 1;
    while (kClasses.bits[*p] & tail) ++p;
    if (p >= limit) return nullptr;
    length = static_cast<std::size_t>(p - start);
    if (length >= kTokenSize) TokenTooLong(reader);
    CopyToken(text, start, length);
    return p;
}

// Reads the rest of a word or number whose first byte `c` the last Get
// returned, while bytes are of class `tail`, into `text`; returns its length.
// In one go when it ends inside the block, otherwise byte by byte across the
// block's end.
std::size_t ScanToken(const SceneReader& reader, SceneFile& file, int c, unsigned char tail,
                      char* text) {
    std::size_t length = 0;
    if (const unsigned char* end =
            CopyInBlock(reader, file.Cursor() - 1, file.Limit(), tail, text, length)) {
        file.MoveTo(end);
        return length;
    }
    text[length++] = static_cast<char>(c);
    for (c = file.Get(); Is(c, tail); c = file.Get()) {
        if (length == kTokenSize - 1) TokenTooLong(reader);
        text[length++] = static_cast<char>(c);
    }
    if (c != EOF) file.Unget();
    text[length] = 0;
    return length;
}

// Converts the number token in tokenText by the current mode.
inline int FinishNumber(Lexer& lexer, char* text, std::size_t length) {
    if (lexer.numberMode == kIntegerMode)
        lexer.integerValue = ConvertInteger(text, length);
    else if (!ConvertPlainDecimal(text, lexer.decimalValue))
        lexer.decimalValue = ConvertDecimal(text, length);
    return lexer.token = kTokenNumber;
}

// The whole algorithm, one byte at a time where needed: comments, tokens
// cut by the end of the block, the end of input and illegal characters.
[[gnu::noinline]] int NextTokenInGeneral(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    char* text = lexer.tokenText;
    text[0] = 0;
    for (;;) {
        // White space inside the block, in place.
        const unsigned char* q = file.Cursor();
        int lines = 0;
        while (kClasses.bits[*q] & kSpace) lines += *q++ == '\n';
        if (lines > 0) file.NewLines(lines, LineStart(q));
        file.MoveTo(q);
        // Across the end of the block, byte by byte.
        int c = file.Get();
        while (Is(c, kSpace)) {
            if (c == '\n') file.NewLines(1, file.Cursor());
            c = file.Get();
        }
        file.Locate(c == EOF ? file.Cursor() : file.Cursor() - 1, lexer.where);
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
                if (c == '\n') file.NewLines(1, file.Cursor());
                continue;
            case '[': {
                // To the first `]` (no nesting); end of input also ends it,
                // which is most likely a `]` forgotten: say where it opened.
                const SourceLocation open = lexer.where;
                do {
                    c = file.Get();
                    if (c == '\n') file.NewLines(1, file.Cursor());
                } while (c != ']' && c != EOF);
                if (c == EOF) UnclosedComment(reader, open);
                continue;
            }
            default:
                break;
        }
        if (Is(c, kLetter)) {
            const std::size_t length = ScanToken(reader, file, c, kWordTail, text);
            return lexer.token = KeywordCode(text, length);
        }
        if (Is(c, kNumberHead))
            return FinishNumber(lexer, text, ScanToken(reader, file, c, kNumberTail, text));
        LexicalError(reader, c);
    }
}

}  // namespace

int NextToken(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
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
        if (lines > 0) file.NewLines(lines, LineStart(q));
    }
    if (q < limit) {
        file.Locate(q, lexer.where);
        const unsigned char c = *q;
        if (int code = kClasses.punctuation[c]) {
            file.MoveTo(q + 1);
            return lexer.token = code;
        }
        const unsigned char bits = kClasses.bits[c];
        if (bits & (kLetter | kNumberHead)) {
            const unsigned char tail = bits & kLetter ? kWordTail : kNumberTail;
            std::size_t length;
            if (const unsigned char* end = CopyInBlock(reader, q, limit, tail, text, length)) {
                file.MoveTo(end);
                if (bits & kLetter) return lexer.token = KeywordCode(text, length);
                return FinishNumber(lexer, text, length);
            }
        }
    }
    file.MoveTo(q);
    return NextTokenInGeneral(reader, file);
}

void ParserError(const SceneReader& reader, const char* message, const std::string& detail) {
    ParserErrorAt(reader, reader.lexer.where, message, detail);
}

void ParserErrorAt(const SceneReader& reader, const SourceLocation& where, const char* message,
                   const std::string& detail, const std::string& lead) {
    std::string text = lead + "\n Parser Error - line: " + std::to_string(where.RunOnLine());
    if (message[0] != 0) text += std::string(" - ") + message;
    text += "\n";
    if (!detail.empty()) text += detail + "\n";
    text += reader.sources.Describe(where);
    ExitProgram(-1, std::move(text));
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
void ExtendName(const SceneReader& reader, SceneFile& file, char* text) {
    std::size_t length = std::strlen(text);
    for (int c = PeekByte(file); Is(c, kWordTail | kNumberTail); c = PeekByte(file)) {
        if (length == kTokenSize - 1) TokenTooLong(reader);
        text[length++] = static_cast<char>(file.Get());
    }
    text[length] = 0;
}

// A value reader found something else than it expected: the report says
// what it wanted, the line after it what was there.
[[noreturn]] void Expected(const SceneReader& reader, const char* message) {
    ParserError(reader, message, FoundDetail(reader.lexer));
}

std::string UndeclaredColorDetail(const Lexer& lexer, const char* name) {
    std::string detail = std::string(" no color named '") + name + "' is declared";
    std::vector<const char*> declared;
    for (const ColorDeclaration* d = lexer.colors; d != nullptr; d = d->next)
        declared.push_back(d->name);
    std::string nearest = NearestWord(name, declared);
    if (!nearest.empty()) detail += ": did you mean '" + nearest + "'?";
    return detail;
}

}  // namespace

void ReadString(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    lexer.numberMode = kDecimalMode;
    if (NextToken(reader, file) != kTokenQuote) Expected(reader, " string expected");
    int c = PeekByte(file);
    if (Is(c, kWordTail) && !Is(c, kLetter | kNumberHead)) {
        // '/', '_', ':' or '\\' begins no token but may begin a name.
        lexer.tokenText[0] = 0;
        ExtendName(reader, file, lexer.tokenText);
    } else if (NextToken(reader, file) != kTokenQuote && lexer.tokenText[0] != 0) {
        ExtendName(reader, file, lexer.tokenText);
    }
    // tokenText always fits stringValue: both hold 255 characters.
    std::memcpy(lexer.stringValue, lexer.tokenText, std::strlen(lexer.tokenText) + 1);
    if (NextToken(reader, file) != kTokenQuote) Expected(reader, " '\"' string delimiter expected");
}

void ReadDecimal(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    lexer.numberMode = kDecimalMode;
    if (NextToken(reader, file) != kTokenNumber) Expected(reader, " Decimal value expected");
}

void ReadInteger(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    lexer.numberMode = kIntegerMode;
    if (NextToken(reader, file) != kTokenNumber) Expected(reader, " Integer value expected");
}

void ReadVector(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    lexer.numberMode = kDecimalMode;
    if (NextToken(reader, file) != kTokenLess)
        Expected(reader, " Opening backet '<' expected before x component");
    lexer.componentsExample = "<1 2 3>";
    if (NextToken(reader, file) != kTokenNumber) Expected(reader, " x component expected");
    lexer.vectorValue.x = lexer.decimalValue;
    if (NextToken(reader, file) != kTokenNumber) Expected(reader, " y component expected");
    lexer.vectorValue.y = lexer.decimalValue;
    if (NextToken(reader, file) != kTokenNumber) Expected(reader, " z componente expected");
    lexer.vectorValue.z = lexer.decimalValue;
    if (NextToken(reader, file) != kTokenGreater)
        Expected(reader, " Closing bracket '>' expected after z component");
    lexer.componentsExample = nullptr;
}

void ReadColor(SceneReader& reader, SceneFile& file) {
    Lexer& lexer = reader.lexer;
    lexer.numberMode = kDecimalMode;
    if (NextToken(reader, file) == kTokenHash) {
        NextToken(reader, file);
        for (const ColorDeclaration* d = lexer.colors; d != nullptr; d = d->next) {
            if (std::strcmp(d->name, lexer.tokenText) == 0) {
                lexer.colorValue = {d->r, d->g, d->b};
                return;
            }
        }
        ParserError(reader, " Color declaration not found",
                    UndeclaredColorDetail(lexer, lexer.tokenText));
    }
    if (lexer.token != kTokenNumber) Expected(reader, " Red component expected");
    lexer.colorValue.red = lexer.decimalValue;
    lexer.componentsExample = "color 1 0.5 0";
    if (NextToken(reader, file) != kTokenNumber) Expected(reader, " Green component expected");
    lexer.colorValue.green = lexer.decimalValue;
    if (NextToken(reader, file) != kTokenNumber) Expected(reader, " Blue component expeced");
    lexer.colorValue.blue = lexer.decimalValue;
    lexer.componentsExample = nullptr;
}

bool CopyFileName(char* out, std::size_t size, const char* name) {
    std::size_t length = std::strlen(name);
    if (length >= size) return false;
    for (std::size_t i = 0; i <= length; ++i) out[i] = name[i] == '\\' ? '/' : name[i];
    return true;
}
