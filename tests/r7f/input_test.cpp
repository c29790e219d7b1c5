// The default event handler and the input queries, fed with events built in
// the test: keyboard, key buffer, mouse, touch slots, timer ticks, drawing
// halts, the deferred call and the drawing-state stack.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "r7f/r7f.h"
#include "r7f/view.h"

namespace {
// Builds Allegro events by hand and passes them straight to the handler, then checks the global
// input state that the handler and the query functions share. The key buffer, held keys, touch
// slots, mouse buttons, hooks and redraw flag are process-wide, so SetUp puts them in a known
// state before each test and TearDown detaches the hooks afterwards. Globals that SetUp leaves
// alone, such as the mouse counters, the quit flag and the joystick slots, have to be set and put
// back by the test that uses them.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, since the tests call Allegro
        // functions directly.
        ASSERT_TRUE(al_init());
        r7f_clear_keys();
        std::memset(r7f_key, 0, sizeof(r7f_key));
        std::memset(r7f_touch, 0, sizeof(r7f_touch));
        std::memset(r7f_mouse_button, 0, sizeof(r7f_mouse_button));
        r7f_mouse_moved = false;
        r7f_logic_proc = nullptr;
        r7f_event_handler_proc = nullptr;
        r7f_need_redraw = false;
        r7f_halted = 0;
    }

    void TearDown() override
    {
        r7f_logic_proc = nullptr;
        r7f_event_handler_proc = nullptr;
        // The deferred-call test leaves a call waiting whose data points at one of its own locals.
        // Clearing the procedure frees the slot before a later test can queue into it or run it.
        r7f_queued_call_proc = nullptr;
    }

    // Calls the handler synchronously without a queue, so effects are visible as soon as this
    // returns. The event is a copy local to the call, so its address is good only until then.
    static void send(ALLEGRO_EVENT event) { r7f_event_handler(&event); }

    // The repeat flag matters only for key-character events here: it separates a first press from
    // auto-repeat. A character of 0 is the default for down and up events, which type nothing.
    static ALLEGRO_EVENT key_event(ALLEGRO_EVENT_TYPE type, int keycode, int character = 0,
                                   bool repeat = false)
    {
        ALLEGRO_EVENT event{};
        event.type = type;
        event.keyboard.keycode = keycode;
        event.keyboard.unichar = character;
        event.keyboard.repeat = repeat;
        return event;
    }

    // Button numbers count from 1, as Allegro reports them, so button 1 is checked at index 0 of
    // the button table. The default 0 suits events that concern no button.
    static ALLEGRO_EVENT mouse_event(ALLEGRO_EVENT_TYPE type, int x, int y, int z = 0, unsigned button = 0)
    {
        ALLEGRO_EVENT event{};
        event.type = type;
        event.mouse.x = x;
        event.mouse.y = y;
        event.mouse.z = z;
        event.mouse.button = button;
        return event;
    }

    static ALLEGRO_EVENT touch_event(ALLEGRO_EVENT_TYPE type, int id, float x, float y, bool primary = false)
    {
        ALLEGRO_EVENT event{};
        event.type = type;
        event.touch.id = id;
        event.touch.x = x;
        event.touch.y = y;
        event.touch.primary = primary;
        return event;
    }

    // Drains the buffer until a read answers 0, so it leaves the buffer empty and cannot see past
    // a stored 0. Each character is narrowed to char, which limits it to ASCII text.
    static std::string read_all(int flags)
    {
        std::string text;
        for (int c = r7f_read_key(flags); c != 0; c = r7f_read_key(flags)) {
            text += static_cast<char>(c);
        }
        return text;
    }
};

TEST_F(InputTest, TypedCharactersComeOutInTheOrderTyped)
{
    // Two characters typed between two logic ticks.
    send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_A, 'a'));
    send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_B, 'b'));
    EXPECT_TRUE(r7f_key_pressed());
    EXPECT_EQ(r7f_read_key(0), 'a');
    EXPECT_EQ(r7f_read_key(0), 'b');
    EXPECT_EQ(r7f_read_key(0), 0);
    EXPECT_FALSE(r7f_key_pressed());
}

