// The guess engine on its own: typing, the clock, letter evaluation and the
// reveal, driven tick by tick without a display.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/game_test_support.h"

using namespace game_test;

namespace {

// Plain engine tests share this fixture. The table-driven ones have fixtures of their own, because
// TEST_P needs WithParamInterface for its case type and one suite cannot mix TEST_F with TEST_P.
class EngineTest : public GameTest {};

// The sound counts are kept apart from the marks because they need not agree: a present letter
// sounds once for each secret letter it claims, so the three counts can add up to more than five.
struct EvaluationCase {
    const char *secret;
    const char *guess;
    const char *marks; // per column: R right, P present, - absent
    unsigned int present_sounds;
    unsigned int absent_sounds;
    unsigned int right_sounds;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as the struct. Without it a failing case would be printed as raw bytes.
std::ostream &operator<<(std::ostream &out, const EvaluationCase &c)
{
    return out << "secret " << c.secret << " guess " << c.guess;
}

// Each case plays on a fresh game; a failure names its secret and guess.
class EvaluationTest : public GameTest, public ::testing::WithParamInterface<EvaluationCase> {};

// EVENT against TEPEE: T claims one letter, the first E claims both Es of the secret, and P and
// the last two Es find nothing left. That gives two P marks but three present sounds, plus three
// absent. In THEME against EERIE the final E is right and is settled first, so the leading E
// claims just the one in the middle.
const EvaluationCase EVALUATION_CASES[] = {
    // One guessed letter takes every unmatched occurrence of it.
    {"EVENT", "TEPEE", "PP---", 3, 3, 0}, {"THEME", "EERIE", "P---R", 1, 3, 1},
    {"WATER", "TOWER", "P-PRR", 2, 1, 2}, {"WATER", "LATER", "-RRRR", 0, 1, 4},
    {"WATER", "RATES", "PRRR-", 1, 1, 3}, {"EVENT", "THEME", "P-R-P", 2, 2, 1},
    {"WATER", "EERIE", "P-P--", 2, 3, 0},
};

TEST_P(EvaluationTest, EvaluatesGuessesLetterByLetter)
{
    const EvaluationCase &c = GetParam();
    // The secret must be in place before the guess, since the marks and sounds are worked out
    // against it while the check runs.
    use_secret(c.secret);
    guess(c.guess);
    EXPECT_EQ(row_text(0), c.guess);
    EXPECT_EQ(row_marks(0), c.marks);
    EXPECT_EQ(requests(QUIB_SAMPLE_YELLOW_LETTER), c.present_sounds);
    EXPECT_EQ(requests(QUIB_SAMPLE_INCORRECT_LETTER), c.absent_sounds);
    EXPECT_EQ(requests(QUIB_SAMPLE_CORRECT_LETTER), c.right_sounds);
    // None solves the word: the next row is opened with the known letters.
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    EXPECT_EQ(player().current_guess, 1);
}

INSTANTIATE_TEST_SUITE_P(Engine, EvaluationTest, ::testing::ValuesIn(EVALUATION_CASES));

// LATER misses the W, yet all five flags end up set: the first letter is known from the start and
// the guess adds the other four. The next row therefore opens showing the whole word although
// nobody has solved it.
TEST_F(EngineTest, KnownLettersGrowWithRightPlacedLetters)
{
    use_secret("WATER");
    guess("LATER");
    const unsigned char want[QUIB_WORD_LENGTH] = {1, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(quib_game_is_correct, want, sizeof(want)), 0);
    EXPECT_EQ(row_text(1), "WATER");
}

TEST_F(EngineTest, FirstLetterIsEvaluatedTwelveTicksAfterEnterAndEachNextTwelveLater)
{
    use_secret("WATER");
    type("TOWER");
    press(13);
    ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_CHECK);
    ASSERT_EQ(quib_game_check_current_guess, 0);
    for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
        ticks(QUIB_GAME_CHECK_TICKS - 1);
        // Cells of the row under check hold 0 until their letter is evaluated. Column 0 is the
        // exception, as it keeps the known W until the T of TOWER overwrites it.
        EXPECT_EQ(quib_gameboard[0][column], column == 0 ? 'W' : 0) << "column " << column << " too early";
        tick();
        EXPECT_EQ(quib_gameboard[0][column], "TOWER"[column]) << "column " << column;
    }
}

TEST_F(EngineTest, SolvedWordScoresAndRevealsInTheSameTick)
{
    use_secret("WATER");
    type("WATER");
    press(13);
    // Five letters at QUIB_GAME_CHECK_TICKS each, so this stops exactly on the tick that evaluates
    // the last one. A ticker of 0 below shows that the reveal has begun but not yet advanced.
    ticks(5 * QUIB_GAME_CHECK_TICKS);
    EXPECT_EQ(player().score, QUIB_GAME_SOLVED_POINTS);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    EXPECT_EQ(quib_game_ticker, 0);
    EXPECT_EQ(requests(QUIB_SAMPLE_CORRECT), 1u);
}

