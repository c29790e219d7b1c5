// The menu-style GUI. Built twice: without GUI_TEST_WITH_DISPLAY the layout,
// hover, selection and activation logic runs headless through a driver of
// fixed sizes that records what it is asked to draw, and own-data copies are
// checked on memory bitmaps; with it the built-in Allegro driver measures and
// draws in a window, checked by pixels, including after a display loss.
#include "r7f/gui.h"

#include "r7f/r7f.h"
#include "r7f/resource.h"

#include "tests/support/r7f_test_env.h"
#include "tests/support/display.h"
#include "tests/support/pixels.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives the address of a typed pointer variable in the form the resource registry keys on. It is
// the variable's address and not its value, so it stays the same while the bitmap or font behind
// it is unloaded and loaded again.
template <typename T>
void **slot(T *&variable)
{
    return reinterpret_cast<void **>(&variable);
}

// Activations seen by the procedure.
struct Call {
    void *data;
    int index;
    R7F_GUI *gui;
};
// Shared by all tests in the program, so each fixture's SetUp clears it; otherwise the counts
// would carry over from one test to the next.
std::vector<Call> calls;

int record_call(void *data, int index, R7F_GUI *gui)
{
    calls.push_back({data, index, gui});
    return 0;
}

// Input as the event handler leaves it.
void rest_input()
{
    // The current position and the one the GUI remembers are reset together, so the first pass
    // sees a resting mouse until a test moves one of them.
    r7f_mouse_x = r7f_mouse_y = 0.0f;
    r7f_gui_mouse_x = r7f_gui_mouse_y = 0.0f;
    r7f_mouse_button[0] = false;
    r7f_gui_left_clicked = false;
    r7f_gui_hover_y = 0.0f;
    // Clears the release flags along with the active ones; a release left from an earlier test
    // could fire an element in the next.
    for (R7F_TOUCH &touch : r7f_touch) {
        touch = R7F_TOUCH();
    }
}

// Sets only the current position. Whether the next pass counts it as a move depends on how far it
// lies from r7f_gui_mouse_x and r7f_gui_mouse_y, which this leaves alone.
void mouse_to(float x, float y)
{
    r7f_mouse_x = x;
    r7f_mouse_y = y;
}

// The touch helpers have callers only in the headless build, hence the attribute.
[[maybe_unused]] void touch_down(int slot_index, float x, float y)
{
    r7f_touch[slot_index].active = true;
    r7f_touch[slot_index].x = x;
    r7f_touch[slot_index].y = y;
}

// Leaves x and y at the last touched point, because the pass that handles the release still has to
// find the element under it.
[[maybe_unused]] void touch_up(int slot_index)
{
    r7f_touch[slot_index].active = false;
    r7f_touch[slot_index].released = true;
}

// A PNG of a solid colour, for image elements.
std::string write_image(const fs::path &name, int w, int h, ALLEGRO_COLOR colour)
{
    ALLEGRO_STATE state;
    // The new-bitmap flags and the target outlive this function, so they are saved here. Without
    // the restore, bitmaps a test creates afterwards would be memory bitmaps too.
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP);
    // A memory bitmap needs no display, so the headless build can write its images as well.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *image = al_create_bitmap(w, h);
    al_set_target_bitmap(image);
    al_clear_to_color(colour);
    // Restored before the image is saved and destroyed, so that it is no longer the drawing target
    // when it goes.
    al_restore_state(&state);
    const bool saved = al_save_bitmap(name.c_str(), image);
    al_destroy_bitmap(image);
    EXPECT_TRUE(saved) << name;
    return name.string();
}

void start_allegro()
{
    // The core comes first because the add-ons build on it, and the font add-on comes before the
    // TTF one, which registers its loader there. Every SetUp that uses Allegro calls this again,
    // and repeating the calls is harmless.
    ASSERT_TRUE(al_init());
    ASSERT_TRUE(al_init_image_addon());
    ASSERT_TRUE(al_init_font_addon());
    ASSERT_TRUE(al_init_ttf_addon());
}

// Empties the resource registry, destroying what is still loaded.
void forget_resources()
{
    // Looks at entry 0 again on each turn, and the loop ends only because each turn takes an entry
    // out: either the variable's resource is destroyed, or, where that is refused, the entry alone
    // is removed.
    while (r7f_get_resource_count() > 0) {
        void **variable = r7f_get_resource(0)->ptr;
        if (!r7f_destroy_resource_variable(variable)) {
            r7f_remove_resource(0);
        }
    }
}

#ifndef GUI_TEST_WITH_DISPLAY

// Text elements are 10 pixels per character by 10, images 20 by 20.
float fixed_width(R7F_GUI_ELEMENT *element)
{
    // "Play" measures 4 * 10 = 40. The text must not be null here, so an element with a null text
    // can be added under this driver but not measured.
    return element->type == R7F_GUI_ELEMENT_TEXT ? 10.0f * static_cast<float>(std::strlen(element->text))
                                                 : 20.0f;
}

float fixed_height(R7F_GUI_ELEMENT *element)
{
    return element->type == R7F_GUI_ELEMENT_TEXT ? 10.0f : 20.0f;
}

// Kept in the order of the draw requests, so comparing it with a list checks the drawing order as
// well as the hover flags.
std::vector<std::pair<int, bool>> rendered;

void record_render(R7F_GUI *, int index, bool hovered)
{
    rendered.emplace_back(index, hovered);
}

// The members are filled by position: width, height, render. The first two have the same
// signature, so swapping them would still compile and only show up as wrong hover boxes.
R7F_GUI_DRIVER fixed_driver = {fixed_width, fixed_height, record_render};

