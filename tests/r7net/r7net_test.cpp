// Requests against a real HTTP server on loopback, and the answer parser.
#include "r7net/r7net.h"
#include "r7f/owned.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ArgumentsPtr = r7f_owned<R7NET_ARGUMENTS, r7net_destroy_arguments>;
using DataPtr = r7f_owned<R7NET_DATA, r7net_destroy_data>;
using TextPtr = r7f_owned<char, ::free>;

// An HTTP server on a free loopback port, running on its own thread for the
// life of the object. It records every request line it receives and answers
// with whatever `respond` does.
class LoopbackServer {
public:
    // The order matters here: the route is set first, the port is bound before the thread starts,
    // and the constructor returns once the server is running. So `url()` can be used at once.
    // `respond` runs on the server's threads, not the test's, so whatever it captures must outlive
    // this object.
    explicit LoopbackServer(std::function<void(const httplib::Request &, httplib::Response &)> respond)
        : respond_(std::move(respond))
    {
        server_.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            {
                // The lock covers just the list. It is released before `respond_` runs, so a slow
                // answer does not block `request_lines()`.
                std::lock_guard lock(mutex_);
                // `target` is the path and query as they came over the wire, still
                // percent-encoded. The decoded path would hide the very encoding that the request
                // tests compare.
                request_lines_.push_back(request.method + " " + request.target + " " + request.version);
            }
            respond_(request, response);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The destructor counts on this wait: `stop()` acts on a running server, so stopping one
        // that has not got that far could leave `join()` waiting.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        // `stop()` makes `listen_after_bind()` return, which lets the thread end. The join must
        // follow, because destroying a `std::thread` that is still joinable terminates the
        // program.
        server_.stop();
        thread_.join();
    }
    // The route handler and the thread both hold `this`, so the object must stay at one address.
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    std::string url(const std::string &path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy made under the lock, so a caller can look through it while the server thread
    // goes on adding lines.
    std::vector<std::string> request_lines()
    {
        std::lock_guard lock(mutex_);
        return request_lines_;
    }

private:
    std::function<void(const httplib::Request &, httplib::Response &)> respond_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> request_lines_;
};

// A loopback TCP socket that is bound and never accepts: without `listening`
// connections to it are refused; with it they land in the listen backlog and
// are never read or answered.
class SilentSocket {
public:
    // The port stays zero in the bind call, which asks the system for a free one; `getsockname`
    // then reads back which one it gave. Keeping the socket bound also holds the port, so no other
    // program can start listening there while a test expects a refusal.
    explicit SilentSocket(bool listening)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The calls run left to right and stop at the first failure, so none of them gets a bad
        // descriptor. `ADD_FAILURE` is used because the fatal `ASSERT_` macros return from the
        // function, which a constructor does not allow.
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
            (listening && listen(fd_, 8) != 0))
            ADD_FAILURE() << "could not set up the loopback socket";
        port_ = ntohs(address.sin_port);
    }
    ~SilentSocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

    std::string url() const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/r7net2/leaderboards/query.php";
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A readable picture of a parsed answer: the header in brackets, then each
// entry in braces with its slots as name=data, "-" for an empty slot.
std::string describe(const R7NET_DATA *data)
{
    // Writing a missing answer as text lets a table row expect "null" like any other result, and a
    // wrong null shows up as a mismatch instead of a crash.
    if (!data)
        return "null";
    std::string text = "[" + std::string(data->header ? data->header : "(none)") + "]";
    if (data->entries > 0 && !data->entry)
        return text + " entries without a table";
    for (int e = 0; e < data->entries; ++e) {
        const R7NET_DATA_ENTRY *entry = data->entry[e];
        text += "{";
        for (int f = 0; f < entry->fields; ++f) {
            const R7NET_DATA_FIELD *field = entry->field[f];
            if (f > 0)
                text += ",";
            // A slot counts as empty just when both pointers are null. A field with an empty name
            // still prints its "=", so " : v" gives "{=v}" while a padding slot gives "-".
            if (!field->name && !field->data)
                text += "-";
            else
                text += std::string(field->name ? field->name : "(none)") + "=" +
                        (field->data ? field->data : "(none)");
        }
        text += "}";
    }
    return text;
}

// Makes CR and LF visible, since most parser cases differ in nothing but line ends and a raw
// failure message would not show which one went wrong.
std::string printable(const std::string &text)
{
    std::string shown;
    for (char c : text) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    return shown;
}

