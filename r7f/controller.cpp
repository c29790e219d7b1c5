// Controller bindings: interactive binding, per-tick sampling with edges,
// settings sections and names for the user.
#include "r7f/controller.h"

#include "r7f/binary_io.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "r7f/owned.h"
#include "r7f/r7f.h"

// Binds user input to numbered controller slots, samples it per tick and stores the bindings in
// configuration sections. An input event fills one binding; after that r7f_read_controller turns
// the keyboard, mouse and joystick tables into a raw down value, and r7f_update_controller derives
// held, pressed and released from it, so reading comes before updating in each tick. Loading a
// configuration can move all bindings of a controller to another joystick slot when its saved
// device name is found. The two name functions return shared buffers, so a returned name lasts
// until the next call of the same function.
char r7f_controller_return_name[R7F_CONTROLLER_NAME_SIZE] = {};
// Separate from the controller name buffer, so a caller can show the device and the input of one
// binding in the same line without copying either.
char r7f_binding_return_name[R7F_CONTROLLER_NAME_SIZE] = {};

namespace {
// An axis counts as pushed beyond this raw value in either direction.
constexpr float AXIS_THRESHOLD = 0.3f;

// The limits are taken from Allegro's own state structure, so the index checks below follow its
// array sizes.
constexpr int STICKS = static_cast<int>(std::size(ALLEGRO_JOYSTICK_STATE{}.stick));
constexpr int AXES = static_cast<int>(std::size(ALLEGRO_JOYSTICK_STATE{}.stick[0].axis));
constexpr int BUTTONS = static_cast<int>(std::size(ALLEGRO_JOYSTICK_STATE{}.button));

using QueuePtr = r7f_owned<ALLEGRO_EVENT_QUEUE, al_destroy_event_queue>;

// Joysticks already given to a controller by a loaded configuration, so
// that two controllers naming the same model get two different devices.
std::vector<ALLEGRO_JOYSTICK *> claimed_joysticks;

// Accepts indexes from 0 to bindings - 1: with 4 bindings, 3 passes and 4 does not. A controller
// with no bindings refuses every index.
bool binding_in_use(const R7F_CONTROLLER *controller, int binding)
{
    return controller && binding >= 0 && binding < controller->bindings;
}

bool is_joystick_binding(const R7F_CONTROLLER_BINDING &binding)
{
    return binding.type == R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON ||
           binding.type == R7F_CONTROLLER_BINDING_JOYSTICK_AXIS;
}

// Slot numbers can come from configuration text, so they are checked before they index the
// joystick tables.
bool valid_slot(int slot)
{
    return slot >= 0 && slot < R7F_MAX_JOYSTICKS;
}

// Checks against the size of the state arrays, not against what a particular device has; axis_name
// asks the device itself.
bool valid_stick_axis(int stick, int axis)
{
    return stick >= 0 && stick < STICKS && axis >= 0 && axis < AXES;
}

// The joystick of a slot, but only while the system still reports that
// handle: names are asked of Allegro, which must never see a stale handle.
ALLEGRO_JOYSTICK *live_joystick(int slot)
{
    if (!valid_slot(slot) || !r7f_joystick[slot] || !al_is_joystick_installed()) {
        return nullptr;
    }
    const int count = al_get_num_joysticks();
    for (int i = 0; i < count; i++) {
        // Only the pointers are compared, so an old handle is never passed to Allegro here.
        if (al_get_joystick(i) == r7f_joystick[slot]) {
            return r7f_joystick[slot];
        }
    }
    return nullptr;
}

// Null text becomes an empty string, and text too long for the buffer is cut and still terminated.
void copy_text(char *buffer, size_t size, const char *text)
{
    std::snprintf(buffer, size, "%s", text ? text : "");
}

// Refreshes the joystick table the way the framework fills it at start-up,
// so a pad plugged in since then can be bound.
void refresh_joysticks()
{
    const int count = al_get_num_joysticks();
    // Slots at or beyond the current count keep their old handles, which is why live_joystick
    // checks a handle before it is used for names.
    for (int i = 0; i < count && i < R7F_MAX_JOYSTICKS; i++) {
        r7f_joystick[i] = al_get_joystick(i);
        if (r7f_joystick[i]) {
            // The current positions are the starting point for bind_axis: an axis already resting
            // at 0.8 binds only after it has come back and crossed the threshold again.
            al_get_joystick_state(r7f_joystick[i], &r7f_joystick_state[i]);
        }
    }
}

// A controller that is one joystick throughout carries that joystick's
// name, so its settings can find the same model again on another start.
// Any other layout carries none: a stale name would make a later load
// take a joystick away from another controller.
void update_device_name(R7F_CONTROLLER *controller)
{
    const R7F_CONTROLLER_BINDING &first = controller->binding[0];
    // With no bindings, or a key or mouse button first, the loop is skipped and the name ends up
    // empty.
    bool one_joystick = controller->bindings > 0 && is_joystick_binding(first);
    for (int i = 1; one_joystick && i < controller->bindings; i++) {
        const R7F_CONTROLLER_BINDING &other = controller->binding[i];
        // Bindings on slots 1, 1, 1 keep the name; 1, 1, 2, or a key among them, clears it.
        one_joystick = is_joystick_binding(other) && other.joystick == first.joystick;
    }
    ALLEGRO_JOYSTICK *joystick = one_joystick ? live_joystick(first.joystick) : nullptr;
    copy_text(controller->device_name, sizeof(controller->device_name),
              joystick ? al_get_joystick_name(joystick) : "");
}

int bind_axis(R7F_CONTROLLER_BINDING &binding, const ALLEGRO_JOYSTICK_EVENT &event)
{
    const int slot = r7f_get_joystick_number(event.id);
    // An event without a slot or outside the state arrays has no stored position to compare with,
    // so it is ignored and the wait goes on.
    if (slot < 0 || !valid_stick_axis(event.stick, event.axis)) {
        return R7F_CONTROLLER_BIND_WAITING;
    }
    float &stored = r7f_joystick_state[slot].stick[event.stick].axis[event.axis];
    int flags = 0;
    if (event.pos < -AXIS_THRESHOLD && stored >= -AXIS_THRESHOLD) {
        flags = R7F_CONTROLLER_FLAG_AXIS_NEGATIVE;
    } else if (event.pos > AXIS_THRESHOLD && stored <= AXIS_THRESHOLD) {
        flags = R7F_CONTROLLER_FLAG_AXIS_POSITIVE;
    }
    // The framework's handler does not run while binding waits, so the
    // stored position follows the events here; otherwise an axis held at
    // the start could never be seen coming back and crossing again.
    stored = event.pos;
    if (!flags) {
        return R7F_CONTROLLER_BIND_WAITING;
    }
    binding.type = R7F_CONTROLLER_BINDING_JOYSTICK_AXIS;
    // Assigned, not combined: an earlier direction, invert or no-scale flag of this binding is
    // dropped.
    binding.flags = flags;
    binding.joystick = slot;
    binding.stick = event.stick;
    binding.axis = event.axis;
    return R7F_CONTROLLER_BIND_DONE;
}

// Divides the distance from mid by the span on that side, so both ends reach full deflection even
// when mid is off centre. With min -0.8, mid 0.1 and max 0.9, a position of 0.5 gives 0.4 / 0.8 =
// 0.5 and -0.8 gives -0.9 / 0.9 = -1. The result is not clamped: 1.0 gives 1.125.
float scale_axis(const R7F_CONTROLLER_BINDING &binding, float pos)
{
    const float d = pos - binding.mid;
    const float span = d < 0.0f ? std::fabs(binding.mid - binding.min) : std::fabs(binding.mid - binding.max);
    // An uncalibrated binding (all three values equal, as after binding)
    // reads unscaled instead of dividing by zero.
    if (!(span > 0.0f) || !std::isfinite(span)) {
        // The condition is written as a negated comparison so that a NaN span also ends here,
        // since every ordered comparison with NaN is false.
        return d;
    }
    return d / span;
}

// Returns the raw down value and, for an axis only, also stores the position in the state. Indexes
// outside the tables read as not pressed, because a loaded configuration can hold any integer.
bool sample_down(R7F_CONTROLLER_BINDING &binding, R7F_CONTROLLER_STATE &state)
{
    switch (binding.type) {
    case R7F_CONTROLLER_BINDING_KEY:
        return binding.button >= 0 && binding.button < ALLEGRO_KEY_MAX && r7f_key[binding.button];
    case R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON:
        return valid_slot(binding.joystick) && binding.button >= 0 && binding.button < BUTTONS &&
               r7f_joystick_state[binding.joystick].button[binding.button] != 0;
    case R7F_CONTROLLER_BINDING_JOYSTICK_AXIS: {
        if (!valid_slot(binding.joystick) || !valid_stick_axis(binding.stick, binding.axis)) {
            return false;
        }
        const float v = r7f_joystick_state[binding.joystick].stick[binding.stick].axis[binding.axis];
        // Inversion comes before scaling, so min, mid and max apply to the inverted value: a raw
        // 0.4 becomes -0.4 and, with mid 0 and min -0.8, reads as -0.5.
        float pos = (binding.flags & R7F_CONTROLLER_FLAG_AXIS_INVERT) ? -v : v;
        if (!(binding.flags & R7F_CONTROLLER_FLAG_AXIS_NO_SCALE)) {
            pos = scale_axis(binding, pos);
        }
        state.pos = pos;
        // Direction is judged on the raw value so that inverting or
        // calibrating never swaps which way presses the input.
        return ((binding.flags & R7F_CONTROLLER_FLAG_AXIS_NEGATIVE) && v < -AXIS_THRESHOLD) ||
               ((binding.flags & R7F_CONTROLLER_FLAG_AXIS_POSITIVE) && v > AXIS_THRESHOLD);
    }
    case R7F_CONTROLLER_BINDING_MOUSE_BUTTON:
        // Mouse buttons count from 1 and the table from 0, so button 1 reads entry 0.
        return binding.button >= 1 && binding.button <= R7F_MAX_MOUSE_BUTTONS &&
               r7f_mouse_button[binding.button - 1];
    default:
        // A type that matches no device keeps its previous down value, so one set by other code
        // survives the sampling.
        return state.down;
    }
}

// Settings keys and values

void binding_key(char *key, size_t size, int binding, const char *name)
{
    // Builds keys such as "Binding 0 Type". Reader and writer share this format; changing it makes
    // sections saved earlier unreadable.
    std::snprintf(key, size, "Binding %d %s", binding, name);
}

void set_int(ALLEGRO_CONFIG *config, const char *section, const char *key, int value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d", value);
    al_set_config_value(config, section, key, text);
}

void set_float(ALLEGRO_CONFIG *config, const char *section, const char *key, float value)
{
    // Six decimals like "%f", but independent of the C locale's decimal mark.
    char text[64];
    // One byte is held back for the terminator. The largest float needs 39 digits, a sign, a point
    // and six decimals, 47 characters, so it fits.
    const auto result =
        std::to_chars(text, text + sizeof(text) - 1, static_cast<double>(value), std::chars_format::fixed, 6);
    *(result.ec == std::errc() ? result.ptr : text) = '\0';
    al_set_config_value(config, section, key, text);
}

// Read like atof in the C locale; anything that is not a finite number is 0.
float parse_float(const char *text)
{
    // Blanks and a plus sign are skipped by hand because std::from_chars accepts neither.
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    if (*text == '+') {
        text++;
    }
    float value = 0.0f;
    // Parsing stops at the first character that does not belong to the number, so "0.5abc" gives
    // 0.5, while "abc" and the out-of-range "1e99" give 0.
    const auto result = std::from_chars(text, text + std::strlen(text), value);
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return 0.0f;
    }
    return value;
}

