// The native-menu registry: id hand-out and its limit, click dispatch while
// allowed or not, and update requests.
#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>
#include <gtest/gtest.h>

#include <vector>

#include "r7f/menu.h"

namespace {
// Ids seen by record_click and record_update, in call order. They are shared by the whole program,
// so SetUp empties them before each test.
std::vector<int> clicked;
std::vector<int> updated;

int record_click(int id, void *data)
{
    clicked.push_back(id);
    // The data pointer handed to r7f_process_menu_click arrives here. With answer = 7 the click
    // returns 7, which differs from the 0 of a click that ran nothing.
    return data ? *static_cast<int *>(data) : 1;
}

void record_update(ALLEGRO_MENU *, int id, void *)
{
    updated.push_back(id);
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_init());
        al_init_native_dialog_addon();
        menu = al_create_menu();
        ASSERT_NE(menu, nullptr);
        r7f_reset_menus();
        r7f_enable_menus(true);
        r7f_refresh_menus_needed = false;
        // Clears the slots by hand, so that a procedure left by an earlier test cannot answer for
        // an id this test has not given out.
        for (int i = 0; i < R7F_MAX_MENU_ITEMS; i++) {
            r7f_menu_proc[i] = nullptr;
            r7f_menu_update_proc[i] = nullptr;
        }
        clicked.clear();
        updated.clear();
    }

    void TearDown() override
    {
        al_destroy_menu(menu);
        r7f_reset_menus();
    }

    // Walks positions 0, -1, -2 and so on until the flags come back as -1, meaning no such item.
    // Separators are counted too, though they have no id to look up.
    int items() const
    {
        int count = 0;
        // A position of zero or below is an index: -i is item i.
        for (int i = 0; al_get_menu_item_flags(menu, -i) != -1; i++) {
            count++;
        }
        return count;
    }

    ALLEGRO_MENU *menu = nullptr;
};

TEST_F(MenuTest, IdsStartAtOneAndSeparatorsGetNone)
{
    EXPECT_EQ(r7f_add_menu_item(menu, "Open", 0, nullptr, record_click, nullptr), 1);
    EXPECT_EQ(r7f_add_menu_item(menu, nullptr, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(r7f_add_menu_item(menu, "Save", 0, nullptr, record_click, nullptr), 2);
    EXPECT_EQ(r7f_current_menu_id, 3);
    EXPECT_EQ(r7f_menu[2], menu);
    EXPECT_EQ(items(), 3);
}

TEST_F(MenuTest, The512thTitledItemIsRefusedButSeparatorsStillAppend)
{
    // Slot 0 is not handed out, so a table of 512 yields ids 1 to 511.
    for (int id = 1; id < R7F_MAX_MENU_ITEMS; id++) {
        ASSERT_EQ(r7f_add_menu_item(menu, "Item", 0, nullptr, nullptr, nullptr), id);
    }
    EXPECT_EQ(r7f_current_menu_id, 512);
    // Refused items and separators both return -1; the item count is what tells them apart.
    EXPECT_EQ(r7f_add_menu_item(menu, "One too many", 0, nullptr, record_click, nullptr), -1);
    EXPECT_EQ(items(), 511) << "nothing appended";
    EXPECT_EQ(r7f_add_menu_item(menu, nullptr, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(items(), 512) << "the separator is appended";
    r7f_reset_menus();
    EXPECT_EQ(r7f_add_menu_item(menu, "Again", 0, nullptr, nullptr, nullptr), 1);
}

struct ClickCase {
    const char *what;
    bool allowed;
    int id;
    int want_result;
    bool want_run;
};

TEST_F(MenuTest, ClicksRunProceduresOnlyWhenAllowedAndKnown)
{
    int answer = 7;
    ASSERT_EQ(r7f_add_menu_item(menu, "With proc", 0, nullptr, record_click, nullptr), 1);
    ASSERT_EQ(r7f_add_menu_item(menu, "Without proc", 0, nullptr, nullptr, nullptr), 2);
    // Two items exist, so 3 is the first id not given out. The ids -4 and 100000 would index
    // outside the table without a range check.
    const ClickCase cases[] = {
        {"allowed item", true, 1, 7, true},
        {"disabled menus", false, 1, 0, false},
        {"item without a procedure", true, 2, 0, false},
        {"id not given out", true, 3, 0, false},
        {"id zero", true, 0, 0, false},
        {"negative id", true, -4, 0, false},
        {"id beyond the table", true, 100000, 0, false},
    };
    for (const ClickCase &c : cases) {
        clicked.clear();
        // Set for every case, because the second one switches the menus off and the later ones
        // need them on again.
        r7f_enable_menus(c.allowed);
        EXPECT_EQ(r7f_menus_enabled(), c.allowed);
        EXPECT_EQ(r7f_process_menu_click(c.id, &answer), c.want_result) << c.what;
        EXPECT_EQ(clicked.size(), c.want_run ? 1u : 0u) << c.what;
    }
}

TEST_F(MenuTest, UpdatesRunOnlyWhenRequestedInIdOrder)
{
    r7f_add_menu_item(menu, "A", 0, nullptr, nullptr, record_update);
    r7f_add_menu_item(menu, "B", 0, nullptr, nullptr, nullptr);
    r7f_add_menu_item(menu, "C", 0, nullptr, nullptr, record_update);
    // SetUp cleared the request flag, so this also shows that adding items does not raise a
    // request.
    r7f_update_menus(nullptr);
    EXPECT_TRUE(updated.empty()) << "no request, no update";
    r7f_refresh_menus();
    r7f_update_menus(nullptr);
    // Item 2 has no update procedure and is passed over.
    EXPECT_EQ(updated, (std::vector<int>{1, 3}));
    EXPECT_FALSE(r7f_refresh_menus_needed);
    r7f_update_menus(nullptr);
    EXPECT_EQ(updated.size(), 2u) << "the request is used up";
}

TEST_F(MenuTest, FlagsChangeOnlyWhenTheyDifferBeyondTheCheckbox)
{
    r7f_add_menu_item(menu, "Check", ALLEGRO_MENU_ITEM_CHECKBOX, nullptr, nullptr, nullptr);
    r7f_set_menu_item_flags(menu, 1, ALLEGRO_MENU_ITEM_DISABLED);
    EXPECT_TRUE(al_get_menu_item_flags(menu, 1) & ALLEGRO_MENU_ITEM_DISABLED);
    r7f_set_menu_item_flags(menu, 1, 0);
    EXPECT_FALSE(al_get_menu_item_flags(menu, 1) & ALLEGRO_MENU_ITEM_DISABLED);
    // An unknown id and a null menu have no visible result to compare; the calls just have to
    // return.
    r7f_set_menu_item_flags(menu, 99, ALLEGRO_MENU_ITEM_DISABLED);
    r7f_set_menu_item_flags(nullptr, 1, 0);
}
} // namespace