// Adds the pairs in the order given, which the request line test relies on. A failed add is
// reported with `EXPECT_TRUE`, because the fatal macros cannot be used in a function that returns
// a value. The caller owns the list.
ArgumentsPtr make_arguments(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    ArgumentsPtr arguments(r7net_create_arguments());
    for (const auto &[name, value] : pairs)
        EXPECT_TRUE(r7net_add_argument(arguments.get(), name.c_str(), value.c_str())) << name << "=" << value;
    return arguments;
}

// ---------------------------------------------------------------- arguments

TEST(R7NetArguments, EncodeEveryByteButUnreservedOnes)
{
    struct Case {
        std::string input;
        std::string want;
    };
    // Texts are encoded byte by byte, with two upper-case hex digits each: the two UTF-8 bytes of
    // the u-umlaut become "%C3%BC", and 0x01 keeps its leading zero as "%01". The row with 0xFF
    // would catch a signed `char` being widened to a negative number.
    const Case cases[] = {
        {"vantle", "vantle"},
        {"1.2", "1.2"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a&b", "a%26b"},
        {"a b", "a%20b"},
        {"a=b?c/d", "a%3Db%3Fc%2Fd"},
        {"+%#", "%2B%25%23"},
        {"J\xc3\xbcrgen", "J%C3%BCrgen"},
        {"\xff\x01", "%FF%01"},
        {"\r\n", "%0D%0A"},
        {"", ""},
    };
    for (const Case &c : cases) {
        ArgumentsPtr arguments(r7net_create_arguments());
        ASSERT_TRUE(arguments);
        // The same text goes in as name and as value, so each row checks both. The last row shows
        // that an empty text is accepted on either side, unlike a null one.
        ASSERT_TRUE(r7net_add_argument(arguments.get(), c.input.c_str(), c.input.c_str()))
            << "input: " << c.input;
        ASSERT_EQ(arguments->count, 1);
        EXPECT_EQ(arguments->key[0], c.want) << "input: " << c.input;
        EXPECT_EQ(arguments->value[0], c.want) << "input: " << c.input;
    }
}

TEST(R7NetArguments, FullListRefusesMoreAndStaysUnchanged)
{
    ArgumentsPtr arguments(r7net_create_arguments());
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->count, 0);
    // Names are numbered from 0, so slot i holds "k" followed by i. The last slot holding "k255"
    // therefore pins the limit at 256 and shows that the refused 257th pair did not overwrite it.
    for (int i = 0; i < R7NET_MAX_ARGUMENTS; ++i)
        ASSERT_TRUE(r7net_add_argument(arguments.get(), ("k" + std::to_string(i)).c_str(), "v")) << i;
    EXPECT_FALSE(r7net_add_argument(arguments.get(), "one", "too many"));
    EXPECT_EQ(arguments->count, R7NET_MAX_ARGUMENTS);
    EXPECT_STREQ(arguments->key[R7NET_MAX_ARGUMENTS - 1], "k255");
}

TEST(R7NetArguments, MissingTextsAreRefused)
{
    ArgumentsPtr arguments(r7net_create_arguments());
    EXPECT_FALSE(r7net_add_argument(arguments.get(), nullptr, "v"));
    EXPECT_FALSE(r7net_add_argument(arguments.get(), "k", nullptr));
    EXPECT_FALSE(r7net_add_argument(nullptr, "k", "v"));
    EXPECT_EQ(arguments->count, 0);
    // Destroying null has to be harmless, as it is with `free`.
    r7net_destroy_arguments(nullptr);
}

// ---------------------------------------------------------------- requests

TEST(R7NetRequest, RequestLineCarriesTheArgumentsInOrder)
{
    LoopbackServer server([](const httplib::Request &, httplib::Response &response) {
        response.set_content("ack", "text/plain");
    });
    const std::string path = "/r7net2/leaderboards/query.php";
    struct Case {
        std::vector<std::pair<std::string, std::string>> arguments;
        std::string want;
    };
    // Names are encoded as well as values: "a b" with "=" goes out as "a%20b=%3D". An empty value
    // keeps its "=", and an empty list adds no "?" to the url.
    const Case cases[] = {
        {{{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}, {"limit", "10"}},
         "GET " + path + "?game=vantle&version=1.2&mode=normal&option=0&limit=10 HTTP/1.1"},
        {{{"mode", "a&b"}, {"name", "Ann Lee"}, {"city", "K\xc3\xb6ln"}},
         "GET " + path + "?mode=a%26b&name=Ann%20Lee&city=K%C3%B6ln HTTP/1.1"},
        {{{"a b", "="}}, "GET " + path + "?a%20b=%3D HTTP/1.1"},
        {{{"empty", ""}}, "GET " + path + "?empty= HTTP/1.1"},
        {{}, "GET " + path + " HTTP/1.1"},
    };
    for (const Case &c : cases) {
        ArgumentsPtr arguments = make_arguments(c.arguments);
        TextPtr body(r7net_get_raw_data(server.url(path).c_str(), arguments.get()));
        ASSERT_TRUE(body) << "want: " << c.want;
        EXPECT_STREQ(body.get(), "ack");
        // The handler records the line before it answers, so once the body is here the line is in
        // the list. The check guards `back()`, which is undefined on an empty vector.
        ASSERT_FALSE(server.request_lines().empty());
        EXPECT_EQ(server.request_lines().back(), c.want);
    }

    // No list at all sends the url unchanged.
    TextPtr body(r7net_get_raw_data(server.url(path).c_str(), nullptr));
    ASSERT_TRUE(body);
    EXPECT_EQ(server.request_lines().back(), "GET " + path + " HTTP/1.1");
}