// Reads one binding completely or not at all.
bool read_binding(const ALLEGRO_CONFIG *config, const char *section, int index, R7F_CONTROLLER_BINDING &out)
{
    // The order must match the values[0] to values[6] assignments below.
    static const char *const int_keys[] = {"Type", "SubType", "Joystick", "Button", "Stick", "Axis", "Flags"};
    int values[std::size(int_keys)];
    char key[64];
    for (size_t i = 0; i < std::size(int_keys); i++) {
        binding_key(key, sizeof(key), index, int_keys[i]);
        const char *text = al_get_config_value(config, section, key);
        if (!text) {
            return false;
        }
        values[i] = r7f_io::parse_clamped_int(text, INT_MIN, INT_MAX);
    }
    // Works on a copy, so a missing key leaves the caller's binding untouched, and fields without
    // a key, such as the calibration of a button, keep what they had.
    R7F_CONTROLLER_BINDING binding = out;
    binding.type = values[0];
    binding.sub_type = values[1];
    binding.joystick = values[2];
    binding.button = values[3];
    binding.stick = values[4];
    binding.axis = values[5];
    binding.flags = values[6];
    // The calibration keys are required only for an axis, just as the writer stores them only for
    // an axis.
    if (binding.type == R7F_CONTROLLER_BINDING_JOYSTICK_AXIS) {
        static const char *const float_keys[] = {"Min", "Mid", "Max"};
        float *targets[] = {&binding.min, &binding.mid, &binding.max};
        for (size_t i = 0; i < std::size(float_keys); i++) {
            binding_key(key, sizeof(key), index, float_keys[i]);
            const char *text = al_get_config_value(config, section, key);
            if (!text) {
                return false;
            }
            *targets[i] = parse_float(text);
        }
    }
    out = binding;
    return true;
}

