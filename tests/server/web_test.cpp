// The leaderboard on the web, over real HTTP on loopback against each storage
// backend: the board listing and pages, the JSON API with the game's ranking,
// paging, hostile names shown as text, the security headers, and bad paths
// and arguments refused cleanly. The text helpers the pages rest on are
// checked on their own first.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/leaderboard_identity.h"
#include "server/log.h"
#include "server/web.h"
#include "server/web_text.h"
#include "tests/support/server_support.h"

using namespace server_test;
using Json = nlohmann::json;

namespace {

// Plain tests first check the escaping, path, percent-coding, score and time helpers by direct
// calls. WebTest then runs its tests against each storage backend: SetUp opens a database and
// starts a server on it, insert stores scores through the game's own route, and get checks status,
// type and security headers before get_json and get_page hand on the body. The ranking test takes
// its expected rows from the game's query through game_query, which holds the API and the pages to
// the same order. WebListing stands apart with its own SQLite database, because it must fill the
// table before its server starts.
const std::string kQuery = "/r7net2/leaderboards/query.php";
const std::string kInsert = "/r7net2/leaderboards/insert.php";
const std::string kApi = "/api/v1/boards";
// Names the same board as board_query() without arguments, as path segments in the order game,
// version, mode, option; the two must change together.
const std::string kGameBoard = "/vantle/1.2/normal/0";

// Names a player could send that would act if they reached a page unescaped.
const std::vector<std::string> kHostileNames = {
    "<script>alert(1)</script>",      "\"><img src=x onerror=alert(1)>",
    "' onmouseover='alert(1)",        "</td></tr></table><script src=//evil.example/x.js></script>",
    "&lt;script&gt; already escaped", "<svg/onload=alert(1)>",
};

// Version and option are fixed, so two boards made here differ in game or mode. Callers append
// name, score or limit to the returned list.
Query board_query(const std::string &game = "vantle", const std::string &mode = "normal")
{
    return {{"game", game}, {"version", "1.2"}, {"mode", mode}, {"option", "0"}};
}

TEST(WebText, EscapeHtml)
{
    // Input is escaped exactly once even if it looks escaped already, so "&amp;" turns into
    // "&amp;amp;". A tab becomes the replacement character U+FFFD, three bytes in UTF-8, while
    // valid non-ASCII text passes unchanged.
    const struct {
        std::string input, want;
    } cases[] = {
        {"plain", "plain"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
        {"a'b&c", "a&#39;b&amp;c"},
        {"&amp;", "&amp;amp;"},
        {"tab\there", "tab\xEF\xBF\xBDhere"},
        {"caf\xC3\xA9 \xE2\x98\x83", "caf\xC3\xA9 \xE2\x98\x83"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(leaderboard::escape_html(c.input), c.want) << "input: " << c.input;
}

// The paths the web answers; the rest stay with the game's routes or get
// the service's plain 404.
TEST(WebPaths, OnlyThePagesAndTheApiGoToTheWeb)
{
    // Matching is by whole path except under "/api/", where anything deeper belongs to the web.
    // That is why "/apix" and "/board/" are refused although they begin like served paths.
    const struct {
        const char *path;
        bool web;
    } cases[] = {
        {"/", true},        {"/style.css", true},
        {"/board", true},   {"/api", true},
        {"/api/", true},    {"/api/v1/boards/a/b/c/d", true},
        {"", false},        {"/apix", false},
        {"/board/", false}, {"/style.cssx", false},
        {"/health", false}, {"/r7net2/leaderboards/query.php", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(leaderboard::web_serves(c.path), c.web) << "path: '" << c.path << "'";
}

TEST(WebText, PercentEncodingRoundTripsAndRefusesBadEscapes)
{
    // An encoded value must hold none of the characters that split a path or query: a raw '/'
    // would add a path segment, and a raw '+' can be read as a space.
    for (const std::string text : {"vantle", "a/b", "..", "50% off & more?", "caf\xC3\xA9", "#x y+z"}) {
        const std::string encoded = leaderboard::percent_encode(text);
        EXPECT_EQ(encoded.find_first_of("/?#& +"), std::string::npos) << "input: " << text;
        std::string decoded;
        ASSERT_TRUE(leaderboard::percent_decode(encoded, &decoded)) << "input: " << text;
        EXPECT_EQ(decoded, text);
    }
    // A percent sign needs two hex digits after it. The output must stay untouched on failure,
    // even where good characters come before the bad escape, as in "ends%2".
    for (const std::string bad : {"%", "%4", "%zz", "a%g0", "ends%2"}) {
        std::string decoded = "unchanged";
        EXPECT_FALSE(leaderboard::percent_decode(bad, &decoded)) << "input: " << bad;
        EXPECT_EQ(decoded, "unchanged");
    }
}

TEST(WebText, ScoresShowAsTheGameShowsThem)
{
    const leaderboard::Board game{"vantle", "1.2", "normal", "0"};
    const leaderboard::Board other{"other", "1", "m", "o"};
    const std::uint64_t m = QUIB_SCORE_MULTIPLIER, a = QUIB_SCORE_OFFSET;
    // The game's board shows (stored - a) / m rounded down: a + 25 * m gives 25 and a + m - 1
    // still gives 0. Stored values below a show as 0 instead of wrapping round in unsigned
    // arithmetic. The large case is the highest signed 64-bit number, and the other game's scores
    // come back as stored.
    const struct {
        leaderboard::Board board;
        std::uint64_t stored, want;
    } cases[] = {
        {game, a, 0},           {game, a + m - 1, 0},
        {game, a + 25 * m, 25}, {game, a - 1, 0},
        {game, 0, 0},           {game, 9223372036854775807ull, (9223372036854775807ull - a) / m},
        {other, a + m, a + m},  {other, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(leaderboard::shown_score(c.board, c.stored), c.want)
            << "game " << c.board.game << ", stored " << c.stored;
    EXPECT_EQ(leaderboard::format_iso_time(0), "1970-01-01T00:00:00Z");
    // The time of day is the remainder after whole days: 1781491025 leaves 9425 seconds, which is
    // 2 h 37 min 5 s. The short form drops the seconds and the zone mark.
    EXPECT_EQ(leaderboard::format_iso_time(1781491025), "2026-06-15T02:37:05Z");
    EXPECT_EQ(leaderboard::format_short_time(1781491025), "2026-06-15 02:37");
}

// The parameter is the backend's name. googletest builds a new fixture for each test and backend,
// and the tests count rows on the assumption that they start with an empty board.
class WebTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        leaderboard::set_log_level(leaderboard::LogLevel::warn);
        std::string skip;
        // A backend that cannot be opened skips the test with the reason given in skip; the test
        // body does not run then, so server_ staying null does no harm.
        if (!db_.open(GetParam(), &skip))
            GTEST_SKIP() << skip;
        leaderboard::ServiceConfig config;
        config.inserts_per_minute = 0;
        config.threads = 4;
        server_ = std::make_unique<InProcessServer>(db_.database(), config);
        // A fatal failure in SetUp also keeps the body from running, which lets the tests use
        // server_ without checking it.
        ASSERT_TRUE(server_->ok()) << server_->error();
    }

    // A failed ASSERT leaves this helper but not the calling test, which carries on with the
    // failure recorded.
    void insert(const std::string &name, std::uint64_t score, const Query &board = board_query())
    {
        Query query = board;
        query.emplace_back("name", name);
        query.emplace_back("score", std::to_string(score));
        const httplib::Result result = server_->get(with_query(kInsert, query));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->body, "ack") << name;
    }

    // Holds error answers to the same header rules as good ones. The result may be empty when the
    // server gave no answer, so callers test it before using it.
    httplib::Result get(const std::string &target, int want_status, const std::string &want_type)
    {
        httplib::Result result = server_->get(target);
        if (!result) {
            // The ASSERT macros need a function returning void, so the failure is recorded here
            // and the empty result returned by hand.
            ADD_FAILURE() << "no answer to " << target;
            return result;
        }
        EXPECT_EQ(result->status, want_status) << target << ": " << result->body;
        EXPECT_EQ(result->get_header_value("Content-Type"), want_type) << target;
        EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff") << target;
        EXPECT_EQ(result->get_header_value("Referrer-Policy"), "no-referrer") << target;
        const std::string policy = result->get_header_value("Content-Security-Policy");
        // default-src 'none' with no script-src: no script may run or load.
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << target;
        EXPECT_EQ(policy.find("script-src"), std::string::npos) << target;
        return result;
    }

    Json get_json(const std::string &target, int want_status = 200)
    {
        const httplib::Result result = get(target, want_status, "application/json");
        if (!result)
            return Json();
        // The false turns parse exceptions off: bad JSON gives a discarded value, which the next
        // line reports together with the body.
        Json document = Json::parse(result->body, nullptr, false);
        EXPECT_FALSE(document.is_discarded()) << target << ": " << result->body;
        return document;
    }

    std::string get_page(const std::string &target, int want_status = 200)
    {
        const httplib::Result result = get(target, want_status, "text/html; charset=utf-8");
        // Without an answer the page is an empty string. Searches for unwanted text then pass, but
        // get has already recorded the failure.
        return result ? result->body : std::string();
    }

    // The game's own query, as (name, score) pairs.
    std::vector<std::pair<std::string, std::uint64_t>> game_query(const Query &query)
    {
        const httplib::Result result = server_->get(with_query(kQuery, query));
        std::vector<std::pair<std::string, std::uint64_t>> rows;
        // An unanswered request returns no rows and records no failure, so a caller that needs
        // rows has to check the size itself.
        if (!result)
            return rows;
        const Answer answer = read_answer(result->body);
        for (std::size_t i = 0; i < answer.entries.size(); ++i)
            rows.emplace_back(answer.field(i, "name"), std::stoull(answer.field(i, "score")));
        return rows;
    }

    // Gives the same pair type as game_query, so the two lists compare with ==. It takes the
    // stored score, not the decoded points, since the stored score is what the game's query
    // returns.
    static std::vector<std::pair<std::string, std::uint64_t>> api_rows(const Json &page)
    {
        std::vector<std::pair<std::string, std::uint64_t>> rows;
        if (page.contains("rows"))
            for (const Json &row : page["rows"])
                rows.emplace_back(row["name"].get<std::string>(), row["score"].get<std::uint64_t>());
        return rows;
    }

    // Declared before server_ and therefore destroyed after it, so the server is gone before its
    // database is.
    TestDatabase db_;
    // Held by pointer because the server can be built only once SetUp has opened the database.
    std::unique_ptr<InProcessServer> server_;
};

TEST_P(WebTest, ListingShowsEveryBoardWithItsCountAndBest)
{
    EXPECT_NE(get_page("/").find("No scores yet."), std::string::npos);
    // With no scores the list must be an empty array, not null or a missing key.
    EXPECT_EQ(get_json(kApi)["boards"], Json::array());

    const std::uint64_t a = QUIB_SCORE_OFFSET, m = QUIB_SCORE_MULTIPLIER;
    insert("Ann", a + 25 * m);
    insert("Bob", a + 50 * m);
    // The slash and question mark in the mode would break a link that was not percent-encoded.
    insert("Cy", 7, board_query("tool", "a/b?c"));

    const Json boards = get_json(kApi);
    ASSERT_EQ(boards["boards"].size(), 2u) << boards;
    EXPECT_EQ(boards["truncated"], false);
    // The tool board comes first although it was stored last; the indexes below depend on that
    // order.
    const Json &tool = boards["boards"][0];
    EXPECT_EQ(tool["game"], "tool");
    EXPECT_EQ(tool["mode"], "a/b?c");
    EXPECT_EQ(tool["scores"], 1);
    EXPECT_EQ(tool["best"], 7);
    // %2F keeps the mode a single path segment; a raw slash would make five segments out of four.
    EXPECT_EQ(tool["url"], kApi + "/tool/1.2/a%2Fb%3Fc/0");
    const Json &game = boards["boards"][1];
    EXPECT_EQ(game["game"], "vantle");
    EXPECT_EQ(game["scores"], 2);
    // best is the number as stored and best_points the decoded one, so a + 50 * m appears as 50. A
    // board of another game has no best_points at all.
    EXPECT_EQ(game["best"], a + 50 * m);
    EXPECT_EQ(game["best_points"], 50);
    EXPECT_FALSE(tool.contains("best_points"));
    // The listed URL leads to the board, slash and all.
    EXPECT_EQ(get_json(tool["url"].get<std::string>())["rows"][0]["name"], "Cy");

    const std::string html = get_page("/");
    // The game's board shows its best score decoded, as the game shows it.
    EXPECT_NE(html.find("<td class=\"num\">2</td><td class=\"num\">50</td>"), std::string::npos) << html;
    // Two encodings are layered here: percent-encoding for the mode's value, then &amp; for the
    // separators because the link sits in an HTML attribute.
    EXPECT_NE(html.find("href=\"/board?game=tool&amp;version=1.2&amp;mode=a%2Fb%3Fc&amp;option=0\""),
              std::string::npos)
        << html;
    const httplib::Result css = get("/style.css", 200, "text/css; charset=utf-8");
    ASSERT_TRUE(css);
    EXPECT_NE(css->body.find("prefers-color-scheme: dark"), std::string::npos);
}

TEST_P(WebTest, PagesFollowTheGamesRankingAndPageByHundreds)
{
    // 150 rows with many ties: equal scores keep submission order.
    constexpr int kRows = 150;
    // The remainders 0 to 29 occur four times and 30 to 39 three times, 150 rows in all. The best
    // rows lie 39 * 7 = 273 above the offset and must show as 39 points, so the 7 has to agree
    // with QUIB_SCORE_MULTIPLIER.
    for (int i = 0; i < kRows; ++i)
        insert("p" + std::to_string(i), static_cast<std::uint64_t>(QUIB_SCORE_OFFSET + (i % 40) * 7));

    Query hundred = board_query();
    hundred.emplace_back("limit", "100");
    // The game's own answer is the reference for order, ties included.
    const auto expected_first = game_query(hundred);
    ASSERT_EQ(expected_first.size(), 100u);

    const Json first = get_json(kApi + kGameBoard + "?limit=100");
    EXPECT_EQ(api_rows(first), expected_first);
    EXPECT_EQ(first["rows"][0]["rank"], 1);
    EXPECT_EQ(first["rows"][99]["rank"], 100);
    // next_offset is the zero-based index of the first row not yet sent, or null when the board
    // ends with this page.
    EXPECT_EQ(first["next_offset"], 100);
    EXPECT_EQ(first["rows"][0]["points"], 39);

    const Json second = get_json(kApi + kGameBoard + "?limit=100&offset=100");
    ASSERT_EQ(second["rows"].size(), 50u);
    EXPECT_EQ(second["rows"][0]["rank"], 101);
    EXPECT_TRUE(second["next_offset"].is_null());
    // The two pages together are the whole board, each row once.
    std::set<std::string> names;
    // The names p0 to p149 are unique, so 150 distinct names from 100 + 50 rows prove that no row
    // was repeated or lost. An unstable order among ties at the page border would show up here.
    for (const Json *page : {&first, &second})
        for (const Json &row : (*page)["rows"])
            names.insert(row["name"].get<std::string>());
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kRows));
    // Without a limit the API answers as many rows as the game's query does.
    EXPECT_EQ(api_rows(get_json(kApi + kGameBoard)), game_query(board_query()));
    Query ascending = board_query();
    ascending.emplace_back("ascend", "true");
    EXPECT_EQ(api_rows(get_json(kApi + kGameBoard + "?ascend=true")), game_query(ascending));
    // Offsets count from zero and ranks from one, so offset 37 begins with expected_first[37] at
    // rank 38.
    const Json middle = get_json(kApi + kGameBoard + "?offset=37&limit=3");
    ASSERT_EQ(middle["rows"].size(), 3u);
    EXPECT_EQ(middle["rows"][0]["name"], expected_first[37].first);
    EXPECT_EQ(middle["rows"][0]["rank"], 38);

    const std::string page_link = "/board?game=vantle&version=1.2&mode=normal&option=0";
    const std::string escaped_link = "/board?game=vantle&amp;version=1.2&amp;mode=normal&amp;option=0";
    const std::string page_one = get_page(page_link);
    // The bytes E2 80 93 are an en dash. The literal is split because a hex escape would otherwise
    // swallow the digits that follow it.
    EXPECT_NE(page_one.find("Ranks 1\xE2\x80\x93"
                            "100."),
              std::string::npos);
    EXPECT_NE(page_one.find("href=\"" + escaped_link + "&amp;offset=100\">Next 100"), std::string::npos);
    EXPECT_EQ(page_one.find("Previous"), std::string::npos);
    // The third cell holds the decoded points, not the stored score.
    const std::string best_row =
        "<td class=\"num\">1</td><td>" + expected_first[0].first + "</td><td class=\"num\">39</td>";
    EXPECT_NE(page_one.find(best_row), std::string::npos);
    const std::string page_two = get_page(page_link + "&offset=100");
    EXPECT_NE(page_two.find("Ranks 101\xE2\x80\x93"
                            "150."),
              std::string::npos);
    EXPECT_NE(page_two.find("\">\xE2\x86\x90 Previous 100"), std::string::npos);
    // The closing quote straight after option=0 shows that the link back to the first page carries
    // no offset.
    EXPECT_NE(page_two.find("href=\"" + escaped_link + "\""), std::string::npos);
    EXPECT_EQ(page_two.find("Next"), std::string::npos);
}

TEST_P(WebTest, TheDeepestReachablePageOffersNoNextPageThatWouldBeRefused)
{
    // More rows than any page may start at: each ranked by its number.
    constexpr int kRows = 100250;
    // A single statement creates rows 1 to 100250, far quicker than as many requests. The
    // recursion stops once i reaches kRows, and the distinct scores leave no ties.
    ASSERT_TRUE(db_.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(kRows) +
                            ")"
                            " INSERT INTO scores (game, version, mode, option, name, score, extra)"
                            " SELECT 'deep', '1', 'm', 'o', 'r' || i, i, '' FROM n"));
    const std::string api = kApi + "/deep/1/m/o?limit=100&offset=";
    const std::string page = "/board?game=deep&version=1&mode=m&option=o&offset=";
    // The highest accepted offset is 100000. From 99900 the next page starts exactly there and is
    // offered; from 99950 it would start at 100050 and is not. Rows exist well past that point, so
    // it is the limit and not the end of the board that removes the link.
    const struct {
        int offset;
        int next; // 0: none
    } cases[] = {{99800, 99900}, {99900, 100000}, {99950, 0}, {100000, 0}};
    for (const auto &c : cases) {
        const Json answer = get_json(api + std::to_string(c.offset));
        ASSERT_EQ(answer["rows"].size(), 100u) << c.offset;
        EXPECT_EQ(answer["rows"][0]["rank"], c.offset + 1);
        const std::string html = get_page(page + std::to_string(c.offset));
        if (c.next == 0) {
            EXPECT_TRUE(answer["next_offset"].is_null()) << c.offset << ": " << answer["next_offset"];
            EXPECT_EQ(html.find("Next"), std::string::npos) << c.offset;
            continue;
        }
        EXPECT_EQ(answer["next_offset"], c.next) << c.offset;
        EXPECT_NE(html.find("&amp;offset=" + std::to_string(c.next) + "\">Next 100"), std::string::npos)
            << c.offset;
        // What is offered is served.
        EXPECT_EQ(get_json(api + std::to_string(c.next))["rows"].size(), 100u) << c.next;
        // The page itself is not needed: get_page checks that the status is 200.
        get_page(page + std::to_string(c.next));
    }
}

TEST_P(WebTest, EveryRowCarriesTheTimeItWasSet)
{
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Readings on both sides of the insert allow for the clock ticking over to a new second during
    // it.
    const long long before = now();
    insert("timed", 2000);
    const long long after = now();
    const Json page = get_json(kApi + kGameBoard);
    ASSERT_EQ(page["rows"].size(), 1u);
    const std::string set_at = page["rows"][0]["set_at"];
    // Either second the insert spanned; the database's clock is this machine's.
    EXPECT_TRUE(set_at == leaderboard::format_iso_time(before) ||
                set_at == leaderboard::format_iso_time(after))
        << set_at;
    const std::string html = get_page("/board?game=vantle&version=1.2&mode=normal&option=0");
    // The page's datetime attribute must repeat the API's time text exactly.
    EXPECT_NE(html.find("<time datetime=\"" + set_at + "\"><span>"), std::string::npos);
}

TEST_P(WebTest, HostileNamesAreShownAsText)
{
    // Later names get higher scores, so the board lists them in reverse order.
    for (std::size_t i = 0; i < kHostileNames.size(); ++i)
        insert(kHostileNames[i], 2000 + i);
    // Puts markup in the game and mode as well, since the listing and the board page print those
    // too.
    insert("<b>bold</b>", 5, board_query("<i>game</i>", "\"mode\""));

    const std::string page = get_page("/board?game=vantle&version=1.2&mode=normal&option=0");
    const std::string listing = get_page("/");
    const std::string other = get_page(with_query("/board", board_query("<i>game</i>", "\"mode\"")));
    for (const std::string *html : {&page, &listing, &other}) {
        // The words of a name may appear as text, so the last pattern ends in a raw '>': the
        // escaped form reads onerror=alert(1)&gt; and does not match.
        for (const char *markup : {"<script", "<img", "<svg", "<b>", "<i>", "onerror=alert(1)>"})
            EXPECT_EQ(html->find(markup), std::string::npos) << markup << " in:\n" << *html;
    }
    // Looks for the whole cell, so a name that was cut short, dropped or escaped twice fails.
    for (const std::string &name : kHostileNames)
        EXPECT_NE(page.find("<td>" + leaderboard::escape_html(name) + "</td>"), std::string::npos) << name;
    EXPECT_NE(listing.find("&lt;i&gt;game&lt;/i&gt;</a>"), std::string::npos) << listing;
    EXPECT_NE(other.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos) << other;

    // The API hands every name back exactly as it was sent.
    const Json rows = get_json(kApi + kGameBoard + "?limit=100")["rows"];
    std::vector<std::string> names;
    for (const Json &row : rows)
        names.push_back(row["name"]);
    // The reversed list matches the best-first order, the last name having the highest score.
    EXPECT_EQ(names, std::vector<std::string>(kHostileNames.rbegin(), kHostileNames.rend()));
}

TEST_P(WebTest, BadPathsAndArgumentsAreRefusedCleanly)
{
    // This one row makes the board exist, and the row count at the end shows that none of the
    // requests in between stored anything.
    insert("Ann", 2000);
    const std::string long_text(64, 'x');
    // A path of the wrong shape or with a broken escape is 404; a path of the right shape with an
    // empty, overlong, NUL-bearing or non-UTF-8 part is 400. The 23-digit offset does not fit in
    // 64 bits and must be refused, not wrapped. Giving an argument twice is an error even if both
    // values are good.
    const struct {
        std::string target;
        int status;
    } api_cases[] = {
        {kApi + "/vantle/1.2/normal", 404},
        {kApi + "/vantle/1.2/normal/0/more", 404},
        {kApi + "/vantle/1.2/normal/0/", 404},
        {kApi + "/", 404},
        {kApi + "//1.2/normal/0", 400},
        {kApi + "/%ZZ/1.2/normal/0", 404},
        {kApi + "/vantle%00/1.2/normal/0", 400},
        {kApi + "/%FF%FE/1.2/normal/0", 400},
        {kApi + "/" + long_text + "/1.2/normal/0", 400},
        {kApi + kGameBoard + "?offset=-1", 400},
        {kApi + kGameBoard + "?offset=1.5", 400},
        {kApi + kGameBoard + "?offset=100001", 400},
        {kApi + kGameBoard + "?offset=99999999999999999999999", 400},
        {kApi + kGameBoard + "?offset=1&offset=2", 400},
        {kApi + kGameBoard + "?limit=0", 400},
        {kApi + kGameBoard + "?limit=ten", 400},
        {kApi + kGameBoard + "?limit=5&limit=6", 400},
        {kApi + kGameBoard + "?ascend=maybe", 400},
        {"/api/v2/boards", 404},
        {"/api", 404},
        {"/api/v1", 404},
    };
    for (const auto &c : api_cases) {
        const Json answer = get_json(c.target, c.status);
        // Checks that the key exists before reading it, because indexing a const Json with a
        // missing key is undefined.
        EXPECT_TRUE(answer.contains("error") && answer["error"].is_string()) << c.target << ": " << answer;
    }
    // An unknown board and a page past the end are empty, as the game's query is.
    EXPECT_EQ(get_json(kApi + "/nobody/1/2/3")["rows"], Json::array());
    EXPECT_EQ(get_json(kApi + kGameBoard + "?offset=100000")["rows"], Json::array());

    const std::string board = "/board?game=vantle&version=1.2&mode=normal&option=0";
    // Pages differ from the API in one respect: an unknown board or an offset past the last row is
    // 404 here, while the API answers 200 with no rows.
    const struct {
        std::string target;
        int status;
    } page_cases[] = {
        {"/board", 400},
        {"/board?game=vantle&version=1.2&mode=normal", 400},
        {board + "&game=other", 400},
        {board + "&offset=x", 400},
        {board + "&offset=100001", 400},
        {board + "&offset=100", 404},
        {"/board?game=nobody&version=1&mode=2&option=3", 404},
        {"/board?game=" + long_text + "&version=1&mode=2&option=3", 400},
    };
    for (const auto &c : page_cases) {
        const std::string html = get_page(c.target, c.status);
        // Error pages must still offer the way back to the listing.
        EXPECT_NE(html.find("<a href=\"/\">All boards</a>"), std::string::npos) << c.target << ": " << html;
    }
    // Arguments the page does not use are ignored, as the game's query ignores them.
    get_page(board + "&limit=nonsense&ascend=maybe", 200);

    // A client of its own is needed to send POST and HEAD to the same server.
    httplib::Client client("127.0.0.1", server_->port());
    const httplib::Result post = client.Post(kApi.c_str(), "{}", "application/json");
    ASSERT_TRUE(post);
    EXPECT_GE(post->status, 400);
    EXPECT_LT(post->status, 500);
    const httplib::Result head = client.Head("/");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD gets the status of a GET but never a body.
    EXPECT_TRUE(head->body.empty());
    EXPECT_EQ(db_.rows().size(), 1u);
}

TEST(WebListing, StopsAtItsCapAndSaysSo)
{
    leaderboard::set_log_level(leaderboard::LogLevel::warn);
    TestDatabase db;
    std::string skip;
    ASSERT_TRUE(db.open("sqlite", &skip));
    {
        std::string error;
        // The raw insert below needs the scores table, and no server has run on this database yet,
        // so a store is opened and closed first.
        leaderboard::Store *store = leaderboard::open_store(db.database(), 1, &error);
        ASSERT_NE(store, nullptr) << error;
        leaderboard::close_store(store);
    }
    // One board more than the listing shows, stored in one transaction.
    const std::string fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(leaderboard::max_listed_boards + 1) +
                             ") INSERT INTO scores (game, version, mode, option, name, score, extra)"
                             " SELECT printf('game%05d', i), '1', 'm', 'o', 'n', i, '' FROM n";
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.database().c_str(), &raw), SQLITE_OK);
    // An EXPECT and not an ASSERT, so that the connection is closed even if the insert fails.
    EXPECT_EQ(sqlite3_exec(raw, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    leaderboard::ServiceConfig config;
    config.threads = 2;
    InProcessServer server(db.database(), config);
    ASSERT_TRUE(server.ok()) << server.error();
    const httplib::Result api = server.get(kApi);
    ASSERT_TRUE(api);
    const Json listing = Json::parse(api->body, nullptr, false);
    ASSERT_FALSE(listing.is_discarded()) << api->body;
    EXPECT_EQ(listing["truncated"], true);
    // Must stop the test on a mismatch, because the lines below index the first and last entries.
    ASSERT_EQ(listing["boards"].size(), leaderboard::max_listed_boards);
    EXPECT_EQ(listing["boards"][0]["game"], "game00001");
    // The literal assumes a cap of 1000: of the 1001 boards stored, game01001 is the one left out.
    // A change to max_listed_boards needs a new name here.
    EXPECT_EQ(listing["boards"][leaderboard::max_listed_boards - 1]["game"], "game01000");
    const httplib::Result page = server.get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(
        page->body.find(std::to_string(leaderboard::max_listed_boards) + " boards shown; there are more."),
        std::string::npos);
}

// The lambda puts the backend's name into the test's name in place of an index; googletest accepts
// just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Backends, WebTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
