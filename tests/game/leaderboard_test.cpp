// The leaderboard screen's table and menu, without a display.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "game/data.h"
#include "game/leaderboard.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "r7f/r7f.h"
#include "r7net/leaderboard.h"

namespace {

// A downloaded table as R7Net leaves it: rows allocated for the request, the
// count cut down to what the server sent.
struct Table {
    // Owns the entries, while pointers is the array that board.entry refers to. Neither vector may
    // grow after construction and a Table must not be copied, since the stored addresses would
    // then no longer be those of its own rows.
    std::vector<R7NET_LEADERBOARD_ENTRY> rows;
    std::vector<R7NET_LEADERBOARD_ENTRY *> pointers;
    R7NET_LEADERBOARD board{};

    // The two counts are separate so that a test can have rows in memory that lie past
    // board.entries, as when 10 are allocated and 3 received.
    Table(int allocated, int received) : rows(allocated), pointers(allocated)
    {
        for (int i = 0; i < allocated; i++) {
            rows[i].score = -1;
            pointers[i] = &rows[i];
        }
        board.entry = pointers.data();
        board.entries = received;
    }
    // The score is stored encoded, as the screen expects to decode it, and a name longer than the
    // field is cut with its terminator kept.
    void set(int row, const char *name, int score)
    {
        std::snprintf(rows[row].name, sizeof(rows[row].name), "%s", name);
        rows[row].score = static_cast<int>(quib_encode_score(score));
    }
};

class LeaderboardScreenTest : public ::testing::Test {
protected:
    // The tables are locals of the tests, so the global would point at a destroyed one once the
    // test body returns.
    void TearDown() override { quib_leaderboard = nullptr; }
};

TEST_F(LeaderboardScreenTest, RowsTheServerDidNotSendShowDots)
{
    Table table(10, 3);
    table.set(0, "Ann", 150);
    table.set(1, "Bob", 75);
    table.set(2, "Cy", 0);
    table.set(5, "Stale", 25); // beyond what this answer held
    quib_leaderboard = &table.board;
    struct Case {
        int row;
        bool filled;
        const char *name;
        const char *score;
    };
    // Row 5 has a name and a score in memory but lies past the 3 received, so it must stay blank.
    // 10 and -1 lie outside the allocation too, so the index has to be checked before an entry is
    // read. A score of 0 still makes a filled row.
    const Case cases[] = {{0, true, "Ann", "150"}, {1, true, "Bob", "75"}, {2, true, "Cy", "0"},
                          {3, false, "", ""},      {5, false, "", ""},     {9, false, "", ""},
                          {10, false, "", ""},     {-1, false, "", ""}};
    for (const Case &c : cases) {
        const QUIB_LEADERBOARD_ROW row = quib_leaderboard_row(c.row);
        EXPECT_EQ(row.filled, c.filled) << "row " << c.row;
        EXPECT_STREQ(row.name, c.name) << "row " << c.row;
        EXPECT_STREQ(row.score, c.score) << "row " << c.row;
    }
}

TEST_F(LeaderboardScreenTest, EmptyNameOrNoTableShowsDots)
{
    Table table(10, 10);
    // The row is within the received count, so the empty name alone makes it unfilled.
    table.set(0, "", 10);
    quib_leaderboard = &table.board;
    EXPECT_FALSE(quib_leaderboard_row(0).filled);
    quib_leaderboard = nullptr;
    EXPECT_FALSE(quib_leaderboard_row(0).filled);
}

TEST_F(LeaderboardScreenTest, UnterminatedNameIsCutToItsField)
{
    Table table(10, 1);
    // Overwrites the terminator as well, so reading the name as a plain C string would run past
    // the field. The last byte is given up for a terminator, hence the length of size - 1 below.
    std::memset(table.rows[0].name, 'x', sizeof(table.rows[0].name));
    table.rows[0].score = static_cast<int>(quib_encode_score(1));
    quib_leaderboard = &table.board;
    const QUIB_LEADERBOARD_ROW row = quib_leaderboard_row(0);
    EXPECT_TRUE(row.filled);
    EXPECT_EQ(std::strlen(row.name), sizeof(table.rows[0].name) - 1);
}

// Whatever a server hands back is decoded in 32 unsigned bits: a row never
// shows more than ten digits.
TEST_F(LeaderboardScreenTest, ScoresAreDecodedOnTheirUnsignedForm)
{
    constexpr unsigned long all_bits = 0xFFFFFFFFUL;
    const int offset = static_cast<int>(QUIB_SCORE_OFFSET);
    const int multiplier = static_cast<int>(QUIB_SCORE_MULTIPLIER);
    struct Case {
        int encoded;
        unsigned long want;
    };
    // Decoding subtracts the offset modulo 2^32, then divides and drops the remainder. So offset +
    // multiplier - 1 leaves multiplier - 1, which divides to 0, while offset - 1 wraps round to
    // all_bits, the largest value. INT_MIN read as unsigned is INT_MAX + 1.
    const Case cases[] = {
        {static_cast<int>(quib_encode_score(0)), 0},
        {static_cast<int>(quib_encode_score(25)), 25},
        {static_cast<int>(quib_encode_score(9999)), 9999},
        {offset + multiplier - 1, 0}, // between two scores
        {0, (all_bits + 1 - QUIB_SCORE_OFFSET) / QUIB_SCORE_MULTIPLIER},
        {offset - 1, all_bits / QUIB_SCORE_MULTIPLIER},
        {-1, (all_bits - QUIB_SCORE_OFFSET) / QUIB_SCORE_MULTIPLIER},
        {INT_MAX, (static_cast<unsigned long>(INT_MAX) - QUIB_SCORE_OFFSET) / QUIB_SCORE_MULTIPLIER},
        {INT_MIN, (static_cast<unsigned long>(INT_MAX) + 1 - QUIB_SCORE_OFFSET) / QUIB_SCORE_MULTIPLIER},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quib_leaderboard_decode_score(c.encoded), c.want) << "encoded " << c.encoded;
        // all_bits divided by the multiplier is the largest quotient 32 bits can give, which is
        // what bounds the width of the score column.
        EXPECT_LE(quib_leaderboard_decode_score(c.encoded), all_bits / QUIB_SCORE_MULTIPLIER)
            << "encoded " << c.encoded;
    }
}