// The first joystick in system order with that name that no other loaded
// controller holds yet; claimed for the rest of the run.
int claim_joystick(const char *name)
{
    if (!al_is_joystick_installed()) {
        return -1;
    }
    const int count = al_get_num_joysticks();
    for (int i = 0; i < count; i++) {
        ALLEGRO_JOYSTICK *joystick = al_get_joystick(i);
        const int slot = r7f_get_joystick_number(joystick);
        // A joystick needs a slot in the framework's table as well as the right name, since
        // bindings refer to it by slot.
        if (slot < 0 || std::strcmp(al_get_joystick_name(joystick), name) != 0) {
            continue;
        }
        // With two pads of the same model in slots 0 and 1, the first load gets slot 0, the second
        // finds it taken and gets slot 1, and a third gets -1.
        bool taken = false;
        for (ALLEGRO_JOYSTICK *claimed : claimed_joysticks) {
            taken = taken || claimed == joystick;
        }
        if (!taken) {
            claimed_joysticks.push_back(joystick);
            return slot;
        }
    }
    return -1;
}

// Replaces a name that is empty or consists only of spaces. The buffer must hold
// R7F_CONTROLLER_NAME_SIZE bytes, as that size is used for the copy.
const char *unknown_if_blank(char *buffer)
{
    for (const char *c = buffer; *c; c++) {
        if (*c != ' ') {
            return buffer;
        }
    }
    copy_text(buffer, R7F_CONTROLLER_NAME_SIZE, "Unknown");
    return buffer;
}

