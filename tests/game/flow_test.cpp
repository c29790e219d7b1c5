// Whole games: the rules after each evaluated guess, bonus letters, the end of
// a game with and without the leaderboard (a real HTTP server on loopback),
// and the slides of the game screen.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "game/leaderboard_fetch.h"
#include "game/message.h"
#include "tests/support/game_test_support.h"
#include "game/leaderboard.h"
#include "r7net/leaderboard.h"

using namespace game_test;

namespace {

// The row the rules prepare after a wrong TOWER against WATER: the first
// letter and the two letters found in place, dots elsewhere.
const char *const PREPARED_AFTER_TOWER = "W..ER";

// Base fixture of the game tests below. The secret is fixed to WATER, so the outcome of a guess is
// known in advance. The helpers are public because the plain functions in the case tables further
// down call them from outside the class.
class FlowTest : public GameTest {
public:
    void SetUp() override
    {
        // The base set-up has to come first: use_secret replaces the word of the game that it has
        // prepared.
        GameTest::SetUp();
        use_secret("WATER");
    }

    // TOWER shares E and R in place with WATER, so a row prepared after it reads W..ER. Starting
    // on a fresh board, a count of 2 leaves row 2 open for typing, while a count of 5 uses up the
    // rows and starts the reveal.
    void wrong_guesses(int count)
    {
        for (int i = 0; i < count; i++) {
            guess("TOWER");
        }
    }

    // Ticks until the word in play ends (next word or end of the game).
    void run_until_word_ends()
    {
        // Returns at once if no reveal is running. The bound of 2000 ticks keeps a reveal that
        // does not end from hanging the test; the loop then just stops, and the state checks after
        // the call have to notice it.
        for (int i = 0;
             i < 2000 && quib_state == QUIB_STATE_GAME && quib_game_state == QUIB_GAME_STATE_REVEAL; i++) {
            tick();
        }
    }

    // Lets the clock run out without typing. It stops as soon as the reveal begins, so the caller
    // can still look at the start of the reveal.
    void time_out()
    {
        // One tick more than a full clock, so that a clock which has just been refilled also gets
        // past its end.
        for (int i = 0; i < QUIB_GAME_CLOCK_TICKS + 1 && quib_game_state != QUIB_GAME_STATE_REVEAL; i++) {
            tick();
        }
    }
};

TEST_F(FlowTest, StartingAGameResetsPlayersBoardAndWord)
{
    // Leaves traces of an earlier game in a score, a board cell and the menu, so the checks below
    // can tell a real reset from values that were already right.
    quib_player[2].score = 99;
    quib_gameboard[5][5] = 'Z';
    quib_current_game_menu = QUIB_GAME_MENU_GAME_OVER;
    quib_game_start(QUIB_GAME_MODE_NORMAL);
    EXPECT_EQ(quib_player[2].score, 0);
    EXPECT_STREQ(quib_player[0].name, "Tester");
    EXPECT_EQ(player().chances, 5);
    EXPECT_EQ(player().hints, 5);
    EXPECT_EQ(quib_gameboard[5][5], 0);
    EXPECT_STREQ(quib_word, SECRET);
    // The first letter is given at once, before the word's entry opens. Empty cells hold 0 on the
    // board and read as spaces in row_text.
    EXPECT_EQ(row_text(0), "W    ");
    EXPECT_EQ(quib_last_word[0], 0);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_PLAY);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_NEW_WORD);
    EXPECT_EQ(quib_game_clock, QUIB_GAME_CLOCK_TICKS);
}

TEST_F(FlowTest, WrongGuessOpensTheNextRowWithKnownLettersAndAFreshClock)
{
    // Runs the clock down first; without this a clock that was not refilled would be hard to tell
    // from a fresh one.
    ticks(100);
    guess("TOWER");
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    EXPECT_EQ(player().current_guess, 1);
    EXPECT_EQ(row_text(1), PREPARED_AFTER_TOWER);
    EXPECT_EQ(quib_game_clock, QUIB_GAME_CLOCK_TICKS);
    // The typed guess is emptied for the new row, and a wrong guess that is a real word costs no
    // chance while rows are left.
    EXPECT_EQ(player().guess[0], 0);
    EXPECT_EQ(player().chances, 5);
}

// The row of the rejected guess, on a fresh game each.
class InvalidWordTest : public FlowTest, public ::testing::WithParamInterface<int> {};

// The rejected word is taken off the board again: the row goes back to its prepared letters,
// current_guess does not move, and the clock starts afresh. The price is one chance, from 5 to 4.
TEST_P(InvalidWordTest, InvalidWordWithChancesLeftCostsAChanceAndKeepsTheRow)
{
    const int row = GetParam();
    wrong_guesses(row);
    guess("QQQQQ");
    EXPECT_EQ(player().chances, 4);
    EXPECT_EQ(player().current_guess, row);
    EXPECT_EQ(row_text(row), PREPARED_AFTER_TOWER);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    EXPECT_EQ(quib_game_clock, QUIB_GAME_CLOCK_TICKS);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_PLAY);
}

// Row 2 lies in the middle of the board and row 4 is the last one, where keeping the row also
// means that the board must not shift.
INSTANTIATE_TEST_SUITE_P(Flow, InvalidWordTest, ::testing::Values(2, 4));

// The row the rejected guess is typed in, and the row where the secret then appears. A guess
// rejected in row 2 leaves room below, so the word appears in row 3. Below row 4 there is no room,
// so the board moves up one row and the word appears in row 4 itself.
struct LastChanceCase {
    int row;
    int reveal_row;
    const char *row_above_reveal; // what the board shows above the revealed word
};

// GoogleTest uses this to describe the parameter in its output; without it the struct would be
// shown as raw bytes.
std::ostream &operator<<(std::ostream &out, const LastChanceCase &c)
{
    return out << "rejected in row " << c.row;
}

class LastChanceTest : public FlowTest, public ::testing::WithParamInterface<LastChanceCase> {};

const LastChanceCase LAST_CHANCE_CASES[] = {
    {2, 3, PREPARED_AFTER_TOWER}, // the rejected row stays as prepared
    {4, 4, PREPARED_AFTER_TOWER}, // shifted up from row 4
};

