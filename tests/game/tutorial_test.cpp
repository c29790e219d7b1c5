// The tutorial script run headless: clicks, the engine's evaluation of the
// scripted guesses, the hint, the message boxes and the way out.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstring>
#include <string>

#include "game/data.h"
#include "game/dictionary.h"
#include "game/game.h"
#include "game/leaderboard_fetch.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "game/message.h"
#include "game/tutorial.h"
#include "r7f/r7f.h"

namespace {

// Enough ticks for any one stage of the script (slide-in, evaluation, reveal).
constexpr int stage_limit = 600;

// The caller owns the result and must release it with quib_destroy_dictionary, after making sure
// that quib_dictionary no longer points to it.
QUIB_DICTIONARY *make_dictionary(std::initializer_list<const char *> words)
{
    QUIB_DICTIONARY *dictionary = quib_create_dictionary();
    for (const char *word : words) {
        quib_dictionary_add_word(dictionary, word, true);
    }
    return dictionary;
}

std::string board_row(int row)
{
    // A full row such as "WEIRD" uses all the letters of the word length, so the read is bounded
    // instead of relying on a terminator.
    return std::string(quib_gameboard[row], strnlen(quib_gameboard[row], QUIB_WORD_LENGTH));
}

// R right, P present, . plain; one character per column.
std::string board_marks(int row)
{
    std::string marks;
    for (int c = 0; c < QUIB_WORD_LENGTH; c++) {
        const int mark = quib_gameboard_color[row][c];
        marks += mark == QUIB_CELL_RIGHT ? 'R' : mark == QUIB_CELL_PRESENT ? 'P' : '.';
    }
    return marks;
}

// Runs the tutorial through global state. The font and the word list are made once for the suite,
// while SetUp installs them again for each test, resets the mouse and the sound counters, and then
// starts the tutorial from its menu entry.
class TutorialTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_font_addon());
        font = al_create_builtin_font();
        ASSERT_NE(font, nullptr);
        words = make_dictionary({"WEIRD", "WATER", "WORDS", "PLAYS", "ABOUT"});
    }

    static void TearDownTestSuite()
    {
        // The globals let go of the font and the dictionary before these are destroyed.
        quib_font[QUIB_FONT_SPRINT10] = nullptr;
        al_destroy_font(font);
        quib_dictionary = nullptr;
        quib_destroy_dictionary(words);
    }

    void SetUp() override
    {
        quib_font[QUIB_FONT_SPRINT10] = font;
        // Some tests swap in a dictionary of their own, so the shared one is put back every time.
        quib_dictionary = words;
        std::memset(quib_sample_requests, 0, sizeof(quib_sample_requests));
        r7f_mouse_button[0] = false;
        quib_mouse_clicked = 0;
        // A recognisable value, so that tests can tell whether the tutorial changed the high
        // score.
        quib_high_score = 7;
        quib_menu_proc_main_tutorial();
    }

    // One logic tick as the application runs it on these screens.
    void tick()
    {
        // quib_mouse_clicked marks a press as used, and it is cleared once the button is up. A
        // button held over several ticks therefore counts as one click.
        if (!r7f_mouse_button[0]) {
            quib_mouse_clicked = 0;
        }
        switch (quib_state) {
        case QUIB_STATE_TUTORIAL_IN:
            quib_tutorial_transition_in_logic();
            break;
        case QUIB_STATE_TUTORIAL:
            quib_tutorial_logic();
            break;
        case QUIB_STATE_GAME_OUT:
            quib_game_transition_out_logic();
            break;
        default:
            break;
        }
        quib_logic_counter++;
    }

    // A press held for one tick, then released for one tick.
    void click()
    {
        // The second tick, with the button up, matters as much as the first: it clears the used
        // mark, without which the next press would be ignored.
        r7f_mouse_button[0] = true;
        tick();
        r7f_mouse_button[0] = false;
        tick();
    }

    // Ticks until the message box is on screen; the count, or -1 when it never is.
    int wait_for_message()
    {
        // Returns 0 when the message is already showing. The state is checked as well, so a text
        // flag set during the slide-in does not count. The limit turns a script that has stopped
        // into -1 instead of an endless loop.
        for (int n = 0; n < stage_limit; n++) {
            if (quib_state == QUIB_STATE_TUTORIAL && quib_tutorial_show_text) {
                return n;
            }
            tick();
        }
        return -1;
    }

    static ALLEGRO_FONT *font;
    static QUIB_DICTIONARY *words;
};