// Reads and adds in any interleaving: what comes out is what went in, in
// the same order, and an empty buffer answers 0.
TEST_F(InputTest, ReadsAndAddsInterleavedKeepTheTypedOrder)
{
    struct Step {
        const char *add; // characters appended before the reads
        int reads;
        const char *want; // what those reads return, '0' for none
    };
    // Leftovers carry from row to row. "wo" with one read leaves "o"; adding "rl" and reading
    // twice gives "or" and leaves "l"; adding "d" and reading three times gives "ld" and then 0
    // for the empty buffer. "maxim" leaves "xim", so the last row reads "xim!" and one more 0.
    const Step steps[] = {
        {"wo", 1, "w"}, {"rl", 2, "or"}, {"", 0, ""}, {"d", 3, "ld0"}, {"maxim", 2, "ma"}, {"!", 5, "xim!0"},
    };
    for (const Step &step : steps) {
        for (const char *p = step.add; *p; p++) {
            send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_A, *p));
        }
        std::string got;
        for (int i = 0; i < step.reads; i++) {
            int c = r7f_read_key(0);
            got += c ? static_cast<char>(c) : '0';
        }
        EXPECT_EQ(got, std::string(step.want)) << "after adding \"" << step.add << "\"";
    }
    EXPECT_FALSE(r7f_key_pressed());
}

struct ReadCase {
    int flags;
    const char *typed;
    const char *want;
};

TEST_F(InputTest, ReadFlagsChangeTheCaseOfLettersOnly)
{
    // With both flags set, lower case wins: "AbC" comes out as "abc". The last row holds the ASCII
    // neighbours of the letter ranges, '@' and '[' around A-Z and '`' and '{' around a-z, which
    // catch a range check that is off by one.
    const ReadCase cases[] = {
        {0, "aZ1!", "aZ1!"},
        {R7F_READ_KEY_LOWER, "aZ1!", "az1!"},
        {R7F_READ_KEY_UPPER, "aZ1!", "AZ1!"},
        {R7F_READ_KEY_LOWER | R7F_READ_KEY_UPPER, "AbC", "abc"},
        {R7F_READ_KEY_UPPER, "[`{@", "[`{@"},
    };
    for (const ReadCase &c : cases) {
        r7f_clear_keys();
        for (const char *p = c.typed; *p; p++) {
            ASSERT_TRUE(r7f_add_key(*p));
        }
        EXPECT_EQ(read_all(c.flags), std::string(c.want)) << "flags " << c.flags << " typed " << c.typed;
    }
    r7f_clear_keys();
    // Read back as an int rather than through read_all, whose narrowing to char could turn 0xE9
    // negative.
    ASSERT_TRUE(r7f_add_key(0xE9));
    EXPECT_EQ(r7f_read_key(R7F_READ_KEY_UPPER), 0xE9) << "non-ASCII letters are left as typed";
}

