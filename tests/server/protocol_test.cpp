// The leaderboard server's logic without a network: input checks, the answer
// text, the cache of answers, the rate limiter and the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/answer_cache.h"
#include "server/options.h"
#include "server/protocol.h"
#include "server/rate_limit.h"
#include "tests/support/server_support.h"
#include "vantle_version.h"

using namespace leaderboard;
using server_test::Answer;
using server_test::read_answer;

namespace {

// Builds a string from an explicit byte count. The std::string constructor that takes just a char
// pointer stops at the first NUL, so "a\0b" would shrink to "a" and the NUL cases would pass
// without testing anything. The length must be counted by hand: 3 for "a\0b", 7 for "nor\0mal".
std::string bytes(const char *text, std::size_t length)
{
    return std::string(text, length);
}

// The baseline the insert cases alter one step at a time. It leaves out "extra", which is
// optional, so a case that wants it has to set it.
Arguments valid_insert()
{
    return {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"},
            {"option", "0"},    {"name", "Ann"},    {"score", "1234"}};
}

// Carries neither "limit" nor "ascend", so a case with no changes shows the defaults: 10 rows,
// descending.
Arguments valid_query()
{
    return {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}};
}

// One change to a valid argument list: set (replacing), drop, or add a second value.
struct Change {
    enum Kind { set, drop, duplicate } kind;
    std::string key;
    // Ignored when kind is drop; the tables pass "" there.
    std::string value;
};

// Takes the list by value and returns the altered copy. Changes run in order, so setting "limit"
// to "5" and then duplicating it with "50" leaves two "limit" entries. The duplicate cases depend
// on Arguments holding several values under one key.
Arguments apply(Arguments arguments, const std::vector<Change> &changes)
{
    for (const Change &change : changes) {
        // A set erases the old value before the new one is added; without that, every replaced
        // argument would be refused as given twice. For a key not yet in the list, such as "extra"
        // or "limit", the erase finds nothing and the set simply adds it.
        if (change.kind != Change::duplicate)
            arguments.erase(change.key);
        if (change.kind != Change::drop)
            arguments.emplace(change.key, change.value);
    }
    return arguments;
}

} // namespace

TEST(ServerProtocol, ScoreParsing)
{
    struct Case {
        std::string input;
        bool ok;
        // Compared just when ok is true; the 0 in the refused rows is filler.
        std::uint64_t want;
    };
    // parse_score works to the full 64 bits: 18446744073709551615 is 2^64 - 1 and passes, while
    // one more must be refused instead of wrapping round to 0. The lower ceiling for real inserts
    // is applied by parse_insert_request, so 2147483648 is fine here but refused there under the
    // default Limits. Leading zeros are accepted, but signs, spaces and other number notations are
    // not.
    const Case cases[] = {
        {"0", true, 0},
        {"25", true, 25},
        {"007", true, 7},
        {"2147483647", true, 2147483647u},
        {"2147483648", true, 2147483648u},
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 0},
        {"99999999999999999999999999", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"1;DROP TABLE scores", false, 0},
        {"\xEF\xBC\x91", false, 0}, // a full-width digit one
    };
    for (const Case &c : cases) {
        // Starts at a value no row expects, so a parser that reports success without storing a
        // result fails the comparison below.
        std::uint64_t got = 12345;
        EXPECT_EQ(parse_score(c.input, &got), c.ok) << "input: " << printable(c.input);
        if (c.ok) {
            EXPECT_EQ(got, c.want) << "input: " << c.input;
        }
    }
}

TEST(ServerProtocol, Utf8AndControlCharacters)
{
    struct Case {
        std::string input;
        bool valid;
        bool control;
    };
    // The two checks are independent: text can be valid UTF-8 and still hold a control character,
    // or be broken and hold one as well. The C1 controls are U+0080 to U+009F, so "\xC2\x9F" is
    // the last of them and "\xC2\xA0" is the first code point past them. In "\xC3\x0A" the first
    // byte promises a continuation byte that 0x0A is not, which makes the text invalid, yet 0x0A
    // is still found as a control character.
    const Case cases[] = {
        {"", true, false},
        {"Ann Lee", true, false},
        {"\xC3\xA9", true, false},         // é
        {"\xE2\x82\xAC", true, false},     // €
        {"\xF0\x9F\x98\x80", true, false}, // an emoji, four bytes
        {"\xC2\xA0", true, false},         // no-break space is printable
        {"a\rb", true, true},
        {"a\nb", true, true},
        {"a\tb", true, true},
        {bytes("a\0b", 3), true, true},
        {"\x7F", true, true},
        {"\xC2\x85", true, true}, // NEL, a C1 line break
        {"\xC2\x9F", true, true},
        {"\xC3", false, false},             // truncated
        {"a\xE2\x82", false, false},        // truncated
        {"\xC0\xAF", false, false},         // overlong '/'
        {"\xE0\x80\xAF", false, false},     // overlong '/'
        {"\xED\xA0\x80", false, false},     // surrogate
        {"\xF4\x90\x80\x80", false, false}, // above U+10FFFF
        {"\xFF", false, false},
        {"\x80", false, false},    // a lone continuation byte encodes nothing
        {"\xC3\x0A", false, true}, // the LF after a broken sequence still counts
    };
    for (const Case &c : cases) {
        // The inputs hold raw control bytes and broken UTF-8, so failure messages show them
        // through printable.
        EXPECT_EQ(is_valid_utf8(c.input), c.valid) << "input: " << printable(c.input);
        EXPECT_EQ(has_control_character(c.input), c.control) << "input: " << printable(c.input);
    }
}