// The index is checked against the device's own count before the name is asked for; null tells the
// caller to show a placeholder.
const char *stick_name(ALLEGRO_JOYSTICK *joystick, int stick)
{
    if (stick < 0 || stick >= al_get_joystick_num_sticks(joystick)) {
        return nullptr;
    }
    return al_get_joystick_stick_name(joystick, stick);
}

const char *axis_name(ALLEGRO_JOYSTICK *joystick, int stick, int axis)
{
    // The stick test has to come first, because the axis count is asked for that stick.
    if (stick < 0 || stick >= al_get_joystick_num_sticks(joystick) || axis < 0 ||
        axis >= al_get_joystick_num_axes(joystick, stick)) {
        return nullptr;
    }
    return al_get_joystick_axis_name(joystick, stick, axis);
}

const char *button_name(ALLEGRO_JOYSTICK *joystick, int button)
{
    if (button < 0 || button >= al_get_joystick_num_buttons(joystick)) {
        return nullptr;
    }
    return al_get_joystick_button_name(joystick, button);
}
} // namespace

// Gives null for a count outside 0 to R7F_MAX_CONTROLLER_BINDINGS or when memory runs out. The
// caller owns the result and releases it with r7f_destroy_controller.
R7F_CONTROLLER *r7f_create_controller(int bindings)
{
    if (bindings < 0 || bindings > R7F_MAX_CONTROLLER_BINDINGS) {
        return nullptr;
    }
    R7F_CONTROLLER *controller = new (std::nothrow) R7F_CONTROLLER{};
    if (controller) {
        controller->bindings = bindings;
    }
    return controller;
}