ALLEGRO_FONT *TutorialTest::font = nullptr;
QUIB_DICTIONARY *TutorialTest::words = nullptr;

TEST_F(TutorialTest, ScriptRunsOneClickAtATime)
{
    struct Stage {
        int step;
        const char *first_line;
        const char *rows[3];
        const char *marks[3];
        int score, hints, chances;
    };
    // Each row is what must be visible before the next click. The hidden word is WORDS, so WEIRD
    // is marked R..PP: W is in place, R and D occur elsewhere. The hint adds the O and takes hints
    // from 5 to 4. Step 7 has no row because the click on step 6 leads to the winning guess, and
    // the next message is that of step 8, with 25 points and the new word's P.
    const Stage stages[] = {
        {0, "Welcome to Vantle!", {"W", "", ""}, {".....", ".....", "....."}, 0, 5, 5},
        {1, "The object of the game is to try", {"W", "", ""}, {".....", ".....", "....."}, 0, 5, 5},
        {2, "Notice the highlighted areas of", {"WEIRD", "W....", ""}, {"R..PP", ".....", "....."}, 0, 5, 5},
        {3, "Using this information we can", {"WEIRD", "W....", ""}, {"R..PP", ".....", "....."}, 0, 5, 5},
        {4,
         "If you are drawing a blank you",
         {"WEIRD", "WATER", "W...."},
         {"R..PP", "R...P", "....."},
         0,
         5,
         5},
        {5, "You only have 5 guesses to", {"WEIRD", "WATER", "WO..."}, {"R..PP", "R...P", "....."}, 0, 4, 5},
        {6,
         "The timer in the lower-right",
         {"WEIRD", "WATER", "WO..."},
         {"R..PP", "R...P", "....."},
         0,
         4,
         5},
        {8, "Excellent, we guessed the", {"P", "", ""}, {".....", ".....", "....."}, 25, 4, 5},
    };
    int clicks = 0;
    for (const Stage &s : stages) {
        SCOPED_TRACE("step " + std::to_string(s.step));
        ASSERT_GE(wait_for_message(), 0);
        EXPECT_EQ(quib_tutorial_step, s.step);
        EXPECT_STREQ(quib_tutorial_message[0], s.first_line);
        for (int r = 0; r < 3; r++) {
            EXPECT_EQ(board_row(r), s.rows[r]) << "row " << r;
            EXPECT_EQ(board_marks(r), s.marks[r]) << "row " << r;
        }
        EXPECT_EQ(quib_player[0].score, s.score);
        EXPECT_EQ(quib_player[0].hints, s.hints);
        EXPECT_EQ(quib_player[0].chances, s.chances);
        EXPECT_EQ(quib_game_clock, QUIB_GAME_CLOCK_TICKS) << "the clock never runs";
        click();
        clicks++;
    }
    // The click on step 8 starts the way out at once, with no message to wait for.
    EXPECT_EQ(quib_state, QUIB_STATE_GAME_OUT);
    EXPECT_EQ(quib_tutorial_step, 9);
    EXPECT_STREQ(quib_tutorial_message[0], "Excellent, we guessed the") << "step 9 has no message of its own";
    EXPECT_STREQ(quib_word, "PLAYS");
    EXPECT_STREQ(quib_last_word, "WORDS");
    EXPECT_EQ(quib_high_score, 7) << "the tutorial keeps the high score";
    // One hover sound for each accepted click, eight in all.
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_HOVER], static_cast<unsigned>(clicks));
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_CLICK], 1u);
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_HINT], 1u);
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_CORRECT], 1u);
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_CLOCK], 0u);
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_INCORRECT], 0u);

    for (int n = 0; n < stage_limit && quib_state == QUIB_STATE_GAME_OUT; n++) {
        tick();
    }
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    EXPECT_EQ(quib_current_menu, QUIB_MENU_MAIN);
}

TEST_F(TutorialTest, SlideInEndsOnTheThirtySixthTick)
{
    // Noted before the slide begins, to show afterwards that this menu did not move.
    const int inactive_menu_x = quib_game_menu[QUIB_GAME_MENU_INACTIVE].x;
    int ticks = 0;
    while (quib_state == QUIB_STATE_TUTORIAL_IN && ticks < stage_limit) {
        tick();
        ticks++;
    }
    EXPECT_EQ(ticks, 36);
    EXPECT_EQ(quib_game_stats_x, 156);
    EXPECT_EQ(quib_game_menu[QUIB_GAME_MENU_PLAY].x, 6);
    EXPECT_EQ(quib_game_menu[QUIB_GAME_MENU_GAME_OVER].x, 6);
    EXPECT_EQ(quib_game_menu[QUIB_GAME_MENU_INACTIVE].x, inactive_menu_x)
        << "only menus 0 and 1 slide with the tutorial";
    EXPECT_EQ(quib_game_board_z, 0);
    EXPECT_EQ(quib_game_logo_y, 35);
}

