// Controllers: creation, binding by events, sampling keys, mouse buttons and
// joystick state, the pressed/held/released edges over ticks, settings
// sections (round trip and hostile values) and the names shown to the user.
// Input reaches the controller through the framework's own event handler and
// joystick table, as it does in a running program. Built a second time with
// CONTROLLER_WINDOW_TESTS for the interactive binding under a real window.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "r7f/controller.h"
#include "r7f/r7f.h"
#include "tests/support/r7f_test_env.h"
#include "r7f/owned.h"

#ifdef CONTROLLER_WINDOW_TESTS
#include <allegro5/allegro_x.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#endif

namespace {
using ControllerPtr = r7f_owned<R7F_CONTROLLER, r7f_destroy_controller>;

using ConfigPtr = r7f_owned<ALLEGRO_CONFIG, al_destroy_config>;

// Wraps the raw pointer at once, so the controller is destroyed when the test's scope ends, also
// when a failed ASSERT returns early. A refused count gives a null pointer here; the creation test
// checks for that, the others pass counts from 0 to 4 and use the result directly.
ControllerPtr make_controller(int bindings)
{
    return ControllerPtr(r7f_create_controller(bindings));
}

// The sampled input lives in global arrays that outlast a single test, so a key left down by one
// test would show up as held in the next. Zero bytes serve for all four arrays: up for keys and
// buttons, an empty slot for joystick handles, and 0.0 for axis positions.
void reset_input()
{
    std::memset(r7f_key, 0, sizeof(r7f_key));
    std::memset(r7f_mouse_button, 0, sizeof(r7f_mouse_button));
    std::memset(r7f_joystick, 0, sizeof(r7f_joystick));
    std::memset(r7f_joystick_state, 0, sizeof(r7f_joystick_state));
}

#ifndef CONTROLLER_WINDOW_TESTS
// Stand-ins for joystick handles: the framework's table compares handles
// only, and nothing asks Allegro about a handle the system does not report.
ALLEGRO_JOYSTICK *fake_joystick(int n)
{
    // Static storage gives each n the same address on every call, and a different address from the
    // other values of n, which is all a comparison needs. n must be 0 to 3, and the pointer must
    // not be dereferenced as a joystick.
    static char storage[4];
    return reinterpret_cast<ALLEGRO_JOYSTICK *>(&storage[n]);
}

// Fixture for tests without a window or input drivers. key() and mouse() pass an event through the
// framework's handler, so the global tables change; key_down() and axis_event() merely build an
// event, which the tests hand to the binding function themselves.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts the Allegro system alone, with no keyboard, mouse or joystick driver. Tests below
        // depend on that: key names fall back to codes, and interactive binding has nothing to
        // listen to. Calling it again for later tests is fine, since it reports success when
        // Allegro is already running.
        ASSERT_TRUE(al_init());
        reset_input();
        r7f_event_handler_proc = nullptr;
    }

    // Clears the tables after the test as well, so fake joystick handles do not stay in the global
    // table. Googletest calls this even when SetUp stopped at a failed ASSERT.
    void TearDown() override { reset_input(); }

    static void key(int keycode, bool down)
    {
        ALLEGRO_EVENT event{};
        event.type = down ? ALLEGRO_EVENT_KEY_DOWN : ALLEGRO_EVENT_KEY_UP;
        event.keyboard.keycode = keycode;
        r7f_event_handler(&event);
    }

    // The button is counted from 1, as Allegro does in its events, while the framework's table
    // counts from 0: button 2 is entry 1 of r7f_mouse_button. Bindings store the number counted
    // from 1.
    static void mouse(unsigned button, bool down)
    {
        ALLEGRO_EVENT event{};
        event.type = down ? ALLEGRO_EVENT_MOUSE_BUTTON_DOWN : ALLEGRO_EVENT_MOUSE_BUTTON_UP;
        event.mouse.button = button;
        r7f_event_handler(&event);
    }

    // Building this event leaves r7f_key untouched. A test that binds a key this way and then
    // wants it read as down must also call key().
    static ALLEGRO_EVENT key_down(int keycode)
    {
        ALLEGRO_EVENT event{};
        event.type = ALLEGRO_EVENT_KEY_DOWN;
        event.keyboard.keycode = keycode;
        return event;
    }

    // The position goes into the event alone; r7f_joystick_state is not written here. Tests that
    // need a starting position set the table themselves before sending the first event.
    static ALLEGRO_EVENT axis_event(ALLEGRO_JOYSTICK *joystick, int stick, int axis, float pos)
    {
        ALLEGRO_EVENT event{};
        event.type = ALLEGRO_EVENT_JOYSTICK_AXIS;
        event.joystick.id = joystick;
        event.joystick.stick = stick;
        event.joystick.axis = axis;
        event.joystick.pos = pos;
        return event;
    }

    // The order matters: reading samples the input into down and pos, then updating works out
    // pressed, held and released from that sample and the previous tick. Tests that look at just
    // down or pos call the read step alone.
    static void tick(R7F_CONTROLLER *controller)
    {
        r7f_read_controller(controller);
        r7f_update_controller(controller);
    }
};

TEST_F(ControllerTest, CreationTakesUpToThirtyTwoBindingsZeroFilled)
{
    const struct {
        int bindings;
        bool made;
    } cases[] = {{-1, false}, {0, true}, {1, true}, {32, true}, {33, false}, {1 << 30, false}};
    // The accepted range is 0 to 32 inclusive, so both sides of each limit are tried, plus a count
    // so large that multiplying it by an element size could overflow. Entry 31 is inspected even
    // when fewer bindings were asked for: the arrays have their full length, and the unused tail
    // must be zero too.
    for (const auto &c : cases) {
        ControllerPtr controller = make_controller(c.bindings);
        EXPECT_EQ(controller != nullptr, c.made) << "bindings: " << c.bindings;
        if (controller) {
            EXPECT_EQ(controller->bindings, c.bindings);
            EXPECT_EQ(controller->device_name[0], '\0');
            EXPECT_EQ(controller->binding[31].type, 0);
            EXPECT_EQ(controller->state[31].pos, 0.0f);
        }
    }
    // Destroying null must do nothing; reaching the end of the test without a crash is the check.
    r7f_destroy_controller(nullptr);
}

