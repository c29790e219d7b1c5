// Menus: building, hit geometry with inclusive edges, the title and screen
// logic variants with the hover sound and the click latch, and drawing. Runs
// headless with Allegro's built-in font (8 pixels per glyph, 8 high).
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstring>
#include <string>

#include "game/data.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "r7f/r7f.h"

namespace {

// The tests drive the menu code through its global state: they place the mouse, button and latch
// by hand, run one logic tick at a time, and read back the hovered item, the current menu and the
// sound counters. SetUp rebuilds menu 0 and clears those globals before a test starts, so tests
// don't depend on their order. Item procedures are replaced by small functions whose effect can be
// counted, such as the one that raises this counter. The drawing test renders to a bitmap and
// counts coloured pixels instead. The built-in font has to exist before SetUp runs, because item
// widths come from it.
int procedure_runs = 0;
void count_run(void)
{
    procedure_runs++;
}
// Stands in for a procedure that changes the current menu while its own click is still being
// handled.
void switch_to_menu_three(void)
{
    quib_current_menu = 3;
}

class MenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_init_font_addon());
        font_ = al_create_builtin_font();
        ASSERT_NE(font_, nullptr);
    }

    // Items keep the font pointer they were given, so the font lives until the last test of the
    // suite has run.
    static void TearDownTestSuite()
    {
        al_destroy_font(font_);
        font_ = nullptr;
    }

    void SetUp() override
    {
        // Clearing the whole array also removes what earlier tests wrote into menus 3 and 4. It
        // leaves their hover at 0, so a later -1 there must have been written by the code under
        // test.
        std::memset(quib_menu, 0, sizeof(quib_menu));
        std::memset(quib_sample_requests, 0, sizeof(quib_sample_requests));
        procedure_runs = 0;
        quib_current_menu = 0;
        quib_mouse_clicked = 0;
        std::memset(r7f_mouse_button, 0, sizeof(r7f_mouse_button));
        // Far outside the menu, so no item is under the mouse until a test moves it.
        move_to(-100, -100);
        // Menu 0: two clickable items around a static line, centred at x 320.
        quib_menu_create(&quib_menu[0], "", -1, 320, 230, 0);
        // Item positions are offsets from the menu's 320, 230. The four lines therefore start at y
        // 230, 262, 294 and 326, each 8 high, with gaps between them where nothing is hit.
        quib_menu_add_item(&quib_menu[0], font_, "Play", -1, count_run, 0, 0, QUIB_MENU_ITEM_FLAG_CENTER);
        quib_menu_add_item(&quib_menu[0], font_, "Note", -1, nullptr, 0, 32, QUIB_MENU_ITEM_FLAG_CENTER);
        quib_menu_add_item(&quib_menu[0], font_, "Quit", -1, count_run, 0, 64, QUIB_MENU_ITEM_FLAG_CENTER);
        // The one item with a child menu but no procedure. The title logic and the key stepping
        // pass over it, while the screen logic opens menu 4.
        quib_menu_add_item(&quib_menu[0], font_, "Sub", 4, nullptr, 0, 96, QUIB_MENU_ITEM_FLAG_CENTER);
    }

    // Writes the framework's mouse variables directly, so no window or mouse event is needed.
    static void move_to(float x, float y)
    {
        r7f_mouse_x = x;
        r7f_mouse_y = y;
    }

    // One logic tick as app_logic runs it: the latch is released with the button.
    static void title_tick(bool button)
    {
        r7f_mouse_button[0] = button;
        // The release has to come before the logic call. A tick with the button up then arms the
        // next press, while two ticks in a row with it down count as one held press.
        if (!button) {
            quib_mouse_clicked = 0;
        }
        quib_menu_title_logic(quib_menu, &quib_current_menu);
    }

    // The same tick for the other logic variant, with the same release rule, so the two can be
    // compared step by step.
    static void screen_tick(bool button)
    {
        r7f_mouse_button[0] = button;
        if (!button) {
            quib_mouse_clicked = 0;
        }
        quib_menu_screen_logic(quib_menu, &quib_current_menu);
    }

    // These count requests for a sound, so no audio is needed. They are zeroed in SetUp and not
    // between ticks, which makes the expected values running totals.
    static unsigned int hovers() { return quib_sample_requests[QUIB_SAMPLE_HOVER]; }
    static unsigned int clicks() { return quib_sample_requests[QUIB_SAMPLE_CLICK]; }

    static ALLEGRO_FONT *font_;
};

ALLEGRO_FONT *MenuTest::font_ = nullptr;