TEST(R7NetRequest, BodyArrivesWholeWhateverItsSize)
{
    std::string answer;
    // `answer` is captured by reference and read on the server's side. It is changed just between
    // requests, after the previous call has returned its body, so it needs no lock.
    LoopbackServer server([&answer](const httplib::Request &, httplib::Response &response) {
        response.set_content(answer, "text/plain");
    });
    // Sizes around the buffer's 4096-byte blocks, where it must grow.
    for (std::size_t size : {0u, 1u, 4094u, 4095u, 4096u, 4097u, 8191u, 8192u, 100000u}) {
        answer.clear();
        // The letters repeat every 26 bytes, and 4096 is not a multiple of 26 (it leaves 14). A
        // block that was lost, doubled or swapped would shift the letters and fail the comparison,
        // even if the length came out right.
        for (std::size_t i = 0; i < size; ++i)
            answer += static_cast<char>('a' + i % 26);
        TextPtr body(r7net_get_raw_data(server.url("/body").c_str(), nullptr));
        // For size 0 this asks for an empty string rather than null, because null means that the
        // request failed. At 4095 the body and its closing zero byte fill 4096 bytes exactly; at
        // 4096 the zero byte no longer fits.
        ASSERT_TRUE(body) << "size: " << size;
        EXPECT_EQ(std::string(body.get()), answer) << "size: " << size;
    }
}

TEST(R7NetRequest, BodySentInManySmallChunks)
{
    // The head is 15 bytes and a row 36, so 200 rows make 7215 bytes, sent as 2405 chunks of
    // three. In each row the cut falls between the CR and the LF that end the "extra" line, so the
    // answer has to be joined before it is split into lines.
    const std::string table_head = "Leaderboard\r\n\r\n";
    const std::string row = " name: Ann\r\n score: 5\r\n extra: x\r\n\r\n";
    LoopbackServer server([&](const httplib::Request &, httplib::Response &response) {
        // The provider is called again and again after the handler has returned. It may refer to
        // `table_head` and `row` because they are declared before the server and so are destroyed
        // after it.
        response.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink &sink) {
            // Three bytes per chunk, the whole text sent chunk by chunk.
            std::string whole = table_head;
            for (int i = 0; i < 200; ++i)
                whole += row;
            // `done()` sends the closing chunk that marks the end of the body. Returning true
            // matters too, since false tells the server to drop the connection.
            if (offset >= whole.size()) {
                sink.done();
                return true;
            }
            std::string piece = whole.substr(offset, 3);
            return sink.write(piece.data(), piece.size());
        });
    });
    DataPtr data(r7net_get_data(server.url("/chunks").c_str(), nullptr));
    ASSERT_TRUE(data);
    EXPECT_STREQ(data->header, "Leaderboard");
    ASSERT_EQ(data->entries, 200);
    EXPECT_STREQ(r7net_get_data_entry_field(data.get(), 199, "extra"), "x");
}

// The status code does not decide the result: a 500 with a body is read like any other answer, so
// the server's own message reaches the caller.
TEST(R7NetRequest, HttpErrorStatusStillGivesTheBody)
{
    LoopbackServer server([](const httplib::Request &, httplib::Response &response) {
        response.status = 500;
        response.set_content("Error: database is down", "text/plain");
    });
    DataPtr data(r7net_get_data(server.url("/").c_str(), nullptr));
    ASSERT_TRUE(data);
    EXPECT_STREQ(r7net_get_error(data.get()), "database is down");
}