TEST(ServerProtocol, InsertValidation)
{
    struct Case {
        std::string what;
        std::vector<Change> changes;
        // Matched as a part of the message, so a row may give just its beginning.
        std::string reason; // empty: accepted
    };
    // Each pair sits on both sides of a limit: 63 and 255 bytes are the longest accepted, 64 and
    // 256 the shortest refused.
    const std::string long63(63, 'g'), long64(64, 'g');
    const std::string name255(255, 'n'), name256(256, 'n');
    // The refused rows start from an accepted list and spoil one argument, so the reason can be
    // pinned to that argument. Lengths count bytes, not characters. The CR LF row matters because
    // the answer text is made of lines: a name of "Ann\r\n score: 9999" would otherwise add a
    // score line of its own to the table.
    const Case cases[] = {
        {"valid", {}, ""},
        {"longest board texts", {{Change::set, "game", long63}, {Change::set, "option", long63}}, ""},
        {"longest name and extra", {{Change::set, "name", name255}, {Change::set, "extra", name255}}, ""},
        {"empty extra", {{Change::set, "extra", ""}}, ""},
        {"unknown argument ignored", {{Change::set, "colour", "red"}}, ""},
        {"score INT_MAX", {{Change::set, "score", "2147483647"}}, ""},
        {"multi-byte name", {{Change::set, "name", "Zo\xC3\xAB \xF0\x9F\x98\x80"}}, ""},
        {"missing game", {{Change::drop, "game", ""}}, "missing argument 'game'"},
        {"missing version", {{Change::drop, "version", ""}}, "missing argument 'version'"},
        {"missing mode", {{Change::drop, "mode", ""}}, "missing argument 'mode'"},
        {"missing option", {{Change::drop, "option", ""}}, "missing argument 'option'"},
        {"missing name", {{Change::drop, "name", ""}}, "missing argument 'name'"},
        {"missing score", {{Change::drop, "score", ""}}, "missing argument 'score'"},
        {"empty game", {{Change::set, "game", ""}}, "game must be 1 to 63 bytes long"},
        {"game too long", {{Change::set, "game", long64}}, "game must be 1 to 63 bytes long"},
        {"option too long", {{Change::set, "option", long64}}, "option must be 1 to 63 bytes long"},
        {"empty name", {{Change::set, "name", ""}}, "name must be 1 to 255 bytes long"},
        {"name too long", {{Change::set, "name", name256}}, "name must be 1 to 255 bytes long"},
        {"extra too long", {{Change::set, "extra", name256}}, "extra must be 0 to 255 bytes long"},
        {"CR LF in name",
         {{Change::set, "name", "Ann\r\n score: 9999"}},
         "name contains a control character"},
        {"LF in extra", {{Change::set, "extra", "a\nb"}}, "extra contains a control character"},
        {"NUL in mode", {{Change::set, "mode", bytes("nor\0mal", 7)}}, "mode contains a control character"},
        {"invalid UTF-8 name", {{Change::set, "name", "\xC3("}}, "name is not valid UTF-8"},
        {"invalid UTF-8 version", {{Change::set, "version", "\xFF"}}, "version is not valid UTF-8"},
        {"negative score",
         {{Change::set, "score", "-5"}},
         "score must be a whole number from 0 to 2147483647"},
        {"score above INT_MAX", {{Change::set, "score", "2147483648"}}, "score must be a whole number"},
        {"score beyond 64 bits",
         {{Change::set, "score", "18446744073709551616"}},
         "score must be a whole number"},
        {"non-numeric score", {{Change::set, "score", "lots"}}, "score must be a whole number"},
        {"empty score", {{Change::set, "score", ""}}, "score must be a whole number"},
        {"score injection", {{Change::set, "score", "1 OR 1=1"}}, "score must be a whole number"},
        {"two names", {{Change::duplicate, "name", "Bob"}}, "argument 'name' is given more than once"},
        {"two scores", {{Change::duplicate, "score", "99"}}, "argument 'score' is given more than once"},
        {"two extras",
         {{Change::set, "extra", "a"}, {Change::duplicate, "extra", "b"}},
         "argument 'extra' is given more than once"},
    };
    const Limits limits;
    for (const Case &c : cases) {
        // Fresh for each case, so neither a field nor a reason can carry over from the row before.
        InsertRequest request;
        std::string reason;
        const bool ok = parse_insert_request(apply(valid_insert(), c.changes), limits, &request, &reason);
        if (c.reason.empty()) {
            EXPECT_TRUE(ok) << c.what << ": " << reason;
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": got '" << reason << "'";
        }
    }

    // The loop checks acceptance and reasons but not the parsed values. This part checks that each
    // argument lands in its own field, and that a colon in "extra" comes through unchanged
    // although the table text uses colons after its field names.
    InsertRequest request;
    std::string reason;
    ASSERT_TRUE(parse_insert_request(apply(valid_insert(), {{Change::set, "extra", "x:y"}}), limits, &request,
                                     &reason));
    EXPECT_EQ(request.board.game, "vantle");
    EXPECT_EQ(request.board.version, "1.2");
    EXPECT_EQ(request.board.mode, "normal");
    EXPECT_EQ(request.board.option, "0");
    EXPECT_EQ(request.name, "Ann");
    EXPECT_EQ(request.score, 1234u);
    EXPECT_EQ(request.extra, "x:y");
}