TEST_P(LastChanceTest, InvalidWordTakingTheLastChanceRevealsBelowOrShiftsAtTheBottom)
{
    const LastChanceCase &c = GetParam();
    wrong_guesses(c.row);
    // Leaves a single chance, so that the rejection spends it and ends the game instead of
    // reopening the row as in InvalidWordTest.
    player().chances = 1;
    guess("QQQQQ");
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    EXPECT_EQ(quib_game_check_current_guess, c.reveal_row);
    // The menu goes through two steps: inactive while the word is being revealed, then the
    // game-over menu once the reveal has ended.
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_INACTIVE);
    run_until_word_ends();
    EXPECT_EQ(row_text(c.reveal_row), "WATER");
    EXPECT_EQ(row_text(c.reveal_row - 1), c.row_above_reveal);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_OVER);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_GAME_OVER);
}

INSTANTIATE_TEST_SUITE_P(Flow, LastChanceTest, ::testing::ValuesIn(LAST_CHANCE_CASES));

// Follows one reveal tick by tick. The fifth wrong guess costs a chance and moves the board up, so
// the last TOWER stands in row 3 and row 4 is free for the secret.
TEST_F(FlowTest, FifthWrongGuessShiftsWaitsThirtyFiveTicksRevealsAndStartsANewWord)
{
    wrong_guesses(5);
    EXPECT_EQ(player().chances, 4);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    // The ticker starts below zero, at minus the pause, which is how the wait before the first
    // letter is counted.
    EXPECT_EQ(quib_game_ticker, -QUIB_GAME_REVEAL_PAUSE_TICKS);
    EXPECT_EQ(quib_game_check_current_guess, 4);
    EXPECT_EQ(row_text(3), "TOWER");
    EXPECT_EQ(row_text(4), "     ");
    EXPECT_STREQ(player().guess, "TOWER"); // shown until the next word
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_PLAY);
    // After 34 ticks the reveal row is still empty; the 35th puts the W there.
    ticks(34);
    EXPECT_EQ(quib_gameboard[4][0], 0);
    tick();
    EXPECT_EQ(quib_gameboard[4][0], 'W');
    // 35 ticks have gone by since the reveal began, so this brings the total to pause plus end
    // ticks. The reveal still holds at that point, and the single tick after it moves on to the
    // new word.
    ticks(QUIB_GAME_REVEAL_PAUSE_TICKS + QUIB_GAME_REVEAL_END_TICKS - 35);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    tick();
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_NEW_WORD);
    EXPECT_EQ(player().current_guess, 0);
    EXPECT_STREQ(quib_last_word, "WATER");
}

TEST_F(FlowTest, FifthWrongGuessOnTheLastChanceTurnsTheMenuInactiveAndEndsTheGame)
{
    // With one chance left the fifth wrong guess takes it, so the reveal that follows leads to the
    // end of the game and not to a new word.
    player().chances = 1;
    wrong_guesses(5);
    EXPECT_EQ(player().chances, 0);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_INACTIVE);
    run_until_word_ends();
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_OVER);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_GAME_OVER);
}

// Loses a whole game by the clock alone, with chances going 4, 3, 2, 1, 0. Unlike a last chance
// lost by a guess, the last time-out leaves the play menu up during its reveal; the game-over menu
// comes only afterwards.
TEST_F(FlowTest, FiveTimeOutsEndTheGameWithoutAnInactiveMenu)
{
    for (int word = 0; word < QUIB_GAME_START_CHANCES; word++) {
        time_out();
        ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL) << "word " << word;
        EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_PLAY) << "word " << word;
        EXPECT_EQ(player().chances, QUIB_GAME_START_CHANCES - 1 - word);
        run_until_word_ends();
        // After the last word there is no new word to open. For the earlier ones the extra tick
        // leaves the new-word state, so that the next time_out starts with a running clock.
        if (word < QUIB_GAME_START_CHANCES - 1) {
            ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_NEW_WORD) << "word " << word;
            tick();
        }
    }
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_OVER);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_GAME_OVER);
    EXPECT_EQ(requests(QUIB_SAMPLE_INCORRECT), 5u);
}

TEST_F(FlowTest, BonusLetterWithTwoHiddenLettersRevealsTheLeftOne)
{
    // Letters 1 and 2 are marked as known, which leaves 3 and 4 hidden. The hint must take 3, the
    // one further left, and leave 4 hidden.
    type("WA");
    quib_game_is_correct[1] = 1;
    quib_game_is_correct[2] = 1;
    // Uses up some of the clock, so the refill that comes with a hint can be seen.
    ticks(200);
    press(9); // Tab
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    EXPECT_EQ(quib_game_is_correct[3], 1);
    EXPECT_EQ(quib_game_is_correct[4], 0);
    EXPECT_EQ(row_text(0), "WATE ");
    EXPECT_EQ(requests(QUIB_SAMPLE_HINT), 1u);
    EXPECT_EQ(quib_game_clock, QUIB_GAME_CLOCK_TICKS);
    EXPECT_EQ(player().hints, 4);
    EXPECT_STREQ(player().guess, "WA"); // the typed guess stays
}

TEST_F(FlowTest, BonusLetterWithOneHiddenLetterGivesNothingAndSpendsNoHint)
{
    // Fills every byte with 1, which makes each flag nonzero whatever the size of an element; then
    // one flag is cleared, so exactly one letter stays hidden. Giving that letter away would solve
    // the word.
    std::memset(quib_game_is_correct, 1, sizeof(quib_game_is_correct));
    quib_game_is_correct[3] = 0;
    ticks(200);
    // Taken just before the key press. The press runs one tick, so a clock that is one lower
    // proves that no refill took place.
    int clock = quib_game_clock;
    press(9);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    EXPECT_EQ(requests(QUIB_SAMPLE_HINT), 0u);
    EXPECT_EQ(player().hints, 5);
    EXPECT_EQ(quib_game_clock, clock - 1); // the tick itself ran the clock
    EXPECT_EQ(row_text(0), "WAT R");       // known letters written, the rest untouched
}

TEST_F(FlowTest, BonusLetterWithoutHintsLeftOnlyReturnsToEntry)
{
    // With no hints left the request must not uncover a letter or play the hint sound, and the
    // player must be able to type on.
    player().hints = 0;
    press(9);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    EXPECT_EQ(quib_game_is_correct[1], 0);
    EXPECT_EQ(requests(QUIB_SAMPLE_HINT), 0u);
}