// Three ways to fail before any answer: a refused connection, a host name that cannot resolve
// because ".invalid" is reserved for that, and no url at all.
TEST(R7NetRequest, UnreachableServerGivesNull)
{
    SilentSocket refusing(false);
    EXPECT_EQ(r7net_get_raw_data(refusing.url().c_str(), nullptr), nullptr);
    EXPECT_EQ(r7net_get_data(refusing.url().c_str(), nullptr), nullptr);
    EXPECT_EQ(r7net_get_raw_data("http://name.invalid/", nullptr), nullptr);
    EXPECT_EQ(r7net_get_raw_data(nullptr, nullptr), nullptr);
}

TEST(R7NetRequest, ServerThatNeverAnswersTimesOut)
{
    // Connections land in the listen backlog and are never answered: only
    // the request's own time-out can end the call.
    SilentSocket silent(true);
    EXPECT_EQ(r7net_get_data(silent.url().c_str(), nullptr), nullptr);
}

// ---------------------------------------------------------------- parser

TEST(R7NetParser, AnswerTexts)
{
    struct Case {
        std::string input;
        std::string want;
    };
    // Entries are padded to the widest one: after an entry of three fields, one with two prints
    // "{a=4,b=5,-}". An entry counts once an empty line closes it, so a final " b: 2" without one
    // is dropped, and a dropped entry does not widen the others. The first character of a field
    // line is skipped whatever it is, and so is the one after the first ':'; hence "xName: 1"
    // gives Name=1 and " a:xy" gives a=y.
    const Case cases[] = {
        // Acknowledgements and errors are kept whole.
        {"ack", "[ack]"},
        {"acknowledged\r\n\r\n a: 1\r\n\r\n", "[acknowledged\r\n\r\n a: 1\r\n\r\n]"},
        {"Error", "[Error]"},
        {"Error: unknown game\r\n", "[Error: unknown game\r\n]"},
        // Not an answer: no CR LF, or no empty line.
        {"", "null"},
        {"plain text", "null"},
        {"H\n\n a: 1\n\n", "null"},
        {"H\r\n", "null"},
        {"H\r\n a: 1\r\n", "null"},
        {"error: lower case is no error", "null"},
        // Tables.
        {"H\r\n\r\n", "[H]"},
        {"H\r\n\r\n\r\n", "[H]"},
        {"\r\n\r\n a: 1\r\n\r\n", "[]{a=1}"},
        {"H\r\n\r\n name: Ann\r\n score: 5\r\n\r\n", "[H]{name=Ann,score=5}"},
        {"H\r\n\r\n a: 1\r\n b: 2\r\n c: 3\r\n\r\n a: 4\r\n b: 5\r\n\r\n", "[H]{a=1,b=2,c=3}{a=4,b=5,-}"},
        {"H\r\n\r\n a: 1\r\n\r\n a: 2\r\n b: 3\r\n\r\n", "[H]{a=1,-}{a=2,b=3}"},
        // Field lines: leading character, name, ':', one character, value.
        {"H\r\n\r\n time: 12:30:05\r\n\r\n", "[H]{time=12:30:05}"},
        {"H\r\n\r\n : v\r\n\r\n", "[H]{=v}"},
        {"H\r\n\r\n a:\r\n\r\n", "[H]{a=}"},
        {"H\r\n\r\n a:x\r\n\r\n", "[H]{a=}"},
        {"H\r\n\r\n a:xy\r\n\r\n", "[H]{a=y}"},
        {"H\r\n\r\n a:  two spaces \r\n\r\n", "[H]{a= two spaces }"},
        {"H\r\n\r\n:a: 1\r\n\r\n", "[H]{a=1}"},
        {"H\r\n\r\nxName: 1\r\n\r\n", "[H]{Name=1}"},
        // Lines without ':' after the leading character are no fields.
        {"H\r\n\r\n a: 1\r\n junk\r\n b: 2\r\n\r\n", "[H]{a=1,b=2}"},
        {"H\r\n\r\n:\r\n x\r\n\r\n", "[H]"},
        {"H\r\n\r\n a: 1\r\n\r\n no colon\r\n\r\n b: 2\r\n\r\n", "[H]{a=1}{b=2}"},
        // Field lines outside any entry are dropped.
        {"H\r\n stray: 1\r\n\r\n a: 1\r\n\r\n", "[H]{a=1}"},
        {"H\r\n\r\n a: 1\r\n\r\n b: 2\r\n", "[H]{a=1}"},
        {"H\r\n\r\n a: 1\r\n\r\n b: 2\r\n c: 3\r\n d: 4\r\n", "[H]{a=1}"},
        // Runs of empty lines separate entries like one.
        {"H\r\n\r\n\r\n a: 1\r\n\r\n\r\n\r\n b: 2\r\n\r\n\r\n", "[H]{a=1}{b=2}"},
        // Reading ends at the first line that does not end in CR LF.
        {"H\r\n\r\n a: 1\r\n\r\ntrailing", "[H]{a=1}"},
        {"H\r\n\r\n a: 1\r\n\r\n b: 2\r c: 3\r\n\r\n", "[H]{a=1}"},
        {"H\r\n\r\n a: 1\r\n\r\n\r", "[H]{a=1}"},
        {"H\rX\r\n\r\n", "null"},
        {"H\r", "null"},
    };
    for (const Case &c : cases) {
        DataPtr data(r7net_get_data_from_string(c.input.c_str()));
        EXPECT_EQ(printable(describe(data.get())), printable(c.want)) << "input: " << printable(c.input);
    }
    // A null text is refused like one that is no answer, and destroying null must do nothing.
    EXPECT_EQ(r7net_get_data_from_string(nullptr), nullptr);
    r7net_destroy_data(nullptr);
}