// Runs without Allegro being started: everything the GUI measures or draws goes through
// fixed_driver, and the font and image variables only lend their addresses.
class Gui : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The driver is a global pointer, set before anything is measured and put back to the
        // built-in one in TearDown.
        r7f_set_gui_driver(&fixed_driver);
        rest_input();
        calls.clear();
        rendered.clear();
        // A nonzero offset that differs across and down makes a mix-up of element and screen
        // coordinates, or of x and y, change the results.
        gui = r7f_create_gui(100, 50);
        ASSERT_NE(gui, nullptr);
    }

    void TearDown() override
    {
        // A test that destroys the GUI itself must set gui to null, so that this call gets null
        // instead of a freed GUI.
        r7f_destroy_gui(gui);
        r7f_set_gui_driver(nullptr);
    }

    // The menu most tests use, at offset (100, 50):
    //   0 "Play"     left   x 100 ... 140, y 50 ... 60
    //   1 "Options"  centre x 265 ... 335, y 70 ... 80
    //   2 "Heading"  not selectable, x 100 ... 170, y 90 ... 100
    //   3 image      left   x 100 ... 120, y 150 ... 170
    void add_menu()
    {
        ASSERT_TRUE(r7f_add_gui_text_element(gui, record_call, "Play", &font, 0, 0, white, 0));
        // Centred on x = 100 + 200 = 300; seven characters are 70 wide, so the box runs from 300 -
        // 35 = 265 to 335.
        ASSERT_TRUE(
            r7f_add_gui_text_element(gui, record_call, "Options", &font, 200, 20, white, R7F_GUI_CENTRE));
        // It has a procedure although it cannot be selected, so a wrong activation would be
        // recorded in calls.
        ASSERT_TRUE(
            r7f_add_gui_text_element(gui, record_call, "Heading", &font, 0, 40, white, R7F_GUI_NO_SELECT));
        ASSERT_TRUE(r7f_add_gui_image_element(gui, record_call, &image, 0, 100, 0));
    }

    // One pass with the mouse moved to a point.
    int hover_at(float x, float y)
    {
        r7f_gui_mouse_x = x - 100.0f; // far enough to count as a move
        mouse_to(x, y);
        r7f_process_gui(gui, nullptr);
        // The index of the element under the point, or -1 when there is none.
        return gui->selected;
    }

    R7F_GUI *gui = nullptr;
    // Stays null in the headless tests. Elements keep the address of this variable, and
    // fixed_driver does not follow it.
    ALLEGRO_FONT *font = nullptr;
    ALLEGRO_BITMAP *image = nullptr;
    ALLEGRO_COLOR white = al_map_rgba_f(1, 1, 1, 1);
    // Only its address matters: the procedure must be handed back the pointer that was given to
    // the pass.
    int user_data = 0;
};

TEST_F(Gui, CreatedEmpty)
{
    EXPECT_EQ(gui->elements, 0);
    EXPECT_EQ(gui->offset_x, 100);
    EXPECT_EQ(gui->offset_y, 50);
    // -1 means no selection, since 0 is the index of the first element.
    EXPECT_EQ(gui->selected, -1);
    EXPECT_EQ(gui->hover_top, 0);
    EXPECT_EQ(gui->hover_bottom, 0);
    EXPECT_EQ(gui->hover_left, 0);
    EXPECT_EQ(gui->hover_right, 0);
    r7f_destroy_gui(nullptr);
}

TEST_F(Gui, ElementsAsAdded)
{
    const ALLEGRO_COLOR red = al_map_rgb(255, 0, 0);
    const char *text = "Play";
    ASSERT_TRUE(r7f_add_gui_text_element(gui, record_call, text, &font, 3, 4, red, R7F_GUI_SHADOW));
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 5, 6, R7F_GUI_CENTRE));
    ASSERT_EQ(gui->elements, 2);
    const R7F_GUI_ELEMENT &t = gui->element[0];
    EXPECT_EQ(t.type, R7F_GUI_ELEMENT_TEXT);
    // Compares the pointers and not the characters, so a copy with equal contents would fail.
    EXPECT_EQ(t.text, text) << "without own data the caller's text is used";
    // The element refers to the caller's font variable and not to the font itself; that is how it
    // picks up a font that is loaded again later.
    EXPECT_EQ(t.data, &font);
    EXPECT_EQ(t.color.r, red.r);
    EXPECT_EQ(t.flags, R7F_GUI_SHADOW);
    EXPECT_EQ(t.proc, record_call);
    EXPECT_EQ(t.description, nullptr);
    EXPECT_EQ(t.x, 3);
    EXPECT_EQ(t.y, 4);
    // An offset of 2 by 2 is in place from the start, before r7f_set_gui_shadow is called.
    EXPECT_EQ(t.shadow_x, 2);
    EXPECT_EQ(t.shadow_y, 2);
    const R7F_GUI_ELEMENT &i = gui->element[1];
    EXPECT_EQ(i.type, R7F_GUI_ELEMENT_IMAGE);
    EXPECT_EQ(i.data, &image);
    EXPECT_EQ(i.proc, nullptr);
    EXPECT_EQ(i.shadow_x, 2) << "images start with the same lift as texts";
    EXPECT_EQ(i.shadow_y, 2);

    // Applies to both elements already added, and fractions are cut towards zero: 2.9 gives 2 and
    // -1.7 gives -1, where rounding down would give -2.
    r7f_set_gui_shadow(gui, 2.9f, -1.7f);
    EXPECT_EQ(gui->element[0].shadow_x, 2);
    EXPECT_EQ(gui->element[0].shadow_y, -1);
    EXPECT_EQ(gui->element[1].shadow_x, 2);
    EXPECT_EQ(gui->element[1].shadow_y, -1);
}

TEST_F(Gui, FullGuiRefusesMore)
{
    for (int i = 0; i < R7F_MAX_GUI_ELEMENTS; i++) {
        ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, "x", &font, 0, i, white, R7F_GUI_OWN_DATA));
    }
    // Texts and images share one limit, so both kinds are refused once it is reached, and a
    // refused element leaves the count as it was.
    EXPECT_FALSE(r7f_add_gui_text_element(gui, nullptr, "x", &font, 0, 0, white, R7F_GUI_OWN_DATA));
    EXPECT_FALSE(r7f_add_gui_image_element(gui, nullptr, &image, 0, 0, 0));
    EXPECT_EQ(gui->elements, R7F_MAX_GUI_ELEMENTS);
    EXPECT_FALSE(r7f_add_gui_text_element(nullptr, nullptr, "x", &font, 0, 0, white, 0));
}