TEST_F(ControllerTest, EdgesFollowTheKeyAcrossTicks)
{
    ControllerPtr controller = make_controller(1);
    controller->binding[0].type = R7F_CONTROLLER_BINDING_KEY;
    controller->binding[0].button = ALLEGRO_KEY_SPACE;
    // One row per tick. The second to fifth rows are a long press: pressed is true on the first
    // tick down, held stays true while the key is down, and released is true for one tick after it
    // goes up. The last three rows press, release and press on consecutive ticks, so no idle tick
    // is needed between edges.
    const struct {
        bool down;
        bool pressed, held, released;
    } ticks[] = {
        {false, false, false, false}, {true, true, true, false},   {true, false, true, false},
        {true, false, true, false},   {false, false, false, true}, {false, false, false, false},
        {true, true, true, false},    {false, false, false, true}, {true, true, true, false},
    };
    int n = 0;
    for (const auto &t : ticks) {
        // A key down event is sent again on each tick the key stays down. Repeated events must not
        // produce a second press, because the edge comes from comparing ticks and not from
        // counting events.
        key(ALLEGRO_KEY_SPACE, t.down);
        tick(controller.get());
        const R7F_CONTROLLER_STATE &s = controller->state[0];
        EXPECT_EQ(s.down, t.down) << "tick " << n;
        EXPECT_EQ(s.pressed, t.pressed) << "tick " << n;
        EXPECT_EQ(s.held, t.held) << "tick " << n;
        EXPECT_EQ(s.released, t.released) << "tick " << n;
        n++;
    }
}

TEST_F(ControllerTest, ClearingStateKeepsTheAxisPosition)
{
    ControllerPtr controller = make_controller(2);
    // Fields in order: type, sub_type, button, joystick, stick, axis, min, mid, max, flags. This
    // one reads joystick 0, stick 0, axis 1. With a range of -1 to 1 around 0, scaling changes
    // nothing, so the raw 0.75 below is also the expected pos.
    controller->binding[1] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 0, 1, -1.0f, 0.0f, 1.0f,
                              R7F_CONTROLLER_FLAG_AXIS_POSITIVE};
    r7f_joystick_state[0].stick[0].axis[1] = 0.75f;
    tick(controller.get());
    ASSERT_TRUE(controller->state[1].pressed);
    // Clearing forgets was_held along with the edges. With the axis still at 0.75, the next tick
    // finds down true and nothing held before, and so reports a press. Code that clears state
    // while an input is held must expect that.
    r7f_clear_controller_state(controller.get());
    const R7F_CONTROLLER_STATE &s = controller->state[1];
    EXPECT_FALSE(s.was_held || s.down || s.held || s.pressed || s.released);
    EXPECT_FLOAT_EQ(s.pos, 0.75f);
    // Still held after clearing: the next tick sees a fresh press.
    tick(controller.get());
    EXPECT_TRUE(controller->state[1].pressed);
}

TEST_F(ControllerTest, AxisThresholdsInvertAndScaling)
{
    // down is judged on the raw value against a strict threshold of 0.3 in the flagged direction,
    // while pos is inverted first and then scaled. Scaling measures from mid: raw 0.4 with mid 0.1
    // and max 0.5 gives 0.3 / 0.4 = 0.75, and raw -0.4 with min -0.5 and mid 0 gives -0.8. For
    // "inverted then scaled", -0.25 becomes 0.25, then 0.25 / 0.5 = 0.5, while the raw -0.25 is
    // short of the threshold.
    const struct {
        const char *name;
        int flags;
        float min, mid, max;
        float raw;
        bool down;
        float pos;
    } cases[] = {
        {"negative beyond threshold", R7F_CONTROLLER_FLAG_AXIS_NEGATIVE, -1, 0, 1, -0.31f, true, -0.31f},
        {"negative at threshold", R7F_CONTROLLER_FLAG_AXIS_NEGATIVE, -1, 0, 1, -0.3f, false, -0.3f},
        {"negative binding pushed positive", R7F_CONTROLLER_FLAG_AXIS_NEGATIVE, -1, 0, 1, 0.9f, false, 0.9f},
        {"positive beyond threshold", R7F_CONTROLLER_FLAG_AXIS_POSITIVE, -1, 0, 1, 0.31f, true, 0.31f},
        {"positive at threshold", R7F_CONTROLLER_FLAG_AXIS_POSITIVE, -1, 0, 1, 0.3f, false, 0.3f},
        {"both directions", R7F_CONTROLLER_FLAG_AXIS_NEGATIVE | R7F_CONTROLLER_FLAG_AXIS_POSITIVE, -1, 0, 1,
         -0.5f, true, -0.5f},
        {"no direction flag", 0, -1, 0, 1, 1.0f, false, 1.0f},
        {"inverted pos, raw decides down",
         R7F_CONTROLLER_FLAG_AXIS_POSITIVE | R7F_CONTROLLER_FLAG_AXIS_INVERT, -1, 0, 1, 0.5f, true, -0.5f},
        {"scaled by the negative span", R7F_CONTROLLER_FLAG_AXIS_NEGATIVE, -0.5f, 0, 1, -0.4f, true, -0.8f},
        {"scaled by the positive span", R7F_CONTROLLER_FLAG_AXIS_POSITIVE, -1, 0.1f, 0.5f, 0.4f, true, 0.75f},
        {"no-scale ignores calibration",
         R7F_CONTROLLER_FLAG_AXIS_POSITIVE | R7F_CONTROLLER_FLAG_AXIS_NO_SCALE, -0.5f, 0.1f, 0.5f, 0.4f, true,
         0.4f},
        {"inverted then scaled", R7F_CONTROLLER_FLAG_AXIS_NEGATIVE | R7F_CONTROLLER_FLAG_AXIS_INVERT, -1, 0,
         0.5f, -0.25f, false, 0.5f},
        {"uncalibrated reads unscaled", R7F_CONTROLLER_FLAG_AXIS_POSITIVE, 0, 0, 0, 0.6f, true, 0.6f},
        {"uncalibrated negative", R7F_CONTROLLER_FLAG_AXIS_NEGATIVE, 0, 0, 0, -0.6f, true, -0.6f},
    };
    for (const auto &c : cases) {
        ControllerPtr controller = make_controller(1);
        // Joystick 3, stick 2 and axis 1 are all different, so mixing up two of the indexes would
        // read a cell that is still zero and fail the test.
        controller->binding[0] = {
            R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 3, 2, 1, c.min, c.mid, c.max, c.flags};
        r7f_joystick_state[3].stick[2].axis[1] = c.raw;
        r7f_read_controller(controller.get());
        EXPECT_EQ(controller->state[0].down, c.down) << c.name;
        EXPECT_FLOAT_EQ(controller->state[0].pos, c.pos) << c.name;
    }
}

