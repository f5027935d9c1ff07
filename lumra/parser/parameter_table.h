// A block of the scene language as a table of parameters, and the one
// reader that runs every table. A row says which keyword it takes, what value
// follows it, where the value goes, how often it may be given and the rule
// the value must follow; the table adds the block's own messages and the
// rules that look at several parameters at once. Adding a keyword to a block
// is one row.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>

#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/parser/scene_reader.h"

enum class ValueKind : unsigned char {
    Decimal,
    Integer,
    Vector,
    Color,
    Enumeration,  // a string that must be one of the row's words
    String,
    DecimalPair,  // two decimals (uv)
    IntegerPair,  // two integers (a resolution)
    Own,          // the row's store reads what follows itself
};

enum class Presence : unsigned char {
    Optional,  // any number of times, the last one counts
    Once,      // at most once
    Required,  // exactly once
};

// The value read after a keyword: only the field of the row's kind is set.
struct Value {
    SceneReader* reader;  // the load, for the stores that report or read more
    SceneFile* file;      // for rows that read more (Own)
    double decimal;
    int integer;
    Vector3 vector;
    Color color;
    const char* string;
    int code;  // the word's code for an Enumeration
    double decimals[2];
    int integers[2];
};

template <class Target>
struct Parameter {
    const char* keyword;  // as the messages name it
    int code;             // the keyword's token code; kTokenWord: a plain word matched by text
    ValueKind kind;
    Presence presence;
    // Where the value goes (and what it becomes on the way).
    void (*store)(Target& target, const Value& value);
    // The rule the value must follow, and the message when it does not; for
    // an Enumeration, the message for a word that is none of `words`.
    bool (*valid)(const Value& value) = nullptr;
    const char* invalid = nullptr;
    std::span<const EnumWord> words = {};
    // A second token code that means the same in this block (0: none).
    int alias = 0;
    // At most this many times (0: no limit), checked before the value is
    // read; `tooMany` is the message.
    int most = 0;
    const char* tooMany = nullptr;
    // Runs before the value is read: other rules on where the keyword may
    // come (a uv before its vertex).
    void (*before)(Target& target, SceneReader& reader) = nullptr;
};

// How often each row was given, for the block's own rules.
template <class Target>
class BlockCounts {
  public:
    static constexpr int kMaxRows = 40;
    // A block's own rows and up to three shared groups.
    using Parts = std::array<std::span<const Parameter<Target>>, 4>;

    explicit BlockCounts(const Parts& parts) : parts_(parts) {
        std::size_t rows = 0;
        for (const auto& part : parts) rows += part.size();
        if (rows > kMaxRows) std::abort();  // a table too long for the counts: a fault of the code
        std::fill_n(counts_.begin(), rows, 0);
    }

    int& At(int row) { return counts_[row]; }
    // How often the row of `keyword` was given.
    int Of(const char* keyword) const {
        int row = 0;
        for (const auto& part : parts_)
            for (const Parameter<Target>& p : part) {
                if (std::strcmp(p.keyword, keyword) == 0) return counts_[row];
                ++row;
            }
        return 0;
    }

  private:
    const Parts& parts_;
    std::array<int, kMaxRows> counts_;  // the rows' part set at the start
};

template <class Target>
struct BlockTable {
    // The rows, in parts: the block's own and the shared groups it takes.
    typename BlockCounts<Target>::Parts parts;
    const char* unknown;  // a word that is none of the rows
    // A required parameter not given once, or a once parameter repeated.
    const char* miscounted;
    // The block's rules on several parameters, before and after the count
    // check (either may be null).
    void (*rulesFirst)(Target& target, const BlockCounts<Target>& counts,
                       SceneReader& reader) = nullptr;
    void (*rules)(Target& target, const BlockCounts<Target>& counts, SceneReader& reader) = nullptr;
    // What the block reads between its `{` and its keywords (the polygon's
    // vertex count), or null.
    void (*head)(Target& target, SceneReader& reader, SceneFile& file) = nullptr;
};