TEST(ServerProtocol, MaxScoreIsConfigurable)
{
    Limits limits;
    // This is 2^63 - 1, the largest signed 64-bit number. The limit is inclusive: the same number
    // is accepted below and one more is refused. That larger number still fits the 64 bits
    // parse_score handles, so it is max_score that turns it away.
    limits.max_score = 9223372036854775807ull;
    InsertRequest request;
    std::string reason;
    EXPECT_TRUE(parse_insert_request(apply(valid_insert(), {{Change::set, "score", "9223372036854775807"}}),
                                     limits, &request, &reason))
        << reason;
    EXPECT_EQ(request.score, 9223372036854775807ull);
    EXPECT_FALSE(parse_insert_request(apply(valid_insert(), {{Change::set, "score", "9223372036854775808"}}),
                                      limits, &request, &reason));
}

TEST(ServerProtocol, QueryValidation)
{
    struct Case {
        std::vector<Change> changes;
        std::string reason; // empty: accepted
        // This and ascend are compared for accepted rows; refused rows carry 0 and false as
        // filler.
        int limit;
        bool ascend;
    };
    // A limit that is too large and one that is malformed are treated differently. 101 is a
    // readable number, so it is lowered to 100 and accepted. 0, -1, an empty text and a word are
    // refused, and so is 99999999999999999999, which does not fit in 64 bits.
    const Case cases[] = {
        {{}, "", 10, false},
        {{{Change::set, "limit", "1"}}, "", 1, false},
        {{{Change::set, "limit", "100"}}, "", 100, false},
        {{{Change::set, "limit", "101"}}, "", 100, false},
        {{{Change::set, "limit", "99999999999999999999"}},
         "limit must be a whole number from 1 to 100",
         0,
         false},
        {{{Change::set, "limit", "0"}}, "limit must be a whole number from 1 to 100", 0, false},
        {{{Change::set, "limit", "-1"}}, "limit must be a whole number from 1 to 100", 0, false},
        {{{Change::set, "limit", "ten"}}, "limit must be a whole number from 1 to 100", 0, false},
        {{{Change::set, "limit", ""}}, "limit must be a whole number from 1 to 100", 0, false},
        {{{Change::set, "ascend", "true"}}, "", 10, true},
        {{{Change::set, "ascend", "1"}}, "", 10, true},
        {{{Change::set, "ascend", "false"}}, "", 10, false},
        {{{Change::set, "ascend", "yes"}}, "ascend must be true or false", 0, false},
        {{{Change::set, "limit", "5"}, {Change::duplicate, "limit", "50"}},
         "argument 'limit' is given more than once",
         0,
         false},
        {{{Change::drop, "mode", ""}}, "missing argument 'mode'", 0, false},
        {{{Change::set, "game", "va\r\nntle"}}, "game contains a control character", 0, false},
    };
    for (const Case &c : cases) {
        const Arguments arguments = apply(valid_query(), c.changes);
        // Lists the arguments for the failure messages; printable keeps the CR LF in one of the
        // game names from breaking the output.
        std::string shown;
        for (const auto &[key, value] : arguments)
            shown += key + "=" + printable(value) + " ";
        QueryRequest request;
        std::string reason;
        const bool ok = parse_query_request(arguments, Limits(), &request, &reason);
        if (c.reason.empty()) {
            // Stops the test on a wrongly refused query, because the fields compared next have no
            // meaning without a successful parse.
            ASSERT_TRUE(ok) << "input: " << shown << ": " << reason;
            EXPECT_EQ(request.limit, c.limit) << "input: " << shown;
            EXPECT_EQ(request.ascend, c.ascend) << "input: " << shown;
        } else {
            EXPECT_FALSE(ok) << "input: " << shown;
            EXPECT_NE(reason.find(c.reason), std::string::npos)
                << "input: " << shown << ": got '" << reason << "'";
        }
    }
}