void r7f_destroy_controller(R7F_CONTROLLER *controller)
{
    delete controller;
}

// Blocks until r7f_bind_controller_event reports something other than waiting. True means the
// binding was set; false covers Escape, a bad index, a failed queue and no usable input device.
bool r7f_bind_controller(R7F_CONTROLLER *controller, int binding)
{
    if (!binding_in_use(controller, binding)) {
        return false;
    }
    // The owning pointer destroys the queue on every return path.
    QueuePtr queue(al_create_event_queue());
    if (!queue) {
        return false;
    }
    bool listening = false;
    // The flag says the program wants the device and the second test that its driver is running;
    // an event source may be asked for only when it is.
    if ((r7f_flags & R7F_USE_KEYBOARD) && al_is_keyboard_installed()) {
        al_register_event_source(queue.get(), al_get_keyboard_event_source());
        listening = true;
    }
    if ((r7f_flags & R7F_USE_MOUSE) && al_is_mouse_installed()) {
        al_register_event_source(queue.get(), al_get_mouse_event_source());
        listening = true;
    }
    if ((r7f_flags & R7F_USE_JOYSTICK) && al_is_joystick_installed()) {
        al_register_event_source(queue.get(), al_get_joystick_event_source());
        // Slots and axis positions must be current before the first event is judged, as bind_axis
        // looks up both.
        refresh_joysticks();
        listening = true;
    }
    // With no input at all the wait below could never end.
    if (!listening) {
        return false;
    }
    while (true) {
        ALLEGRO_EVENT event;
        al_wait_for_event(queue.get(), &event);
        const int result = r7f_bind_controller_event(controller, binding, &event);
        if (result != R7F_CONTROLLER_BIND_WAITING) {
            return result == R7F_CONTROLLER_BIND_DONE;
        }
    }
}

// Handles a single event, so a program can also bind from its own event loop by calling this until
// the result is no longer waiting. Unrelated events return waiting and change nothing; a null
// event or an index not in use returns cancelled.
int r7f_bind_controller_event(R7F_CONTROLLER *controller, int binding, const ALLEGRO_EVENT *event)
{
    if (!binding_in_use(controller, binding) || !event) {
        return R7F_CONTROLLER_BIND_CANCELLED;
    }
    R7F_CONTROLLER_BINDING &target = controller->binding[binding];
    int result = R7F_CONTROLLER_BIND_WAITING;
    switch (event->type) {
    case ALLEGRO_EVENT_KEY_DOWN:
        // Escape is reserved for cancelling, so it cannot be bound here, and the old binding stays
        // intact.
        if (event->keyboard.keycode == ALLEGRO_KEY_ESCAPE) {
            return R7F_CONTROLLER_BIND_CANCELLED;
        }
        target.type = R7F_CONTROLLER_BINDING_KEY;
        target.button = event->keyboard.keycode;
        result = R7F_CONTROLLER_BIND_DONE;
        break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
        target.type = R7F_CONTROLLER_BINDING_MOUSE_BUTTON;
        // Kept in Allegro's numbering from 1; sample_down subtracts one.
        target.button = static_cast<int>(event->mouse.button);
        result = R7F_CONTROLLER_BIND_DONE;
        break;
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
        target.type = R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON;
        target.joystick = r7f_get_joystick_number(event->joystick.id);
        target.stick = event->joystick.stick;
        target.button = event->joystick.button;
        result = R7F_CONTROLLER_BIND_DONE;
        break;
    case ALLEGRO_EVENT_JOYSTICK_AXIS:
        result = bind_axis(target, event->joystick);
        break;
    default:
        break;
    }
    if (result == R7F_CONTROLLER_BIND_DONE) {
        // The name depends on all bindings together, so changing a single one from pad to key
        // clears it for the whole controller.
        update_device_name(controller);
    }
    return result;
}

// Refreshes only the down values and axis positions; held, pressed and released stay as they are
// until r7f_update_controller runs.
void r7f_read_controller(R7F_CONTROLLER *controller)
{
    if (!controller) {
        return;
    }
    for (int i = 0; i < controller->bindings; i++) {
        controller->state[i].down = sample_down(controller->binding[i], controller->state[i]);
    }
}