TEST_F(MenuTest, CreateAndAddItemFillTheRecords)
{
    QUIB_MENU menu;
    // Filled with a non-zero pattern, so a field that creation forgot to set would show up instead
    // of passing as a lucky zero.
    std::memset(&menu, 0x5a, sizeof(menu));
    quib_menu_create(&menu, "Title", 7, 10, 20, 3);
    EXPECT_EQ(menu.items, 0);
    EXPECT_EQ(menu.hover, -1);
    EXPECT_STREQ(menu.name, "Title");
    EXPECT_EQ(menu.extra, 7);
    EXPECT_EQ(menu.flags, 3u);
    EXPECT_EQ(menu.x, 10);
    EXPECT_EQ(menu.y, 20);
    std::string long_text(300, 'x');
    // The index goes into the child menu and x, and twice the index into y. Item 5 must then read
    // back as child 5 and y 10, which would expose values stored in the wrong item or field.
    for (int i = 0; i < QUIB_MENU_MAX_ITEMS; i++) {
        EXPECT_TRUE(quib_menu_add_item(&menu, font_, long_text.c_str(), i, nullptr, i, 2 * i, 1))
            << "item " << i;
    }
    // A full menu refuses the item and keeps its count, so nothing is written past the array.
    EXPECT_FALSE(quib_menu_add_item(&menu, font_, "one too many", -1, nullptr, 0, 0, 0));
    EXPECT_EQ(menu.items, QUIB_MENU_MAX_ITEMS);
    // The 300-character text is cut to leave room for the terminator.
    EXPECT_EQ(std::strlen(menu.item[5].name), (size_t)QUIB_MENU_NAME_SIZE - 1);
    EXPECT_EQ(menu.item[5].child_menu, 5);
    EXPECT_EQ(menu.item[5].y, 10);
}

// Mouse positions are fractional and must be compared as such: 336.1 misses the box ending at 336,
// though it would hit if it were first cut to a whole number. The same holds for 238.1 at the
// bottom edge.
TEST_F(MenuTest, ItemBoxesIncludeTheirEdges)
{
    struct Case {
        float x, y;
        int want; // item hit, clickable items only
    };
    // "Play" is 32 wide: centred at 320 it spans 304..336, and 230..238 high.
    const Case cases[] = {
        {304, 230, 0},     {336, 238, 0},     {320, 234, 0}, {303.9f, 234, -1}, {336.1f, 234, -1},
        {320, 229.9f, -1}, {320, 238.1f, -1}, {320, 298, 2}, {320, 266, -1}, // "Note" is static
        {320, 330, -1},                                                      // "Sub" has no procedure either
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quib_menu_item_at(&quib_menu[0], c.x, c.y, false), c.want) << "at " << c.x << ", " << c.y;
    }
    // With the last argument true, static lines count as well. "Note" starts at 230 + 32 = 262, so
    // this point is exactly on its top edge.
    EXPECT_EQ(quib_menu_item_at(&quib_menu[0], 320, 262, true), 1);
    QUIB_MENU_BOX box = quib_menu_item_box(&quib_menu[0], 0);
    EXPECT_EQ(box.left, 304);
    EXPECT_EQ(box.right, 336);
    EXPECT_EQ(box.top, 230);
    EXPECT_EQ(box.bottom, 238);
    // A left-aligned item starts at its position and reaches its full width.
    quib_menu_add_item(&quib_menu[0], font_, "Abc", -1, count_run, 10, 100, 0);
    // Index 4 follows the four items of SetUp. Its left edge is 320 + 10 = 330, and three glyphs
    // of 8 pixels bring the right edge to 354.
    box = quib_menu_item_box(&quib_menu[0], 4);
    EXPECT_EQ(box.left, 330);
    EXPECT_EQ(box.right, 354);
}

TEST_F(MenuTest, HoverSoundPlaysOnEachNewItemOnly)
{
    move_to(320, 234);
    title_tick(false);
    title_tick(false);
    EXPECT_EQ(quib_menu[0].hover, 0);
    EXPECT_EQ(hovers(), 1u); // staying on the item plays nothing more
    // Between "Play", which ends at 238, and "Note", which starts at 262. The hover has to drop to
    // -1 here, or coming back would not count as a new item.
    move_to(320, 250);
    title_tick(false);
    EXPECT_EQ(quib_menu[0].hover, -1);
    move_to(320, 234);
    title_tick(false);
    EXPECT_EQ(hovers(), 2u); // moving off and back plays it again
    move_to(320, 298);
    title_tick(false);
    EXPECT_EQ(quib_menu[0].hover, 2);
    EXPECT_EQ(hovers(), 3u); // straight to another item plays it again
}