TEST_F(Gui, Descriptions)
{
    // With no element there is no last one, so the call reports failure.
    EXPECT_FALSE(r7f_describe_last_gui_element(gui, "nothing to describe"));
    char words[] = "Starts a game";
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, "Play", &font, 0, 0, white, 0));
    ASSERT_TRUE(r7f_describe_last_gui_element(gui, words));
    // A description follows the element's own-data flag: this element borrows the caller's buffer,
    // while the next one, added with R7F_GUI_OWN_DATA, gets a copy.
    EXPECT_EQ(gui->element[0].description, words);
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, "Quit", &font, 0, 20, white, R7F_GUI_OWN_DATA));
    ASSERT_TRUE(r7f_describe_last_gui_element(gui, words));
    ASSERT_TRUE(r7f_describe_last_gui_element(gui, words)); // the first copy is released
    // Both phrases are 13 characters long, so the new one fits the array exactly.
    std::strcpy(words, "Changed text!");
    EXPECT_STREQ(gui->element[1].description, "Starts a game");
    // Still the caller's buffer, which by now reads "Changed text!".
    EXPECT_EQ(gui->element[0].description, words);
    EXPECT_FALSE(r7f_describe_last_gui_element(nullptr, words));
}

TEST_F(Gui, OwnTextIsACopy)
{
    char text[] = "Play";
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, text, &font, 0, 0, white, R7F_GUI_OWN_DATA));
    // A null text is accepted with own data and stays null; there is nothing to copy.
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, nullptr, &font, 0, 0, white, R7F_GUI_OWN_DATA));
    // Overwrites the caller's four letters in place; an element that still pointed at them would
    // now read "Lost".
    std::strcpy(text, "Lost");
    EXPECT_STREQ(gui->element[0].text, "Play");
    EXPECT_NE(gui->element[0].text, text);
    EXPECT_EQ(gui->element[1].text, nullptr);
}

// Centring puts the middle of the elements' extent on the middle of the lines.
TEST_F(Gui, Centring)
{
    struct Case {
        const char *name;
        std::vector<int> text_tops; // text elements 10 high
        float top, bottom;
        int want;
    };
    // The offset is the middle of the lines, less half the extent, less the top of the extent. For
    // two rows the extent is 10 ... 60, so 100 - 25 - 10 = 65. For the odd one it is 0 ... 15, so
    // 50 - 7.5 = 42.5, cut to 42. An extent search that started from 0 would fail the rows at -40,
    // and one that started from 1000 the rows at 1200.
    const Case cases[] = {
        {"two rows", {10, 50}, 0, 200, 100 - 25 - 10},
        {"one row at the top", {0}, 100, 300, 200 - 5},
        {"odd extent truncates", {0, 5}, 0, 100, static_cast<int>(50 - 7.5f)},
        {"rows above the screen", {-40, -20}, 0, 100, 50 - 15 + 40},
        {"rows below 1000", {1200, 1220}, 0, 200, 100 - 15 - 1200},
    };
    for (const Case &c : cases) {
        // A new GUI for each case, because the extent takes in every element added so far.
        R7F_GUI *g = r7f_create_gui(0, 0);
        for (int y : c.text_tops) {
            ASSERT_TRUE(r7f_add_gui_text_element(g, nullptr, "Row", &font, 0, y, white, 0));
        }
        r7f_center_gui(g, c.top, c.bottom);
        EXPECT_EQ(g->offset_y, c.want) << c.name;
        r7f_destroy_gui(g);
    }
    r7f_center_gui(gui, 0, 480);
    EXPECT_EQ(gui->offset_y, 50) << "with no elements the offset stays";
}

TEST_F(Gui, HoverByMouse)
{
    add_menu();
    struct Case {
        float x, y;
        int want;
    };
    // Boxes include their left and top edges and exclude the right and bottom ones: x = 100 hits
    // "Play" and x = 140 misses it, y = 50 hits and y = 60 misses.
    const Case cases[] = {
        {100, 50, 0},     {139.9f, 59.9f, 0}, {140, 55, -1},      {99.9f, 55, -1},
        {120, 60, -1},    {265, 70, 1},       {334.9f, 79.9f, 1}, {335, 75, -1},
        {264.9f, 75, -1}, {120, 95, -1}, // the heading is never hovered
        {110, 160, 3},    {110, 170, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hover_at(c.x, c.y), c.want) << "pointer " << c.x << ", " << c.y;
        // The hover line takes the pointer's y on a miss as well, so hover-only elements can react
        // where nothing is selected.
        EXPECT_EQ(r7f_gui_hover_y, c.y);
        EXPECT_EQ(r7f_gui_mouse_x, c.x) << "the mouse position is remembered";
    }
    EXPECT_TRUE(calls.empty()) << "hovering activates nothing";
}

TEST_F(Gui, HoverMargins)
{
    add_menu();
    // Positive margins shrink the box from each side. "Play" goes from x 100 ... 140, y 50 ... 60
    // to x 105 ... 135, y 52 ... 58. "Options" is centred, so it keeps x 265 ... 335 and only
    // narrows to y 72 ... 78.
    gui->hover_left = 5;
    gui->hover_right = 5;
    gui->hover_top = 2;
    gui->hover_bottom = 2;
    struct Case {
        float x, y;
        int want;
    };
    const Case cases[] = {
        {100, 55, -1}, {105, 55, 0},    {134.9f, 55, 0}, {135, 55, -1}, {110, 51.9f, -1},
        {110, 52, 0},  {110, 57.9f, 0}, {110, 58, -1},   {265, 75, 1}, // a centred element keeps its full width
        {300, 71, -1},                                                 // but not its full height
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hover_at(c.x, c.y), c.want) << "pointer " << c.x << ", " << c.y;
    }
}