TEST_F(ControllerTest, JoystickButtonsAndMouseButtonsAreSampled)
{
    ControllerPtr controller = make_controller(3);
    controller->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 5, 2, 0, 0, 0, 0, 0, 0};
    controller->binding[1] = {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    controller->binding[2] = {R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_Z, 0, 0, 0, 0, 0, 0, 0};
    // Joystick button cells are integers. 32767 makes sure that sampling accepts a nonzero value
    // and does not compare with 1.
    r7f_joystick_state[2].button[5] = 32767;
    mouse(2, true);
    tick(controller.get());
    EXPECT_TRUE(controller->state[0].pressed);
    EXPECT_TRUE(controller->state[1].pressed);
    // The key binding is a control: nothing pressed Z, so it has to stay up while its two
    // neighbours go down in the same tick.
    EXPECT_FALSE(controller->state[2].down);
    r7f_joystick_state[2].button[5] = 0;
    mouse(2, false);
    // A release needs the tick before it to have seen the button down, so this second tick relies
    // on the controller keeping its state from the first.
    tick(controller.get());
    EXPECT_TRUE(controller->state[0].released);
    EXPECT_TRUE(controller->state[1].released);
}

TEST_F(ControllerTest, OutOfRangeBindingsReadAsUp)
{
    // Values as a hand-edited settings file may hold them.
    const R7F_CONTROLLER_BINDING cases[] = {
        {R7F_CONTROLLER_BINDING_KEY, 0, -1, 0, 0, 0, 0, 0, 0, 0},
        {R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_MAX, 0, 0, 0, 0, 0, 0, 0},
        {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 0, -1, 0, 0, 0, 0, 0, 0},
        {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 0, R7F_MAX_JOYSTICKS, 0, 0, 0, 0, 0, 0},
        {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 32, 0, 0, 0, 0, 0, 0, 0},
        {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, -5, 0, 0, 0, 0, 0, 0, 0},
        {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 16, 0, -1, 0, 1, R7F_CONTROLLER_FLAG_AXIS_POSITIVE},
        {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 0, 3, -1, 0, 1, R7F_CONTROLLER_FLAG_AXIS_POSITIVE},
        {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 99, 0, 0, -1, 0, 1, R7F_CONTROLLER_FLAG_AXIS_POSITIVE},
        {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, R7F_MAX_MOUSE_BUTTONS + 1, 0, 0, 0, 0, 0, 0, 0},
    };
    // Everything that could be read is down.
    std::memset(r7f_key, 1, sizeof(r7f_key));
    // A byte pattern of ones is nonzero for keys and buttons, but as a float it is a tiny number
    // far below the 0.3 threshold. That is why the axes are filled by assignment in the loops
    // below. With everything down, an index that was clamped or wrapped to a valid cell would read
    // as down and fail.
    std::memset(r7f_mouse_button, 1, sizeof(r7f_mouse_button));
    for (auto &state : r7f_joystick_state) {
        for (auto &stick : state.stick) {
            for (float &axis : stick.axis) {
                axis = 1.0f;
            }
        }
        for (int &button : state.button) {
            button = 1;
        }
    }
    int n = 0;
    // The cases step just past each table: stick 16, axis 3 and button 32 are each one too far.
    // Mouse button 0 is out of range because numbering starts at 1, so it would map to entry -1.
    for (const auto &binding : cases) {
        ControllerPtr controller = make_controller(1);
        controller->binding[0] = binding;
        r7f_read_controller(controller.get());
        EXPECT_FALSE(controller->state[0].down) << "case " << n << " type " << binding.type;
        n++;
    }
}

TEST_F(ControllerTest, BindingTakesTheFirstKeyMouseOrJoystickButton)
{
    ControllerPtr controller = make_controller(2);
    // A null event counts as cancelling, not as waiting, so a caller that loops while the result
    // is WAITING comes to an end.
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, nullptr), R7F_CONTROLLER_BIND_CANCELLED);

    // Releases, typed characters, mouse movement and timer ticks leave the binding waiting.
    // Letting go of a key or button that was already down when binding began therefore binds
    // nothing.
    ALLEGRO_EVENT ignored{};
    for (ALLEGRO_EVENT_TYPE type :
         {ALLEGRO_EVENT_KEY_UP, ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_EVENT_MOUSE_AXES,
          ALLEGRO_EVENT_MOUSE_BUTTON_UP, ALLEGRO_EVENT_JOYSTICK_BUTTON_UP, ALLEGRO_EVENT_TIMER}) {
        ignored.type = type;
        EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, &ignored), R7F_CONTROLLER_BIND_WAITING)
            << "event type " << type;
    }

    ALLEGRO_EVENT event = key_down(ALLEGRO_KEY_J);
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, &event), R7F_CONTROLLER_BIND_DONE);
    EXPECT_EQ(controller->binding[0].type, R7F_CONTROLLER_BINDING_KEY);
    EXPECT_EQ(controller->binding[0].button, ALLEGRO_KEY_J);

    // ALLEGRO_EVENT is a union, so the whole event is reset before another member is filled in;
    // otherwise bytes of the keyboard event would remain in the mouse fields.
    event = ALLEGRO_EVENT{};
    event.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
    event.mouse.button = 3;
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 1, &event), R7F_CONTROLLER_BIND_DONE);
    EXPECT_EQ(controller->binding[1].type, R7F_CONTROLLER_BINDING_MOUSE_BUTTON);
    EXPECT_EQ(controller->binding[1].button, 3);

    // The event carries a handle, but the binding stores the slot number where the table holds
    // that handle. Slot 4 differs from the stick and button numbers used here, so a swapped field
    // would be noticed.
    r7f_joystick[4] = fake_joystick(0);
    event = ALLEGRO_EVENT{};
    event.type = ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN;
    event.joystick.id = fake_joystick(0);
    event.joystick.stick = 1;
    event.joystick.button = 7;
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 1, &event), R7F_CONTROLLER_BIND_DONE);
    EXPECT_EQ(controller->binding[1].type, R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON);
    EXPECT_EQ(controller->binding[1].joystick, 4);
    EXPECT_EQ(controller->binding[1].stick, 1);
    EXPECT_EQ(controller->binding[1].button, 7);

    // A joystick the table does not hold binds to slot -1, which reads as up.
    event.joystick.id = fake_joystick(1);
    // The press still completes the binding with DONE, so a caller cannot tell from the result
    // that no slot was found; it has to look for -1 in joystick.
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 1, &event), R7F_CONTROLLER_BIND_DONE);
    EXPECT_EQ(controller->binding[1].joystick, -1);
    r7f_read_controller(controller.get());
    EXPECT_FALSE(controller->state[1].down);

    // The binding sampled afterwards is the bound key.
    key(ALLEGRO_KEY_J, true);
    // Reading alone is enough here, since down is set by the sample and no edge is checked.
    r7f_read_controller(controller.get());
    EXPECT_TRUE(controller->state[0].down);
}