// One way a turn can end or a hint request can go, with the line the player should read. The play
// member is a plain function pointer, so the lambdas in the table cannot capture anything and are
// handed the running fixture instead.
struct OutcomeCase {
    const char *what;
    void (*play)(FlowTest &);
    const char *message;
    bool chance_lost;
};

std::ostream &operator<<(std::ostream &out, const OutcomeCase &c)
{
    return out << c.what;
}

class OutcomeTest : public FlowTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Every outcome of play puts its line up on the game screen, and each lost
// chance flashes where the chances are shown.
const OutcomeCase OUTCOME_CASES[] = {
    {"unknown word", [](FlowTest &) { guess("QQQQQ"); }, "Not in the word list", true},
    {"short guess", [](FlowTest &) { guess("WAT"); }, "Too few letters", true},
    {"time-out", [](FlowTest &t) { t.time_out(); }, "Time is up! It was WATER", true},
    {"rows used up", [](FlowTest &t) { t.wrong_guesses(5); }, "Out of rows! It was WATER", true},
    {"solved", [](FlowTest &) { guess("WATER"); }, "Solved! +25", false},
    {"hint", [](FlowTest &) { press(9); }, "Hint given: 4 left", false},
    {"no hints",
     [](FlowTest &) {
         // The count is emptied inside the case, because the set-up gives each test a fresh game
         // with five hints.
         quib_player[0].hints = 0;
         press(9);
     },
     "No hints left", false},
    {"last letter",
     [](FlowTest &) {
         // The same position as in the test of a single hidden letter: only letter 3 is still
         // unknown, so the hint is refused although hints are left.
         std::memset(quib_game_is_correct, 1, sizeof(quib_game_is_correct));
         quib_game_is_correct[3] = 0;
         press(9);
     },
     "No hint for the last letter", false},
};

TEST_P(OutcomeTest, EachOutcomeIsToldOnTheGameScreen)
{
    const OutcomeCase &c = GetParam();
    // Clears what the set-up may have left behind, so the message and the flash seen afterwards
    // come from the action alone.
    quib_clear_message();
    quib_chance_flash_ticks = 0;
    c.play(*this);
    EXPECT_STREQ(quib_message_text, c.message);
    EXPECT_EQ(quib_message_screen, QUIB_STATE_GAME);
    // Compares two truth values, so the check works both ways: a lost chance must flash, and a
    // solved word or a hint request must not.
    EXPECT_EQ(quib_chance_flash_ticks > 0, c.chance_lost);
}

INSTANTIATE_TEST_SUITE_P(Flow, OutcomeTest, ::testing::ValuesIn(OUTCOME_CASES));

// A message only informs: the clock runs and typing goes on while it shows.
TEST_F(FlowTest, AMessageNeitherStopsTheClockNorTakesKeys)
{
    guess("QQQQQ");
    ASSERT_GT(quib_message_ticks, 0);
    ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    // Read while the message is up. Typing three letters takes three ticks, so a clock exactly 3
    // lower shows that it was not paused, and the complete guess shows that no key was swallowed.
    int clock = quib_game_clock;
    type("WAT");
    EXPECT_EQ(quib_game_clock, clock - 3);
    EXPECT_STREQ(player().guess, "WAT");
    // Calls the message's own countdown directly instead of going through whole game ticks. A full
    // showing time is enough to bring the count to 0, and the text must then be empty as well.
    for (int i = 0; i < QUIB_MESSAGE_TICKS; i++) {
        quib_message_logic();
    }
    EXPECT_EQ(quib_message_ticks, 0);
    EXPECT_STREQ(quib_message_text, "");
}

// Checks the wording on its own, without a game. The value means points for a solved word, hints
// left for a hint and the final score at game over, and the flag turns the last of these into a
// new high score. A missing word leaves the end of the line blank, and an unknown outcome gives an
// empty line.
TEST(OutcomeMessage, EachOutcomeHasItsLine)
{
    struct Case {
        int outcome;
        const char *word;
        int value;
        bool flag;
        const char *want;
    };
    const Case cases[] = {
        {QUIB_OUTCOME_NOT_A_WORD, nullptr, 0, false, "Not in the word list"},
        {QUIB_OUTCOME_TOO_FEW_LETTERS, nullptr, 0, false, "Too few letters"},
        {QUIB_OUTCOME_TIME_UP, "WATER", 0, false, "Time is up! It was WATER"},
        {QUIB_OUTCOME_TIME_UP, "WATERFALL", 0, false, "Time is up! It was WATER"}, // never more than a word
        {QUIB_OUTCOME_TIME_UP, nullptr, 0, false, "Time is up! It was "},
        {QUIB_OUTCOME_OUT_OF_ROWS, "LOTUS", 0, false, "Out of rows! It was LOTUS"},
        {QUIB_OUTCOME_SOLVED, nullptr, 25, false, "Solved! +25"},
        {QUIB_OUTCOME_HINT_GIVEN, nullptr, 0, false, "Hint given: 0 left"},
        {QUIB_OUTCOME_NO_HINTS_LEFT, nullptr, 0, false, "No hints left"},
        {QUIB_OUTCOME_NO_HINT_POSSIBLE, nullptr, 0, false, "No hint for the last letter"},
        {QUIB_OUTCOME_GAME_OVER, nullptr, 75, false, "Final score: 75"},
        {QUIB_OUTCOME_GAME_OVER, nullptr, 75, true, "New high score: 75"},
        {0, nullptr, 0, false, ""},
        {99, nullptr, 0, false, ""},
    };
    for (const Case &c : cases) {
        // Starts with old text in the buffer, so an outcome that wrote nothing would fail instead
        // of passing by luck; this matters for the cases that expect an empty line.
        char line[QUIB_MESSAGE_SIZE] = "stale";
        quib_outcome_message(line, sizeof(line), c.outcome, c.word, c.value, c.flag);
        EXPECT_STREQ(line, c.want) << "outcome " << c.outcome;
    }
    // Eight bytes hold seven characters and the terminator, so the line is cut after the blank
    // that follows \"in\".
    char tiny[8];
    quib_outcome_message(tiny, sizeof(tiny), QUIB_OUTCOME_NOT_A_WORD, nullptr, 0, false);
    EXPECT_STREQ(tiny, "Not in ") << "cut to the buffer";
}