TEST_F(Gui, RestingMouseTakesNoPart)
{
    add_menu();
    ASSERT_EQ(hover_at(110, 55), 0);
    // If a resting mouse still took part, the next pass would pull the selection back to "Play",
    // which is under the pointer.
    r7f_select_next_gui_element(gui); // a key moved the selection to "Options"
    ASSERT_EQ(gui->selected, 1);
    // A click flag left over while the button is up; the pass has to clear it even though the
    // mouse did not move.
    r7f_gui_left_clicked = true;
    mouse_to(110.4f, 55.4f); // less than half a pixel
    r7f_process_gui(gui, nullptr);
    EXPECT_EQ(gui->selected, 1);
    // The top of "Options": offset 50 plus its y of 20.
    EXPECT_EQ(r7f_gui_hover_y, 70.0f) << "the hover line follows the selected element";
    EXPECT_FALSE(r7f_gui_left_clicked);
    // The move is 1.0 from the first position and 0.6 from the second, so it reaches half a pixel
    // whichever of them it is measured from. The point is inside "Play", so the mouse takes the
    // selection back.
    mouse_to(110.4f, 56.0f); // half a pixel counts
    r7f_process_gui(gui, nullptr);
    EXPECT_EQ(gui->selected, 0);
}

TEST_F(Gui, MouseClickActivatesOncePerPress)
{
    add_menu();
    // Selects "Options" before the press. The passes below then see a resting mouse, so the click
    // goes to the element already selected.
    hover_at(265, 75);
    r7f_touch[0].released = true;
    r7f_mouse_button[0] = true;
    // Only the first pass fires. r7f_gui_left_clicked then stays set while the button is held and
    // blocks the other three.
    for (int pass = 0; pass < 4; pass++) {
        r7f_process_gui(gui, &user_data);
    }
    ASSERT_EQ(calls.size(), 1u) << "held for four passes";
    EXPECT_EQ(calls[0].data, &user_data);
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_EQ(calls[0].gui, gui);
    EXPECT_FALSE(r7f_touch[0].released) << "the mouse slot's release is used up";
    EXPECT_TRUE(r7f_gui_left_clicked);

    r7f_mouse_button[0] = false;
    // This pass with the button up is what clears the flag; going straight to another press
    // without it would look like the same press held on.
    r7f_process_gui(gui, &user_data);
    EXPECT_FALSE(r7f_gui_left_clicked);
    r7f_mouse_button[0] = true;
    r7f_process_gui(gui, &user_data);
    EXPECT_EQ(calls.size(), 2u) << "a second press";

    // Pressing where nothing is selectable activates nothing.
    r7f_mouse_button[0] = false;
    r7f_process_gui(gui, &user_data);
    // The point lies inside "Heading", which cannot be selected, so the selection drops to -1 and
    // the press has no target.
    hover_at(120, 95);
    r7f_mouse_button[0] = true;
    r7f_process_gui(gui, &user_data);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Gui, TouchActivatesOnRelease)
{
    add_menu();
    // A touch selects what is under it at once, but the element fires on the release, unlike the
    // mouse, which fires on the press.
    touch_down(3, 110, 55);
    r7f_process_gui(gui, &user_data);
    r7f_process_gui(gui, &user_data);
    EXPECT_EQ(gui->selected, 0);
    EXPECT_TRUE(calls.empty()) << "nothing while the touch is down";
    touch_up(3);
    r7f_process_gui(gui, &user_data);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 0);
    // Handling the release also clears it; if it stayed set, the next pass would fire "Play"
    // again.
    EXPECT_FALSE(r7f_touch[3].released);
    r7f_process_gui(gui, &user_data);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(r7f_gui_left_clicked);
}

TEST_F(Gui, TouchOverridesTheMouse)
{
    add_menu();
    // Makes the mouse count as moved, from 0 to 265, so the touch has to win against a live
    // pointer and not just a resting one.
    r7f_gui_mouse_x = 0;
    mouse_to(265, 75);          // the mouse moved onto "Options"
    touch_down(9, 110, 160);    // while a finger is on the image
    r7f_touch[0].active = true; // the mouse slot is not a touch
    r7f_touch[0].x = 110;
    r7f_touch[0].y = 55;
    r7f_process_gui(gui, nullptr);
    EXPECT_EQ(gui->selected, 3);
    // The hover line comes from the touch too, and not from the mouse at y = 75.
    EXPECT_EQ(r7f_gui_hover_y, 160.0f);
    // Slot 2 is on "Play" and slot 9 is still down on the image, so the choice between them
    // decides the selection.
    touch_down(2, 110, 55); // the lowest slot wins
    r7f_process_gui(gui, nullptr);
    EXPECT_EQ(gui->selected, 0);
}