// Compares whole strings because clients depend on each byte. The first line gives the row count
// and is followed by a blank line; each row then has three lines that start with a space, and a
// blank line of its own. An empty extra keeps its line, including the space after the colon. The
// "ack" and error texts have no line ending.
TEST(ServerProtocol, TableTextIsExact)
{
    EXPECT_EQ(format_table({}), "leaderboard 0\r\n\r\n");
    EXPECT_EQ(format_table({{"Ann", 25, ""}}),
              "leaderboard 1\r\n\r\n name: Ann\r\n score: 25\r\n extra: \r\n\r\n");
    EXPECT_EQ(format_ack(), "ack");
    EXPECT_EQ(format_error("no such thing"), "Error: no such thing");
}

TEST(ServerProtocol, TableReadsBackThroughTheClientRules)
{
    // Values picked to confuse a careless reader: colons inside a value, a value that looks like a
    // field name, spaces at the start or alone, multi-byte text, the largest 64-bit score, and the
    // words "Error" and "ack", which elsewhere mark other kinds of answer.
    const std::vector<Row> rows = {
        {"Ann", 100, ""},
        {"a:b: c", 18446744073709551615ull, "extra: with colons"},
        {" leading space", 0, "  "},
        {"Zo\xC3\xAB", 7, "\xF0\x9F\x98\x80"},
        {"Error", 1, "ack"},
    };
    // A round trip: the server writes the table and the test support code reads it back, so a
    // change to the format on one side alone shows up here.
    const Answer answer = read_answer(format_table(rows));
    ASSERT_EQ(answer.kind, Answer::table) << answer.why;
    // Must stop the test when it fails, since the loop indexes entries by row number.
    ASSERT_EQ(answer.entries.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(answer.field(i, "name"), rows[i].name) << "row " << i;
        EXPECT_EQ(answer.field(i, "score"), std::to_string(rows[i].score)) << "row " << i;
        EXPECT_EQ(answer.field(i, "extra"), rows[i].extra) << "row " << i;
    }
    // A board without rows is still a table, not an error.
    EXPECT_EQ(read_answer(format_table({})).kind, Answer::table);
    EXPECT_TRUE(read_answer(format_table({})).entries.empty());
}

TEST(ServerProtocol, ErrorTextNeverBreaksALine)
{
    const Answer answer = read_answer(format_error("bad\r\nname: forged\r\n"));
    ASSERT_EQ(answer.kind, Answer::error) << answer.why;
    EXPECT_EQ(answer.message, "bad??name: forged??");
}

// Bytes outside printable ASCII become \x and two upper-case hex digits, one byte at a time, so
// the two bytes of "\xC3\xA9" give two escapes. The backslash is escaped too; otherwise a text
// that really contains \x0D could not be told from an escaped CR. The optional second argument
// caps the length, and "..." marks the cut: "abcdef" with 3 gives "abc...".
TEST(ServerProtocol, PrintableEscapesEverythingElse)
{
    EXPECT_EQ(printable("GET /x"), "GET /x");
    EXPECT_EQ(printable("a\r\nb"), "a\\x0D\\x0Ab");
    EXPECT_EQ(printable("\x1B[31m"), "\\x1B[31m");
    EXPECT_EQ(printable("\xC3\xA9"), "\\xC3\\xA9");
    EXPECT_EQ(printable("back\\slash"), "back\\x5Cslash");
    EXPECT_EQ(printable("abcdef", 3), "abc...");
}