// One more dot appears every QUIB_WAITING_DOT_TICKS ticks, from none to three, and the fourth step
// starts again with none. Spaces stand in for the missing dots, so each line here is seven
// characters long. A negative counter shows no dots.
TEST(WaitingLine, DotsCycleWithTheTicksAndKeepTheLineWidth)
{
    struct Case {
        int counter;
        const char *want;
    };
    const Case cases[] = {
        {0, "Wait   "},
        {QUIB_WAITING_DOT_TICKS - 1, "Wait   "},
        {QUIB_WAITING_DOT_TICKS, "Wait.  "},
        {2 * QUIB_WAITING_DOT_TICKS, "Wait.. "},
        {3 * QUIB_WAITING_DOT_TICKS, "Wait..."},
        {4 * QUIB_WAITING_DOT_TICKS, "Wait   "},
        {-5, "Wait   "},
    };
    for (const Case &c : cases) {
        char line[QUIB_MESSAGE_SIZE];
        quib_format_waiting(line, sizeof(line), "Wait", c.counter);
        EXPECT_STREQ(line, c.want) << "tick " << c.counter;
    }
}

// A line is centred where its screen asks, unless it would then run off the
// game's 640-pixel screen: "Leaderboard could not be loaded" (408 pixels in
// its font), asked for over the board at x = 439, lost its last letter.
TEST(NoticePlace, ALineStaysWhereAskedUnlessItWouldLeaveTheScreen)
{
    struct Case {
        float asked;
        float width;
        bool moved;
    };
    // With 200 pixels at 439 the line covers 339 to 539 and stays. With 408 it would reach 643, so
    // it has to move left; 100 pixels at 20 would begin at -30 and must move right. The 900-pixel
    // line fits nowhere and is expected at 320, which is where it was asked for, so it does not
    // count as moved.
    const Case cases[] = {
        {439, 200, false}, {439, 408, true}, {320, 600, false},
        {20, 100, true},   {600, 40, false}, {320, 900, false},
    };
    for (const Case &c : cases) {
        // A line that fits must come back with exactly the centre asked for, which is why the
        // result is compared without a tolerance.
        const float centre = quib_notice_center(c.asked, c.width);
        EXPECT_EQ(centre != c.asked, c.moved) << c.asked << " " << c.width;
        if (c.width < 640) {
            EXPECT_GE(centre - c.width / 2, 0) << c.asked << " " << c.width;
            EXPECT_LE(centre + c.width / 2, 640) << c.asked << " " << c.width;
        } else {
            EXPECT_EQ(centre, 320) << "wider than the screen: centred on it";
        }
    }
}

// The flash counts down from QUIB_CHANCE_FLASH_TICKS to 0: lit at the full count and dark at 0. In
// between, the test asks only that both phases occur and leaves the rhythm open.
TEST(ChanceFlash, BlinksFromLitForItsWholeTime)
{
    EXPECT_TRUE(quib_chance_flash_on(QUIB_CHANCE_FLASH_TICKS));
    EXPECT_FALSE(quib_chance_flash_on(0));
    int lit = 0;
    int dark = 0;
    for (int t = 1; t <= QUIB_CHANCE_FLASH_TICKS; t++) {
        (quib_chance_flash_on(t) ? lit : dark)++;
    }
    EXPECT_GT(lit, 0);
    EXPECT_GT(dark, 0);
}

// The game-over line says whether this game beat the best score it started with.
TEST_F(FlowTest, GameOverKnowsWhetherTheHighScoreWasBeaten)
{
    struct Case {
        int high_before;
        int score;
        bool beaten;
    };
    // The score has to be strictly higher: 25 against 25 is no new record, and neither is 0
    // against 0.
    const Case cases[] = {{0, 0, false}, {0, 25, true}, {50, 25, false}, {25, 25, false}, {25, 50, true}};
    for (const Case &c : cases) {
        // Must be set before the game starts, since the score is compared with the best one at
        // that moment.
        quib_high_score = c.high_before;
        quib_game_start(QUIB_GAME_MODE_NORMAL);
        player().score = c.score;
        EXPECT_EQ(quib_game_beat_high_score(), c.beaten) << "high " << c.high_before << " score " << c.score;
    }
}

// A solved word's points count toward the best score when the next word
// begins, a second and a half later. A game left in between, by Exit Game,
// keeps them all the same; the tutorial's points never count.
TEST_F(FlowTest, LeavingDuringTheRevealOfASolvedWordKeepsItsPoints)
{
    // Both rounds play the same solved word in the game state, and only the state at the moment of
    // leaving differs. Starting from a best score of 10, leaving the game must raise it to the
    // points of the solved word, while leaving the tutorial must keep it at 10.
    for (const int state : {QUIB_STATE_GAME, QUIB_STATE_TUTORIAL}) {
        quib_high_score = 10;
        quib_state = QUIB_STATE_GAME;
        quib_game_start(QUIB_GAME_MODE_NORMAL);
        tick(); // the entry opens
        use_secret("WATER");
        guess("WATER");
        ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
        ASSERT_EQ(player().score, QUIB_GAME_SOLVED_POINTS);
        EXPECT_EQ(quib_high_score, 10) << "the best score is taken when the next word begins";
        quib_state = state;
        quib_game_leave();
        EXPECT_EQ(quib_high_score, state == QUIB_STATE_GAME ? QUIB_GAME_SOLVED_POINTS : 10)
            << "state " << state;
    }
}

TEST_F(FlowTest, UseHintMenuItemRequestsABonusLetter)
{
    // Without fonts an item's box is the single point at its position.
    r7f_mouse_x = 150.0f;
    r7f_mouse_y = 324.0f;
    // The button stays down over both ticks below. The first one counts as the click and spends a
    // hint, from 5 to 4; quib_mouse_clicked then marks the press as used, so the second tick
    // spends nothing.
    r7f_mouse_button[0] = true;
    tick();
    EXPECT_EQ(quib_game_is_correct[1], 1);
    EXPECT_EQ(player().hints, 4);
    EXPECT_EQ(quib_mouse_clicked, 1);
    EXPECT_EQ(requests(QUIB_SAMPLE_HOVER), 1u);
    tick(); // the held button does not ask again
    EXPECT_EQ(player().hints, 4);
}