// What was typed before Enter, on a fresh game each; the parameter is printed
// as the typed text.
class ShortGuessTest : public GameTest, public ::testing::WithParamInterface<const char *> {};

// The invalid sound comes on the tick where a full guess would have its first letter evaluated. No
// secret is set here, so the W in the expected row relies on the word the fixture starts with.
TEST_P(ShortGuessTest, ShortOrEmptyGuessIsInvalidAndLeavesTheRowAlone)
{
    type(GetParam());
    press(13);
    ticks(QUIB_GAME_CHECK_TICKS - 1);
    EXPECT_EQ(requests(QUIB_SAMPLE_INCORRECT), 0u);
    tick();
    EXPECT_EQ(requests(QUIB_SAMPLE_INCORRECT), 1u);
    EXPECT_EQ(row_text(0), "W....");
    EXPECT_EQ(player().guess[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Engine, ShortGuessTest, ::testing::Values("WAT", ""));

struct TypingCase {
    const char *name;
    // Held as int, not char, so that a case can pass character codes above 255 unchanged.
    std::vector<int> keys;
    const char *guess;
    // Removing a letter sounds like typing one: A, B, C, backspace and delete give 5. Ignored keys
    // add nothing.
    unsigned int type_sounds;
};

std::ostream &operator<<(std::ostream &out, const TypingCase &c)
{
    return out << c.name;
}

class TypingTest : public GameTest, public ::testing::WithParamInterface<TypingCase> {};

const TypingCase TYPING_CASES[] = {
    {"sixth letter ignored silently", {'A', 'B', 'C', 'D', 'E', 'F'}, "ABCDE", 5},
    {"backspace on empty guess is silent", {8, 127}, "", 0},
    {"backspace and delete remove letters", {'A', 'B', 'C', 8, 127}, "A", 5},
    {"lower case arrives as upper case", {'w', 'a'}, "WA", 2},
    {"other characters ignored", {'1', ' ', '!', 200}, "", 0},
    // Their low bytes are Enter, Tab and 'A': none may submit, use a hint or type.
    {"characters beyond ASCII ignored", {0x10D /* č */, 0x109 /* ĉ */, 0x141 /* Ł */}, "", 0},
};

TEST_P(TypingTest, TypingEdgeCases)
{
    const TypingCase &c = GetParam();
    for (int key : c.keys) {
        press(key);
    }
    EXPECT_STREQ(player().guess, c.guess);
    EXPECT_EQ(player().guess_pos, (int)std::strlen(c.guess));
    EXPECT_EQ(requests(QUIB_SAMPLE_TYPE), c.type_sounds);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
}

INSTANTIATE_TEST_SUITE_P(Engine, TypingTest, ::testing::ValuesIn(TYPING_CASES));

// Keys go straight into the buffer, so both are waiting before the first tick runs.
TEST_F(EngineTest, OneCharacterIsTakenPerTick)
{
    r7f_add_key('A');
    r7f_add_key('B');
    tick();
    EXPECT_EQ(player().guess_pos, 1);
    tick();
    EXPECT_EQ(player().guess_pos, 2);
    EXPECT_STREQ(player().guess, "AB") << "keys that arrived together are taken in the order typed";
}

// A whole guess and Enter typed while the previous guess is still evaluated
// wait in the key buffer and, once the row is open, form that guess as typed.
TEST_F(EngineTest, AGuessTypedAheadDuringAnEvaluationSolvesTheWord)
{
    use_secret("WATER");
    type("TOWER");
    press(13);
    ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_CHECK);
    // The trailing \r is 13, the Enter code. The lower-case letters also have to come out as upper
    // case for the guess to match.
    for (const char *c = "water\r"; *c; c++) {
        r7f_add_key((unsigned char)*c);
    }
    tick();
    finish_check();
    ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY) << "the wrong guess reopens the row";
    EXPECT_EQ(row_text(0), "TOWER");
    // One key is taken per tick, so five ticks consume the letters and leave Enter in the buffer
    // for the tick below.
    ticks(QUIB_WORD_LENGTH);
    EXPECT_STREQ(player().guess, "WATER");
    tick(); // Enter
    finish_check();
    EXPECT_EQ(row_text(1), "WATER");
    EXPECT_EQ(row_marks(1), "RRRRR");
    EXPECT_EQ(player().score, QUIB_GAME_SOLVED_POINTS);
}