TEST(ServerAnswerCache, OneKeyPerBoardOrderAndRowCount)
{
    const auto query = [](Board board, bool ascend, int limit) {
        QueryRequest request;
        request.board = std::move(board);
        request.ascend = ascend;
        request.limit = limit;
        return request;
    };
    // Two of the rows below are traps for a key that just joins the parts: "vantle1" with ".2"
    // joins to the same text as "vantle" with "1.2", and "normal0" with an empty option to the
    // same as "normal" with "0". A shared key would serve one board's table for another.
    const Board game{"vantle", "1.2", "normal", "0"};
    // Each differs from the first in one part; texts that would run together
    // if the parts were simply joined must not share a key.
    const QueryRequest cases[] = {
        query(game, false, 10),
        query(game, true, 10),
        query(game, false, 11),
        query(game, false, 1),
        query({"vantle", "1.2", "normal", "1"}, false, 10),
        query({"vantle", "1.2", "hard", "0"}, false, 10),
        query({"vantle", "1.3", "normal", "0"}, false, 10),
        query({"other", "1.2", "normal", "0"}, false, 10),
        query({"vantle1", ".2", "normal", "0"}, false, 10),
        query({"vantle", "1.2", "normal0", ""}, false, 10),
    };
    // insert reports false in its second member when the key is already there, so one pass
    // compares each key with all those before it.
    std::set<std::string> keys;
    for (const QueryRequest &c : cases)
        EXPECT_TRUE(keys.insert(answer_cache_key(c)).second)
            << "input: " << c.board.game << "/" << c.board.version << "/" << c.board.mode << "/"
            << c.board.option << " ascend " << c.ascend << " limit " << c.limit;
    // The same request built a second time must give the same key, or the cache would never find
    // what it kept.
    EXPECT_EQ(answer_cache_key(query(game, false, 10)), answer_cache_key(cases[0]));
}

TEST(ServerAnswerCache, AnswersOnlyForTheVersionItWasKeptUnder)
{
    // The deleter frees the cache even when a failed ASSERT leaves the test early.
    std::unique_ptr<AnswerCache, void (*)(AnswerCache *)> cache(create_answer_cache(1 << 20),
                                                                destroy_answer_cache);
    ASSERT_TRUE(cache);
    EXPECT_EQ(answer_cache_find(cache.get(), "board", "1/7"), nullptr) << "nothing kept yet";
    answer_cache_keep(cache.get(), "board", "1/7", "table at 7");
    // Stops the test on null, since the next line dereferences the result.
    ASSERT_NE(answer_cache_find(cache.get(), "board", "1/7"), nullptr);
    EXPECT_EQ(*answer_cache_find(cache.get(), "board", "1/7"), "table at 7");
    EXPECT_EQ(answer_cache_find(cache.get(), "other board", "1/7"), nullptr);

    // Something was committed: the answer is stale for good, even should the
    // same version text come back, and its room is given back.
    EXPECT_EQ(answer_cache_find(cache.get(), "board", "1/8"), nullptr);
    EXPECT_EQ(answer_cache_find(cache.get(), "board", "1/7"), nullptr);
    // Nothing was kept in between, so it was the lookup under "1/8" that removed the entry. A find
    // is therefore not a read-only call: asking with a different version drops what is stored
    // under that key.
    EXPECT_EQ(answer_cache_entries(cache.get()), 0u);
    EXPECT_EQ(answer_cache_bytes(cache.get()), 0u);

    // Keeping a key again replaces its answer.
    answer_cache_keep(cache.get(), "board", "1/8", "table at 8");
    answer_cache_keep(cache.get(), "board", "1/9", "table at 9");
    EXPECT_EQ(answer_cache_entries(cache.get()), 1u);
    EXPECT_EQ(answer_cache_find(cache.get(), "board", "1/8"), nullptr);
    // The lookup under "1/8" just above dropped the "1/9" answer as well, so it has to be kept
    // again before it can be found.
    answer_cache_keep(cache.get(), "board", "1/9", "table at 9");
    ASSERT_NE(answer_cache_find(cache.get(), "board", "1/9"), nullptr);
    EXPECT_EQ(*answer_cache_find(cache.get(), "board", "1/9"), "table at 9");

    // An answer handed out stays valid while the cache drops it.
    const std::shared_ptr<const std::string> held = answer_cache_find(cache.get(), "board", "1/9");
    // Replaces the entry that held came from. The caller shares ownership through the shared_ptr,
    // so the old text lives until held goes away.
    answer_cache_keep(cache.get(), "board", "1/10", "table at 10");
    EXPECT_EQ(*held, "table at 9");

    // Destroying a null cache must be harmless.
    destroy_answer_cache(nullptr);
}