// Twelve wrong guesses fill the board twice and begin a third word. That costs two of the five
// chances, so the game does not end in the middle of the loop.
TEST_F(FlowTest, BonusRequestsOutsideEntryAreIgnoredSoRowsStayOnTheBoard)
{
    // Requests during evaluation and reveal, however many, never push the
    // row being typed past the five shown.
    for (int attempt = 0; attempt < 12; attempt++) {
        type("TOWER");
        press(13);
        while (quib_game_state == QUIB_GAME_STATE_CHECK || quib_game_state == QUIB_GAME_STATE_REVEAL) {
            int state = quib_game_state;
            // Asks for a hint before each tick of the check and the reveal. The request must leave
            // the state as it is, because going back to entry from here would open a further row.
            quib_menu_proc_game_main_bonus_letter();
            EXPECT_EQ(quib_game_state, state);
            tick();
            // During a reveal current_guess may stand one past the last row, but the row being
            // checked may not. Once entry is open again, current_guess must be back on the board
            // as well.
            ASSERT_LE(player().current_guess, QUIB_BOARD_ROWS);
            ASSERT_LE(quib_game_check_current_guess, QUIB_BOARD_ROWS - 1);
        }
        // The next word is made WATER too, so that TOWER stays a wrong guess through the whole
        // loop.
        if (quib_game_state == QUIB_GAME_STATE_NEW_WORD) {
            tick();
            use_secret("WATER");
        }
        ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
        ASSERT_LE(player().current_guess, QUIB_BOARD_ROWS - 1);
    }
    EXPECT_EQ(player().hints, 5);
}

// Measures the slide by calling its logic directly instead of through game ticks. The board comes
// to rest on tick 32, the panel with the statistics on 34 and the logo on 35; the game takes over
// on tick 36.
TEST_F(FlowTest, SlideInBeginsTheGameOnTheThirtySixthTick)
{
    quib_menu_proc_main_start_game();
    use_secret("WATER");
    ASSERT_EQ(quib_state, QUIB_STATE_GAME_IN);
    int tick_count = 0;
    // Each of these keeps the first tick on which its piece was at rest. Ticks are counted from 1,
    // so 0 can stand for still moving.
    int stats_stopped = 0, board_stopped = 0, logo_stopped = 0;
    // The bound of 100 ticks turns a slide that never finishes into a failed count instead of an
    // endless loop.
    while (quib_state == QUIB_STATE_GAME_IN && tick_count < 100) {
        quib_game_transition_in_logic();
        tick_count++;
        if (!stats_stopped && quib_game_stats_x == 156)
            stats_stopped = tick_count;
        if (!board_stopped && quib_game_board_z == 0)
            board_stopped = tick_count;
        if (!logo_stopped && quib_game_logo_y == 35)
            logo_stopped = tick_count;
    }
    EXPECT_EQ(tick_count, 36);
    EXPECT_EQ(stats_stopped, 34);
    EXPECT_EQ(board_stopped, 32);
    EXPECT_EQ(logo_stopped, 35);
    for (int menu = 0; menu < 3; menu++) {
        EXPECT_EQ(quib_game_menu[menu].x, 6) << "menu " << menu;
    }
    EXPECT_EQ(quib_state, QUIB_STATE_GAME);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_NEW_WORD); // the engine waited
}

TEST_F(FlowTest, SlideOutReturnsToTheTitlesMainMenu)
{
    // Puts the pieces where the slide-in leaves them, since this test did not run one and the
    // length of the way out depends on the start.
    quib_game_logo_y = 35;
    quib_game_stats_x = 156;
    quib_game_board_z = 0;
    // Any menu other than the main one would do here; it makes the return to the main menu
    // visible.
    quib_current_menu = QUIB_MENU_OPTIONS;
    quib_menu_proc_game_main_quit();
    EXPECT_EQ(requests(QUIB_SAMPLE_CLICK), 1u);
    int tick_count = 0;
    while (quib_state == QUIB_STATE_GAME_OUT && tick_count < 100) {
        quib_game_transition_out_logic();
        tick_count++;
    }
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    EXPECT_EQ(quib_current_menu, QUIB_MENU_MAIN);
    EXPECT_EQ(quib_game_stats_x, -320);
    EXPECT_EQ(quib_game_logo_y, 70);
    EXPECT_EQ(quib_game_board_z, -640);
    EXPECT_EQ(tick_count, 36);
}

TEST_F(FlowTest, PlayAgainStartsANewGameWithoutASlide)
{
    // Sets up a finished game on the leaderboard screen. Playing again must go straight to the
    // game state, without the slide-in state, and with fresh chances and score.
    player().chances = 0;
    player().score = 50;
    quib_state = QUIB_STATE_LEADERBOARD;
    quib_menu_proc_leaderboard_play_again();
    EXPECT_EQ(quib_state, QUIB_STATE_GAME);
    EXPECT_EQ(player().chances, 5);
    EXPECT_EQ(player().score, 0);
    EXPECT_EQ(requests(QUIB_SAMPLE_CLICK), 1u);
}

// A leaderboard server stand-in on a free loopback port. It keeps every
// request's target, answers queries with a table of the given rows, and
// notes whether the game's logic timer was running while it answered. It can
// hold every answer until released (a slow or silent server) and answer one
// path with text that is no answer at all.
class LeaderboardServer {
public:
    // The score is held in encoded form, as the server would send it, so tests fill it through
    // quib_encode_score.
    struct Row {
        std::string name;
        unsigned long score;
    };