// A tap that hits nothing is used up: it neither pins the pointer to that
// spot nor fires an element placed there later.
TEST_F(Gui, TapOnNothingIsUsedUp)
{
    add_menu();
    touch_down(1, 400, 400);
    r7f_process_gui(gui, nullptr);
    touch_up(1);
    r7f_process_gui(gui, nullptr);
    EXPECT_EQ(gui->selected, -1);
    EXPECT_FALSE(r7f_touch[1].released);
    // Placed at 100 + 295 = 395 across and 50 + 345 = 395 down and 40 by 10 in size, so it covers
    // the point (400, 400) that was tapped before it existed.
    ASSERT_TRUE(r7f_add_gui_text_element(gui, record_call, "Late", &font, 295, 345, white, 0));
    EXPECT_EQ(hover_at(265, 75), 1) << "the mouse counts again";
    r7f_process_gui(gui, nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Gui, TouchRepeatFiresWhileDown)
{
    ASSERT_TRUE(
        r7f_add_gui_text_element(gui, record_call, "Faster", &font, 0, 0, white, R7F_GUI_TOUCH_REPEAT));
    ASSERT_TRUE(r7f_add_gui_text_element(gui, record_call, "Once", &font, 0, 20, white, 0));
    touch_down(4, 110, 55);
    for (int pass = 0; pass < 3; pass++) {
        r7f_process_gui(gui, nullptr);
    }
    EXPECT_EQ(calls.size(), 3u) << "one call per pass while down";
    // Repeated firing from a touch does not go through the mouse's click flag, which would
    // otherwise stop it after one call.
    EXPECT_FALSE(r7f_gui_left_clicked);
    touch_up(4);
    r7f_process_gui(gui, nullptr);
    EXPECT_EQ(calls.size(), 4u) << "and the release itself";

    calls.clear();
    // One pass with no touch down separates the two touches before the second element is tried.
    r7f_process_gui(gui, nullptr);
    // Inside "Once", which covers y 70 ... 80.
    touch_down(4, 110, 75);
    for (int pass = 0; pass < 3; pass++) {
        r7f_process_gui(gui, nullptr);
    }
    EXPECT_TRUE(calls.empty()) << "an element without repeat waits for the release";
}

TEST_F(Gui, KeysMoveTheSelection)
{
    add_menu(); // 0, 1 and 3 are selectable
    // From no selection the first step lands on 0; index 2 is skipped as not selectable, and after
    // 3 the search wraps round to 0.
    const int forward[] = {0, 1, 3, 0, 1};
    for (int want : forward) {
        r7f_select_next_gui_element(gui);
        EXPECT_EQ(gui->selected, want) << "next";
    }
    gui->selected = -1;
    // Going back from no selection starts at the last selectable element, and after 0 it wraps
    // round to 3.
    const int backward[] = {3, 1, 0, 3};
    for (int want : backward) {
        r7f_select_previous_gui_element(gui);
        EXPECT_EQ(gui->selected, want) << "previous";
    }

    r7f_activate_selected_gui_element(gui, &user_data);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 3);
    EXPECT_EQ(calls[0].data, &user_data);
    gui->selected = -1;
    r7f_activate_selected_gui_element(gui, &user_data);
    // There are only four elements, so 77 is out of range and must be ignored just like -1.
    gui->selected = 77;
    r7f_activate_selected_gui_element(gui, &user_data);
    EXPECT_EQ(calls.size(), 1u);
    r7f_activate_selected_gui_element(nullptr, &user_data);
}

TEST_F(Gui, NothingSelectable)
{
    // The search wraps round, so it has to end by itself when there is no element to find.
    r7f_select_next_gui_element(gui);
    EXPECT_EQ(gui->selected, -1) << "empty GUI";
    ASSERT_TRUE(r7f_add_gui_text_element(gui, record_call, "Title", &font, 0, 0, white, R7F_GUI_NO_SELECT));
    ASSERT_TRUE(r7f_add_gui_text_element(gui, record_call, "Note", &font, 0, 20, white, R7F_GUI_NO_SELECT));
    // Starts on an element that cannot be selected. A full round finds no other, and the selection
    // is dropped instead of staying where it was.
    gui->selected = 0;
    r7f_select_next_gui_element(gui);
    EXPECT_EQ(gui->selected, -1);
    r7f_select_previous_gui_element(gui);
    EXPECT_EQ(gui->selected, -1);
    r7f_activate_selected_gui_element(gui, nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Gui, RenderingOrderAndHoverOnly)
{
    add_menu();
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, "Hint", &font, 0, 0, white,
                                         R7F_GUI_HOVER_ONLY)); // band 50 ... 60
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, "Never", &font, 0, 0, white,
                                         R7F_GUI_HOVER_ONLY | R7F_GUI_NO_SELECT));
    gui->selected = 1;
    // Inside the band 50 ... 60 of both hover-only elements. "Hint" is drawn, but "Never", index
    // 5, is left out because it cannot be selected.
    r7f_gui_hover_y = 55;
    r7f_render_gui(gui);
    const std::vector<std::pair<int, bool>> with_hint = {
        {0, false}, {1, true}, {2, false}, {3, false}, {4, false}};
    // Elements are drawn in the order they were added, and only the selected one is flagged as
    // hovered.
    EXPECT_EQ(rendered, with_hint);

    rendered.clear();
    r7f_gui_hover_y = 60; // just below the band
    r7f_render_gui(gui);
    const std::vector<std::pair<int, bool>> without_hint = {{0, false}, {1, true}, {2, false}, {3, false}};
    EXPECT_EQ(rendered, without_hint);

    rendered.clear();
    // A direct call keeps to the same rules: index 5 exists but is hover-only and not selectable,
    // while -1 and 6 lie outside 0 ... 5.
    r7f_render_gui_element(gui, 5, true);
    r7f_render_gui_element(gui, -1, true);
    r7f_render_gui_element(gui, 6, true);
    EXPECT_TRUE(rendered.empty());
    r7f_render_gui(nullptr);
}

TEST_F(Gui, NullDriverSelectsTheBuiltInOne)
{
    // Null is not stored as it is: the current driver becomes the built-in one, so there is a
    // driver to call at any time.
    r7f_set_gui_driver(nullptr);
    EXPECT_EQ(r7f_gui_current_driver, &r7f_gui_allegro_driver);
    r7f_set_gui_driver(&fixed_driver);
    EXPECT_EQ(r7f_gui_current_driver, &fixed_driver);
}

// Own images on memory bitmaps: the clone is a managed resource of the GUI's
// own, released with it even when destroyed during a display halt.
class GuiOwnImages : public Gui {
protected:
    void SetUp() override
    {
        start_allegro();
        // A fatal failure inside the base SetUp returns only from that function; the wrapper stops
        // this one as well.
        ASSERT_NO_FATAL_FAILURE(Gui::SetUp());
        // A directory named after the running test keeps the tests' image files apart.
        dir = r7f_test::scratch->root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        png = write_image(dir / "tile.png", 20, 20, al_map_rgb(10, 200, 30));
    }

    void TearDown() override
    {
        // The GUI goes first because it releases its own clones. Emptying the registry before that
        // would destroy bitmaps the GUI still refers to.
        Gui::TearDown();
        gui = nullptr;
        forget_resources();
    }

    fs::path dir;
    std::string png;
};