TEST_F(LeaderboardScreenTest, OwnRowBlinksEverySixTicks)
{
    struct Case {
        int row, place, counter;
        bool want;
    };
    // The row is lit while counter / 6 is even: 5 / 6 is 0 and lit, 6 / 6 and 11 / 6 are 1 and
    // dark, 12 / 6 is 2 and lit again. A place of -1 means no own row, so row -1 must not match
    // it.
    const Case cases[] = {
        {3, 3, 0, true},  {3, 3, 5, true},  {3, 3, 6, false},  {3, 3, 11, false},
        {3, 3, 12, true}, {2, 3, 0, false}, {0, -1, 0, false}, {-1, -1, 0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quib_leaderboard_row_highlighted(c.row, c.place, c.counter), c.want)
            << "row " << c.row << " place " << c.place << " counter " << c.counter;
    }
}

TEST_F(LeaderboardScreenTest, BackHoversOnceAndReturnsToTheTitle)
{
    ASSERT_TRUE(al_init());
    // The built-in font needs the font addon to be initialised, but no display.
    ASSERT_TRUE(al_init_font_addon());
    ALLEGRO_FONT *font = al_create_builtin_font();
    ASSERT_NE(font, nullptr);
    QUIB_MENU &menu = quib_menu[QUIB_MENU_LEADERBOARD];
    quib_menu_create(&menu, "", -1, 0, 0, 0);
    quib_menu_add_item(&menu, font, "Back", -1, quib_menu_proc_leaderboard_back, 320, 438,
                       QUIB_MENU_ITEM_FLAG_CENTER);
    quib_current_menu = QUIB_MENU_LEADERBOARD;
    quib_state = QUIB_STATE_LEADERBOARD;
    // The request counters are global and add up, so they start from zero for the exact counts
    // below.
    std::memset(quib_sample_requests, 0, sizeof(quib_sample_requests));
    r7f_mouse_x = 320;
    // Two pixels below the item's y of 438, inside its 8-pixel-high text, and at the x it is
    // centred on.
    r7f_mouse_y = 440;
    r7f_mouse_button[0] = false;
    quib_mouse_clicked = 0;
    // The mouse stays on the item for five ticks, so a sound asked for on every hovered tick would
    // count 5 and not 1.
    for (int i = 0; i < 5; i++) {
        quib_leaderboard_logic();
    }
    EXPECT_EQ(menu.hover, 0);
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_HOVER], 1u)
        << "the hover sound plays once while the mouse stays";
    // Held for a single tick, which must be enough for one click sound and one menu action.
    r7f_mouse_button[0] = true;
    quib_leaderboard_logic();
    r7f_mouse_button[0] = false;
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    EXPECT_EQ(quib_current_menu, QUIB_MENU_MAIN);
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_CLICK], 1u);
    // The menu is global and its Back item was given this font, so the menu is created anew before
    // the font is destroyed.
    quib_menu_create(&menu, "", -1, 0, 0, 0);
    al_destroy_font(font);
}

