/*
 * Drives the scene lexer from small in-memory texts and checks what it leaves behind: token codes,
 * texts, numeric values, and the line and column of each token. Source turns a text into a
 * SceneFile, NextToken or one of the value readers consumes it, and the test then looks at the
 * fixture's lexer(), whose fields hold the latest result and are overwritten by the next read.
 * Texts that must fail go through Run, which captures the output and a status of -1, so that the
 * report can be compared. The last tests repeat a text thousands of times so that read blocks cut
 * its tokens.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "parser_fixture.h"

namespace {

// A SceneFile over an in-memory text.
std::unique_ptr<SceneFile> Source(const std::string& text) {
    // Writing by size rather than as a C string keeps a NUL inside the text, which the illegal
    // character test relies on. The rewind is needed twice over: reading must start at the first
    // byte, and C requires a repositioning between writing and reading the same stream.
    std::FILE* stream = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::rewind(stream);
    return std::make_unique<SceneFile>(stream);
}

// What the lexer reported for one token, copied out so that whole sequences can be compared. In
// the expected lists code 0 is a word and 1 a number, keywords have codes of their own such as 500
// for sphere, and punctuation has an empty text.
struct Token {
    int code;
    std::string text;
    bool operator==(const Token&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failed comparison prints codes
// and texts instead of raw bytes.
void PrintTo(const Token& t, std::ostream* os) {
    *os << "{" << t.code << ", \"" << t.text << "\"}";
}

// Adds to the fixture a way to run a text to its end. The end token itself is not in the returned
// list, so an empty text or one holding only comments gives an empty vector.
class LexerTest : public SceneLanguageTest {
  public:
    // Every token of `text` through the fixture's reader.
    std::vector<Token> Tokens(const std::string& text) {
        auto file = Source(text);
        std::vector<Token> tokens;
        // The text is copied into a std::string before the next call, because NextToken reuses the
        // lexer's fields.
        while (NextToken(reader(), *file) != kTokenEnd)
            tokens.push_back({lexer().token, lexer().tokenText});
        return tokens;
    }
};

TEST_F(LexerTest, KeywordTableHasEveryKeywordOnce) {
    // A new keyword has to raise both this count and the set's size below. The set catches a word
    // listed twice, which would leave it smaller than the table although the count still agrees.
    EXPECT_EQ(kKeywordCount, 84);
    std::set<std::string> words;
    for (int i = 0; i < kKeywordCount; ++i) {
        words.insert(kKeywords[i].text);
        EXPECT_EQ(KeywordCode(kKeywords[i].text, std::strlen(kKeywords[i].text)), kKeywords[i].code)
            << kKeywords[i].text;
    }
    EXPECT_EQ(words.size(), 84u);
    // Synonyms share a code; case matters; prefixes are no keywords.
    EXPECT_EQ(KeywordCode("resolution", 10), 202);
    EXPECT_EQ(KeywordCode("aa_jitter", 9), 205);
    EXPECT_EQ(KeywordCode("aa_type", 7), 206);
    EXPECT_EQ(KeywordCode("smooth_triangle", 15), 903);
    EXPECT_EQ(KeywordCode("Sphere", 6), kTokenWord);
    // The length decides what is looked up, not the terminator: 5 cuts the word to "spher", which
    // is a plain word.
    EXPECT_EQ(KeywordCode("sphere", 5), kTokenWord);
    EXPECT_EQ(KeywordCode("modify", 6), 1000);
}

TEST_F(LexerTest, PunctuationNeedsNoWhiteSpace) {
    std::vector<Token> expected = {{500, "sphere"}, {10, ""}, {501, "center"}, {12, ""},
                                   {1, "1"},        {1, "2"}, {1, "3"},        {13, ""},
                                   {502, "radius"}, {1, "4"}, {11, ""}};
    // Both spellings must give the same list, so braces and angle brackets end a word or number by
    // themselves.
    EXPECT_EQ(Tokens("sphere{center<1 2 3>radius 4}"), expected);
    EXPECT_EQ(Tokens(" sphere {\n center < 1 2 3 >\tradius 4 } "), expected);
    // Quotes are tokens in their own right here; joining them with the word between them is left
    // to ReadString.
    EXPECT_EQ(Tokens("# \"x\""), (std::vector<Token>{{14, ""}, {15, ""}, {0, "x"}, {15, ""}}));
}

TEST_F(LexerTest, WordsTakeUnderscoresPointsSlashesAndColons) {
    EXPECT_EQ(
        Tokens("C:\\models\\car.lms dir/sub/file.inc a_b.c"),
        (std::vector<Token>{{0, "C:\\models\\car.lms"}, {0, "dir/sub/file.inc"}, {0, "a_b.c"}}));
}

// Splitting and converting are separate steps: the token takes in every character a number may
// hold, and the conversion then reads only the valid beginning. So "4ever" splits after the e into
// "4e" and "ver", and "1-2" stays one token with the value 1.
TEST_F(LexerTest, NumbersSplitAndConvert) {
    struct Case {
        const char* text;
        std::vector<Token> tokens;
        double decimal;  // value of the first token in decimal mode
        int integer;     // ... and in integer mode
    };
    // Integer mode stops at a point or an e, so "1e3" is 1000 in decimal mode but 1 in integer
    // mode, and "-1.5E-2" is -0.015 or -1. Without a digit after the first sign the value is 0, as
    // in "+-3". Integers out of range are held at the limits of int.
    const Case cases[] = {
        {"12abc", {{1, "12"}, {0, "abc"}}, 12, 12},
        {"4ever", {{1, "4e"}, {0, "ver"}}, 4, 4},
        {"1-2", {{1, "1-2"}}, 1, 1},
        {"1.2.3", {{1, "1.2.3"}}, 1.2, 1},
        {"-", {{1, "-"}}, 0, 0},
        {".", {{1, "."}}, 0, 0},
        {"+", {{1, "+"}}, 0, 0},
        {"3.7", {{1, "3.7"}}, 3.7, 3},
        {"2.9", {{1, "2.9"}}, 2.9, 2},
        {"1e3", {{1, "1e3"}}, 1000, 1},
        {"-1.5E-2", {{1, "-1.5E-2"}}, -0.015, -1},
        {"+7", {{1, "+7"}}, 7, 7},
        {".5", {{1, ".5"}}, 0.5, 0},
        {"5.", {{1, "5."}}, 5, 5},
        {"1e", {{1, "1e"}}, 1, 1},
        {"1e+", {{1, "1e+"}}, 1, 1},
        {"+-3", {{1, "+-3"}}, 0, 0},
        {"--3", {{1, "--3"}}, 0, 0},
        {"99999999999", {{1, "99999999999"}}, 99999999999.0, 2147483647},
        {"-99999999999", {{1, "-99999999999"}}, -99999999999.0, -2147483647 - 1},
    };
    // Reading uses a source up, so each text is opened three times: for the token list, for the
    // decimal value and for the integer value. The mode must be set before NextToken, which
    // converts the number as it reads it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokens(c.text), c.tokens);
        auto file = Source(c.text);
        lexer().numberMode = kDecimalMode;
        NextToken(reader(), *file);
        EXPECT_DOUBLE_EQ(lexer().decimalValue, c.decimal);
        file = Source(c.text);
        lexer().numberMode = kIntegerMode;
        NextToken(reader(), *file);
        EXPECT_EQ(lexer().integerValue, c.integer);
    }
    // Too large an exponent gives infinity rather than an error.
    EXPECT_TRUE(std::isinf(ConvertDecimal("1e999", 5)));
    EXPECT_EQ(ConvertDecimal("0.1", 3), 0.1);  // correctly rounded, as the C library reads it
}

TEST_F(LexerTest, CommentsAndLinesAreCounted) {
    struct Case {
        const char* text;
        std::vector<Token> tokens;
        int lines;  // the line of the end of the input
    };
    const Case cases[] = {
        {"", {}, 1},
        {" \t\r\v\f", {}, 1},
        {"; only a comment", {}, 1},
        {"; comment\n", {}, 2},
        {"a ; b c\nd", {{0, "a"}, {0, "d"}}, 2},
        {"a [ b\n\nc\n ] d", {{0, "a"}, {0, "d"}}, 4},
        {"[ [ nested ] ] x", {{0, "x"}}, 1},  // the first ] ends the comment; ] is then illegal
        {"[ never closed\n\n", {}, 3},
        {"a\n\nb\r\nc", {{0, "a"}, {0, "b"}, {0, "c"}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        // This text stops at its second ], so there is no complete token list to compare; the
        // report is checked instead.
        if (std::string(c.text).find("nested") != std::string::npos) {
            RunResult run = Run([&] { Tokens(c.text); });
            EXPECT_EQ(run.status, -1);
            EXPECT_TRUE(EndsWith(ThroughReport(run.output),
                                 "character: ']'\n Please review the script" + Report(1, "")));
            continue;
        }
        EXPECT_EQ(Tokens(c.text), c.tokens);
        EXPECT_EQ(lexer().where.line, c.lines);
        EXPECT_EQ(lexer().where.RunOnLine(), c.lines);
    }
}

// Each token knows the line and the byte column it starts at; the end of the
// input is where the last byte left off.
TEST_F(LexerTest, TokensKnowTheirLineAndColumn) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> places;  // line and column of each token, the end last
    };
    const Case cases[] = {
        {"sphere{ 1.5", {{1, 1}, {1, 7}, {1, 9}, {1, 12}}},
        {"a\n\t bb  <\n", {{1, 1}, {2, 3}, {2, 7}, {3, 1}}},
        {"; c\n  x [ two\nlines ] y", {{2, 3}, {3, 9}, {3, 10}}},
        {"\r\n\"n\"", {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto file = Source(c.text);
        std::vector<std::pair<int, int>> places;
        // The loop tests after recording, so the place of the end token is kept as well.
        do {
            NextToken(reader(), *file);
            places.push_back({lexer().where.line, lexer().where.column});
        } while (lexer().token != kTokenEnd);
        EXPECT_EQ(places, c.places);
    }
}

TEST_F(LexerTest, IllegalCharacterStopsWithTwoLinesAndBareReport) {
    for (const char* text : {"<1,2,3>", "a\n\n\n\n\n\n, b"}) {
        Fresh();
        RunResult run = Run([&] { Tokens(text); });
        EXPECT_EQ(run.status, -1);
        int line = std::string(text)[0] == 'a' ? 7 : 1;
        EXPECT_EQ(ThroughReport(run.output),
                  "\n Syntaxic analyser stopped on character: ','\n Please review the script" +
                      Report(line, ""));
        // Outside a value's components there is nothing more to say.
        EXPECT_EQ(AfterReport(run.output).find("commas"), std::string::npos);
    }
    // Bytes above 127 and NUL are neither letters nor digits.
    for (std::string text :
         {std::string("caf\xc3\xa9"), std::string("a\0b", 3), std::string("\xff")}) {
        Fresh();
        RunResult run = Run([&] { Tokens(text); });
        EXPECT_EQ(run.status, -1);
        // The offending byte itself is not compared; only the words before it and the report after
        // it are.
        EXPECT_NE(run.output.find("\n Syntaxic analyser stopped on character: '"),
                  std::string::npos);
        EXPECT_TRUE(
            EndsWith(ThroughReport(run.output), "'\n Please review the script" + Report(1, "")));
    }
}

// A comma between the components of a vector or a color says how they are
// written; one after the value (where no component is read) does not.
TEST_F(LexerTest, CommaBetweenComponentsSaysTheyAreSeparatedByBlanks) {
    // ReadVector and ReadColor share one signature, so a table of function pointers can drive
    // both.
    const struct {
        void (*read)(SceneReader&, SceneFile&);
        const char* text;
        const char* detail;
    } cases[] = {
        {ReadVector, "<1, 2, 3>", " components are separated by blanks, not commas: write <1 2 3>"},
        {ReadVector, "<1 2 ,3>", " components are separated by blanks, not commas: write <1 2 3>"},
        {ReadColor, "1, 0.5, 0",
         " components are separated by blanks, not commas: write color 1 0.5 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        // The temporary SceneFile lives until the end of the full expression, so it outlasts the
        // read.
        RunResult run = Run([&] { c.read(reader(), *Source(c.text)); });
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(ThroughReport(run.output),
                  "\n Syntaxic analyser stopped on character: ','\n Please review the script" +
                      Report(1, ""));
        // Only the first line after the report is compared with the detail; whatever follows it is
        // free to change.
        EXPECT_EQ(AfterReport(run.output).substr(0, AfterReport(run.output).find('\n')), c.detail);
    }
    Fresh();
    RunResult after = Run([&] {
        auto file = Source("<1 2 3>, 4");
        // ReadVector takes the closing bracket and returns, so the comma is met by the plain
        // NextToken below and gets no hint about components.
        ReadVector(reader(), *file);
        NextToken(reader(), *file);
    });
    EXPECT_EQ(after.status, -1);
    EXPECT_EQ(AfterReport(after.output).find("commas"), std::string::npos);
}

TEST_F(LexerTest, OverlongTokensAreRejected) {
    std::string word(255, 'w');
    EXPECT_EQ(Tokens(word), (std::vector<Token>{{0, word}}));
    for (std::string text : {std::string(256, 'w'), "\n" + std::string(300, '7')}) {
        Fresh();
        RunResult run = Run([&] { Tokens(text); });
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(ThroughReport(run.output),
                  Report(text[0] == '\n' ? 2 : 1, " token longer than 255 characters"));
    }
}

TEST_F(LexerTest, StringsHoldOneWordOrNumber) {
    struct Case {
        // The blanks just inside the quotes are dropped, but a blank within the name ends it, so
        // the closing quote is then missed and the delimiter message follows.
        const char* text;
        const char* value;  // nullptr: fails with `message`
        const char* message;
    };
    const Case cases[] = {
        {"\"word\"", "word", nullptr},
        {"\"  spaced\t\"", "spaced", nullptr},
        {"\"12.5\"", "12.5", nullptr},
        {"\"\"\"", "", nullptr},
        {"\"out\\render_1\"", "out\\render_1", nullptr},
        {"word", nullptr, " string expected"},
        {"\"two words\"", nullptr, " '\"' string delimiter expected"},
        // File names run on over '-' and may start with a digit, '/' or '_'.
        {"\"9lives\"", "9lives", nullptr},
        {"\"harley-d.3ds\"", "harley-d.3ds", nullptr},
        {"\"/tmp/out-1\"", "/tmp/out-1", nullptr},
        {"\"_a:b\"", "_a:b", nullptr},
        {"\"-x+y\"", "-x+y", nullptr},
        {"\"a-b c\"", nullptr, " '\"' string delimiter expected"},
        {"\"a;b\"", nullptr, " '\"' string delimiter expected"},
        {"\"open", nullptr, " '\"' string delimiter expected"},
        {"", nullptr, " string expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto file = Source(c.text);
        // ReadString leaves its result in lexer().stringValue, which can still be read after Run
        // returns.
        RunResult run = Run([&] { ReadString(reader(), *file); });
        if (c.value != nullptr) {
            EXPECT_EQ(run.status, 0);
            EXPECT_STREQ(lexer().stringValue, c.value);
        } else {
            EXPECT_EQ(run.status, -1);
            EXPECT_EQ(ThroughReport(run.output), Report(1, c.message));
        }
    }
}

TEST_F(LexerTest, ValueReadersCheckTheirForm) {
    struct Case {
        void (*read)(SceneReader&, SceneFile&);
        const char* text;
        const char* message;  // nullptr: accepted
    };
    // Messages are compared to the letter, spelling included, so rewording one in the reader means
    // changing it here too. A vector needs its angle brackets and a color must not have them. A
    // fourth component and a missing bracket give the same message, since both fail where '>' is
    // due.
    const Case cases[] = {
        {ReadDecimal, "2.5", nullptr},
        {ReadDecimal, "x", " Decimal value expected"},
        {ReadDecimal, "<", " Decimal value expected"},
        {ReadInteger, "3", nullptr},
        {ReadInteger, "\"3\"", " Integer value expected"},
        {ReadVector, "<1 2 3>", nullptr},
        {ReadVector, "1 2 3", " Opening backet '<' expected before x component"},
        {ReadVector, "< x", " x component expected"},
        {ReadVector, "<1 >", " y component expected"},
        {ReadVector, "<1 2>", " z componente expected"},
        {ReadVector, "<1 2 3 4>", " Closing bracket '>' expected after z component"},
        {ReadVector, "<1 2 3", " Closing bracket '>' expected after z component"},
        {ReadColor, "1 0.5 0", nullptr},
        {ReadColor, "<1 0 0>", " Red component expected"},
        {ReadColor, "1 g", " Green component expected"},
        {ReadColor, "1 0", " Blue component expeced"},
        {ReadColor, "#nothing", " Color declaration not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto file = Source(c.text);
        RunResult run = Run([&] { c.read(reader(), *file); });
        if (c.message == nullptr) {
            EXPECT_EQ(run.status, 0) << run.output;
        } else {
            EXPECT_EQ(run.status, -1);
            EXPECT_EQ(ThroughReport(run.output), Report(1, c.message));
        }
    }
    auto file = Source("<1 -2 3.5e1>");
    ReadVector(reader(), *file);
    // Exact comparison is sound here: 1, -2 and 35 are all exact doubles.
    EXPECT_EQ(lexer().vectorValue.x, 1);
    EXPECT_EQ(lexer().vectorValue.y, -2);
    EXPECT_EQ(lexer().vectorValue.z, 35);
}

TEST_F(LexerTest, ColorReferencesFindTheNewestDeclaration) {
    // Builds a declaration by hand and pushes it on the lexer's list, so that references can be
    // tested without parsing a declaration.
    auto declare = [&](const char* name, double r, double g, double b) {
        auto* d = static_cast<ColorDeclaration*>(std::calloc(1, sizeof(ColorDeclaration)));
        std::strcpy(d->name, name);
        d->r = r, d->g = g, d->b = b;
        ListPush(lexer().colors, d);
    };
    declare("gold", 1, 0.8, 0);
    declare("sphere", 0, 0, 1);
    declare("gold", 0.9, 0.7, 0.1);
    struct Case {
        const char* text;
        Color color;
    };
    // "gold" was declared twice and must give the later values, 0.9 0.7 0.1. Blanks and a newline
    // may stand between # and the name.
    const Case cases[] = {{"#gold", {0.9, 0.7, 0.1}},
                          {"#  \n gold", {0.9, 0.7, 0.1}},
                          {"#sphere", {0, 0, 1}}};  // a keyword works as a name
    for (const Case& c : cases) {
        auto file = Source(c.text);
        ReadColor(reader(), *file);
        EXPECT_EQ(lexer().colorValue.red, c.color.red) << c.text;
        EXPECT_EQ(lexer().colorValue.green, c.color.green);
        EXPECT_EQ(lexer().colorValue.blue, c.color.blue);
    }
    // Names are case-sensitive: "Gold" does not match "gold".
    auto file = Source("#Gold");
    RunResult run = Run([&] { ReadColor(reader(), *file); });
    EXPECT_EQ(ThroughReport(run.output), Report(1, " Color declaration not found"));
    // The count of 3 shows that the second "gold" hid the first without replacing it, and that
    // lookups leave the list alone.
    EXPECT_EQ(FreeList(lexer().colors), 3);
}

TEST_F(LexerTest, FileNamesTakeBackslashAsSlash) {
    char out[16];
    EXPECT_TRUE(CopyFileName(out, sizeof out, "a\\b\\c.inc"));
    EXPECT_STREQ(out, "a/b/c.inc");
    EXPECT_TRUE(CopyFileName(out, sizeof out, "C:\\x"));
    EXPECT_STREQ(out, "C:/x");
    // 16 characters and the terminator need 17 bytes, one more than the buffer has, so the copy is
    // refused.
    EXPECT_FALSE(CopyFileName(out, sizeof out, "0123456789abcdef"));
}

TEST_F(LexerTest, ReadsAcrossBufferBoundaries) {
    // Far more than one read block, with tokens cut by the block edges.
    std::string text;
    // Each line is 27 bytes, 540000 in all, with three numbers that add up to 1.25 - 2.5 + 30 =
    // 28.75. A number cut in two at a block edge would change the count or the sum.
    for (int i = 0; i < 20000; ++i) text += "vertex <1.25 -2.5 3e1> ; c\n";
    auto file = Source(text);
    int vertices = 0, numbers = 0;
    double sum = 0;
    while (NextToken(reader(), *file) != kTokenEnd) {
        if (lexer().token == kKwVertex) ++vertices;
        if (lexer().token == kTokenNumber) ++numbers, sum += lexer().decimalValue;
    }
    EXPECT_EQ(vertices, 20000);
    EXPECT_EQ(numbers, 60000);
    EXPECT_DOUBLE_EQ(sum, 20000 * 28.75);
    EXPECT_EQ(lexer().where.line, 20001);
}

}  // namespace

namespace {

// A unit of text cut at every offset by the read blocks: each copy must give
// the same tokens, texts, values and locations.
TEST_F(LexerTest, EveryTokenKindReadsTheSameAtAnyBlockOffset) {
    // The unit mixes keywords, punctuation, a quoted name, both comment forms and awkward numbers:
    // 9007199254740993 is 2^53 + 1, which no double holds, and 1e400 overflows. It contains two
    // newlines, one of them inside the bracket comment, and the line arithmetic below depends on
    // that.
    const std::string unit =
        "smooth_triangle{vertex<1.5 -2.25e1 .5>normal <-0.000001 +7 9007199254740993>}"
        " [two\nlines] ; comment\n\"a_b.c\\d:e/f\" #x 1e400 12abc 4ever 1.2.3 --3\t";
    const int copies = 3000;  // about 390 KB: many blocks, the unit not a divisor of them
    std::string text;
    for (int i = 0; i < copies; ++i) text += unit;

    struct Read {
        int code;
        std::string text;
        double value;
        SourceLocation where;
    };
    auto readAll = [&](const std::string& input) {
        auto file = Source(input);
        std::vector<Read> reads;
        lexer().numberMode = kDecimalMode;
        while (NextToken(reader(), *file) != kTokenEnd)
            reads.push_back(
                {lexer().token, lexer().tokenText, lexer().decimalValue, lexer().where});
        return reads;
    };
    const std::vector<Read> one = readAll(unit);
    // Counts the split tokens separately, "12abc" and "4ever" giving two each. Changing the unit
    // means changing this number and the 27 in the erase below.
    ASSERT_EQ(one.size(), 27u);
    // Each copy but the first begins on the last line of the one before:
    // its places are those of the second of two copies, two lines further
    // down per copy.
    std::vector<Read> second = readAll(unit + unit);
    second.erase(second.begin(), second.begin() + 27);
    const std::vector<Read> all = readAll(text);
    // Must hold before the loop, which pairs tokens by position; one lost token would shift all
    // those after it.
    ASSERT_EQ(all.size(), one.size() * copies);
    int mismatches = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Read& expected = one[i % one.size()];
        const int copy = int(i / one.size());
        const SourceLocation at = (copy == 0 ? one : second)[i % one.size()].where;
        const Read& got = all[i];
        // The values are compared by their bytes, so a difference in the last bit counts, which a
        // tolerant comparison would let through.
        bool same = got.code == expected.code && got.text == expected.text &&
                    std::memcmp(&got.value, &expected.value, sizeof got.value) == 0 &&
                    got.where.column == at.column &&
                    got.where.line == at.line + 2 * std::max(copy - 1, 0);
        // All mismatches are counted but only the first five are printed, since one slip could
        // otherwise report tens of thousands of tokens.
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "token " << i << ": " << got.code << " \"" << got.text << "\" line "
                          << got.where.line << " column " << got.where.column;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(lexer().where.line, 1 + 2 * copies);
}

}  // namespace