TEST(ServerAnswerCache, DropsTheLeastRecentlyUsedToStayWithinItsBytes)
{
    const std::string version = "1/42";
    const std::string answer(1000, 'x');
    // Adding 1000 keeps the number at four digits for every i used here, up to 499, so each key is
    // 10 bytes long and each entry costs the same.
    const auto key = [](int i) { return "board " + std::to_string(1000 + i); };
    // Ten answers fit (every key here has the same length).
    const std::size_t cost = answer_cache_entry_overhead + 2 * key(0).size() + version.size() + answer.size();
    const std::size_t max_bytes = 10 * cost;
    std::unique_ptr<AnswerCache, void (*)(AnswerCache *)> cache(create_answer_cache(max_bytes),
                                                                destroy_answer_cache);
    for (int i = 0; i < 10; ++i)
        answer_cache_keep(cache.get(), key(i), version, answer);
    EXPECT_EQ(answer_cache_entries(cache.get()), 10u);
    // Ten entries fill the room to the last byte, which shows that the bound itself may be
    // reached.
    EXPECT_EQ(answer_cache_bytes(cache.get()), max_bytes);

    // Board 0 was asked for again, so board 1 is now the least recently used.
    ASSERT_NE(answer_cache_find(cache.get(), key(0), version), nullptr);
    answer_cache_keep(cache.get(), key(10), version, answer);
    EXPECT_NE(answer_cache_find(cache.get(), key(0), version), nullptr);
    EXPECT_EQ(answer_cache_find(cache.get(), key(1), version), nullptr) << "least recently used";
    for (int i = 2; i <= 10; ++i)
        EXPECT_NE(answer_cache_find(cache.get(), key(i), version), nullptr) << key(i);

    // However many boards come, the bound holds, and the newest stay.
    for (int i = 11; i < 500; ++i) {
        answer_cache_keep(cache.get(), key(i), version, answer);
        // Checked after each insertion, so going over the bound for even a moment is caught, and
        // the test stops at the first key that does it.
        ASSERT_LE(answer_cache_bytes(cache.get()), max_bytes) << "after " << key(i);
    }
    // Entries all cost the same, so each new one pushes out exactly one; boards 490 to 499 are
    // left.
    EXPECT_EQ(answer_cache_entries(cache.get()), 10u);
    EXPECT_NE(answer_cache_find(cache.get(), key(499), version), nullptr);
    EXPECT_EQ(answer_cache_find(cache.get(), key(11), version), nullptr);

    // An answer larger than an eighth of the room is not kept: it would
    // push out most of the others.
    answer_cache_keep(cache.get(), "huge", version, std::string(max_bytes / 8, 'x'));
    EXPECT_EQ(answer_cache_find(cache.get(), "huge", version), nullptr);
    // Turning the large answer away must not cost any of the ten already there.
    EXPECT_EQ(answer_cache_entries(cache.get()), 10u);

    // No room at all keeps nothing.
    std::unique_ptr<AnswerCache, void (*)(AnswerCache *)> none(create_answer_cache(0), destroy_answer_cache);
    answer_cache_keep(none.get(), key(0), version, "a");
    EXPECT_EQ(answer_cache_find(none.get(), key(0), version), nullptr);
    EXPECT_EQ(answer_cache_bytes(none.get()), 0u);
}

TEST(ServerRateLimit, BurstThenRefill)
{
    // Three requests per minute, which is also the size of the burst.
    RateLimiter *limiter = create_rate_limiter(3);
    ASSERT_NE(limiter, nullptr);
    // The time is passed into each call, so the test moves the clock by adding to t0 and does not
    // have to sleep.
    const Clock::time_point t0 = Clock::now();
    EXPECT_TRUE(rate_limit_allow(limiter, "10.0.0.1", t0));
    EXPECT_TRUE(rate_limit_allow(limiter, "10.0.0.1", t0));
    EXPECT_TRUE(rate_limit_allow(limiter, "10.0.0.1", t0));
    EXPECT_FALSE(rate_limit_allow(limiter, "10.0.0.1", t0));
    EXPECT_TRUE(rate_limit_allow(limiter, "10.0.0.2", t0)) << "clients have their own buckets";
    // Three per minute: one token every 20 seconds.
    EXPECT_FALSE(rate_limit_allow(limiter, "10.0.0.1", t0 + std::chrono::seconds(19)));
    // 21 seconds make 1.05 tokens, so this one passes. The refusal at 19 seconds must not throw
    // away the time gathered so far, or a client that keeps retrying would never get through.
    EXPECT_TRUE(rate_limit_allow(limiter, "10.0.0.1", t0 + std::chrono::seconds(21)));
    // About 0.05 of a token was left and one second adds another 0.05, so the bucket is well short
    // of a whole one.
    EXPECT_FALSE(rate_limit_allow(limiter, "10.0.0.1", t0 + std::chrono::seconds(22)));
    // Idle for long, the bucket holds no more than the burst.
    const Clock::time_point later = t0 + std::chrono::hours(5);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rate_limit_allow(limiter, "10.0.0.1", later)) << "token " << i;
    EXPECT_FALSE(rate_limit_allow(limiter, "10.0.0.1", later));
    destroy_rate_limiter(limiter);
    destroy_rate_limiter(nullptr);
}