// Names come from the server in UTF-8; the fonts draw 32-126 only, so every
// other character is one "?" and broken bytes are each one "?".
TEST(PrintableText, EachCharacterTheFontsLackBecomesOneQuestionMark)
{
    struct Case {
        const char *what;
        const char *text;
        const char *want;
    };
    const Case cases[] = {
        {"ASCII", "Ann Lee_99", "Ann Lee_99"},
        {"two-byte", "Zo\xc3\xab", "Zo?"},
        {"three-byte",
         "\xe2\x82\xac"
         "5",
         "?5"},
        {"four-byte",
         "a\xf0\x9f\x98\x80"
         "b",
         "a?b"},
        {"Cyrillic name", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", "????"},
        {"lone continuation",
         "a\x80"
         "b",
         "a?b"},
        {"cut sequence", "a\xe2\x82", "a??"},
        {"cut before ASCII",
         "\xc3"
         "A",
         "?A"},
        {"overlong slash", "\xc0\xaf", "??"},
        {"surrogate", "\xed\xa0\x80", "???"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "????"},
        {"control characters", "a\tb\x7f", "a?b?"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        char out[64];
        quib_printable_text(c.text, out, sizeof(out));
        EXPECT_STREQ(out, c.want) << c.what;
    }
    // The size includes the terminator: 4 bytes hold three characters and the closing zero.
    char small[4];
    quib_printable_text("abcdef", small, sizeof(small));
    EXPECT_STREQ(small, "abc");
    // Null counts as empty text, and the output must still be written, or the "abc" from the call
    // before would remain.
    quib_printable_text(nullptr, small, sizeof(small));
    EXPECT_STREQ(small, "");
}

// Allegro's built-in font is 8 pixels per character, so widths are exact.
TEST(FitText, LongTextIsCutWithAnEllipsisToThePixelWidth)
{
    ASSERT_TRUE(al_init());
    ASSERT_TRUE(al_init_font_addon());
    ALLEGRO_FONT *font = al_create_builtin_font();
    ASSERT_NE(font, nullptr);
    struct Case {
        const char *text;
        int width;
        const char *want;
    };
    // Width divided by 8 gives the characters that fit, three of them taken by the ellipsis: 128 /
    // 8 is 16, so 13 letters stay. For "Ann Marie", 56 / 8 - 3 leaves "Ann " and the trailing
    // space is then dropped.
    const Case cases[] = {
        {"Ann", 24, "Ann"},          // exactly fits
        {"Annabel", 48, "Ann..."},   // 7 chars in 6: 3 letters and the ellipsis
        {"Ann Marie", 56, "Ann..."}, // no space left before the ellipsis
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", 128, "ABCDEFGHIJKLM..."}, // a 31-character name
        {"Annabel", 24, "..."},                                       // room for the ellipsis only
        {"Annabel", 16, ""}, // not even that: nothing rather than an overlap
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        char out[64];
        quib_fit_text(font, c.text, c.width, out, sizeof(out));
        EXPECT_STREQ(out, c.want) << "'" << c.text << "' in " << c.width << " px";
        // Measured with the font itself, so the limit is checked apart from the expected strings.
        EXPECT_LE(al_get_text_width(font, out), c.width) << "'" << c.text << "' in " << c.width << " px";
    }
    al_destroy_font(font);
}

TEST_F(LeaderboardScreenTest, AnEmptyBoardIsToldAsEmpty)
{
    // Relies on the global being null at the start, which TearDown restores after each test of
    // this fixture.
    EXPECT_TRUE(quib_leaderboard_is_empty()) << "no table";
    // Ten rows exist in memory but none were received, so emptiness must follow the received count
    // and not the allocation.
    Table none(10, 0);
    quib_leaderboard = &none.board;
    EXPECT_TRUE(quib_leaderboard_is_empty());
    Table one(10, 1);
    one.set(0, "Ann", 5);
    quib_leaderboard = &one.board;
    EXPECT_FALSE(quib_leaderboard_is_empty());
}

} // namespace