TEST_F(InputTest, AFullBufferHolds256CharactersAndReadsBackOldestFirst)
{
    // The values 1000 to 1255 are distinct and nonzero, so a lost, repeated or reordered entry
    // shows up and none can be mistaken for the 0 of an empty buffer.
    for (int i = 0; i < R7F_KEY_BUFFER_SIZE; i++) {
        ASSERT_TRUE(r7f_add_key(1000 + i)) << "character " << i;
    }
    EXPECT_FALSE(r7f_add_key('x'));
    // The same refusal has to hold for a character arriving through the handler, not just for a
    // direct add.
    send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_Y, 'y'));
    EXPECT_EQ(r7f_key_buffer_keys, R7F_KEY_BUFFER_SIZE) << "the 257th character is refused";
    for (int i = 0; i < R7F_KEY_BUFFER_SIZE; i++) {
        ASSERT_EQ(r7f_read_key(0), 1000 + i) << "read " << i;
    }
    EXPECT_EQ(r7f_read_key(0), 0) << "nothing past the 256th came in";

    // Room made by one read takes exactly one more character, at the end.
    for (int i = 0; i < R7F_KEY_BUFFER_SIZE; i++) {
        ASSERT_TRUE(r7f_add_key(1000 + i));
    }
    EXPECT_EQ(r7f_read_key(0), 1000);
    EXPECT_TRUE(r7f_add_key('z'));
    EXPECT_FALSE(r7f_add_key('x'));
    std::vector<int> rest;
    for (int c = r7f_read_key(0); c != 0; c = r7f_read_key(0)) {
        rest.push_back(c);
    }
    // 1000 was read out and 'z' took its place, so the remaining 256 entries are 1001 to 1255
    // followed by 'z'. 'x' was refused and must not appear.
    ASSERT_EQ(rest.size(), static_cast<size_t>(R7F_KEY_BUFFER_SIZE));
    EXPECT_EQ(rest.front(), 1001);
    EXPECT_EQ(rest.back(), 'z');

    ASSERT_TRUE(r7f_add_key('q'));
    r7f_clear_keys();
    EXPECT_FALSE(r7f_key_pressed());
    EXPECT_EQ(r7f_read_key(0), 0);
}

TEST_F(InputTest, HeldKeysFollowDownUpAndAutoRepeat)
{
    send(key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_LEFT));
    EXPECT_TRUE(r7f_key[ALLEGRO_KEY_LEFT]);
    send(key_event(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_LEFT));
    EXPECT_FALSE(r7f_key[ALLEGRO_KEY_LEFT]);

    send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_LEFT, -1, false));
    EXPECT_FALSE(r7f_key[ALLEGRO_KEY_LEFT]) << "a first key-character event does not hold the key";
    send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_LEFT, -1, true));
    EXPECT_TRUE(r7f_key[ALLEGRO_KEY_LEFT]) << "auto-repeat holds the key again";
    EXPECT_FALSE(r7f_key_pressed()) << "character -1 is not typed";

    // Cleared first so that the entry can only become true through the repeat event below. That
    // one event must both hold the key and type its character.
    r7f_key[ALLEGRO_KEY_Q] = false;
    send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_Q, 'q', true));
    EXPECT_TRUE(r7f_key[ALLEGRO_KEY_Q]);
    EXPECT_EQ(r7f_read_key(0), 'q');
}

TEST_F(InputTest, KeyCodesOutsideTheTableAreIgnored)
{
    // ALLEGRO_KEY_MAX is one past the last key code, so it is the smallest code that must be
    // turned away. Negative codes need their own check at the other end.
    send(key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_MAX));
    send(key_event(ALLEGRO_EVENT_KEY_DOWN, -5));
    send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_MAX + 10, 'z', true));
    EXPECT_EQ(r7f_read_key(0), 'z') << "the character still counts";
}

TEST_F(InputTest, MouseButtonsDriveTouchSlotZero)
{
    // Button 1 doubles as a finger: pressing it activates slot 0 as the primary touch at the
    // pointer position, so code that reads only touches also sees the mouse.
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 30, 40, 2, 1));
    EXPECT_TRUE(r7f_mouse_button[0]);
    EXPECT_TRUE(r7f_touch[0].active);
    EXPECT_TRUE(r7f_touch[0].primary);
    EXPECT_EQ(r7f_real_mouse_x, 30);
    EXPECT_EQ(r7f_mouse_z, 2);
    EXPECT_EQ(r7f_touch[0].real_y, 40.0f);

    send(mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 50, 60, 3));
    EXPECT_EQ(r7f_touch[0].real_x, 50.0f) << "an active slot follows the pointer";
    EXPECT_TRUE(r7f_mouse_moved);

    // The release carries its own position, 55, and the slot has to take it before going inactive,
    // because later pointer movement no longer reaches the slot.
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 55, 65, 3, 1));
    EXPECT_FALSE(r7f_mouse_button[0]);
    EXPECT_FALSE(r7f_touch[0].active);
    EXPECT_TRUE(r7f_touch[0].released);
    EXPECT_EQ(r7f_touch[0].real_x, 55.0f);

    send(mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 70, 80, 3));
    EXPECT_EQ(r7f_touch[0].real_x, 55.0f) << "an inactive slot stays where the button went up";
    EXPECT_TRUE(r7f_touch[0].released) << "released stays until the slots are cleared";
    r7f_clear_touch_data();
    EXPECT_FALSE(r7f_touch[0].released);

    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 1, 1, 0, 3));
    EXPECT_TRUE(r7f_mouse_button[2]);
    // Numbers are stored one lower, so 0 would land at index -1 and 17 at index 16, both outside
    // the 16 entries. Index 15 is the last real entry and must stay untouched.
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 1, 1, 0, 0));
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 1, 1, 0, 17));
    EXPECT_FALSE(r7f_mouse_button[15]) << "button numbers outside 1-16 have no entry";
}