TEST_F(ControllerTest, EscapeCancelsAndLeavesTheBinding)
{
    ControllerPtr controller = make_controller(1);
    // sub_type 4 serves as a marker. If cancelling cleared or rewrote the binding, the marker
    // would be lost even if type and button came out right.
    controller->binding[0] = {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 4, 1, 0, 0, 0, 0, 0, 0, 0};
    ALLEGRO_EVENT event = key_down(ALLEGRO_KEY_ESCAPE);
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, &event), R7F_CONTROLLER_BIND_CANCELLED);
    EXPECT_EQ(controller->binding[0].type, R7F_CONTROLLER_BINDING_MOUSE_BUTTON);
    EXPECT_EQ(controller->binding[0].button, 1);
    EXPECT_EQ(controller->binding[0].sub_type, 4);
}

TEST_F(ControllerTest, BadBindingIndexesAreRefused)
{
    ControllerPtr controller = make_controller(2);
    ALLEGRO_EVENT event = key_down(ALLEGRO_KEY_A);
    // Index 2 lies inside the 32 entry array but past the two bindings this controller was made
    // with, so the limit is the controller's own count and not the size of the array. 32 and 1000
    // are past both.
    for (int index : {-1, 2, 32, 1000}) {
        EXPECT_EQ(r7f_bind_controller_event(controller.get(), index, &event), R7F_CONTROLLER_BIND_CANCELLED)
            << "index " << index;
        // The interactive call has to reject the index before it starts waiting for input, because
        // no input will ever arrive in this test.
        EXPECT_FALSE(r7f_bind_controller(controller.get(), index)) << "index " << index;
        // The two name functions answer a bad index differently: the device name is an empty
        // string, the input name is "Unknown". Neither returns null.
        EXPECT_STREQ(r7f_get_controller_name(controller.get(), index), "") << "index " << index;
        EXPECT_STREQ(r7f_get_controller_binding_name(controller.get(), index), "Unknown")
            << "index " << index;
    }
    EXPECT_EQ(r7f_bind_controller_event(nullptr, 0, &event), R7F_CONTROLLER_BIND_CANCELLED);
    EXPECT_FALSE(r7f_bind_controller(nullptr, 0));
}

TEST_F(ControllerTest, BindingWithNoInputInstalledFailsInsteadOfWaitingForever)
{
    ControllerPtr controller = make_controller(1);
    // r7f_flags is global, so it is put back at the end. The check in between is an EXPECT, which
    // carries on after a failure and lets the restoring line run.
    const int saved = r7f_flags;
    r7f_flags = R7F_USE_KEYBOARD | R7F_USE_MOUSE | R7F_USE_JOYSTICK; // asked for, but none installed
    EXPECT_FALSE(r7f_bind_controller(controller.get(), 0));
    r7f_flags = saved;
}

TEST_F(ControllerTest, AxisBindsOnlyWhenItCrossesTheThreshold)
{
    ControllerPtr controller = make_controller(1);
    r7f_joystick[1] = fake_joystick(0);
    // The stick is already pushed left when binding starts.
    r7f_joystick_state[1].stick[0].axis[0] = -0.8f;
    // A push counts when an axis goes from within the threshold to beyond it. From -0.8, the moves
    // to -0.9 and -0.5 begin beyond -0.3 and so are not new pushes; 0.0 brings the stick back,
    // -0.3 is not past the limit, and -0.8 finally crosses it. The test writes the table once,
    // before the loop, so the binding function itself has to remember each position between calls.
    const struct {
        float pos;
        int result;
    } moves[] = {
        {-0.9f, R7F_CONTROLLER_BIND_WAITING}, // still held: not a new push
        {-0.5f, R7F_CONTROLLER_BIND_WAITING}, {0.0f, R7F_CONTROLLER_BIND_WAITING}, // back at rest
        {-0.3f, R7F_CONTROLLER_BIND_WAITING}, // on the threshold, not beyond
        {-0.8f, R7F_CONTROLLER_BIND_DONE},    // pushed again
    };
    for (const auto &m : moves) {
        ALLEGRO_EVENT event = axis_event(fake_joystick(0), 0, 0, m.pos);
        EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, &event), m.result) << "pos " << m.pos;
    }
    const R7F_CONTROLLER_BINDING &b = controller->binding[0];
    EXPECT_EQ(b.type, R7F_CONTROLLER_BINDING_JOYSTICK_AXIS);
    EXPECT_EQ(b.flags, R7F_CONTROLLER_FLAG_AXIS_NEGATIVE);
    EXPECT_EQ(b.joystick, 1);
    EXPECT_EQ(b.stick, 0);
    EXPECT_EQ(b.axis, 0);
}