TEST_F(TutorialTest, PressesWhileTheMessageIsHiddenAreUsedUp)
{
    // The press that chose "Tutorial" is still held when the tutorial begins.
    r7f_mouse_button[0] = true;
    // Marks the held press as already used, the state a click on the title menu leaves behind.
    quib_mouse_clicked = 1;
    ASSERT_GE(wait_for_message(), 0);
    tick();
    EXPECT_EQ(quib_tutorial_step, 0) << "a held press does not skip the first message";
    r7f_mouse_button[0] = false;
    tick();
    click(); // step 0 -> 1
    click(); // step 1: WEIRD is entered, the message hidden
    ASSERT_EQ(quib_tutorial_step, 2);
    ASSERT_EQ(quib_tutorial_show_text, 0);
    // This press falls while the text is hidden. It must neither advance the step nor sound, which
    // is why the hover count below stays at 2 after three calls of click().
    click(); // during the evaluation: ignored
    EXPECT_EQ(quib_tutorial_step, 2);
    ASSERT_GE(wait_for_message(), 0);
    EXPECT_EQ(quib_tutorial_step, 2);
    EXPECT_STREQ(quib_tutorial_message[0], "Notice the highlighted areas of");
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_HOVER], 2u) << "only accepted clicks sound";
}

TEST_F(TutorialTest, HintMessageAppearsOnTheThirtiethTick)
{
    // Four clicks pass steps 0 to 3 and leave the message of step 4 waiting.
    for (int i = 0; i < 4; i++) {
        ASSERT_GE(wait_for_message(), 0);
        click();
    }
    ASSERT_GE(wait_for_message(), 0);
    ASSERT_EQ(quib_tutorial_step, 4);
    // Pressed by hand instead of through click(), whose second tick would go uncounted. The count
    // below therefore starts at 1.
    r7f_mouse_button[0] = true;
    tick(); // the click tick counts as the first of the 30
    r7f_mouse_button[0] = false;
    EXPECT_EQ(quib_tutorial_show_text, 0);
    int ticks = 1;
    while (!quib_tutorial_show_text && ticks < stage_limit) {
        tick();
        ticks++;
    }
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(quib_tutorial_step, 5);
}

TEST_F(TutorialTest, TypedKeysAreNotRead)
{
    ASSERT_GE(wait_for_message(), 0);
    tick(); // the word begins and the engine waits in entry
    ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    r7f_clear_keys();
    // The key must still be waiting after ten ticks and the guess still empty, which shows that
    // the tutorial leaves the keyboard queue alone. The queue is emptied at the end so that later
    // tests do not find the key.
    ASSERT_TRUE(r7f_add_key('A'));
    for (int i = 0; i < 10; i++) {
        tick();
    }
    EXPECT_TRUE(r7f_key_pressed());
    EXPECT_STREQ(quib_player[0].guess, "");
    r7f_clear_keys();
}

TEST_F(TutorialTest, MissingScriptedWordCostsAChanceAndStopsTheScript)
{
    QUIB_DICTIONARY *without_weird = make_dictionary({"WATER", "WORDS", "PLAYS"});
    quib_dictionary = without_weird;
    ASSERT_GE(wait_for_message(), 0);
    click();
    ASSERT_GE(wait_for_message(), 0);
    click(); // WEIRD is not a word here
    // Here -1 is the wanted result: all 600 ticks pass without a message. The refused guess costs
    // one chance, 5 to 4, and the row goes back to its given first letter.
    EXPECT_EQ(wait_for_message(), -1);
    EXPECT_EQ(quib_player[0].chances, 4);
    EXPECT_EQ(board_row(0), "W....");
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    // The shared dictionary is put back first, so the global does not point to the one being
    // destroyed.
    quib_dictionary = words;
    quib_destroy_dictionary(without_weird);
}