// Each call counts as one tick. Down values of 0, 1, 1, 0, 0 give held 0, 1, 1, 0, 0, pressed 0,
// 1, 0, 0, 0 and released 0, 0, 0, 1, 0. A second call without a new read therefore ends a press
// or release early.
void r7f_update_controller(R7F_CONTROLLER *controller)
{
    if (!controller) {
        return;
    }
    for (int i = 0; i < controller->bindings; i++) {
        R7F_CONTROLLER_STATE &state = controller->state[i];
        // Must be saved before held is overwritten below; both edges are computed from it.
        state.was_held = state.held;
        if (state.down) {
            state.pressed = !state.was_held;
            if (state.pressed) {
                // Ends a release still showing from the tick before, as with down values 1, 0, 1.
                state.released = false;
            }
            state.held = true;
        } else {
            state.pressed = false;
            state.held = false;
            state.released = state.was_held;
        }
    }
}

// Clears every state entry, including those beyond the bindings in use, but leaves the axis
// positions. An input still held down counts as a new press at the next read and update.
void r7f_clear_controller_state(R7F_CONTROLLER *controller)
{
    if (!controller) {
        return;
    }
    for (R7F_CONTROLLER_STATE &state : controller->state) {
        state.was_held = false;
        state.down = false;
        state.held = false;
        state.pressed = false;
        state.released = false;
    }
}

// Changes the configuration in memory only; saving it to a file is left to the caller.
bool r7f_write_controller_config(ALLEGRO_CONFIG *config, const char *section,
                                 const R7F_CONTROLLER *controller)
{
    if (!config || !section || !controller) {
        return false;
    }
    al_set_config_value(config, section, "Device Name", controller->device_name);
    char key[64];
    for (int i = 0; i < controller->bindings; i++) {
        const R7F_CONTROLLER_BINDING &binding = controller->binding[i];
        // These names must match int_keys in read_binding, which rejects a binding when one of
        // them is missing.
        const struct {
            const char *name;
            int value;
        } ints[] = {
            {"Type", binding.type},     {"SubType", binding.sub_type}, {"Joystick", binding.joystick},
            {"Button", binding.button}, {"Stick", binding.stick},      {"Axis", binding.axis},
            {"Flags", binding.flags},
        };
        for (const auto &field : ints) {
            binding_key(key, sizeof(key), i, field.name);
            set_int(config, section, key, field.value);
        }
        if (binding.type == R7F_CONTROLLER_BINDING_JOYSTICK_AXIS) {
            binding_key(key, sizeof(key), i, "Min");
            set_float(config, section, key, binding.min);
            binding_key(key, sizeof(key), i, "Mid");
            set_float(config, section, key, binding.mid);
            binding_key(key, sizeof(key), i, "Max");
            set_float(config, section, key, binding.max);
        }
    }
    return true;
}

// Reads as many bindings as the controller was created with; the section itself does not set the
// count. False means an argument was null or a binding lacked a key.
bool r7f_read_controller_config(ALLEGRO_CONFIG *config, const char *section, R7F_CONTROLLER *controller)
{
    if (!config || !section || !controller) {
        return false;
    }
    // Copied, not kept: the configuration may be destroyed long before the controller.
    copy_text(controller->device_name, sizeof(controller->device_name),
              al_get_config_value(config, section, "Device Name"));
    for (int i = 0; i < controller->bindings; i++) {
        if (!read_binding(config, section, i, controller->binding[i])) {
            return false;
        }
    }
    // Runs after all bindings were read, so a failed load claims no joystick. If the name is found
    // in slot 2, bindings saved with slot 0 all move to 2; key and mouse bindings get the number
    // too but do not use it when sampled.
    if (controller->device_name[0] != '\0') {
        const int slot = claim_joystick(controller->device_name);
        // With slot -1, no free match, the loop does not run and the saved slot numbers stay in
        // force.
        for (int i = 0; slot >= 0 && i < controller->bindings; i++) {
            controller->binding[i].joystick = slot;
        }
    }
    return true;
}