TEST_F(MenuTest, TitleVariantIgnoresStaticLinesAndLatchesClicks)
{
    move_to(320, 262); // the static line
    title_tick(true);
    EXPECT_EQ(quib_menu[0].hover, -1);
    // The title variant sets the latch when an item takes the press. A press on a static line
    // leaves it open, which is why sliding onto "Play" still clicks.
    EXPECT_EQ(quib_mouse_clicked, 0);
    EXPECT_EQ(hovers(), 0u);
    move_to(320, 234); // slide onto "Play" with the button still down
    title_tick(true);
    EXPECT_EQ(procedure_runs, 1);
    EXPECT_EQ(clicks(), 1u);
    EXPECT_EQ(quib_mouse_clicked, 1);
    title_tick(true); // held: no repeat
    EXPECT_EQ(procedure_runs, 1);
    title_tick(false);
    title_tick(true); // a new press clicks again
    EXPECT_EQ(procedure_runs, 2);
    EXPECT_EQ(clicks(), 2u);
}

// The item has both a procedure and a child menu. The procedure wins and the current menu stays 0;
// the click sound comes from the title logic itself.
TEST_F(MenuTest, TitleVariantRunsTheProcedureInsteadOfOpeningAChild)
{
    quib_menu[0].item[0].child_menu = 4;
    move_to(320, 234);
    title_tick(true);
    EXPECT_EQ(procedure_runs, 1);
    EXPECT_EQ(quib_current_menu, 0);
    EXPECT_EQ(clicks(), 1u);
}

TEST_F(MenuTest, ScreenVariantHoversStaticItemsButTheirClickDoesNothing)
{
    move_to(320, 262);
    screen_tick(false);
    EXPECT_EQ(quib_menu[0].hover, 1);
    EXPECT_EQ(hovers(), 1u);
    screen_tick(true);
    EXPECT_EQ(procedure_runs, 0);
    EXPECT_EQ(clicks(), 0u); // procedures sound themselves on these screens
    // Unlike on the title, a press on a static line sets the latch here, so sliding onto "Play"
    // with the button held does nothing until it is released.
    EXPECT_EQ(quib_mouse_clicked, 1);
    EXPECT_EQ(quib_current_menu, 0);
    move_to(320, 234);
    screen_tick(true);
    EXPECT_EQ(procedure_runs, 0); // the press was used up
    screen_tick(false);
    screen_tick(true);
    EXPECT_EQ(procedure_runs, 1);
    EXPECT_EQ(clicks(), 0u);
}

TEST_F(MenuTest, ScreenVariantOpensTheChildOfAnItemWithoutAProcedure)
{
    move_to(320, 330); // "Sub": no procedure, child menu 4
    screen_tick(false);
    screen_tick(true);
    EXPECT_EQ(quib_current_menu, 4);
    // SetUp left this field at 0, so the -1 shows that opening a menu clears its hovered item.
    EXPECT_EQ(quib_menu[4].hover, -1);
}

// A procedure that switches menus: the child looked up is that of the item
// hovered in the new current menu.
TEST_F(MenuTest, ScreenVariantFollowsTheChildOfTheMenuCurrentAfterTheProcedure)
{
    quib_menu[0].item[0].proc = switch_to_menu_three;
    quib_menu_create(&quib_menu[3], "", -1, 0, 0, 0);
    quib_menu_add_item(&quib_menu[3], font_, "X", 5, nullptr, 0, 0, 0);
    // Set by hand because creation leaves -1 and the mouse has not been tested against menu 3. The
    // click on "Play" switches from menu 0 to 3, then item 0 of menu 3 leads on to 5. Looking in
    // menu 0 would find the -1 of "Play" and stay at 3.
    quib_menu[3].hover = 0;
    move_to(320, 234);
    screen_tick(false);
    screen_tick(true);
    EXPECT_EQ(quib_current_menu, 5);
}