TEST(ServerRateLimit, ZeroMeansOff)
{
    RateLimiter *limiter = create_rate_limiter(0);
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(rate_limit_allow(limiter, "10.0.0.1", t0)) << "request " << i;
    // With limiting off no client is recorded either, so the table cannot grow with the number of
    // addresses.
    EXPECT_EQ(rate_limit_clients(limiter), 0u);
    destroy_rate_limiter(limiter);
}

TEST(ServerRateLimit, TrackedClientsStayBounded)
{
    // One request per minute for each client, and at most two clients tracked at a time.
    RateLimiter *limiter = create_rate_limiter(1, 2);
    const Clock::time_point t0 = Clock::now();
    EXPECT_TRUE(rate_limit_allow(limiter, "a", t0));
    EXPECT_TRUE(rate_limit_allow(limiter, "b", t0));
    EXPECT_TRUE(rate_limit_allow(limiter, "c", t0)) << "a newcomer beyond the bound goes through";
    // "c" was let through without being recorded; the count stays at the bound.
    EXPECT_EQ(rate_limit_clients(limiter), 2u);
    EXPECT_FALSE(rate_limit_allow(limiter, "a", t0)) << "tracked clients stay limited";
    // Once a and b have refilled they are forgotten and make room.
    const Clock::time_point later = t0 + std::chrono::minutes(2);
    EXPECT_TRUE(rate_limit_allow(limiter, "c", later));
    // The second refusal proves that "c" is tracked now: at t0 it passed for lack of room, and an
    // untracked client would pass again.
    EXPECT_FALSE(rate_limit_allow(limiter, "c", later));
    EXPECT_LE(rate_limit_clients(limiter), 2u);
    destroy_rate_limiter(limiter);
}