    explicit LeaderboardServer(std::vector<Row> rows, std::string garbage_path = "",
                               std::string garbage = "<html>502 Bad Gateway</html>")
        : rows_(std::move(rows)), garbage_path_(std::move(garbage_path)), garbage_(std::move(garbage))
    {
        // The pattern matches any path, so an unexpected GET request is recorded too and shows up
        // when a test counts the targets. The handler runs on a thread of the server, not on that
        // of the test.
        server_.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            std::unique_lock lock(mutex_);
            // Recorded before the wait below, so a request that is being held back already counts
            // as received.
            targets_.push_back(request.target);
            if (r7f_timer && al_get_timer_started(r7f_timer)) {
                timer_running_during_request_ = true;
            }
            // Waiting gives up the mutex, so the test can still read the targets or call release()
            // while an answer is held. The condition is checked again after each wake-up, and if
            // nothing is held the handler goes straight on.
            released_.wait(lock, [this] { return !holding_; });
            if (request.path == garbage_path_) {
                response.set_content(garbage_, "text/html");
            } else if (request.path == QUIB_LEADERBOARD_QUERY_PATH) {
                // The table is a heading and a blank line, then for each row a name, a score and
                // an extra line followed by another blank line. The client parses this text, so
                // its layout matters.
                std::string text = "Leaderboard\r\n\r\n";
                for (const Row &row : rows_) {
                    text += " name: " + row.name + "\r\n score: " + std::to_string(row.score) +
                            "\r\n extra: \r\n\r\n";
                }
                response.set_content(text, "text/plain");
            } else {
                // Whatever is neither the garbage path nor the query gets this short answer. For
                // an upload the client takes it as success.
                response.set_content("ack", "text/plain");
            }
        });
        // The system picks the port, and it is known before the thread starts, so base() is valid
        // as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Holds the constructor until the server is running, so that a test can send its first
        // request right away.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LeaderboardServer()
    {
        // Comes first, because a handler still waiting for its release would not return, and the
        // join below would then wait for ever.
        release();
        server_.stop();
        thread_.join();
    }
    // The request handler and the thread keep a pointer to this object, so it must not be copied.
    LeaderboardServer(const LeaderboardServer &) = delete;
    LeaderboardServer &operator=(const LeaderboardServer &) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Returns a copy made under the lock, because the server's thread may add to the list at the
    // same time.
    std::vector<std::string> targets()
    {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    bool timer_was_running()
    {
        std::lock_guard lock(mutex_);
        return timer_running_during_request_;
    }
    // From here on answers are held back, while requests are still accepted and recorded. Call it
    // before the request is started, or the answer may already be on its way.
    void hold()
    {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release()
    {
        {
            // The flag changes under the mutex, so a handler cannot check it and then miss the
            // wake-up that follows. The lock is dropped before the notification, so woken handlers
            // can take it at once.
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards holding_, targets_ and timer_running_during_request_, which the test and the server's
    // thread share. The rows and the garbage text are set before the thread starts and are not
    // changed afterwards.
    std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    std::vector<Row> rows_;
    std::string garbage_path_;
    std::string garbage_;
    std::vector<std::string> targets_;
    bool timer_running_during_request_ = false;
};

// A loopback address where nothing listens: connections are refused at once.
std::string refusing_address()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Cleared to zero, which includes the port: binding to port 0 lets the system choose a free
    // one, and getsockname then tells which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr *)&address, sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, (sockaddr *)&address, &length);
    int port = ntohs(address.sin_port);
    // The socket was bound but never listened, and after closing it the port number is left with
    // nobody behind it.
    close(fd);
    return "http://127.0.0.1:" + std::to_string(port);
}

// Adds what the end of a game needs: a running logic timer, a server address that each test
// chooses, and helpers that play to the end and then tick until the fetch has been answered.
class GameEndTest : public FlowTest {
public:
    void SetUp() override
    {
        FlowTest::SetUp();
        // A real timer, because the tests check that it keeps running while the server is asked
        // and after a failure.
        timer_ = al_create_timer(1.0 / 60.0);
        ASSERT_NE(timer_, nullptr);
        r7f_timer = timer_;
        al_start_timer(timer_);
        quib_clear_message();
    }

    void TearDown() override
    {
        // The fetch is given up before the timer and the table go. A test's own LeaderboardServer
        // is a local variable, so its thread, which reads r7f_timer, has already been joined by
        // now.
        quib_leaderboard_fetch_abandon();
        // Cleared before the timer is destroyed, so the global never points to a timer that is
        // gone.
        r7f_timer = nullptr;
        al_destroy_timer(timer_);
        timer_ = nullptr;
        r7net_destroy_leaderboard(quib_leaderboard);
        // The table and the server address are globals and would otherwise carry over into the
        // next test.
        quib_leaderboard = nullptr;
        quib_clear_message();
        std::snprintf(quib_leaderboard_server, sizeof(quib_leaderboard_server), "%s",
                      QUIB_LEADERBOARD_DEFAULT_SERVER);
        FlowTest::TearDown();
    }

    void use_server(const std::string &address)
    {
        std::snprintf(quib_leaderboard_server, sizeof(quib_leaderboard_server), "%s", address.c_str());
    }

    // Plays a game to its end: one solved word (25 points) and five time-outs.
    void play_to_the_end(bool solve_first)
    {
        // Decides the final score: 25 points with the solved word, 0 without it. The tick after
        // the reveal opens the next word.
        if (solve_first) {
            guess("WATER");
            run_until_word_ends();
            tick();
        }
        // With one chance left, a single time-out is enough to end the game.
        player().chances = 1;
        time_out();
        run_until_word_ends();
    }

    // Runs the screen's ticks, as the main loop would, until the answer of the
    // fetch in flight has been taken (bounded by the client's own time-out).
    template <typename TICK>
    void tick_until_answered(TICK screen_tick)
    {
        // A limit in real time and not in ticks, since the answer comes from another thread and a
        // tick here takes hardly any time. The short sleep in the loop leaves that thread room to
        // work.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (quib_leaderboard_fetch_waiting() && std::chrono::steady_clock::now() < give_up) {
            screen_tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed ASSERT returns only from this helper; the test that called it goes on with its
        // own checks.
        ASSERT_FALSE(quib_leaderboard_fetch_waiting()) << "no answer within 15 s";
    }

    void game_ticks_until_answered()
    {
        tick_until_answered([] { tick(); });
    }
    void title_ticks_until_answered()
    {
        tick_until_answered([] { quib_title_leaderboard_logic(); });
    }

    // Owned by the fixture; r7f_timer only borrows it between set-up and tear-down.
    ALLEGRO_TIMER *timer_ = nullptr;
};

TEST_F(GameEndTest, UploadingOffShowsTheGameOverMenuAndSendsNothing)
{
    // The server is there and could answer, so an empty list of targets proves that nothing was
    // sent, not that sending failed. The local best score still rises to 25.
    LeaderboardServer server({});
    use_server(server.base());
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = 0;
    play_to_the_end(true);
    EXPECT_EQ(quib_state, QUIB_STATE_GAME);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_OVER);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_GAME_OVER);
    EXPECT_FALSE(quib_leaderboard_fetch_waiting());
    EXPECT_TRUE(server.targets().empty());
    EXPECT_EQ(quib_high_score, 25);
    EXPECT_STREQ(quib_message_text, QUIB_MESSAGE_UPLOADING_OFF);
}