namespace parameter_table {

// Reads the value of `p` from the file into `value`.
template <class Target>
void ReadValue(SceneReader& reader, SceneFile& file, const Parameter<Target>& p, Value& value) {
    const Lexer& lexer = reader.lexer;
    switch (p.kind) {
        case ValueKind::Decimal:
            ReadDecimal(reader, file);
            value.decimal = lexer.decimalValue;
            break;
        case ValueKind::Integer:
            ReadInteger(reader, file);
            value.integer = lexer.integerValue;
            break;
        case ValueKind::Vector:
            ReadVector(reader, file);
            value.vector = lexer.vectorValue;
            break;
        case ValueKind::Color:
            ReadColor(reader, file);
            value.color = lexer.colorValue;
            break;
        case ValueKind::Enumeration:
            value.code = ReadEnum(reader, file, p.words.data(), int(p.words.size()), p.invalid);
            break;
        case ValueKind::String:
            ReadString(reader, file);
            value.string = lexer.stringValue;
            break;
        case ValueKind::DecimalPair:
            for (double& d : value.decimals) {
                ReadDecimal(reader, file);
                d = lexer.decimalValue;
            }
            break;
        case ValueKind::IntegerPair:
            for (int& i : value.integers) {
                ReadInteger(reader, file);
                i = lexer.integerValue;
            }
            break;
        case ValueKind::Own:
            break;
    }
}

// Ends the run naming the required rows not given once and the once rows
// repeated. Kept out of the reading loop: it runs only on the way to a report.
template <class Target>
[[noreturn, gnu::noinline, gnu::cold]] void Miscounted(const SceneReader& reader,
                                                       const BlockTable<Target>& table,
                                                       BlockCounts<Target>& counts) {
    ParameterCount named[BlockCounts<Target>::kMaxRows];
    int count = 0;
    int row = 0;
    for (const auto& part : table.parts)
        for (const Parameter<Target>& p : part) {
            const int given = counts.At(row++);
            // A once parameter may be left out: only a repetition is named.
            if (p.presence == Presence::Required) named[count++] = {p.keyword, given};
            if (p.presence == Presence::Once) named[count++] = {p.keyword, given == 0 ? 1 : given};
        }
    ParserError(reader, table.miscounted, CountDetail(named, count));
}

template <class Target>
void CheckCounts(const SceneReader& reader, const BlockTable<Target>& table,
                 BlockCounts<Target>& counts) {
    int row = 0;
    for (const auto& part : table.parts)
        for (const Parameter<Target>& p : part) {
            const int given = counts.At(row++);
            if ((p.presence == Presence::Required && given != 1) ||
                (p.presence == Presence::Once && given > 1))
                Miscounted(reader, table, counts);
        }
}

}  // namespace parameter_table

// Reads a block from its `{` to its `}` through `table` into `target`: each
// keyword's row reads, checks and stores its value, then the counts and the
// block's rules are checked. Nothing is allocated on the way. Tables are
// constexpr, so that the compiler can unroll the search over their rows.
template <class Target>
void ReadBlock(SceneReader& reader, SceneFile& file, const BlockTable<Target>& table,
               Target& target) {
    const Lexer& lexer = reader.lexer;
    ExpectOpenBrace(reader, file);
    if (table.head != nullptr) table.head(target, reader, file);
    const auto& parts = table.parts;
    BlockCounts<Target> counts(parts);
    Value value;
    value.reader = &reader;
    value.file = &file;
    while (NextToken(reader, file) != kTokenCloseBrace) {
        const int token = lexer.token;
        const Parameter<Target>* found = nullptr;
        int row = 0;
// Unrolled over a constant table, the search becomes a chain of compares.
#pragma GCC unroll 4
        for (const auto& part : parts) {
#pragma GCC unroll 16
            for (const Parameter<Target>& p : part) {
                if (p.code == token
                        ? token != kTokenWord || std::strcmp(p.keyword, lexer.tokenText) == 0
                        : p.alias == token && token != 0) {
                    found = &p;
                    break;
                }
                ++row;
            }
            if (found != nullptr) break;
        }
        if (found == nullptr) ParserError(reader, table.unknown, UnexpectedTokenDetail(lexer));
        if (found->most != 0 && counts.At(row) == found->most) ParserError(reader, found->tooMany);
        if (found->before != nullptr) found->before(target, reader);
        parameter_table::ReadValue(reader, file, *found, value);
        if (found->valid != nullptr && !found->valid(value)) ParserError(reader, found->invalid);
        found->store(target, value);
        ++counts.At(row);
    }
    if (table.rulesFirst != nullptr) table.rulesFirst(target, counts, reader);
    parameter_table::CheckCounts(reader, table, counts);
    if (table.rules != nullptr) table.rules(target, counts, reader);
}