TEST(R7NetParser, AcknowledgementHasNoEntries)
{
    DataPtr data(r7net_get_data_from_string("ack"));
    ASSERT_TRUE(data);
    EXPECT_STREQ(data->header, "ack");
    EXPECT_EQ(data->entries, 0);
    // With no entries the table pointer is null, so callers must go by `entries` before they touch
    // `entry`.
    EXPECT_EQ(data->entry, nullptr);
}

TEST(R7NetParser, ErrorMessage)
{
    struct Case {
        const char *input;
        const char *want; // null: no message
    };
    // The message starts at the eighth character, after "Error" and two more, whatever those two
    // are: "ErrorXYmessage" gives "message" and "Errors: many" gives " many". If nothing follows,
    // as in "Error: ", there is no message. The last row shows that the header decides, not a
    // field named Error.
    const Case cases[] = {
        {"Error", nullptr},
        {"Error:", nullptr},
        {"Error: ", nullptr},
        {"Error: x", "x"},
        {"Error: unknown game", "unknown game"},
        {"ErrorXYmessage", "message"},
        {"Errors: many", " many"},
        {"ack", nullptr},
        {"H\r\n\r\n Error: x\r\n\r\n", nullptr},
    };
    for (const Case &c : cases) {
        DataPtr data(r7net_get_data_from_string(c.input));
        ASSERT_TRUE(data) << "input: " << printable(c.input);
        const char *got = r7net_get_error(data.get());
        if (c.want)
            EXPECT_STREQ(got, c.want) << "input: " << printable(c.input);
        else
            EXPECT_EQ(got, nullptr) << "input: " << printable(c.input) << " gave: " << got;
    }
    EXPECT_EQ(r7net_get_error(nullptr), nullptr);
}

TEST(R7NetParser, FieldLookups)
{
    DataPtr data(r7net_get_data_from_string("H\r\n\r\n"
                                            " name: Ann\r\n score: 5\r\n extra: first\r\n\r\n"
                                            " name: Bob\r\n score: 3\r\n\r\n"
                                            " name: Cy\r\n name: duplicate\r\n : nameless\r\n\r\n"));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->entries, 3);
    struct Case {
        int entry;
        const char *name;
        const char *want; // null: no such field
    };
    // An index below 0 or past the last entry gives null, so callers may probe without checking
    // the count. An empty name is a real name that finds " : nameless", while a null name finds
    // nothing, not even the unnamed padding slot in entry 1.
    const Case cases[] = {
        {0, "name", "Ann"},    {0, "extra", "first"},      {1, "score", "3"},
        {1, "extra", nullptr}, // the shorter entry's third slot has no name
        {1, "Name", nullptr},  // names are case-sensitive
        {2, "name", "Cy"},     // the first slot with the name wins
        {2, "", "nameless"},   {2, "score", nullptr},      {-1, "name", nullptr},
        {3, "name", nullptr},  {1000000, "name", nullptr}, {0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const char *got = r7net_get_data_entry_field(data.get(), c.entry, c.name);
        std::string input = std::to_string(c.entry) + " " + (c.name ? c.name : "(null)");
        if (c.want)
            EXPECT_STREQ(got, c.want) << "input: " << input;
        else
            EXPECT_EQ(got, nullptr) << "input: " << input << " gave: " << got;
    }
    EXPECT_EQ(r7net_get_data_entry_field(nullptr, 0, "name"), nullptr);

    // A table without entries is still an answer, not null, and a lookup at index 0 must cope with
    // it.
    DataPtr empty(r7net_get_data_from_string("H\r\n\r\n"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->entries, 0);
    EXPECT_EQ(r7net_get_data_entry_field(empty.get(), 0, "name"), nullptr);
}

} // namespace