TEST_F(GameEndTest, UploadingOnSendsTheEncodedScoreAndShowsTheLeaderboard)
{
    const unsigned long mine = quib_encode_score(25);
    // Only the third row has both the player's name and this game's score. The second has the name
    // with another score and the fourth the score with another name, so the expected place,
    // counted from 0, is 2.
    LeaderboardServer server({{"Ann", quib_encode_score(100)},
                              {"Tester", quib_encode_score(30)},
                              {"Tester", mine},
                              {"Bob", mine}});
    use_server(server.base());
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = 1;
    play_to_the_end(true);
    EXPECT_EQ(quib_state, QUIB_STATE_GAME) << "the game screen stays while the server is asked";
    // The end of the reveal leads to the sending state and not to the game over state, since the
    // answer is still to come.
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_SENDING);
    game_ticks_until_answered();
    std::vector<std::string> targets = server.targets();
    // Exactly two requests, the upload before the query, so that the table can already contain the
    // new score.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0],
              std::string(QUIB_LEADERBOARD_INSERT_PATH) +
                  "?game=vantle&version=1.2&mode=normal&option=0&name=Tester&score=" + std::to_string(mine));
    EXPECT_EQ(targets[1], std::string(QUIB_LEADERBOARD_QUERY_PATH) +
                              "?game=vantle&version=1.2&mode=normal&option=0&limit=10");
    EXPECT_TRUE(server.timer_was_running()) << "the logic timer runs on while the server is asked";
    EXPECT_TRUE(al_get_timer_started(timer_));
    ASSERT_NE(quib_leaderboard, nullptr);
    EXPECT_EQ(quib_leaderboard_place, 2);
    EXPECT_EQ(quib_state, QUIB_STATE_LEADERBOARD);
    EXPECT_EQ(quib_current_menu, QUIB_MENU_LEADERBOARD_GAME_OVER);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    EXPECT_STRNE(quib_message_text, QUIB_MESSAGE_SCORE_NOT_SENT);
    EXPECT_STRNE(quib_message_text, QUIB_MESSAGE_LEADERBOARD_FAILED);
}

// Nothing was solved, so the score is 0 and has to be sent all the same. The table that comes back
// has no row for the player, which is told by a place of -1.
TEST_F(GameEndTest, AScoreOfZeroIsUploadedAndAMissingEntryMarksNoRow)
{
    LeaderboardServer server({{"Ann", quib_encode_score(100)}});
    use_server(server.base());
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = 1;
    play_to_the_end(false);
    game_ticks_until_answered();
    std::vector<std::string> targets = server.targets();
    ASSERT_FALSE(targets.empty());
    EXPECT_NE(targets[0].find("&score=" + std::to_string(quib_encode_score(0))), std::string::npos)
        << targets[0];
    EXPECT_EQ(quib_state, QUIB_STATE_LEADERBOARD);
    EXPECT_EQ(quib_leaderboard_place, -1);
}

struct ServerFailureCase {
    const char *what;
    const char *garbage_path; // "" for a good server; null for a refused connection
    // The screen expected at the end: the game screen if no table could be had, the leaderboard if
    // one came.
    int state;
    const char *message;
    // The default lets table rows leave out the text; the two refusal cases give their own.
    const char *garbage = "<html>502 Bad Gateway</html>"; // what garbage_path answers
};

std::ostream &operator<<(std::ostream &out, const ServerFailureCase &c)
{
    return out << c.what;
}

class ServerFailureTest : public GameEndTest, public ::testing::WithParamInterface<ServerFailureCase> {};

// A failed upload does not keep the table from being fetched, so those cases end on the
// leaderboard with the message that the score was not sent. When the connection is refused both
// steps fail, and the message about the score is the one shown.
const ServerFailureCase SERVER_FAILURE_CASES[] = {
    {"refused", nullptr, QUIB_STATE_GAME, QUIB_MESSAGE_SCORE_NOT_SENT},
    {"garbage upload answer", QUIB_LEADERBOARD_INSERT_PATH, QUIB_STATE_LEADERBOARD,
     QUIB_MESSAGE_SCORE_NOT_SENT},
    {"garbage table", QUIB_LEADERBOARD_QUERY_PATH, QUIB_STATE_GAME, QUIB_MESSAGE_LEADERBOARD_FAILED},
    // The server answers, but refuses: the score was not stored, and a
    // refused query is no empty leaderboard.
    {"score refused", QUIB_LEADERBOARD_INSERT_PATH, QUIB_STATE_LEADERBOARD, QUIB_MESSAGE_SCORE_NOT_SENT,
     "Error: name contains a control character"},
    {"query refused", QUIB_LEADERBOARD_QUERY_PATH, QUIB_STATE_GAME, QUIB_MESSAGE_LEADERBOARD_FAILED,
     "Error: the leaderboard is unavailable, try again later"},
};

// Every way the server can fail ends the game as before (the game-over menu
// when no table came, the leaderboard when one did) and tells the player.
TEST_P(ServerFailureTest, FailuresOfTheServerAreToldAndTheGameGoesOn)
{
    const ServerFailureCase &c = GetParam();
    // Held by pointer because the refused case has no server at all. Declared out here, it
    // outlives the block that creates it and is still there when the fetch asks.
    std::unique_ptr<LeaderboardServer> server;
    if (c.garbage_path) {
        server = std::make_unique<LeaderboardServer>(
            std::vector<LeaderboardServer::Row>{{"Ann", quib_encode_score(9)}}, c.garbage_path, c.garbage);
        use_server(server->base());
    } else {
        use_server(refusing_address());
    }
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = 1;
    play_to_the_end(false);
    game_ticks_until_answered();
    EXPECT_EQ(quib_state, c.state);
    if (c.state == QUIB_STATE_GAME) {
        EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_OVER);
        EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_GAME_OVER);
        EXPECT_EQ(quib_leaderboard, nullptr);
    }
    EXPECT_STREQ(quib_message_text, c.message);
    EXPECT_GT(quib_message_ticks, 0);
    EXPECT_TRUE(al_get_timer_started(timer_));
}

INSTANTIATE_TEST_SUITE_P(Flow, ServerFailureTest, ::testing::ValuesIn(SERVER_FAILURE_CASES));