// Q is queued before the tick that sets up the word, so an empty buffer with the clock still full
// shows that the key was dropped and that this tick took nothing off the clock.
TEST_F(EngineTest, NewWordDiscardsPendingKeysAndPlaysTheFirstLetterSound)
{
    quib_game_start(QUIB_GAME_MODE_NORMAL);
    r7f_add_key('Q');
    tick();
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    EXPECT_EQ(quib_game_clock, QUIB_GAME_CLOCK_TICKS);
    EXPECT_FALSE(r7f_key_pressed());
    EXPECT_EQ(requests(QUIB_SAMPLE_FIRST_LETTER), 2u); // this word and the fixture's
}

TEST_F(EngineTest, ClockWarnsAtFiveFourThreeTwoAndOneSecondsAndStillReadsKeys)
{
    std::vector<int> warned_at;
    std::vector<int> typed_at;
    unsigned int warnings = 0;
    while (quib_game_state == QUIB_GAME_STATE_ENTRY) {
        // The tick lowers the clock before comparing it, so the test looks one ahead: a clock of
        // 301 becomes 300 and warns. Keys are tried at the first and last warnings only.
        bool warning_tick = quib_game_clock - 1 == 300 || quib_game_clock - 1 == 60;
        if (warning_tick) {
            r7f_add_key('A'); // a key read in a warning tick still acts
            r7f_add_key(8);
        }
        tick();
        if (requests(QUIB_SAMPLE_CLOCK) != warnings) {
            warnings = requests(QUIB_SAMPLE_CLOCK);
            warned_at.push_back(quib_game_clock);
        }
        if (warning_tick) {
            typed_at.push_back(player().guess_pos);
            // Takes the backspace so the guess is empty again, which is why guess_pos reads 1 at
            // both warnings. The clock moves to 299 or 59 here, so no warning is skipped.
            tick(); // the backspace left in the buffer
        }
    }
    EXPECT_EQ(warned_at, (std::vector<int>{300, 240, 180, 120, 60}));
    EXPECT_EQ(typed_at, (std::vector<int>{1, 1}));
}

// The engine alone only reports; the chance, the points and the next word are
// the rules', applied when quib_game_mode_logic runs in the same tick.
TEST_F(EngineTest, TheEngineReportsAndTheRulesAct)
{
    use_secret("WATER");
    // One tick remains, so the next engine step runs the clock out.
    quib_game_clock = 1;
    quib_game_core_logic();
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_TIME_UP);
    EXPECT_EQ(player().chances, QUIB_GAME_START_CHANCES) << "no chance taken by the engine";
    quib_game_mode_logic();
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    EXPECT_EQ(player().chances, QUIB_GAME_START_CHANCES - 1);

    // The bound is inclusive: the reveal lasts QUIB_GAME_REVEAL_END_TICKS steps and the one after
    // it ends the word.
    for (int t = 0; t <= QUIB_GAME_REVEAL_END_TICKS; t++) {
        quib_game_core_logic();
    }
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_WORD_OVER);
    EXPECT_STREQ(quib_word, "WATER") << "the engine draws no word";
    quib_game_mode_logic();
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_NEW_WORD);
    EXPECT_STREQ(quib_last_word, "WATER");

    // A full tick sets up the new word. The secret is replaced afterwards, as the setup would
    // otherwise overwrite it.
    tick();
    use_secret("WATER");
    type("WATER");
    // Enter is queued and stepped by hand because a full tick would also run the rules and hide
    // the SOLVED state.
    r7f_add_key(13);
    quib_game_core_logic();
    for (int t = 0; t < 5 * QUIB_GAME_CHECK_TICKS; t++) {
        quib_game_core_logic();
    }
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_SOLVED);
    EXPECT_EQ(player().score, 0) << "no points given by the engine";
    quib_game_mode_logic();
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    EXPECT_EQ(player().score, QUIB_GAME_SOLVED_POINTS);
}

TEST_F(EngineTest, TimeOutLosesTheWordAndRevealsItInTheRowBeingTyped)
{
    use_secret("WATER");
    guess("TOWER");
    type("LA");
    // The two typed letters have used two ticks of the clock, which started afresh when the row
    // opened after TOWER. The time-out thus falls on the very last tick here, and the ticker is
    // still 0.
    ticks(QUIB_GAME_CLOCK_TICKS - 2);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    EXPECT_EQ(player().chances, 4);
    EXPECT_EQ(player().guess[0], 0);
    EXPECT_EQ(player().guess_pos, 0);
    EXPECT_EQ(quib_game_check_current_guess, 1);
    EXPECT_EQ(quib_game_ticker, 0);
    EXPECT_EQ(requests(QUIB_SAMPLE_INCORRECT), 1u);
}