// The tutorial plays by the game's rules with its own ending: losing the last
// chance shows the game-over menu at once (never the inactive one), and the
// end of the word ends the tutorial game with nothing uploaded and the high
// score left alone, even with uploading on.
TEST_F(TutorialTest, LosingTheLastChanceEndsTheTutorialGameWithoutUpload)
{
    QUIB_DICTIONARY *without_weird = make_dictionary({"WATER", "WORDS", "PLAYS"});
    quib_dictionary = without_weird;
    // With uploading on, the absence of an upload has to come from the tutorial and not from the
    // player's setting.
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = 1;
    ASSERT_GE(wait_for_message(), 0);
    click();
    ASSERT_GE(wait_for_message(), 0);
    // One chance left makes the single refused guess the losing one. A score of 50 is above the
    // high score of 7, so an ordinary update of the high score would show.
    quib_player[0].chances = 1;
    quib_player[0].score = 50;
    click(); // WEIRD is not a word here
    // Both loops step until the engine changes state and are capped, so a stuck state fails the
    // check that follows instead of hanging the test.
    for (int n = 0; n < stage_limit && quib_game_state != QUIB_GAME_STATE_REVEAL; n++) {
        tick();
    }
    ASSERT_EQ(quib_game_state, QUIB_GAME_STATE_REVEAL);
    EXPECT_EQ(quib_player[0].chances, 0);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_GAME_OVER);
    for (int n = 0; n < stage_limit && quib_game_state == QUIB_GAME_STATE_REVEAL; n++) {
        tick();
    }
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_OVER);
    EXPECT_EQ(quib_current_game_menu, QUIB_GAME_MENU_GAME_OVER);
    EXPECT_EQ(board_row(1), "WORDS") << "revealed in the row below the rejected guess";
    EXPECT_FALSE(quib_leaderboard_fetch_waiting()) << "nothing is uploaded";
    EXPECT_STRNE(quib_message_text, QUIB_MESSAGE_UPLOADING_OFF);
    EXPECT_EQ(quib_high_score, 7);
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = 0;
    quib_dictionary = words;
    quib_destroy_dictionary(without_weird);
}

TEST_F(TutorialTest, MessageBoxFitsItsText)
{
    struct Case {
        int step;
        int height; // 20 per line down to the last non-empty one
    };
    // For step 0, six lines give height 120: the top is 232 - 60 = 172 and the bottom 172 + 135 =
    // 307. The extra 15 is the box's margin over its text in both directions. Step 7 is left out,
    // as in the script table above.
    const Case cases[] = {{0, 120}, {1, 160}, {2, 120}, {3, 60}, {4, 120}, {5, 120}, {6, 180}, {8, 200}};
    for (const Case &c : cases) {
        quib_tutorial_step = c.step;
        quib_tutorial_update_message();
        quib_tutorial_center_message();
        size_t widest = 0;
        for (const auto &line : quib_tutorial_message) {
            widest = std::max(widest, std::strlen(line));
        }
        const int w = 8 * static_cast<int>(widest); // the built-in font is 8 pixels a character
        EXPECT_EQ(quib_tutorial_rtly, 232 - c.height / 2) << "step " << c.step;
        EXPECT_EQ(quib_tutorial_rbry - quib_tutorial_rtly, c.height + 15) << "step " << c.step;
        EXPECT_EQ(quib_tutorial_rtlx, 312 - w / 2) << "step " << c.step;
        EXPECT_EQ(quib_tutorial_rbrx - quib_tutorial_rtlx, w + 15) << "step " << c.step;
    }
    // With no text both sizes fall to 0 and the margin of 15 remains.
    quib_tutorial_clear_message();
    quib_tutorial_center_message();
    EXPECT_EQ(quib_tutorial_rbry - quib_tutorial_rtly, 15) << "an empty message has no lines";
}

TEST_F(TutorialTest, StepSixInvitesTheLastGuessAndTextIsExact)
{
    // The step is set directly, without playing the script up to it. Updating the message also
    // selects the handler for the next click, which for step 6 is that of step 7.
    quib_tutorial_step = 6;
    quib_tutorial_update_message();
    EXPECT_EQ(quib_tutorial_proc, quib_tutorial_proc_step_7);
    EXPECT_STREQ(quib_tutorial_message[8], "Lets take another guess.");
    EXPECT_STREQ(quib_tutorial_message[7], "");
    // Step 9 has no text, so the lines of step 6 must still be in place.
    quib_tutorial_step = 9;
    quib_tutorial_update_message();
    EXPECT_STREQ(quib_tutorial_message[8], "Lets take another guess.")
        << "past the last step nothing changes";
}

} // namespace