TEST_F(GuiOwnImages, CloneIsReleasedWithTheGui)
{
    ASSERT_NE(r7f_load_resource(slot(image), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 0, 0, R7F_GUI_OWN_DATA));
    ASSERT_TRUE(r7f_describe_last_gui_element(gui, "a tile"));
    // Two entries: the caller's bitmap and the GUI's clone, each registered under its own
    // variable.
    EXPECT_EQ(r7f_get_resource_count(), 2);
    ASSERT_NE(gui->element[0].data, &image);
    // With own data the element still holds the address of a bitmap variable, now one that belongs
    // to the GUI, so drawing reads both kinds the same way.
    ALLEGRO_BITMAP *clone = *static_cast<ALLEGRO_BITMAP **>(gui->element[0].data);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, image);
    EXPECT_EQ(al_get_bitmap_width(clone), 20);

    r7f_destroy_gui(gui);
    gui = nullptr;
    EXPECT_EQ(r7f_get_resource_count(), 1);
    EXPECT_EQ(r7f_get_resource(0)->ptr, slot(image)) << "the caller's bitmap stays managed";
    EXPECT_NE(image, nullptr);
}

TEST_F(GuiOwnImages, GuiDestroyedWhileUnloaded)
{
    ASSERT_NE(r7f_load_resource(slot(image), R7F_RESOURCE_TYPE_BITMAP, png.c_str(), 0, 0, 0), nullptr);
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 0, 0, R7F_GUI_OWN_DATA));
    // Empties the bitmap variables but keeps their entries for the reload, so the GUI is destroyed
    // while its clone is not loaded.
    r7f_unload_resources();
    r7f_destroy_gui(gui);
    gui = nullptr;
    // The clone's entry must go even though there is no bitmap to free; otherwise the reload below
    // would write into a variable that went with the GUI.
    EXPECT_EQ(r7f_get_resource_count(), 1);
    r7f_reload_resources(); // writes only into the caller's variable
    EXPECT_NE(image, nullptr);
}

TEST_F(GuiOwnImages, OnlyManagedBitmapsCanBeOwned)
{
    // Loaded directly through Allegro, so the registry has no entry for this variable and the GUI
    // refuses to take a copy.
    image = al_load_bitmap(png.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(r7f_add_gui_image_element(gui, nullptr, &image, 0, 0, R7F_GUI_OWN_DATA));
    ALLEGRO_BITMAP *none = nullptr;
    EXPECT_FALSE(r7f_add_gui_image_element(gui, nullptr, &none, 0, 0, R7F_GUI_OWN_DATA));
    EXPECT_FALSE(r7f_add_gui_image_element(gui, nullptr, nullptr, 0, 0, R7F_GUI_OWN_DATA));
    // Failed adds leave nothing behind, neither an element nor, as checked next, a registry entry.
    EXPECT_EQ(gui->elements, 0);
    EXPECT_EQ(r7f_get_resource_count(), 0);
    // Freed by hand, because forget_resources only reaches bitmaps that are in the registry.
    al_destroy_bitmap(image);
    image = nullptr;
}

#else // GUI_TEST_WITH_DISPLAY

// SetUp asserts that this font loads, so every drawing test needs it at this path.
constexpr const char *DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One window for all drawing tests, created by the first SetUp that finds it null and kept for the
// later ones.
ALLEGRO_DISPLAY *display = nullptr;

// Colours and pixels as the shared test support reads them.
using Rgba = r7f_test::rgba;

const Rgba BLUE = {0, 0, 255, 255};
const Rgba WHITE = {255, 255, 255, 255};

bool is_shadow(const Rgba &c)
{
    // Half of 255 is 127.5, and the range leaves room for rounding either way. Softened glyph
    // edges let more blue through and are not counted.
    return c.r == 0 && c.g == 0 && c.b >= 126 && c.b <= 129; // half black over blue
}

// Bounding box of the pixels a test picks.
struct Box {
    // The start values lie beyond any pixel, so the first hit sets all four sides. With no hit,
    // right stays at -1, which empty() tests.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// The built-in driver drawing on a blue canvas, in a window.
class GuiDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_allegro();
        if (!display) {
            // The flags apply to displays created afterwards, so they have to be set before the
            // next line.
            al_set_new_display_flags(ALLEGRO_WINDOWED);
            display = al_create_display(320, 240);
            ASSERT_NE(display, nullptr) << "no display; is DISPLAY set?";
            r7f_test::pin_dri_drivers();
        }
        r7f_set_gui_driver(nullptr);
        rest_input();
        calls.clear();
        dir = r7f_test::scratch->root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        const std::string square = write_image(dir / "square.png", 4, 4, al_map_rgb(255, 255, 255));
        ASSERT_NE(r7f_load_resource(slot(image), R7F_RESOURCE_TYPE_BITMAP, square.c_str(), 0, 0, 0), nullptr);
        ASSERT_NE(r7f_load_resource(slot(font), R7F_RESOURCE_TYPE_FONT, DEJAVU, 20, 0, 0), nullptr);
        gui = r7f_create_gui(0, 0);
        ASSERT_NE(gui, nullptr);
        // The size 200 by 100 is repeated in render, at and box_of; all of them have to change
        // together.
        canvas = al_create_bitmap(200, 100);
        ASSERT_NE(canvas, nullptr);
    }

    void TearDown() override
    {
        r7f_destroy_gui(gui);
        al_destroy_bitmap(canvas);
        forget_resources();
    }

    // Renders the GUI on the cleared canvas and reads it back.
    void render()
    {
        ALLEGRO_STATE state;
        // The target is put back before the canvas is read, so rendering does not change where
        // later drawing goes.
        al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
        al_set_target_bitmap(canvas);
        al_clear_to_color(al_map_rgb(0, 0, 255));
        r7f_render_gui(gui);
        al_restore_state(&state);
        ALLEGRO_LOCKED_REGION *lock =
            al_lock_bitmap(canvas, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
        ASSERT_NE(lock, nullptr);
        pixels.assign(200 * 100, Rgba());
        for (int y = 0; y < 100; y++) {
            // Rows are found through the pitch, which need not be 200 * 4 and can be negative when
            // the bitmap is stored bottom up.
            const auto *row = static_cast<const unsigned char *>(lock->data) + y * lock->pitch;
            for (int x = 0; x < 200; x++) {
                // ABGR_8888 has red in its lowest byte, so on a little-endian machine the bytes
                // come in the order red, green, blue, alpha.
                pixels[static_cast<size_t>(y * 200 + x)] = {row[x * 4], row[x * 4 + 1], row[x * 4 + 2],
                                                            row[x * 4 + 3]};
            }
        }
        al_unlock_bitmap(canvas);
    }

    // Reads the picture of the last render. There is no range check: x must be 0 ... 199 and y 0
    // ... 99.
    Rgba at(int x, int y) const { return pixels[static_cast<size_t>(y * 200 + x)]; }

    template <typename Pick>
    Box box_of(Pick pick) const
    {
        Box box;
        for (int y = 0; y < 100; y++) {
            for (int x = 0; x < 200; x++) {
                if (pick(at(x, y))) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        }
        return box;
    }

    fs::path dir;
    ALLEGRO_BITMAP *image = nullptr;
    ALLEGRO_FONT *font = nullptr;
    ALLEGRO_BITMAP *canvas = nullptr;
    R7F_GUI *gui = nullptr;
    std::vector<Rgba> pixels;
};

TEST_F(GuiDrawing, BuiltInMeasures)
{
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, "Vantle", &font, 0, 0, al_map_rgb(255, 0, 0), 0));
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 0, 0, 0));
    R7F_GUI_DRIVER &d = r7f_gui_allegro_driver;
    EXPECT_EQ(d.element_width(&gui->element[0]), static_cast<float>(al_get_text_width(font, "Vantle")));
    EXPECT_EQ(d.element_height(&gui->element[0]), static_cast<float>(al_get_font_line_height(font)));
    EXPECT_EQ(d.element_width(&gui->element[1]), 4.0f);
    EXPECT_EQ(d.element_height(&gui->element[1]), 4.0f);
    // Works on a copy so that the GUI's own element keeps its type. A type that is neither text
    // nor image measures 0 by 0.
    R7F_GUI_ELEMENT other = gui->element[1];
    other.type = 7;
    EXPECT_EQ(d.element_width(&other), 0.0f);
    EXPECT_EQ(d.element_height(&other), 0.0f);
}