TEST_F(EngineTest, RevealWritesALetterEveryFiveTicksInTheRevealColour)
{
    use_secret("WATER");
    ticks(QUIB_GAME_CLOCK_TICKS);
    ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    const ALLEGRO_COLOR reveal = al_map_rgba(255, 244, 141, 255);
    const ALLEGRO_COLOR white = al_map_rgba(255, 255, 255, 255);
    // ALLEGRO_COLOR is a C struct without an equality operator, so its bytes are compared, which
    // demands an exact match.
    auto same = [](ALLEGRO_COLOR a, ALLEGRO_COLOR b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    for (int t = 1; t <= QUIB_GAME_REVEAL_END_TICKS; t++) {
        unsigned int before = requests(QUIB_SAMPLE_TYPE);
        tick();
        bool writes = t % 5 == 0 && t <= 25;
        EXPECT_EQ(requests(QUIB_SAMPLE_TYPE) - before, writes ? 1u : 0u) << "tick " << t;
        for (int i = 0; i < QUIB_WORD_LENGTH; i++) {
            bool written = t >= 5 * (i + 1);
            // Each letter keeps the reveal colour for ten ticks: the first is written at tick 5,
            // coloured through 14 and white from 15. Two neighbours can be coloured at once, as at
            // tick 10.
            bool coloured = written && t < 5 * (i + 3);
            if (written) {
                EXPECT_EQ(quib_gameboard[0][i], "WATER"[i]) << "tick " << t << " letter " << i;
            }
            EXPECT_TRUE(same(quib_gameboard_font_color[0][i], coloured ? reveal : white))
                << "tick " << t << " letter " << i;
        }
    }
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    tick();
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_NEW_WORD);
    EXPECT_STREQ(quib_last_word, "WATER");
    EXPECT_EQ(row_text(0), std::string(1, quib_word[0]) + "    ");
}

// Solving the word leaves the high score alone during the whole reveal; it rises on the tick that
// brings the next word. The starting 10 must stay below QUIB_GAME_SOLVED_POINTS for this to show.
TEST_F(EngineTest, NewWordRaisesTheHighScore)
{
    quib_high_score = 10;
    use_secret("WATER");
    guess("WATER");
    ticks(QUIB_GAME_REVEAL_END_TICKS);
    EXPECT_EQ(quib_high_score, 10);
    tick();
    EXPECT_EQ(quib_high_score, QUIB_GAME_SOLVED_POINTS);
}

TEST_F(EngineTest, ShiftBoardUpMovesLettersAndMarksButNotColours)
{
    const ALLEGRO_COLOR red = al_map_rgba(255, 0, 0, 255);
    for (int row = 0; row < QUIB_BOARD_ROWS; row++) {
        for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
            quib_gameboard[row][column] = (char)('A' + row);
            // Neighbouring rows get different marks, so a row that failed to move would be
            // noticed.
            quib_gameboard_color[row][column] = (unsigned char)(row % 3);
        }
    }
    quib_gameboard_font_color[0][0] = red;
    quib_game_shift_board_up();
    for (int row = 0; row < QUIB_BOARD_ROWS - 1; row++) {
        EXPECT_EQ(row_text(row), std::string(5, (char)('A' + row + 1))) << "row " << row;
        EXPECT_EQ(quib_gameboard_color[row][2], (row + 1) % 3) << "row " << row;
    }
    EXPECT_EQ(row_text(4), "     ");
    EXPECT_EQ(row_marks(4), "-----");
    // Only this cell was set to red. Had colours moved with the letters, it would now hold the
    // colour of the row below.
    EXPECT_EQ(quib_gameboard_font_color[0][0].g, red.g);
}

// With columns 0, 1 and 3 known the bonus goes to column 2. Once only the last column is hidden
// the call returns false and changes no flag.
TEST_F(EngineTest, BonusLetterGoesToTheLeftmostHiddenColumnButNeverTheLast)
{
    struct Case {
        unsigned char known[QUIB_WORD_LENGTH];
        bool granted;
        unsigned char after[QUIB_WORD_LENGTH];
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 0}, true, {1, 1, 0, 0, 0}},  {{1, 1, 0, 1, 0}, true, {1, 1, 1, 1, 0}},
        {{1, 1, 1, 1, 0}, false, {1, 1, 1, 1, 0}}, {{1, 1, 1, 1, 1}, false, {1, 1, 1, 1, 1}},
        {{0, 0, 0, 0, 0}, true, {1, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        std::memcpy(quib_game_is_correct, c.known, sizeof(c.known));
        EXPECT_EQ(quib_game_give_bonus_letter(), c.granted);
        // Built from a pointer range because the flags contain zero bytes, at which a C string
        // would end.
        std::string got(quib_game_is_correct, quib_game_is_correct + 5);
        std::string want(c.after, c.after + 5);
        EXPECT_EQ(got, want);
    }
}

} // namespace