TEST_F(InputTest, PointerEnteringLeavingAndWarping)
{
    send(mouse_event(ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY, 0, 0));
    EXPECT_TRUE(r7f_mouse_hidden);
    send(mouse_event(ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY, 0, 0));
    EXPECT_FALSE(r7f_mouse_hidden);
    // Given a value different from the 4 in the warp event, so an overwrite would be noticed.
    r7f_mouse_z = 9;
    send(mouse_event(ALLEGRO_EVENT_MOUSE_WARPED, 12, 13, 4));
    EXPECT_EQ(r7f_real_mouse_x, 12);
    EXPECT_EQ(r7f_real_mouse_y, 13);
    EXPECT_EQ(r7f_mouse_z, 9) << "a warp leaves the wheel alone";
    EXPECT_FALSE(r7f_mouse_moved) << "a warp is not a movement";
}

TEST_F(InputTest, MickeysReportPreviousMinusCurrent)
{
    // These hold the position at the last query, and SetUp does not reset them. Starting from zero
    // makes the expected differences below exact.
    r7f_mouse_dx = r7f_mouse_dy = r7f_mouse_dz = 0;
    int dx = 99, dy = 99, dz = 99;
    EXPECT_FALSE(r7f_get_mouse_mickeys(&dx, &dy, &dz)) << "no movement yet";
    // When nothing has moved, the outputs are left as the caller set them, so a caller must look
    // at the return value before using them.
    EXPECT_EQ(dx, 99);

    r7f_mouse_moved = true;
    r7f_mouse_x = 10.7f;
    r7f_mouse_y = -3.9f;
    r7f_mouse_z = 2;
    EXPECT_TRUE(r7f_get_mouse_mickeys(&dx, &dy, &dz));
    // Positions are truncated toward zero before subtracting: 0 - 10 = -10 for x, and 0 - (-3) = 3
    // for y, where rounding down would have given 4.
    EXPECT_EQ(dx, -10);
    EXPECT_EQ(dy, 3);
    EXPECT_EQ(dz, -2);
    EXPECT_FALSE(r7f_mouse_moved);

    r7f_mouse_moved = true;
    r7f_mouse_x = 4.0f;
    EXPECT_TRUE(r7f_get_mouse_mickeys(&dx, nullptr, nullptr));
    // The previous query stored x as 10, so moving to 4 gives 10 - 4 = 6, and 4 becomes the new
    // reference.
    EXPECT_EQ(dx, 6);
    EXPECT_EQ(r7f_mouse_dx, 4);
    EXPECT_EQ(r7f_mouse_dy, -3) << "y untouched when not asked for";
}

struct TouchCase {
    int id;
    int slot; // -1: no slot
};