TEST_F(ControllerTest, AxisBindingTakesThePositiveDirectionAndLeavesCalibration)
{
    ControllerPtr controller = make_controller(1);
    // Unusual calibration values and an INVERT flag are set beforehand to show what binding an
    // axis replaces: min, mid and max survive, while flags is overwritten as a whole, so INVERT is
    // gone afterwards.
    controller->binding[0].min = -2.0f;
    controller->binding[0].mid = 0.5f;
    controller->binding[0].max = 3.0f;
    controller->binding[0].flags = R7F_CONTROLLER_FLAG_AXIS_INVERT;
    r7f_joystick[0] = fake_joystick(0);
    const ALLEGRO_EVENT unknown = axis_event(fake_joystick(2), 0, 1, 0.9f);
    // Unlike a button, an axis on a joystick missing from the table does not bind to slot -1; the
    // event is passed over and binding goes on waiting. Axis and stick numbers outside the table
    // are treated the same way.
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, &unknown), R7F_CONTROLLER_BIND_WAITING);
    const ALLEGRO_EVENT bad_axis = axis_event(fake_joystick(0), 0, 3, 0.9f);
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, &bad_axis), R7F_CONTROLLER_BIND_WAITING);
    const ALLEGRO_EVENT bad_stick = axis_event(fake_joystick(0), -1, 0, 0.9f);
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, &bad_stick), R7F_CONTROLLER_BIND_WAITING);
    // 0.31 is just beyond the threshold, and the axis starts at 0 because SetUp cleared the table,
    // so this single event is a complete crossing.
    const ALLEGRO_EVENT push = axis_event(fake_joystick(0), 2, 1, 0.31f);
    EXPECT_EQ(r7f_bind_controller_event(controller.get(), 0, &push), R7F_CONTROLLER_BIND_DONE);
    const R7F_CONTROLLER_BINDING &b = controller->binding[0];
    EXPECT_EQ(b.flags, R7F_CONTROLLER_FLAG_AXIS_POSITIVE);
    EXPECT_EQ(b.stick, 2);
    EXPECT_EQ(b.axis, 1);
    EXPECT_EQ(b.min, -2.0f);
    EXPECT_EQ(b.mid, 0.5f);
    EXPECT_EQ(b.max, 3.0f);
}

TEST_F(ControllerTest, BindingAwayFromOneJoystickDropsTheDeviceName)
{
    ControllerPtr controller = make_controller(2);
    // The name belongs to the whole controller, not to one binding. Binding entry 1 to a key is
    // enough to clear it, although entry 0 was not touched.
    std::strcpy(controller->device_name, "Old Pad");
    ALLEGRO_EVENT event = key_down(ALLEGRO_KEY_K);
    ASSERT_EQ(r7f_bind_controller_event(controller.get(), 1, &event), R7F_CONTROLLER_BIND_DONE);
    EXPECT_STREQ(controller->device_name, "");
}

// Adds an in-memory configuration to the fixture. Googletest builds a new fixture object for each
// test, so every test starts with an empty one.
class ControllerConfigTest : public ControllerTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp returns from that function only. The wrapper stops
        // this one too, so no configuration is created without a running Allegro.
        ASSERT_NO_FATAL_FAILURE(ControllerTest::SetUp());
        config.reset(al_create_config());
        ASSERT_NE(config, nullptr);
    }

    // Looks in the "Player 1" section. A missing key comes back as "(missing)", which keeps it
    // apart from a key stored with empty text: an unset device name is written as empty, while Min
    // of a key binding is not written at all.
    std::string value(const char *key) const
    {
        const char *text = al_get_config_value(config.get(), "Player 1", key);
        return text ? text : "(missing)";
    }

    ConfigPtr config;
};

TEST_F(ControllerConfigTest, WrittenBindingsReadBackTheSame)
{
    ControllerPtr saved = make_controller(4);
    saved->binding[0] = {R7F_CONTROLLER_BINDING_KEY, 9, ALLEGRO_KEY_LEFT, 0, 0, 0, 0, 0, 0, 0};
    saved->binding[1] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 11, 3, 1, 0, 0, 0, 0, 0};
    // The axis values are sums of powers of two that also fit in six decimals, such as 0.0625
    // written as 0.062500. They survive the trip through text exactly, so the comparison further
    // down can use plain equality on floats.
    saved->binding[2] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS,
                         -4,
                         0,
                         2,
                         5,
                         2,
                         -0.875f,
                         0.0625f,
                         1.5f,
                         R7F_CONTROLLER_FLAG_AXIS_NEGATIVE | R7F_CONTROLLER_FLAG_AXIS_INVERT |
                             R7F_CONTROLLER_FLAG_AXIS_NO_SCALE};
    saved->binding[3] = {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(r7f_write_controller_config(config.get(), "Player 1", saved.get()));

    EXPECT_EQ(value("Device Name"), "");
    EXPECT_EQ(value("Binding 0 Type"), "0");
    EXPECT_EQ(value("Binding 0 SubType"), "9");
    EXPECT_EQ(value("Binding 0 Button"), std::to_string(ALLEGRO_KEY_LEFT));
    // The calibration keys are written for the axis binding, number 2, and left out for the key
    // binding. Writing also stops at the controller's own count, which is why there is no entry
    // for binding 4.
    EXPECT_EQ(value("Binding 0 Min"), "(missing)");
    EXPECT_EQ(value("Binding 2 Flags"), "25");
    EXPECT_EQ(value("Binding 2 Min"), "-0.875000");
    EXPECT_EQ(value("Binding 2 Mid"), "0.062500");
    EXPECT_EQ(value("Binding 2 Max"), "1.500000");
    EXPECT_EQ(value("Binding 4 Type"), "(missing)");

    // The target starts zero-filled, so each nonzero field that matches has come out of the
    // configuration.
    ControllerPtr loaded = make_controller(4);
    ASSERT_TRUE(r7f_read_controller_config(config.get(), "Player 1", loaded.get()));
    for (int i = 0; i < 4; i++) {
        const R7F_CONTROLLER_BINDING &a = saved->binding[i];
        const R7F_CONTROLLER_BINDING &b = loaded->binding[i];
        EXPECT_EQ(b.type, a.type) << "binding " << i;
        EXPECT_EQ(b.sub_type, a.sub_type) << "binding " << i;
        EXPECT_EQ(b.button, a.button) << "binding " << i;
        EXPECT_EQ(b.joystick, a.joystick) << "binding " << i;
        EXPECT_EQ(b.stick, a.stick) << "binding " << i;
        EXPECT_EQ(b.axis, a.axis) << "binding " << i;
        EXPECT_EQ(b.flags, a.flags) << "binding " << i;
        EXPECT_EQ(b.min, a.min) << "binding " << i;
        EXPECT_EQ(b.mid, a.mid) << "binding " << i;
        EXPECT_EQ(b.max, a.max) << "binding " << i;
    }
    EXPECT_STREQ(loaded->device_name, "");
}

