// The table reader on a made-up block: counts, aliases, plain words, rules,
// groups, and no allocation per token.
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "lumra/parser/shared_parameters.h"
#include "parser_fixture.h"

// Allocations of this test program while `countAllocations` is set.
namespace {
// The replaced operator new below serves the whole program, the test library included, so counting
// has to be limited to the stretch under test.
bool countAllocations = false;
long allocations = 0;
}  // namespace

// GCC takes these for the library's own pair and would see free() given a
// pointer from operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // The library's default array form of new calls this one, so arrays are counted too.
    if (countAllocations) ++allocations;
    // malloc(0) may return null, which would look like a lack of memory; asking for 1 byte avoids
    // that.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete have to hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct Probe {
    // 0 also means "not read yet": the `plain` row relies on it, and the row's own rule refuses 0
    // as a value.
    double distance = 0;
    Vector3 at{};
    int count = 0;
    int steps = 0;  // samples rows read
    int words = 0;  // plain word rows read
    SmoothLight smooth{};
};

// The rows differ on purpose: a required one with a value rule, one allowed once, one with an
// alias and a limit of 2, and one listed under the general word token instead of a keyword code.
// Rows that set later fields name them, so those between can be left out.
constexpr Parameter<Probe> kProbeRows[] = {
    {"distance", kKwDistance, ValueKind::Decimal, Presence::Required,
     [](Probe& t, const Value& v) { t.distance = v.decimal; },
     [](const Value& v) { return v.decimal > 0; }, " distance must be above 0"},
    {"center", kKwCenter, ValueKind::Vector, Presence::Once,
     [](Probe& t, const Value& v) { t.at = v.vector; }},
    {.keyword = "samples",
     .code = kKwSamples,
     .kind = ValueKind::Integer,
     .presence = Presence::Optional,
     .store =
         [](Probe& t, const Value& v) {
             t.count = v.integer;
             // Shows that both spellings ran this row; the final value alone would look the same
             // had the first been dropped.
             ++t.steps;
         },
     .alias = kKwCameraSamples,
     .most = 2,
     .tooMany = " too many samples"},
    {.keyword = "plain",
     .code = kTokenWord,
     .kind = ValueKind::Integer,
     .presence = Presence::Optional,
     .store = [](Probe& t, const Value&) { ++t.words; },
     .before =
         [](Probe& t, SceneReader& reader) {
             // Sees only what earlier parameters stored, so order matters: "{ plain 1 distance 1
             // }" fails although a distance follows.
             if (t.distance == 0) ParserError(reader, " plain before distance");
         }},
};
constexpr BlockTable<Probe> kProbeBlock{
    {kProbeRows, kSmoothLightParameters<Probe, 0>},
    " Unkown parameter in probe structure",
    " error in probe structure declaration",
    nullptr,
    [](Probe& t, const BlockCounts<Probe>& counts, SceneReader& reader) {
        // Asks the counts whether radius was given, which its stored value cannot tell from a
        // default. As a rule over the finished block it lets radius come before shadow_type.
        if (counts.Of("radius") > 0 && t.smooth.shadow_type != ShadowType::Smooth)
            ParserError(reader, " radius without a smooth shadow");
    }};

// ParseBlock takes a plain function pointer, which cannot capture anything, so the result is
// handed over through this variable.
Probe probe;
void ParseProbe(SceneReader& reader, SceneFile& file) {
    // Without the reset a distance of 1 from an earlier case would let `plain` pass before its own
    // distance.
    probe = Probe{};
    ReadBlock(reader, file, kProbeBlock, probe);
}

class ParameterTableTest : public SceneLanguageTest {};