TEST_F(InputTest, TouchIdsMapToSlotsAboveTheMouse)
{
    // A touch id goes to slot id + 1, since slot 0 belongs to the mouse. Id 62 takes slot 63, the
    // last one, and 63 would run past it. Id -1 would work out to slot 0 and must be refused, or
    // it would overwrite the mouse.
    const TouchCase cases[] = {{0, 1}, {5, 6}, {62, 63}, {63, -1}, {-1, -1}, {1000, -1}};
    for (const TouchCase &c : cases) {
        std::memset(r7f_touch, 0, sizeof(r7f_touch));
        send(touch_event(ALLEGRO_EVENT_TOUCH_BEGIN, c.id, 11, 22, true));
        int active = 0;
        for (int i = 0; i < R7F_MAX_TOUCHES; i++) {
            if (r7f_touch[i].active) {
                active++;
                EXPECT_EQ(i, c.slot) << "id " << c.id;
            }
        }
        // The check inside the loop fails for a touch in a wrong slot but says nothing when no
        // slot became active; the count covers that case.
        EXPECT_EQ(active, c.slot < 0 ? 0 : 1) << "id " << c.id;
    }

    std::memset(r7f_touch, 0, sizeof(r7f_touch));
    send(touch_event(ALLEGRO_EVENT_TOUCH_BEGIN, 2, 1, 2, false));
    send(touch_event(ALLEGRO_EVENT_TOUCH_MOVE, 2, 3, 4));
    EXPECT_TRUE(r7f_touch[3].active);
    EXPECT_FALSE(r7f_touch[3].primary);
    EXPECT_EQ(r7f_touch[3].real_x, 3.0f);
    // A cancelled touch ends like a lifted one: the slot goes inactive, is marked released and
    // keeps the last position.
    send(touch_event(ALLEGRO_EVENT_TOUCH_CANCEL, 2, 5, 6));
    EXPECT_FALSE(r7f_touch[3].active);
    EXPECT_TRUE(r7f_touch[3].released);
    EXPECT_EQ(r7f_touch[3].real_y, 6.0f);
}

// Shared by both logic procedures below, so a test that checks the count must zero it first. The
// joystick test also borrows its address.
int ticks = 0;
void count_tick(void *)
{
    ticks++;
}

TEST_F(InputTest, TimerTickRunsLogicOnceAndAsksForAFrame)
{
    ticks = 0;
    r7f_logic_proc = count_tick;
    ALLEGRO_EVENT tick{};
    tick.type = ALLEGRO_EVENT_TIMER;
    send(tick);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(r7f_need_redraw);
    r7f_render(true);
    EXPECT_FALSE(r7f_need_redraw) << "a flipped frame clears the request";
}

// Logic reports an unchanged picture by setting the flag while it runs. The handler has to reset
// the flag for each tick, or one quiet tick would suppress the frames of later ones.
void unchanged_tick(void *)
{
    ticks++;
    r7f_frame_unchanged = true;
}

// A tick whose logic says nothing changed asks for no frame; a tick after
// it that says nothing is back to the default. Display events that spoil
// or replace the picture ask for one whatever the logic said.
TEST_F(InputTest, FramesFollowChangesAndDisplayEvents)
{
    struct Case {
        const char *name;
        R7F_PROC logic;
        ALLEGRO_EVENT_TYPE event;
        bool want_frame;
    };
    // The second row is the one that exposes a stale flag: the preceding tick sets it, count_tick
    // never touches it, and a frame is still expected. The key-down row shows that an input event
    // alone asks for no frame.
    const Case cases[] = {
        {"tick, logic says unchanged", unchanged_tick, ALLEGRO_EVENT_TIMER, false},
        {"tick, logic says nothing", count_tick, ALLEGRO_EVENT_TIMER, true},
        {"expose", unchanged_tick, ALLEGRO_EVENT_DISPLAY_EXPOSE, true},
        {"display found", unchanged_tick, ALLEGRO_EVENT_DISPLAY_FOUND, true},
        {"drawing resumed", unchanged_tick, ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING, true},
        {"key down", unchanged_tick, ALLEGRO_EVENT_KEY_DOWN, false},
    };
    for (const Case &c : cases) {
        r7f_need_redraw = false;
        r7f_logic_proc = c.logic;
        // A tick that changed nothing first: the flag it leaves must not
        // carry over into the tick of the case.
        ALLEGRO_EVENT before{};
        before.type = ALLEGRO_EVENT_TIMER;
        r7f_logic_proc = unchanged_tick;
        send(before);
        EXPECT_FALSE(r7f_need_redraw) << c.name;
        r7f_logic_proc = c.logic;
        ALLEGRO_EVENT event{};
        event.type = c.event;
        send(event);
        EXPECT_EQ(r7f_need_redraw, c.want_frame) << c.name;
    }
    // The unchanged flag may only withhold a new request. Clearing one already pending would lose
    // a change made by an earlier tick that has not been drawn yet.
    r7f_need_redraw = true;
    r7f_logic_proc = unchanged_tick;
    ALLEGRO_EVENT tick{};
    tick.type = ALLEGRO_EVENT_TIMER;
    send(tick);
    EXPECT_TRUE(r7f_need_redraw) << "an unchanged tick keeps a frame that is still due";
    // The resume case in the table was sent without a halt before it, so the count is set back to
    // zero here.
    r7f_halted = 0;
}