TEST_F(ControllerConfigTest, SettingsFileRoundTripThroughDisk)
{
    ControllerPtr saved = make_controller(1);
    saved->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 1, 0, 1, -1.0f, 0.0f, 1.0f,
                         R7F_CONTROLLER_FLAG_AXIS_POSITIVE};
    ASSERT_TRUE(r7f_write_controller_config(config.get(), "Pad", saved.get()));
    // Goes through a real file, so the section and key names, which contain spaces, must also
    // survive Allegro's own writing and parsing. The file is placed in the test run's scratch
    // directory.
    const std::string file = r7f_test::scratch->root.string() + "/controller.ini";
    ASSERT_TRUE(al_save_config_file(file.c_str(), config.get()));
    ConfigPtr reread(al_load_config_file(file.c_str()));
    ASSERT_NE(reread, nullptr);
    ControllerPtr loaded = make_controller(1);
    ASSERT_TRUE(r7f_read_controller_config(reread.get(), "Pad", loaded.get()));
    EXPECT_EQ(loaded->binding[0].axis, 1);
    EXPECT_EQ(loaded->binding[0].min, -1.0f);
    EXPECT_EQ(loaded->binding[0].max, 1.0f);
}

TEST_F(ControllerConfigTest, AMissingKeyStopsReadingAfterTheCompleteBindings)
{
    const char *keys[] = {"Type", "SubType", "Joystick", "Button", "Stick",
                          "Axis", "Flags",   "Min",      "Mid",    "Max"};
    // Ten passes, each leaving out one key of binding 1. Binding 0 is complete every time, and
    // binding 2 has no keys at all, so a correct read loads the first and stops at the second.
    for (const char *missing : keys) {
        ConfigPtr section(al_create_config());
        for (int i = 0; i < 2; i++) {
            for (const char *name : keys) {
                const std::string key = "Binding " + std::to_string(i) + " " + name;
                const bool drop = i == 1 && std::strcmp(name, missing) == 0;
                // Type "2" is the axis type, which makes Min, Mid and Max required as well. With
                // another type, leaving those out would not show up as missing. Button gets its
                // own value, 7, so it can be told from the "1" in the other fields.
                const std::string text = std::strcmp(name, "Type") == 0     ? "2"
                                         : std::strcmp(name, "Button") == 0 ? "7"
                                                                            : "1";
                if (!drop) {
                    al_set_config_value(section.get(), "P", key.c_str(), text.c_str());
                }
            }
        }
        al_set_config_value(section.get(), "P", "Device Name", "Pad");
        ControllerPtr controller = make_controller(3);
        // 99 marks the entry before loading. Were the fields stored one by one as they are found,
        // a pass that drops a later key such as Max would already have replaced it with 7.
        controller->binding[1].button = 99;
        EXPECT_FALSE(r7f_read_controller_config(section.get(), "P", controller.get()))
            << "missing: " << missing;
        EXPECT_EQ(controller->binding[0].type, R7F_CONTROLLER_BINDING_JOYSTICK_AXIS)
            << "missing: " << missing;
        EXPECT_EQ(controller->binding[0].button, 7) << "missing: " << missing;
        // The incomplete binding is left as it was, not half-loaded.
        EXPECT_EQ(controller->binding[1].type, 0) << "missing: " << missing;
        EXPECT_EQ(controller->binding[1].button, 99) << "missing: " << missing;
        // The device name is taken over even though the read returns false, so a failed read still
        // changes the controller: it keeps the name and the bindings before the gap.
        EXPECT_STREQ(controller->device_name, "Pad") << "missing: " << missing;
    }
}

TEST_F(ControllerConfigTest, HostileValuesAreReadWithoutHarm)
{
    // Integers too large for int are clamped to the nearest limit, text without a leading number
    // gives 0, and trailing text is ignored, so " 42xyz" is 42. Numbers that fit are stored
    // without a range check, such as stick 1000; the sampling and naming functions have to cope
    // with them.
    const struct {
        const char *key;
        const char *text;
        int R7F_CONTROLLER_BINDING::*field;
        int want;
    } ints[] = {
        {"Button", "99999999999999", &R7F_CONTROLLER_BINDING::button, 2147483647},
        {"Button", "-99999999999999", &R7F_CONTROLLER_BINDING::button, -2147483647 - 1},
        {"Button", "abc", &R7F_CONTROLLER_BINDING::button, 0},
        {"Button", "", &R7F_CONTROLLER_BINDING::button, 0},
        {"Button", " 42xyz", &R7F_CONTROLLER_BINDING::button, 42},
        {"Joystick", "-7", &R7F_CONTROLLER_BINDING::joystick, -7},
        {"Stick", "1000", &R7F_CONTROLLER_BINDING::stick, 1000},
        {"Type", "17", &R7F_CONTROLLER_BINDING::type, 17},
    };
    // The configuration is shared by all cases. Writing a fresh axis binding first replaces every
    // key of binding 0, so the odd value of the previous case is gone before the next one is put
    // in.
    for (const auto &c : ints) {
        ControllerPtr controller = make_controller(1);
        controller->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 0, 0, 0, 0, 0, 0,
                                  R7F_CONTROLLER_FLAG_AXIS_POSITIVE};
        ASSERT_TRUE(r7f_write_controller_config(config.get(), "Player 1", controller.get()));
        const std::string key = std::string("Binding 0 ") + c.key;
        al_set_config_value(config.get(), "Player 1", key.c_str(), c.text);
        ASSERT_TRUE(r7f_read_controller_config(config.get(), "Player 1", controller.get()))
            << "input: " << c.text;
        // field is a pointer to a member, so one loop can check a different field in each case.
        EXPECT_EQ(controller->binding[0].*(c.field), c.want) << "input: " << c.key << " = " << c.text;
        // Whatever was read, sampling and naming it stay inside the tables.
        r7f_read_controller(controller.get());
        EXPECT_NE(r7f_get_controller_binding_name(controller.get(), 0), nullptr);
    }

    // Floats differ from integers when out of range: 1e999 becomes 0 rather than the largest
    // float, and nan and inf become 0 too. A NaN that got through would fail the comparison below,
    // since NaN equals nothing. The decimal separator is a point, so "0,5" does not give 0.5.
    const struct {
        const char *text;
        float want;
    } floats[] = {{"0.25", 0.25f}, {"  -1.5", -1.5f}, {"+2", 2.0f},   {"nan", 0.0f},
                  {"inf", 0.0f},   {"1e999", 0.0f},   {"junk", 0.0f}, {"0,5", 0.0f}};
    for (const auto &c : floats) {
        ControllerPtr controller = make_controller(1);
        controller->binding[0].type = R7F_CONTROLLER_BINDING_JOYSTICK_AXIS;
        ASSERT_TRUE(r7f_write_controller_config(config.get(), "Player 1", controller.get()));
        al_set_config_value(config.get(), "Player 1", "Binding 0 Mid", c.text);
        ASSERT_TRUE(r7f_read_controller_config(config.get(), "Player 1", controller.get()));
        EXPECT_EQ(controller->binding[0].mid, c.want) << "input: " << c.text;
    }
}