TEST_F(ParameterTableTest, RowsStoreTheirValuesAliasesAndPlainWordsIncluded) {
    // samples and camera_samples together make 2, exactly the row's limit.
    RunResult run =
        ParseBlock(ParseProbe,
                   "{ samples 2 distance 1.5 plain 7 center <1 2 3> camera_samples 5 plain 8\n"
                   "  shadow_type \"smooth\" radius 0.5 }");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(probe.distance, 1.5);
    EXPECT_EQ(probe.at.z, 3);
    EXPECT_EQ(probe.count, 5);  // the alias writes the same row, the last value counts
    EXPECT_EQ(probe.steps, 2);
    EXPECT_EQ(probe.words, 2);
    EXPECT_EQ(probe.smooth.shadow_type, ShadowType::Smooth);
    EXPECT_EQ(probe.smooth.radius, 0.5);
}

TEST_F(ParameterTableTest, CountsRulesAndTheBlocksMessages) {
    struct Case {
        const char* text;
        int line;
        const char* message;
        const char* detail;  // the start of the lines after the report
    } cases[] = {
        {"{ }", 1, " error in probe structure declaration", " missing 'distance'"},
        {"{ distance 1\ndistance 2 }", 2, " error in probe structure declaration",
         " 'distance' given twice"},
        // A once parameter may be left out, not repeated.
        {"{ distance 1 center <0 0 0>\ncenter <1 1 1> }", 2,
         " error in probe structure declaration", " 'center' given twice"},
        {"{ distance 0 }", 1, " distance must be above 0", ""},
        {"{ distance 1 color 1 1 1 }", 1, " Unkown parameter in probe structure", ""},
        {"{ distance 1 light_samples 0 }", 1, " smooth light samples must be greater than 0", ""},
        {"{ distance 1 shadow_type \"soft\" }", 1, " invalid shadow type specified", ""},
        {"{ distance 1 radius 2 }", 1, " radius without a smooth shadow", ""},
        {"distance 1 }", 1, " Opening bracket '{' expected", ""},
        {"{ distance 1 samples 1 camera_samples 2\nsamples 3 }", 2, " too many samples", ""},
        {"{ plain 1 distance 1 }", 1, " plain before distance", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ParseBlock uses the fixture's current reader and, unlike Load, does not make a new one,
        // hence the Fresh at the end of each round.
        RunResult run = ParseBlock(ParseProbe, c.text);
        EXPECT_EQ(run.status, -1);
        EXPECT_TRUE(EndsWith(ThroughReport(run.output), Report(c.line, c.message))) << run.output;
        // rfind with position 0 can match only at the start, so this is a prefix test that leaves
        // out the lines naming the place.
        EXPECT_EQ(AfterReport(run.output).rfind(c.detail, 0), 0u) << run.output;
        Fresh();
    }
}

// The reader, the lexer and the rows allocate nothing per token: a block of
// 90 parameters takes as many allocations as a block of one.
TEST_F(ParameterTableTest, NoAllocationPerToken) {
    auto allocationsFor = [&](const std::string& text) {
        WriteFile("block.lms", text);
        // Written and opened before counting starts, so the cost of the file is not part of the
        // result.
        std::unique_ptr<SceneFile> file = SceneFile::Open(DiskFiles(), out(), "block.lms");
        long counted = -1;
        // Counting is switched on inside the body, which keeps Run's own allocations out.
        RunResult run = Run([&] {
            allocations = 0;
            countAllocations = true;
            ParseProbe(reader(), *file);
            countAllocations = false;
            counted = allocations;
        });
        // A parser error leaves the body before its own switch-off, so counting is ended here as
        // well.
        countAllocations = false;
        EXPECT_EQ(run.status, 0) << run.output;
        return counted;
    };
    // The yardstick is a small block rather than 0, so a fixed cost per block is allowed and only
    // growth fails.
    const long one = allocationsFor("{ distance 1 }");
    std::string words = "{ distance 1";
    for (int i = 0; i < 90; ++i) words += " plain 3";
    EXPECT_EQ(allocationsFor(words + " }"), one);
    std::string mixed = "{ distance 1";
    // 30 rounds of three make 90 parameters, quoted strings among them. The first radius comes
    // before any shadow_type, which the closing rule permits.
    for (int i = 0; i < 30; ++i) mixed += " radius 1 shadow_type \"smooth\" light_samples 2";
    EXPECT_EQ(allocationsFor(mixed + " }"), one);
}

}  // namespace