int custom_events = 0;
void custom_handler(ALLEGRO_EVENT *, void *)
{
    custom_events++;
}

// Swaps in a private queue and a custom handler, then compares the two modes of
// r7f_process_events: false hands every waiting event to the handler, true empties the queue
// without calling it.
TEST_F(InputTest, ProcessEventsDispatchesOrDrops)
{
    ALLEGRO_EVENT_QUEUE *queue = al_create_event_queue();
    ALLEGRO_EVENT_SOURCE source;
    al_init_user_event_source(&source);
    al_register_event_source(queue, &source);
    ALLEGRO_EVENT_QUEUE *saved = r7f_queue;
    r7f_queue = queue;
    r7f_set_event_handler(custom_handler);
    custom_events = 0;

    ALLEGRO_EVENT event{};
    event.user.type = ALLEGRO_GET_EVENT_TYPE('T', 'E', 'S', 'T');
    // Emitting copies the event into the queue, so the same struct can be sent repeatedly.
    al_emit_user_event(&source, &event, nullptr);
    al_emit_user_event(&source, &event, nullptr);
    r7f_process_events(false);
    EXPECT_EQ(custom_events, 2);
    EXPECT_TRUE(al_is_event_queue_empty(queue));

    al_emit_user_event(&source, &event, nullptr);
    r7f_process_events(true);
    EXPECT_EQ(custom_events, 2) << "dropped events reach no handler";
    EXPECT_TRUE(al_is_event_queue_empty(queue));

    // The global goes back to the earlier queue before this one is destroyed, so it never refers
    // to a dead queue.
    r7f_queue = saved;
    al_destroy_event_queue(queue);
    al_destroy_user_event_source(&source);
}

TEST_F(InputTest, HaltAndResumeStopAndRestartTheTimer)
{
    // Stands in for the program's timer so its running state can be checked. It is registered with
    // no queue, so it delivers no ticks during the test.
    ALLEGRO_TIMER *timer = al_create_timer(1.0);
    ALLEGRO_TIMER *saved = r7f_timer;
    r7f_timer = timer;
    al_start_timer(timer);

    ALLEGRO_EVENT event{};
    event.type = ALLEGRO_EVENT_DISPLAY_HALT_DRAWING;
    send(event);
    EXPECT_EQ(r7f_halted, 1);
    EXPECT_FALSE(al_get_timer_started(timer));

    event.type = ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING;
    send(event);
    EXPECT_EQ(r7f_halted, 0);
    EXPECT_TRUE(al_get_timer_started(timer));

    r7f_timer = saved;
    al_destroy_timer(timer);
}