TEST(ServerOptions, CommandLine)
{
    struct Case {
        std::vector<const char *> argv;
        // Matched as a part of the message, like the reasons in the validation tests.
        std::string error; // empty: accepted
    };
    // The first element is the program name, as in main. Values may follow as the next argument or
    // after '='. In "--port -1" the "-1" is taken as the value and refused as a number, not read
    // as another option. Zero is accepted for the rate limit, the client connection limit, the
    // database timeout and both caches, but not for threads, total connections or the header
    // timeout. The --max-score row is 2^63, one more than the largest signed 64-bit number.
    const Case cases[] = {
        {{"vantle-server"}, ""},
        {{"vantle-server", "--port", "0"}, ""},
        {{"vantle-server", "--port=65535", "--bind=0.0.0.0"}, ""},
        {{"vantle-server", "--port", "65536"}, "--port needs a whole number from 0 to 65535, got '65536'"},
        {{"vantle-server", "--port", "-1"}, "--port needs a whole number"},
        {{"vantle-server", "--port", "80a"}, "--port needs a whole number"},
        {{"vantle-server", "--port"}, "--port needs a value"},
        {{"vantle-server", "--database", ""}, "--database needs a file name or a postgresql:// URI"},
        {{"vantle-server", "--log-level", "loud"},
         "--log-level needs error, warn, info or debug, got 'loud'"},
        {{"vantle-server", "--rate-limit", "0"}, ""},
        {{"vantle-server", "--threads", "0"}, "--threads needs a whole number from 1 to 1024"},
        {{"vantle-server", "--max-score", "9223372036854775808"}, "--max-score needs a whole number"},
        {{"vantle-server", "--max-connections", "0"},
         "--max-connections needs a whole number from 1 to 1000000"},
        {{"vantle-server", "--max-client-connections", "0"}, ""},
        {{"vantle-server", "--max-client-connections", "x"}, "--max-client-connections needs a whole number"},
        {{"vantle-server", "--header-timeout", "0"}, "--header-timeout needs a whole number from 1 to 3600"},
        {{"vantle-server", "--idle-timeout=3601"}, "--idle-timeout needs a whole number from 1 to 3600"},
        {{"vantle-server", "--idle-timeout"}, "--idle-timeout needs a value"},
        {{"vantle-server", "--database-timeout", "0"}, ""},
        {{"vantle-server", "--database-timeout=3601"},
         "--database-timeout needs a whole number from 0 to 3600"},
        {{"vantle-server", "--query-cache", "0"}, ""},
        {{"vantle-server", "--query-cache", "4097"}, "--query-cache needs a whole number from 0 to 4096"},
        {{"vantle-server", "--web-cache", "0"}, ""},
        {{"vantle-server", "--web-cache=-1"}, "--web-cache needs a whole number from 0 to 4096"},
        {{"vantle-server", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"vantle-server", "serve"}, "unexpected argument 'serve'"},
    };
    for (const Case &c : cases) {
        std::string shown;
        for (const char *arg : c.argv)
            shown += std::string(arg) + " ";
        Options options;
        std::string error;
        // Unlike the argv of main, this vector has no null pointer after its last element, so
        // parse_options must go by the count. The row that ends in "--port" would otherwise read
        // past the end while looking for a value.
        const bool ok = parse_options(static_cast<int>(c.argv.size()), c.argv.data(), &options, &error);
        // The error text is added to the message so that a wrongly refused command line shows why.
        EXPECT_EQ(ok, c.error.empty()) << "input: " << shown << error;
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos)
                << "input: " << shown << "got '" << error << "'";
        }
    }

    // Mixes both ways of giving a value. --behind-proxy takes none, so the --max-connections after
    // it must be read as the next option and not swallowed.
    const char *argv[] = {"vantle-server",
                          "--bind",
                          "::1",
                          "--port",
                          "9000",
                          "--database",
                          "pg.db",
                          "--rate-limit=5",
                          "--log-level",
                          "debug",
                          "--threads",
                          "4",
                          "--max-score",
                          "100",
                          "--behind-proxy",
                          "--max-connections",
                          "100",
                          "--max-client-connections=7",
                          "--header-timeout",
                          "3",
                          "--idle-timeout",
                          "2",
                          "--database-timeout",
                          "9",
                          "--query-cache=64",
                          "--web-cache",
                          "32"};
    Options options;
    std::string error;
    ASSERT_TRUE(parse_options(static_cast<int>(std::size(argv)), argv, &options, &error)) << error;
    EXPECT_EQ(options.bind, "::1");
    EXPECT_EQ(options.port, 9000);
    EXPECT_EQ(options.database, "pg.db");
    EXPECT_EQ(options.rate_limit, 5u);
    EXPECT_EQ(options.log_level, LogLevel::debug);
    EXPECT_EQ(options.threads, 4);
    EXPECT_EQ(options.max_score, 100u);
    EXPECT_TRUE(options.behind_proxy);
    EXPECT_EQ(options.max_connections, 100u);
    EXPECT_EQ(options.max_client_connections, 7u);
    EXPECT_EQ(options.header_timeout, 3u);
    EXPECT_EQ(options.idle_timeout, 2u);
    EXPECT_EQ(options.database_timeout, 9u);
    EXPECT_EQ(options.query_cache, 64u);
    EXPECT_EQ(options.web_cache, 32u);
    EXPECT_FALSE(options.help);

    const char *defaults_argv[] = {"vantle-server"};
    // Reuses the Options filled in above on purpose: the port was 9000 and must be 8787 again, so
    // parse_options has to reset every field before it reads the arguments, not just change those
    // it is given.
    ASSERT_TRUE(parse_options(1, defaults_argv, &options, &error));
    // The loopback address, so by default the server can be reached from the same machine alone;
    // other machines need an explicit --bind.
    EXPECT_EQ(options.bind, "127.0.0.1");
    EXPECT_EQ(options.port, 8787);
    EXPECT_GT(options.rate_limit, 0u) << "rate limiting is on by default";
    EXPECT_GT(options.database_timeout, 0u) << "a database that stops answering is given up on by default";
    // The same ceiling that the default Limits apply to an inserted score.
    EXPECT_EQ(options.max_score, 2147483647u);
    EXPECT_FALSE(options.version);
}

TEST(ServerOptions, VersionNamesTheRelease)
{
    const char *argv[] = {"vantle-server", "--version"};
    Options options;
    std::string error;
    ASSERT_TRUE(parse_options(2, argv, &options, &error)) << error;
    EXPECT_TRUE(options.version);
    EXPECT_FALSE(options.help);
    // The expected text is joined from adjacent string literals, so VANTLE_VERSION has to be a
    // macro that expands to a literal; a variable would not compile here.
    EXPECT_EQ(version_text(), "vantle-server " VANTLE_VERSION "\n");
    EXPECT_NE(usage_text().find("--version"), std::string::npos) << usage_text();
}