// Stepping skips items without a procedure, even "Sub" with its child menu. From -1 a step back
// lands on "Quit" at 2, and from 2 a step forward passes "Sub" and wraps to 0. An index outside
// the menu, such as 99, starts from the beginning.
TEST_F(MenuTest, KeysStepThroughTheItemsThatActAndWrapAround)
{
    struct Case {
        int from;
        int step;
        int want;
    };
    // Menu 0: Play (acts), Note (static), Quit (acts), Sub (child menu, no procedure).
    const Case cases[] = {
        {-1, 1, 0}, {-1, -1, 2}, {0, 1, 2}, {2, 1, 0},  {0, -1, 2},
        {2, -1, 0}, {1, 1, 2},   {3, 1, 0}, {3, -1, 2}, {99, 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quib_menu_next_item(&quib_menu[0], c.from, c.step), c.want)
            << "from " << c.from << " step " << c.step;
    }
    QUIB_MENU empty;
    quib_menu_create(&empty, "", -1, 0, 0, 0);
    EXPECT_EQ(quib_menu_next_item(&empty, -1, 1), -1);
    quib_menu_add_item(&empty, font_, "Static", -1, nullptr, 0, 0, 0);
    // The search has to stop after one full round, otherwise a menu of static lines would loop for
    // ever.
    EXPECT_EQ(quib_menu_next_item(&empty, -1, 1), -1) << "a menu with nothing to choose";
    EXPECT_EQ(quib_menu_next_item(nullptr, -1, 1), -1);
}

// The order of steps matters: keys and mouse share the hover field, and the mouse takes it back
// only after it has moved.
TEST_F(MenuTest, KeySelectionLooksLikeHoverAndEnterClicksIt)
{
    EXPECT_TRUE(quib_menu_key(quib_menu, &quib_current_menu, QUIB_MENU_KEY_DOWN, true));
    EXPECT_EQ(quib_menu[0].hover, 0);
    // From "Play" at 0 this skips the static "Note" and lands on "Quit" at 2. Keys ask for the
    // hover sound too, hence the total of 2 below.
    EXPECT_TRUE(quib_menu_key(quib_menu, &quib_current_menu, QUIB_MENU_KEY_TAB, true));
    EXPECT_EQ(quib_menu[0].hover, 2) << "Tab moves on as Down does";
    EXPECT_EQ(hovers(), 2u);
    title_tick(false);
    EXPECT_EQ(quib_menu[0].hover, 2) << "a resting mouse does not take the selection back";
    EXPECT_TRUE(quib_menu_selected_by_keys(&quib_menu[0]));
    EXPECT_TRUE(quib_menu_key(quib_menu, &quib_current_menu, QUIB_MENU_KEY_ENTER, true));
    EXPECT_EQ(procedure_runs, 1);
    EXPECT_EQ(clicks(), 1u) << "Enter sounds as a click does";
    EXPECT_FALSE(quib_menu_key(quib_menu, &quib_current_menu, 0, true)) << "other keys do nothing";

    quib_menu_key(quib_menu, &quib_current_menu, QUIB_MENU_KEY_UP, true);
    // The new position is over no item either, so it is the movement alone that ends the key
    // selection.
    move_to(-50, -50);
    title_tick(false);
    EXPECT_EQ(quib_menu[0].hover, -1) << "a moved mouse decides again";
    EXPECT_FALSE(quib_menu_key(quib_menu, &quib_current_menu, QUIB_MENU_KEY_ENTER, true))
        << "Enter with nothing chosen";
    EXPECT_EQ(procedure_runs, 1);
}

TEST_F(MenuTest, DrawingShadowsThenRaisesTheHoveredItemInWhite)
{
    ALLEGRO_BITMAP *target = al_create_bitmap(100, 40);
    ASSERT_NE(target, nullptr);
    ALLEGRO_STATE state;
    // The target bitmap is global Allegro state. It is saved here and restored before the bitmap
    // is destroyed.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(target);
    QUIB_MENU menu;
    quib_menu_create(&menu, "", -1, 0, 0, 0);
    quib_menu_add_item(&menu, font_, "##", -1, count_run, 10, 10, 0);
    // Counts opaque pixels of exactly one colour in a 16 by 8 box, the size of two glyphs.
    auto count = [&](int x0, int y0, unsigned char r, unsigned char g, unsigned char b) {
        int found = 0;
        for (int y = y0; y < y0 + 8; y++) {
            for (int x = x0; x < x0 + 16; x++) {
                unsigned char pr, pg, pb, pa;
                al_unmap_rgba(al_get_pixel(target, x, y), &pr, &pg, &pb, &pa);
                found += pr == r && pg == g && pb == b && pa == 255;
            }
        }
        return found;
    };
    // The colour callback for items that are not hovered. Red, white and the blue background are
    // distinct, so a count cannot mix them up.
    auto red = [](const QUIB_MENU_ITEM *) { return al_map_rgba(255, 0, 0, 255); };
    al_clear_to_color(al_map_rgba(0, 0, 255, 255));
    menu.hover = -1;
    quib_menu_draw(&menu, red);
    EXPECT_GT(count(10, 10, 255, 0, 0), 0);
    EXPECT_EQ(count(8, 8, 255, 255, 255), 0);
    al_clear_to_color(al_map_rgba(0, 0, 255, 255));
    menu.hover = 0;
    quib_menu_draw(&menu, red);
    // The hovered text is drawn 2 pixels up and to the left, in white. The two boxes overlap, and
    // no red may be left in the old one.
    EXPECT_GT(count(8, 8, 255, 255, 255), 0);
    EXPECT_EQ(count(10, 10, 255, 0, 0), 0);
    al_restore_state(&state);
    al_destroy_bitmap(target);
}