TEST_F(ControllerConfigTest, DeviceNameIsCopiedAndBounded)
{
    // With no bindings there are no binding keys to miss, so reading succeeds on the device name
    // alone.
    ControllerPtr controller = make_controller(0);
    const std::string long_name(1000, 'P');
    {
        ConfigPtr temporary(al_create_config());
        al_set_config_value(temporary.get(), "P", "Device Name", long_name.c_str());
        ASSERT_TRUE(r7f_read_controller_config(temporary.get(), "P", controller.get()));
    }
    // The configuration is gone; the name the controller holds is its own.
    EXPECT_EQ(std::string(controller->device_name), long_name.substr(0, R7F_CONTROLLER_NAME_SIZE - 1));
    ASSERT_TRUE(r7f_write_controller_config(config.get(), "Player 1", controller.get()));
    // One byte of the buffer is kept for the terminator, so R7F_CONTROLLER_NAME_SIZE - 1
    // characters of the 1000 remain.
    EXPECT_EQ(value("Device Name").size(), static_cast<size_t>(R7F_CONTROLLER_NAME_SIZE - 1));

    // An absent device name is not an error, and it clears the name held from the earlier read
    // instead of keeping it.
    ConfigPtr empty(al_create_config());
    ASSERT_TRUE(r7f_read_controller_config(empty.get(), "P", controller.get()));
    EXPECT_STREQ(controller->device_name, "");
}

TEST_F(ControllerConfigTest, DeviceNameWithNoSuchJoystickKeepsTheSlots)
{
    ControllerPtr saved = make_controller(2);
    // Both bindings use slot 6, while a new controller starts with slot 0. Finding 6 after loading
    // shows that the stored numbers were used as they are when the name matches no joystick.
    saved->binding[0] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 1, 6, 0, 0, 0, 0, 0, 0};
    saved->binding[1] = {R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 2, 6, 0, 0, 0, 0, 0, 0};
    std::strcpy(saved->device_name, "Gamepad That Is Not Here");
    ASSERT_TRUE(r7f_write_controller_config(config.get(), "Player 1", saved.get()));
    EXPECT_EQ(value("Device Name"), "Gamepad That Is Not Here");
    ControllerPtr loaded = make_controller(2);
    ASSERT_TRUE(r7f_read_controller_config(config.get(), "Player 1", loaded.get()));
    EXPECT_STREQ(loaded->device_name, "Gamepad That Is Not Here");
    EXPECT_EQ(loaded->binding[0].joystick, 6);
    EXPECT_EQ(loaded->binding[1].joystick, 6);
}

TEST_F(ControllerConfigTest, NullArgumentsAreRefused)
{
    ControllerPtr controller = make_controller(1);
    // Each call has exactly one null argument, so a refusal can be traced to the check for that
    // argument. The three void calls at the end have no result; they pass by returning.
    EXPECT_FALSE(r7f_write_controller_config(nullptr, "P", controller.get()));
    EXPECT_FALSE(r7f_write_controller_config(config.get(), nullptr, controller.get()));
    EXPECT_FALSE(r7f_write_controller_config(config.get(), "P", nullptr));
    EXPECT_FALSE(r7f_read_controller_config(nullptr, "P", controller.get()));
    EXPECT_FALSE(r7f_read_controller_config(config.get(), nullptr, controller.get()));
    EXPECT_FALSE(r7f_read_controller_config(config.get(), "P", nullptr));
    r7f_read_controller(nullptr);
    r7f_update_controller(nullptr);
    r7f_clear_controller_state(nullptr);
}

