// What the server gives libpq to connect with: the operator's URI, read as
// libpq reads it, with a connect_timeout unless the URI names one. The text
// is checked by parsing it back with libpq; no database is needed.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "server/store_backend.h"

namespace {

using Settings = std::map<std::string, std::string>;

// Every setting a connection text names, as libpq reads it; empty when
// libpq cannot read it.
Settings read_back(const std::string &text)
{
    char *failure = nullptr;
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption *)> options(
        PQconninfoParse(text.c_str(), &failure), PQconninfoFree);
    PQfreemem(failure);
    Settings settings;
    for (const PQconninfoOption *option = options.get(); option != nullptr && option->keyword != nullptr;
         ++option)
        if (option->val != nullptr)
            settings[option->keyword] = option->val;
    return settings;
}

TEST(PostgresConnectionText, KeepsWhatTheUriSaysAndAddsAMissingConnectTimeout)
{
    struct Case {
        const char *uri;
        Settings want;
    };
    const Case cases[] = {
        // A '?' in a password is no query: nothing may be added to the name.
        {"postgresql://postgres:pa?ss@%2Ftmp%2Fpg/vt",
         {{"user", "postgres"},
          {"password", "pa?ss"},
          {"host", "/tmp/pg"},
          {"dbname", "vt"},
          {"connect_timeout", "5"}}},
        {"postgresql://u@db.example.org/lb?sslmode=require",
         {{"user", "u"},
          {"host", "db.example.org"},
          {"dbname", "lb"},
          {"sslmode", "require"},
          {"connect_timeout", "5"}}},
        {"postgres://h/lb?", {{"host", "h"}, {"dbname", "lb"}, {"connect_timeout", "5"}}},
        // The operator's own time-out stands, however it is written.
        {"postgresql://h/lb?connect_timeout=60",
         {{"host", "h"}, {"dbname", "lb"}, {"connect_timeout", "60"}}},
        {"postgresql://h/lb?connect%5Ftimeout=0",
         {{"host", "h"}, {"dbname", "lb"}, {"connect_timeout", "0"}}},
        // Quotes, backslashes and spaces in values survive the key=value form.
        {"postgresql://u:it%27s%5C%20x@h/lb?application_name=connect_timeout%3D3",
         {{"user", "u"},
          {"password", "it's\\ x"},
          {"host", "h"},
          {"dbname", "lb"},
          {"application_name", "connect_timeout=3"},
          {"connect_timeout", "5"}}},
        {"postgresql://h1:5432,h2:5433/lb",
         {{"host", "h1,h2"}, {"port", "5432,5433"}, {"dbname", "lb"}, {"connect_timeout", "5"}}},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(read_back(c.uri).empty()) << "libpq reads " << c.uri;
        const std::string text = leaderboard::postgres_connection_text(c.uri, std::chrono::seconds(5));
        EXPECT_EQ(read_back(text), c.want) << c.uri << " -> " << text;
    }
}

TEST(PostgresConnectionText, WithoutATimeOutOrWhenLibpqCannotReadItTheUriGoesAsItIs)
{
    const std::string uri = "postgresql://postgres:pa?ss@%2Ftmp%2Fpg/vt";
    EXPECT_EQ(leaderboard::postgres_connection_text(uri, std::chrono::seconds(0)), uri);
    for (const std::string unreadable : {"postgresql://[::1/lb", "postgresql://h/lb?no_such_setting=1"})
        EXPECT_EQ(leaderboard::postgres_connection_text(unreadable, std::chrono::seconds(5)), unreadable);
}

} // namespace