TEST_F(MenuTest, TitleInitializeBuildsEveryMenu)
{
    // Has to be set first, because the items take their font pointer while the menus are built.
    quib_font[QUIB_FONT_SPRINT20] = font_;
    quib_title_initialize();
    struct Case {
        const QUIB_MENU *menu;
        int x, y;
        std::string texts; // item texts joined by '|'
    };
    const Case cases[] = {
        {&quib_menu[QUIB_MENU_MAIN], 320, 230, "Play|Options|Leaderboard|Tutorial|Quit"},
        {&quib_menu[QUIB_MENU_LEADERBOARD_GAME_OVER], 0, 0, "Play Again|Exit"},
        {&quib_menu[QUIB_MENU_PLAYER_NAME], 0, 0,
         std::string("Enter Name|") + quib_player[0].name + "|Start Game|Cancel"},
        {&quib_menu[QUIB_MENU_LEADERBOARD], 0, 0, "Back"},
        {&quib_menu[QUIB_MENU_OPTIONS], 320, 230, "Upload Scores||Back"},
        {&quib_game_menu[QUIB_GAME_MENU_PLAY], 0, 0, "Use Hint|Exit Game"},
        {&quib_game_menu[QUIB_GAME_MENU_GAME_OVER], 0, 0, "Play Again|Exit"},
        {&quib_game_menu[QUIB_GAME_MENU_INACTIVE], 0, 0, "Use Hint|Exit Game"},
    };
    for (const Case &c : cases) {
        std::string texts;
        for (int i = 0; i < c.menu->items; i++) {
            // The separator goes before every item but the first, so an item with empty text still
            // shows, as in "Upload Scores||Back".
            texts += (i ? "|" : "") + std::string(c.menu->item[i].name);
            EXPECT_EQ(c.menu->item[i].font, font_) << c.texts;
            EXPECT_EQ(c.menu->item[i].child_menu, -1) << c.texts;
            // The name field, item 1 of the player-name menu, is the one item with flags 5; the
            // others have 1.
            unsigned int flags = c.menu == &quib_menu[QUIB_MENU_PLAYER_NAME] && i == 1 ? 5u : 1u;
            EXPECT_EQ(c.menu->item[i].flags, flags) << c.texts << " item " << i;
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(c.menu->x, c.x) << c.texts;
        EXPECT_EQ(c.menu->y, c.y) << c.texts;
        EXPECT_EQ(c.menu->extra, -1) << c.texts;
        EXPECT_EQ(c.menu->hover, -1) << c.texts;
    }
    EXPECT_EQ(quib_menu[QUIB_MENU_PLAYER_NAME].item[0].proc, nullptr);
    EXPECT_EQ(quib_menu[QUIB_MENU_PLAYER_NAME].item[1].proc, nullptr);
    EXPECT_EQ(quib_menu[QUIB_MENU_OPTIONS].item[0].proc, nullptr);
    EXPECT_EQ(quib_game_menu[QUIB_GAME_MENU_INACTIVE].item[0].proc, nullptr);
    // Menus placed at 0, 0 hold full screen heights in their items. The main menu's 128 is an
    // offset, putting "Quit" at 230 + 128 = 358.
    EXPECT_EQ(quib_game_menu[QUIB_GAME_MENU_PLAY].item[1].y, 418);
    EXPECT_EQ(quib_game_menu[QUIB_GAME_MENU_GAME_OVER].item[0].y, 382);
    EXPECT_EQ(quib_menu[QUIB_MENU_MAIN].item[4].y, 128);
    EXPECT_EQ(quib_menu[QUIB_MENU_LEADERBOARD].item[0].y, 438);
    // The font is destroyed after the suite, so the global must not keep pointing to it.
    quib_font[QUIB_FONT_SPRINT20] = nullptr;
}

} // namespace
