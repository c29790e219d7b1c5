// A board page with hostile names in a real browser: headless Chromium loads
// it from the server on loopback, its DOM must hold no script element and no
// event-handler attribute, and a screenshot is left in the build directory
// (server_web_board.png) for people to look at.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/log.h"
#include "tests/support/server_support.h"

using namespace server_test;

namespace {

// Stores one score per hostile name through an in-process server's insert route, then has a
// browser load the board page twice, once to dump the parsed DOM and once to take a picture.
// run_browser launches the browser and waits for it, read_file fetches what it left on disk, and
// start_tags reduces the dump to tag and attribute names for the test to judge. Results pass
// between the processes as files under one TempDir, so they are read after run_browser has
// returned.
const std::string kInsert = "/r7net2/leaderboards/insert.php";
constexpr const char *kBrowser = "/usr/bin/chromium";
constexpr int kWidth = 412; // a phone held upright
constexpr int kHeight = 900;
// Applies to one launch; the test makes two, and each gets a fresh deadline.
constexpr auto kBrowserTimeout = std::chrono::seconds(90);

// The entries break out of plain text, double and single quotes, the table and a nested document;
// the last has no markup and just strains the layout.
const std::vector<std::string> kHostileNames = {
    "<script>alert(1)</script>",
    "\"><img src=x onerror=alert(1)>",
    "' onmouseover='alert(1)",
    "</td></tr></table><script src=//evil.example/x.js></script>",
    "<svg/onload=alert(1)>",
    "<iframe srcdoc=\"<script>alert(1)</script>\">",
    "A very long name that goes on and on without a single place to rest, longer than any column",
};

// A file that cannot be opened yields an empty string, so callers check the content. Binary mode
// keeps the PNG bytes unchanged.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the browser on one page with the flags a root user in a container
// needs; its standard output goes to out_path. False when it could not run
// or did not finish in time.
bool run_browser(const TempDir &dir, const std::string &name, const std::vector<std::string> &action,
                 const std::string &out_path)
{
    // The profile directory carries the run's name, so the two launches share no profile state.
    std::vector<std::string> all = {kBrowser,
                                    "--headless",
                                    "--no-sandbox",
                                    "--disable-gpu",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--no-first-run",
                                    "--hide-scrollbars",
                                    "--user-data-dir=" + dir.path() + "/profile-" + name};
    all.insert(all.end(), action.begin(), action.end());
    const pid_t pid = spawn_process(std::move(all), out_path, dir.path() + "/" + name + ".log");
    if (pid <= 0)
        return false;
    // The steady clock keeps the limit right if the wall clock is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + kBrowserTimeout;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running, so this polls every 50 ms.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The blocking wait collects the killed child, which would otherwise stay a zombie.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Death by a signal counts as failure, as does a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Tag {
    std::string name;
    std::vector<std::string> attributes;
};

// The start tags of serialized HTML with their attribute names, lower-cased.
// Quoted values are skipped whole, so a '>' inside one does not end the tag.
std::vector<Tag> start_tags(const std::string &html)
{
    // This relies on the browser's own serialization, where a '<' in ordinary text is written as
    // &lt; and so cannot be mistaken for a tag.
    std::vector<Tag> tags;
    std::size_t i = 0;
    const auto lower = [](std::string text) {
        for (char &c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // A slash ends a name too, so <svg/onload=x> gives the tag svg with the attribute onload.
    const auto is_name_char = [](char c) {
        return !std::isspace(static_cast<unsigned char>(c)) && c != '>' && c != '/' && c != '=';
    };
    while ((i = html.find('<', i)) != std::string::npos) {
        ++i;
        // End tags, comments and the doctype have no letter after '<' and are passed over; i has
        // already moved on, so the search advances.
        if (i >= html.size() || !std::isalpha(static_cast<unsigned char>(html[i])))
            continue;
        Tag tag;
        while (i < html.size() && is_name_char(html[i]))
            tag.name += html[i++];
        tag.name = lower(tag.name);
        while (i < html.size() && html[i] != '>') {
            if (std::isspace(static_cast<unsigned char>(html[i])) || html[i] == '/') {
                ++i;
                continue;
            }
            std::string attribute;
            while (i < html.size() && is_name_char(html[i]))
                attribute += html[i++];
            if (!attribute.empty())
                tag.attributes.push_back(lower(attribute));
            if (i < html.size() && html[i] == '=') {
                ++i;
                if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                    const char quote = html[i];
                    const std::size_t end = html.find(quote, i + 1);
                    // An unclosed quote swallows the rest of the text, and the tag is still
                    // recorded.
                    i = end == std::string::npos ? html.size() : end + 1;
                } else {
                    while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) &&
                           html[i] != '>')
                        ++i;
                }
            } else if (attribute.empty()) {
                ++i;
            }
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

TEST(WebBrowser, HostileNamesStayTextInARealBrowser)
{
    if (access(kBrowser, X_OK) != 0)
        GTEST_SKIP() << kBrowser << " is not installed (scripts/setup.sh installs chromium)";
    leaderboard::set_log_level(leaderboard::LogLevel::warn);
    TestDatabase db;
    std::string skip;
    ASSERT_TRUE(db.open("sqlite", &skip));
    leaderboard::ServiceConfig config;
    config.inserts_per_minute = 0;
    config.threads = 4;
    InProcessServer server(db.database(), config);
    ASSERT_TRUE(server.ok()) << server.error();
    for (std::size_t i = 0; i < kHostileNames.size(); ++i) {
        const Query query = {{"game", "vantle"},         {"version", "1.2"},
                             {"mode", "normal"},         {"option", "0"},
                             {"name", kHostileNames[i]}, {"score", std::to_string(1500 + 70 * i)}};
        const httplib::Result result = server.get(with_query(kInsert, query));
        // A refused name must stop the test here, or the page would look harmless merely because
        // the name is absent.
        ASSERT_TRUE(result && result->body == "ack") << kHostileNames[i];
    }
    const std::string page = server.base_url() + "/board?game=vantle&version=1.2&mode=normal&option=0";

    // Chromium keeps crash-report settings and caches under the user's home
    // and XDG directories whatever its profile directory is.
    TempDir dir;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        setenv(variable, dir.path().c_str(), 1);
    const std::string dom_path = dir.path() + "/dom.html";
    // The dump is taken after parsing, so it shows what the browser made of the markup, not the
    // bytes the server sent.
    ASSERT_TRUE(run_browser(dir, "dom", {"--dump-dom", page}, dom_path))
        << read_file(dir.path() + "/dom.log");
    const std::string dom = read_file(dom_path);
    // An empty dump or a page without a table would pass the checks for forbidden tags, so the
    // table must be there first.
    ASSERT_NE(dom.find("<tbody>"), std::string::npos) << dom;

    int rows = 0;
    for (const Tag &tag : start_tags(dom)) {
        for (const char *forbidden : {"script", "img", "svg", "iframe"})
            EXPECT_NE(tag.name, forbidden) << "a <" << forbidden << "> element came from the data:\n" << dom;
        // rfind with position 0 matches at the start alone: "onerror" gives 0, "option" gives
        // npos.
        for (const std::string &attribute : tag.attributes)
            EXPECT_NE(attribute.rfind("on", 0), 0u)
                << "event handler " << attribute << " on <" << tag.name << ">:\n"
                << dom;
        rows += tag.name == "tr" ? 1 : 0;
    }
    EXPECT_EQ(rows, static_cast<int>(kHostileNames.size()) + 1); // and the heading row
    // The serializer escapes angle brackets in text but leaves a double quote bare, hence the
    // plain quote in the second string.
    for (const char *text : {"&lt;script&gt;alert(1)&lt;/script&gt;",
                             "\"&gt;&lt;img src=x onerror=alert(1)&gt;", "&lt;svg/onload=alert(1)&gt;"})
        EXPECT_NE(dom.find(text), std::string::npos) << "not shown as text: " << text << "\n" << dom;

    const std::string shot = dir.path() + "/board.png";
    ASSERT_TRUE(run_browser(dir, "shot",
                            {"--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight),
                             "--screenshot=" + shot, page},
                            dir.path() + "/shot.out"))
        << read_file(dir.path() + "/shot.log");
    const std::string png = read_file(shot);
    // The header fields read below end at byte 23, so this guards the indexing.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // PNG integers are big-endian: 00 00 01 9C is 256 + 156 = 412. The unsigned casts stop bytes
    // above 127 from going negative.
    const auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type,
    // and the height comes next.
    EXPECT_EQ(be32(16), kWidth);
    EXPECT_EQ(be32(20), kHeight);
    std::ofstream(std::string(VANTLE_TEST_OUTPUT_DIR) + "/server_web_board.png", std::ios::binary) << png;
}

} // namespace