TEST_F(ControllerTest, NamesForTheUser)
{
    const struct {
        R7F_CONTROLLER_BINDING binding;
        const char *device;
        const char *input;
    } cases[] = {
        // No keyboard driver in this test: keys are named by code.
        {{R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_A, 0, 0, 0, 0, 0, 0, 0}, "Keyboard", "Key 1"},
        {{R7F_CONTROLLER_BINDING_KEY, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Keyboard", "Unknown"},
        {{R7F_CONTROLLER_BINDING_KEY, 0, ALLEGRO_KEY_MAX, 0, 0, 0, 0, 0, 0, 0}, "Keyboard", "Unknown"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 3, 0, 0, 0, 0, 0, 0, 0}, "N/A", "N/A"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON, 0, 3, -1, 0, 0, 0, 0, 0, 0}, "N/A", "N/A"},
        {{R7F_CONTROLLER_BINDING_JOYSTICK_AXIS, 0, 0, 2, 0, 0, 0, 0, 0, R7F_CONTROLLER_FLAG_AXIS_NEGATIVE},
         "N/A",
         "N/A"},
        {{R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 2, 0, 0, 0, 0, 0, 0, 0}, "Mouse", "Button 2"},
        {{7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "", "Unknown"},
        {{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "", "Unknown"},
    };
    // A slot holding a handle the system does not report counts as empty.
    r7f_joystick[0] = fake_joystick(0);
    // The device name follows from the type alone for keys and mouse buttons, so a key code out of
    // range still gives "Keyboard" with the input "Unknown". Joystick bindings give "N/A" for both
    // names when the slot is empty or -1. A type outside the known ones gives an empty device and
    // "Unknown".
    for (const auto &c : cases) {
        ControllerPtr controller = make_controller(1);
        controller->binding[0] = c.binding;
        EXPECT_STREQ(r7f_get_controller_name(controller.get(), 0), c.device)
            << "type " << c.binding.type << " button " << c.binding.button;
        EXPECT_STREQ(r7f_get_controller_binding_name(controller.get(), 0), c.input)
            << "type " << c.binding.type << " button " << c.binding.button;
    }
    // Each name function has its own buffer, overwritten by its next call.
    ControllerPtr controller = make_controller(2);
    controller->binding[0] = {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    controller->binding[1] = {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    const char *device = r7f_get_controller_name(controller.get(), 0);
    const char *first = r7f_get_controller_binding_name(controller.get(), 0);
    // Addresses are compared here, not text: the results point into global buffers, which the
    // caller must not free and must copy to keep past the next call.
    EXPECT_EQ(device, r7f_controller_return_name);
    EXPECT_EQ(first, r7f_binding_return_name);
    EXPECT_STREQ(r7f_get_controller_binding_name(controller.get(), 1), "Button 5");
    // first was read for binding 0, yet now shows binding 1, because the second call wrote to the
    // same buffer. device still says "Mouse", since the other function's buffer was not touched.
    EXPECT_STREQ(first, "Button 5");
    EXPECT_STREQ(device, "Mouse");
}
#else
// Binding by really pressing keys and buttons in a window under Xvfb.
class ControllerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs an X display";
        // The last argument 0 keeps a value that is already set. Both variables have to be in the
        // environment before the framework starts, since libraries read them while they
        // initialize.
        setenv("ALSOFT_DRIVERS", "null", 0);
        // GTK's accessibility bridge, started with the native dialogs,
        // keeps a few strings until exit that the leak check would report.
        setenv("NO_AT_BRIDGE", "1", 1);
        ASSERT_TRUE(r7f_initialize("R7F Controller Test", 320, 240, 60.0, nullptr, nullptr,
                                   R7F_USE_KEYBOARD | R7F_USE_MOUSE, nullptr));
        ASSERT_NE(r7f_display, nullptr);
        // xdotool takes the window id as a decimal number on its command line.
        window = std::to_string(al_get_x_window_id(r7f_display));
        // Without focus, the simulated keys would go to some other window. --sync makes the
        // command wait until the focus has really changed.
        ASSERT_EQ(run("xdotool windowfocus --sync " + window), 0);
        // Done after start-up, so input that arrived while the window was opening does not count
        // as already down.
        reset_input();
    }

    void TearDown() override { r7f_finish(); }

    // Blocks until the command ends and returns its status, where 0 means success. Both output
    // streams are discarded to keep the test log readable.
    static int run(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

    // Binds while another thread keeps doing what the user would do, until
    // the binding returns (the first tries may come before it listens).
    bool bind_while(R7F_CONTROLLER *controller, int binding, const std::string &user_action)
    {
        // Shared by two threads, hence atomic: the main thread sets it once binding returns, and
        // the helper looks at it before each new try.
        std::atomic<bool> done{false};
        std::thread user([&] {
            while (!done) {
                run(user_action);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        // Binding blocks until it gets an input or is cancelled, so it runs on the thread that
        // opened the window, while the simulated user runs on the other.
        const bool bound = r7f_bind_controller(controller, binding);
        done = true;
        // The join must come before returning. The thread refers to done and user_action by
        // reference, and destroying a std::thread that is still joinable ends the program. A try
        // already under way may therefore finish after the binding is made.
        user.join();
        return bound;
    }

    std::string window;
};

TEST_F(ControllerWindowTest, APressedKeyIsBound)
{
    ControllerPtr controller = make_controller(2);
    ASSERT_TRUE(bind_while(controller.get(), 1, "xdotool key q"));
    EXPECT_EQ(controller->binding[1].type, R7F_CONTROLLER_BINDING_KEY);
    EXPECT_EQ(controller->binding[1].button, ALLEGRO_KEY_Q);
    EXPECT_STREQ(r7f_get_controller_name(controller.get(), 1), "Keyboard");
    // With a keyboard driver installed, the name is Allegro's own name for the key instead of the
    // "Key 1" style used without one.
    EXPECT_STREQ(r7f_get_controller_binding_name(controller.get(), 1), al_keycode_to_name(ALLEGRO_KEY_Q));
}

TEST_F(ControllerWindowTest, EscapeCancels)
{
    ControllerPtr controller = make_controller(1);
    controller->binding[0] = {R7F_CONTROLLER_BINDING_MOUSE_BUTTON, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // False comes from the Escape press, as index 0 is valid and input is installed. The mouse
    // binding set above has to remain.
    EXPECT_FALSE(bind_while(controller.get(), 0, "xdotool key Escape"));
    EXPECT_EQ(controller->binding[0].type, R7F_CONTROLLER_BINDING_MOUSE_BUTTON);
}

TEST_F(ControllerWindowTest, AClickedMouseButtonIsBoundAndSampled)
{
    ControllerPtr controller = make_controller(1);
    // X's button 3 is the right button, Allegro's button 2.
    ASSERT_TRUE(bind_while(controller.get(), 0, "xdotool mousemove --window " + window + " 40 40 click 3"));
    EXPECT_EQ(controller->binding[0].type, R7F_CONTROLLER_BINDING_MOUSE_BUTTON);
    EXPECT_EQ(controller->binding[0].button, 2);
    EXPECT_STREQ(r7f_get_controller_binding_name(controller.get(), 0), "Button 2");
    // Set directly, so the result does not depend on whether the last simulated click has been
    // released yet. Button 2 of the binding is entry 1 of the table.
    r7f_mouse_button[1] = true;
    r7f_read_controller(controller.get());
    EXPECT_TRUE(controller->state[0].down);
}

TEST_F(ControllerWindowTest, NoKeyNameIsBlank)
{
    ControllerPtr controller = make_controller(1);
    controller->binding[0].type = R7F_CONTROLLER_BINDING_KEY;
    for (int keycode = 0; keycode < ALLEGRO_KEY_MAX; keycode++) {
        controller->binding[0].button = keycode;
        // Copied into a string, because the returned buffer is reused in the next round. Searching
        // for a character that is not a space rejects both an empty name and one made of spaces.
        // Code 0 and codes without a key are included and need a visible name too.
        const std::string name = r7f_get_controller_binding_name(controller.get(), 0);
        EXPECT_NE(name.find_first_not_of(' '), std::string::npos) << "keycode " << keycode;
    }
}
#endif
} // namespace