TEST_F(InputTest, CloseEventWithoutOurDisplayDoesNothing)
{
    // SetUp does not reset the quit flag, so it is cleared here to make the check below depend on
    // this event alone.
    r7f_quit = false;
    ALLEGRO_EVENT event{};
    event.type = ALLEGRO_EVENT_DISPLAY_CLOSE;
    event.display.source = nullptr;
    send(event);
    EXPECT_FALSE(r7f_quit);
}

// Gives the queue a procedure to hold. The test never runs it, and the two ints serve as distinct
// addresses that show whose data was kept.
void deferred(void *data)
{
    (*static_cast<int *>(data))++;
}

TEST_F(InputTest, OnlyOneDeferredCallWaits)
{
    int a = 0;
    int b = 0;
    EXPECT_TRUE(r7f_queue_call(deferred, &a));
    EXPECT_FALSE(r7f_queue_call(deferred, &b));
    // The refused call must not replace the data of the one already waiting, or the first
    // procedure would run with the wrong argument.
    EXPECT_EQ(r7f_queued_call_data, &a);
    // A null procedure is what marks the slot as free; the data pointer plays no part in that.
    r7f_queued_call_proc = nullptr;
    EXPECT_TRUE(r7f_queue_call(deferred, &b));
}

TEST_F(InputTest, StateStackHolds16)
{
    ALLEGRO_TRANSFORM marked;
    al_identity_transform(&marked);
    al_translate_transform(&marked, 5, 0);
    // The stack may already hold records, so the loop pushes only as many as still fit. From an
    // empty stack that is 16 pushes.
    const int start = r7f_states;
    for (int i = start; i < R7F_MAX_STATES; i++) {
        EXPECT_TRUE(r7f_push_state(ALLEGRO_STATE_NEW_BITMAP_PARAMETERS)) << "push " << i;
    }
    EXPECT_FALSE(r7f_push_state(ALLEGRO_STATE_NEW_BITMAP_PARAMETERS)) << "the 17th is refused";
    // No flag has changed since the last push, so this value is also what the top record saved.
    // Changing the flags and popping once must bring it back.
    int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP | ALLEGRO_NO_PRESERVE_TEXTURE);
    EXPECT_TRUE(r7f_pop_state());
    EXPECT_EQ(al_get_new_bitmap_flags(), flags) << "the top record is restored";
    // Empties the stack completely, including any records from before the test, so that the
    // refusal on an empty stack can be checked.
    while (r7f_states > 0) {
        EXPECT_TRUE(r7f_pop_state());
    }
    EXPECT_FALSE(r7f_pop_state()) << "an empty stack refuses";
}

TEST_F(InputTest, ViewRecordStoreAndRestore)
{
    R7F_VIEW current{};
    current.virtual_width = 640;
    current.offset_x = 3;
    R7F_VIEW *saved_current = r7f_current_view;
    // Store and restore work through this pointer: one copies the current view out to the caller's
    // record, the other writes the record back into the view pointed to. It refers to a local
    // here, so the earlier pointer has to be put back before the test returns.
    r7f_current_view = &current;
    R7F_VIEW copy{};
    r7f_store_state(&copy);
    EXPECT_EQ(copy.offset_x, 3.0f);
    current.offset_x = 99;
    r7f_restore_state(&copy);
    EXPECT_EQ(current.offset_x, 3.0f);
    r7f_current_view = saved_current;
}

TEST_F(InputTest, JoystickSlots)
{
    // Null must be turned away before the slots are searched, or it would match an unused slot
    // that holds null.
    EXPECT_EQ(r7f_get_joystick_number(nullptr), -1);
    // Only the address matters: a non-null value that no slot holds yet. It does not point at a
    // real joystick, so slot 3 is emptied again at the end to keep other code from using it.
    ALLEGRO_JOYSTICK *fake = reinterpret_cast<ALLEGRO_JOYSTICK *>(&ticks);
    EXPECT_EQ(r7f_get_joystick_number(fake), -1);
    r7f_joystick[3] = fake;
    EXPECT_EQ(r7f_get_joystick_number(fake), 3);
    r7f_joystick[3] = nullptr;
}
} // namespace