// An image with a shadow: the shadow at the element's place, the image
// lifted up and left by the shadow offset, twice as far while hovered.
TEST_F(GuiDrawing, ImageShadowAndLift)
{
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 20, 20, R7F_GUI_SHADOW));
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 60, 20, R7F_GUI_CENTRE));
    struct Case {
        const char *name;
        int selected;
        int lift;
    };
    // The lift is the shadow offset of 2, doubled to 4 for the selected element. The 4 by 4 image
    // at 20 therefore covers 18 ... 21 at rest and 16 ... 19 when hovered.
    const Case cases[] = {{"resting", -1, 2}, {"hovered", 0, 4}};
    for (const Case &c : cases) {
        gui->selected = c.selected;
        render();
        const Box white = box_of([](const Rgba &p) { return p == WHITE; });
        const Box shadow = box_of(is_shadow);
        // The shadowed image and the centred one, which has no shadow.
        EXPECT_EQ(at(20 - c.lift, 20 - c.lift), WHITE) << c.name;
        EXPECT_EQ(at(23 - c.lift, 23 - c.lift), WHITE) << c.name;
        EXPECT_TRUE(is_shadow(at(24 - c.lift, 24 - c.lift)))
            << c.name << ": " << at(24 - c.lift, 24 - c.lift);
        EXPECT_TRUE(is_shadow(at(23, 23))) << c.name << ": " << at(23, 23);
        // At rest the image hides the shadow's upper left part, 20 ... 21, but the strips at 22
        // ... 23 still reach back to 20 on both axes, so the bounding box is the full 20 ... 23 in
        // both cases.
        EXPECT_EQ(shadow.left, 20) << c.name;
        EXPECT_EQ(shadow.top, 20) << c.name;
        EXPECT_EQ(shadow.right, 23) << c.name;
        EXPECT_EQ(shadow.bottom, 23) << c.name;
        // Centred across, with its top at y: (60 - 2, 20), lifted by 2.
        EXPECT_EQ(at(56, 18), WHITE) << c.name;
        // The last pixel of the centred image, which covers x 56 ... 59 and y 18 ... 21; the next
        // ones right and below are background. It is not the selected element, so its lift stays
        // at 2 in both cases.
        EXPECT_EQ(at(59, 21), WHITE) << c.name;
        EXPECT_EQ(at(60, 21), BLUE) << c.name;
        EXPECT_EQ(at(59, 22), BLUE) << c.name;
        EXPECT_EQ(white.right, 59) << c.name;
    }
    // With no offset, twice zero is still zero: the hovered image lies exactly on its shadow.
    r7f_set_gui_shadow(gui, 0, 0);
    gui->selected = 0;
    render();
    EXPECT_EQ(at(20, 20), WHITE) << "no lift";
    EXPECT_EQ(box_of(is_shadow).right, -1) << "the image covers its shadow";
}