// With a server that takes its time, the game keeps running its ticks on the
// game screen, will not start a second request, and goes on once it answers.
TEST_F(GameEndTest, ASlowServerDoesNotHoldTheGame)
{
    LeaderboardServer server({{"Tester", quib_encode_score(0)}});
    // Held back before the game ends, so the upload is sure to be waiting during the ticks below.
    server.hold();
    use_server(server.base());
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = 1;
    play_to_the_end(false);
    // Two seconds' worth of ticks at 60 a second, each with another request for the leaderboard.
    // The game must stay in its sending state, and the final count of two targets shows that these
    // requests sent nothing.
    for (int i = 0; i < 120; i++) {
        tick();
        quib_menu_proc_main_leaderboard();
    }
    EXPECT_EQ(quib_state, QUIB_STATE_GAME);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_SENDING);
    EXPECT_TRUE(quib_leaderboard_fetch_workers_busy());
    EXPECT_FALSE(quib_leaderboard_fetch_start(nullptr, 0)) << "a second request while one is in flight";
    server.release();
    game_ticks_until_answered();
    EXPECT_EQ(quib_state, QUIB_STATE_LEADERBOARD);
    EXPECT_EQ(quib_leaderboard_place, 0);
    EXPECT_EQ(server.targets().size(), 2u) << "one upload and one query, nothing more";
}

// The first half loads a table with a slow server and goes back to the title. The second half asks
// a server that refuses, with the first table still in place: the old table must be gone
// afterwards, not shown again.
TEST_F(GameEndTest, TitleLeaderboardReplacesTheOldTableOrStaysOnTheTitle)
{
    LeaderboardServer server({{"Ann", quib_encode_score(3)}});
    server.hold();
    use_server(server.base());
    quib_state = QUIB_STATE_TITLE;
    quib_current_menu = QUIB_MENU_MAIN;
    quib_menu_proc_main_leaderboard();
    EXPECT_TRUE(quib_leaderboard_fetch_waiting());
    quib_menu_proc_main_leaderboard(); // a second click while it loads
    quib_title_leaderboard_logic();
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    server.release();
    title_ticks_until_answered();
    ASSERT_NE(quib_leaderboard, nullptr);
    EXPECT_EQ(quib_state, QUIB_STATE_LEADERBOARD);
    EXPECT_EQ(quib_current_menu, QUIB_MENU_LEADERBOARD);
    // Opened from the title there is no score of one's own to look for, so no row is marked.
    EXPECT_EQ(quib_leaderboard_place, -1);
    EXPECT_TRUE(server.timer_was_running());
    EXPECT_EQ(server.targets().size(), 1u) << "the second click asked nothing";
    quib_menu_proc_leaderboard_back();
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    EXPECT_EQ(quib_current_menu, QUIB_MENU_MAIN);

    use_server(refusing_address());
    quib_menu_proc_main_leaderboard();
    title_ticks_until_answered();
    EXPECT_EQ(quib_leaderboard, nullptr);
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    EXPECT_EQ(quib_current_menu, QUIB_MENU_MAIN);
    EXPECT_STREQ(quib_message_text, QUIB_MESSAGE_LEADERBOARD_FAILED);
    EXPECT_TRUE(al_get_timer_started(timer_));
}

// A way to get a request going, the menu action that leaves the screen, and the title menu that
// should be showing afterwards.
struct LeaveCase {
    const char *what;
    void (*start)(GameEndTest &);
    void (*leave)();
    int menu_after;
};

std::ostream &operator<<(std::ostream &out, const LeaveCase &c)
{
    return out << c.what;
}

class LeaveTest : public GameEndTest, public ::testing::WithParamInterface<LeaveCase> {};

const LeaveCase LEAVE_CASES[] = {
    {"Exit Game while the score is sent",
     [](GameEndTest &t) {
         quib_option[QUIB_OPTION_UPLOAD_SCORES] = 1;
         t.play_to_the_end(false);
         // In a lambda this returns only from the lambda, so the test checks once more that a
         // request is out before it leaves.
         ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_SENDING);
     },
     quib_menu_proc_game_main_quit, QUIB_MENU_MAIN},
    {"Options while the title's table loads",
     [](GameEndTest &) {
         quib_state = QUIB_STATE_TITLE;
         quib_current_menu = QUIB_MENU_MAIN;
         quib_menu_proc_main_leaderboard();
     },
     quib_menu_proc_main_options, QUIB_MENU_OPTIONS},
};

// Leaving a screen while its request is out drops the answer: the title must
// not later jump to a table nobody is waiting for any more.
TEST_P(LeaveTest, LeavingWhileARequestIsOutDropsItsAnswer)
{
    const LeaveCase &c = GetParam();
    LeaderboardServer server({{"Tester", quib_encode_score(0)}});
    server.hold();
    use_server(server.base());
    c.start(*this);
    ASSERT_TRUE(quib_leaderboard_fetch_waiting());
    c.leave();
    // Goes to the title directly instead of playing the slide-out after Exit Game. One title tick
    // later nothing may be waiting for the answer, although the server is still holding it.
    quib_state = QUIB_STATE_TITLE;
    quib_current_menu = c.menu_after;
    quib_title_leaderboard_logic();
    EXPECT_FALSE(quib_leaderboard_fetch_waiting());
    server.release();
    // Gives the late answer some 50 ms to arrive while the title keeps ticking, so that an answer
    // wrongly taken would show as a change of state or menu.
    for (int i = 0; i < 50; i++) {
        quib_title_leaderboard_logic();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    EXPECT_EQ(quib_current_menu, c.menu_after);
}

INSTANTIATE_TEST_SUITE_P(Flow, LeaveTest, ::testing::ValuesIn(LEAVE_CASES));

TEST(ScoreEncoding, RoundTripsAndStaysInRange)
{
    // Decoding must give back the score that was encoded, and the encoded number must be larger
    // than the score itself. The decoder takes an int, so the case of one million also shows that
    // a large score survives the cast.
    for (int score : {0, 25, 100, 2500, 1000000}) {
        EXPECT_EQ(quib_leaderboard_decode_score((int)quib_encode_score(score)), (unsigned long)score)
            << "score " << score;
        EXPECT_GT(quib_encode_score(score), (unsigned long)score) << "score " << score;
    }
    // A negative score is encoded like 0.
    EXPECT_EQ(quib_encode_score(-5), quib_encode_score(0));
}

} // namespace