// Names the device of a binding, for example "Pad (1)" for a joystick called Pad in slot 1. The
// result is never null; an index not in use or an unknown type gives an empty string.
const char *r7f_get_controller_name(const R7F_CONTROLLER *controller, int binding)
{
    char *out = r7f_controller_return_name;
    out[0] = '\0';
    if (!binding_in_use(controller, binding)) {
        return out;
    }
    const R7F_CONTROLLER_BINDING &b = controller->binding[binding];
    switch (b.type) {
    case R7F_CONTROLLER_BINDING_KEY:
        copy_text(out, R7F_CONTROLLER_NAME_SIZE, "Keyboard");
        break;
    case R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON:
    case R7F_CONTROLLER_BINDING_JOYSTICK_AXIS: {
        ALLEGRO_JOYSTICK *joystick = live_joystick(b.joystick);
        if (joystick) {
            std::snprintf(out, R7F_CONTROLLER_NAME_SIZE, "%s (%d)", al_get_joystick_name(joystick),
                          b.joystick);
        } else {
            copy_text(out, R7F_CONTROLLER_NAME_SIZE, "N/A");
        }
        break;
    }
    case R7F_CONTROLLER_BINDING_MOUSE_BUTTON:
        copy_text(out, R7F_CONTROLLER_NAME_SIZE, "Mouse");
        break;
    default:
        break;
    }
    return out;
}

// Names the input within its device. Unlike r7f_get_controller_name it never returns an empty
// string, since blank results become "Unknown".
const char *r7f_get_controller_binding_name(const R7F_CONTROLLER *controller, int binding)
{
    char *out = r7f_binding_return_name;
    out[0] = '\0';
    if (!binding_in_use(controller, binding)) {
        return unknown_if_blank(out);
    }
    const R7F_CONTROLLER_BINDING &b = controller->binding[binding];
    switch (b.type) {
    case R7F_CONTROLLER_BINDING_KEY:
        // Key code 0 or one out of range leaves the buffer empty, which the last line turns into
        // "Unknown".
        if (b.button > 0 && b.button < ALLEGRO_KEY_MAX) {
            // Allegro names keys only through an installed keyboard driver.
            if (al_is_keyboard_installed()) {
                copy_text(out, R7F_CONTROLLER_NAME_SIZE, al_keycode_to_name(b.button));
            } else {
                std::snprintf(out, R7F_CONTROLLER_NAME_SIZE, "Key %d", b.button);
            }
        }
        break;
    case R7F_CONTROLLER_BINDING_JOYSTICK_BUTTON: {
        ALLEGRO_JOYSTICK *joystick = live_joystick(b.joystick);
        const char *name = joystick ? button_name(joystick, b.button) : "N/A";
        copy_text(out, R7F_CONTROLLER_NAME_SIZE, name ? name : "???");
        break;
    }
    case R7F_CONTROLLER_BINDING_JOYSTICK_AXIS: {
        ALLEGRO_JOYSTICK *joystick = live_joystick(b.joystick);
        if (!joystick) {
            copy_text(out, R7F_CONTROLLER_NAME_SIZE, "N/A");
            break;
        }
        const char *stick = stick_name(joystick, b.stick);
        const char *axis = axis_name(joystick, b.stick, b.axis);
        // A stick called Left with axis X, bound negative and inverted, reads "Left X-(I)".
        std::snprintf(out, R7F_CONTROLLER_NAME_SIZE, "%s %s%s%s", stick ? stick : "???", axis ? axis : "???",
                      (b.flags & R7F_CONTROLLER_FLAG_AXIS_NEGATIVE) ? "-" : "+",
                      (b.flags & R7F_CONTROLLER_FLAG_AXIS_INVERT) ? "(I)" : "");
        break;
    }
    case R7F_CONTROLLER_BINDING_MOUSE_BUTTON:
        std::snprintf(out, R7F_CONTROLLER_NAME_SIZE, "Button %d", b.button);
        break;
    default:
        copy_text(out, R7F_CONTROLLER_NAME_SIZE, "Unknown");
        break;
    }
    // Catches drivers that report a name of nothing but spaces as well as an empty buffer.
    return unknown_if_blank(out);
}