TEST_F(GuiDrawing, TextShadowAndLift)
{
    ASSERT_TRUE(
        r7f_add_gui_text_element(gui, nullptr, "H", &font, 40, 30, al_map_rgb(255, 0, 0), R7F_GUI_SHADOW));
    // Accepts the solid part of the red glyph; pixels blended far towards the blue background have
    // too little red.
    auto red = [](const Rgba &p) { return p.r > 200 && p.g < 40; };
    gui->selected = -1;
    render();
    const Box resting = box_of(red);
    const Box shadow = box_of(is_shadow);
    ASSERT_FALSE(resting.empty());
    ASSERT_FALSE(shadow.empty());
    // The glyph is drawn 2 up and left of its shadow, so the same shape ends 2 pixels earlier on
    // each axis.
    EXPECT_EQ(shadow.right - resting.right, 2) << "the shadow shows right of the text";
    EXPECT_EQ(shadow.bottom - resting.bottom, 2) << "and below it";
    gui->selected = 0;
    render();
    const Box hovered = box_of(red);
    // The lift grows from 2 to 4, which moves the text 2 more pixels up and left.
    EXPECT_EQ(hovered.left, resting.left - 2);
    EXPECT_EQ(hovered.top, resting.top - 2);
    EXPECT_EQ(box_of(is_shadow).right, shadow.right) << "the shadow stays where it was";

    // Centred text straddles x.
    gui->element[0].flags = R7F_GUI_CENTRE;
    gui->selected = -1;
    render();
    const Box centred = box_of(red);
    const int w = al_get_text_width(font, "H");
    // Centred on 40 and lifted by 2. The tolerance covers the gap between the start of the text
    // and the glyph's first solid pixel.
    EXPECT_NEAR(centred.left, 40 - 2 - w / 2, 2);
    EXPECT_TRUE(box_of(is_shadow).empty()) << "no shadow without the flag";
}

TEST_F(GuiDrawing, HoverOnlyFollowsTheHoverLine)
{
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 20, 60, R7F_GUI_HOVER_ONLY));
    ASSERT_TRUE(
        r7f_add_gui_image_element(gui, nullptr, &image, 40, 60, R7F_GUI_HOVER_ONLY | R7F_GUI_NO_SELECT));
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, "H", &font, 60, 60, al_map_rgb(255, 0, 0),
                                         R7F_GUI_HOVER_ONLY));
    struct Case {
        float hover_y;
        bool shown;
    };
    // The image is 4 high at y = 60, so its band is 60 up to but not including 64. The band
    // ignores the lift, which is why the pixels below are checked at 58 while the line is compared
    // with 60.
    const Case cases[] = {{59.9f, false}, {60, true}, {63.9f, true}, {64, false}};
    for (const Case &c : cases) {
        r7f_gui_hover_y = c.hover_y;
        render();
        EXPECT_EQ(at(18, 58) == WHITE, c.shown) << "hover line " << c.hover_y;
        EXPECT_EQ(at(38, 58), BLUE) << "a hover-only element that cannot be selected never shows";
    }
    // The text's band is its line height.
    r7f_gui_hover_y = 60.0f + static_cast<float>(al_get_font_line_height(font)) - 1.0f;
    render();
    EXPECT_FALSE(box_of([](const Rgba &p) { return p.r > 200 && p.g < 40; }).empty());
}

TEST_F(GuiDrawing, MouseHoverAndClickWithTheBuiltInDriver)
{
    ASSERT_TRUE(r7f_add_gui_text_element(gui, record_call, "Play", &font, 100, 10, al_map_rgb(255, 0, 0),
                                         R7F_GUI_CENTRE));
    ASSERT_TRUE(r7f_add_gui_image_element(gui, record_call, &image, 10, 50, 0));
    r7f_center_gui(gui, 0, 100);
    // From the top of the text at 10 to the bottom of the image at 54 is 44, which gives an offset
    // of 50 - 22 - 10 = 18. This holds while the text's own bottom edge stays above 54.
    const int extent = 50 + 4 - 10;
    EXPECT_EQ(gui->offset_y, static_cast<int>(50.0f - extent / 2.0f - 10.0f));
    const float line = static_cast<float>(al_get_font_line_height(font));
    // The last row inside the text's box, so the hover height must be the full line height.
    mouse_to(100, 10.0f + gui->offset_y + line - 1);
    r7f_process_gui(gui, nullptr);
    EXPECT_EQ(gui->selected, 0);
    // Image columns 10 ... 13 and rows 68 ... 71 after the offset of 18, so (13, 71) is its last
    // pixel.
    mouse_to(13, 53.0f + gui->offset_y);
    // Move and press arrive in the same pass. The hover is settled first, so the click goes to the
    // image and not to the text selected before.
    r7f_mouse_button[0] = true;
    r7f_process_gui(gui, nullptr);
    EXPECT_EQ(gui->selected, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 1);
}

// The GUI draws through the caller's variables, so after a display loss it
// draws the reloaded font and bitmap, and its own clone is reloaded too.
TEST_F(GuiDrawing, DrawsReloadedResources)
{
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 20, 20, R7F_GUI_SHADOW));
    ASSERT_TRUE(r7f_add_gui_image_element(gui, nullptr, &image, 40, 20, R7F_GUI_OWN_DATA));
    ASSERT_TRUE(r7f_add_gui_text_element(gui, nullptr, "H", &font, 100, 30, al_map_rgb(255, 0, 0),
                                         R7F_GUI_SHADOW | R7F_GUI_OWN_DATA));
    // The bitmap, the font and the image clone. Own data on the text element copies only its
    // string; the font is still the caller's and adds no entry.
    ASSERT_EQ(r7f_get_resource_count(), 3);
    render();
    // A copy, since every render overwrites pixels.
    const std::vector<Rgba> before = pixels;

    // Halt, then resume, as the event handler does.
    r7f_unload_resources();
    ASSERT_EQ(image, nullptr);
    ASSERT_EQ(font, nullptr);
    // The elements now lead to null bitmaps and a null font, and rendering has to skip them
    // instead of passing them to Allegro.
    render();
    EXPECT_EQ(at(18, 18), BLUE) << "nothing drawn while unloaded";
    EXPECT_EQ(at(38, 18), BLUE);
    r7f_reload_resources();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(font, nullptr);
    render();
    // Compared as a whole inside EXPECT_TRUE, so a difference is reported without printing all
    // 20000 pixels.
    EXPECT_TRUE(pixels == before) << "the same picture after the reload";
    // The clone is drawn again at 40 - 2 = 38, which shows that the GUI's own variable was
    // refilled as well as the caller's.
    EXPECT_EQ(at(38, 18), WHITE);
}

#endif // GUI_TEST_WITH_DISPLAY

} // namespace
