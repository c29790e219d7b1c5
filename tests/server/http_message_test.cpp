// HTTP messages without a socket: how a request target is decoded and how an
// answer is written on the wire.
#include <gtest/gtest.h>

#include <string>

#include "server/http_message.h"

using namespace leaderboard;

namespace {

TEST(HttpMessage, QueryArgumentsAreDecodedLikeAForm)
{
    struct Case {
        std::string query;
        Arguments want;
    };
    const Case cases[] = {
        {"", {}},
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"name=a%26b&x=%20y+z", {{"name", "a&b"}, {"x", " y z"}}},
        {"k=%41%4a%4A", {{"k", "AJJ"}}},
        {"bad=%zz%4&end=%", {{"bad", "%zz%4"}, {"end", "%"}}},
        {"flag&=empty-key&v=", {{"flag", ""}, {"", "empty-key"}, {"v", ""}}},
        {"a=1&&a=2&", {{"a", "1"}, {"a", "2"}}},
        {"eq=a=b", {{"eq", "a=b"}}},
        {"nul=%00x", {{"nul", std::string("\0x", 2)}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse_query_string(c.query), c.want) << "input: " << c.query;
    EXPECT_EQ(percent_decode("/a+b%2Fc", false), "/a+b/c");
}

TEST(HttpMessage, ATargetIsSplitIntoItsPathAndArgumentsUpToTheCap)
{
    HttpRequest request;
    ASSERT_TRUE(decode_target("/a%20b+c?x=1+2&y", &request));
    EXPECT_EQ(request.raw_path, "/a%20b+c");
    EXPECT_EQ(request.path, "/a b+c"); // '+' is a space only in the query
    EXPECT_EQ(request.arguments, (Arguments{{"x", "1 2"}, {"y", ""}}));

    // One '&' fewer than the cap is taken; at the cap the target is refused
    // and the request keeps what it held.
    const std::string most = "/q?" + std::string(max_request_arguments - 1, '&');
    EXPECT_TRUE(decode_target(most, &request));
    EXPECT_EQ(request.path, "/q");
    HttpRequest refused;
    refused.path = "kept";
    EXPECT_FALSE(decode_target(most + "&", &refused));
    EXPECT_EQ(refused.path, "kept");
    EXPECT_TRUE(refused.arguments.empty());
}

TEST(HttpMessage, AnAnswerIsWrittenAsTheWireCarriesIt)
{
    HttpAnswer answer;
    answer.body = "hello";
    answer.headers = {{"Cache-Control", "no-store"}, {"X-One", "1"}};
    const std::string head = "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 5\r\n"
                             "Cache-Control: no-store\r\nX-One: 1\r\n";
    struct Case {
        const char *what;
        int status;
        bool keep_alive, http10, is_head;
        std::string want;
    };
    const Case cases[] = {
        {"kept alive", 200, true, false, false, "HTTP/1.1 200 OK\r\n" + head + "\r\nhello"},
        {"closing", 404, false, false, false,
         "HTTP/1.1 404 Not Found\r\n" + head + "Connection: close\r\n\r\nhello"},
        {"HTTP/1.0 kept alive", 200, true, true, false,
         "HTTP/1.1 200 OK\r\n" + head + "Connection: keep-alive\r\n\r\nhello"},
        // A HEAD tells the length of the body it does not get.
        {"HEAD", 200, true, false, true, "HTTP/1.1 200 OK\r\n" + head + "\r\n"},
        {"unknown status", 799, true, false, false, "HTTP/1.1 799 Unknown\r\n" + head + "\r\nhello"},
        // The client's copy is current: no content, so no length of any.
        {"not modified", 304, true, false, false,
         "HTTP/1.1 304 Not Modified\r\nCache-Control: no-store\r\nX-One: 1\r\n\r\n"},
    };
    std::string out = "what the last answer left, longer than this one's headers and body together";
    for (const Case &c : cases) {
        answer.status = c.status;
        serialize_answer(answer, c.keep_alive, c.http10, c.is_head, &out);
        EXPECT_EQ(out, c.want) << c.what;
    }
}

} // namespace
