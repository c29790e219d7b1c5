// Helpers shared by the framework's core sources; not for applications.
#pragma once

#include <allegro5/allegro.h>

namespace r7f_core {
void fit_default_view(); // default view onto the whole display, cleared
void set_config_int(const char *section, const char *key, int value); // write "%d" into r7f_config
void store_display_size(); // display_width/display_height into the settings

// What a subsystem above the core does when the display loses or regains
// its textures and when the framework shuts down. The core's event loop
// cannot name the atlases, the resource manager or the music without
// depending on the layers built on it, so those register here instead,
// each from its own source file: a subsystem the program does not link
// has nothing to restore. Any procedure may be null.
struct SubsystemHooks {
    int order;         // release runs in ascending order, restore in descending order
    void (*release)(); // drop what lives in display memory
    void (*restore)(); // make it again on the new display
    void (*pause)();   // drawing halted: stop what keeps running (after release)
    void (*resume)();  // drawing resumed (after restore)
    void (*finish)();  // r7f_finish(): stop what outlives the display
};

// Registration orders of the subsystems that restore each other's work:
// resources are loaded again before the atlases that pack them are rebuilt.
constexpr int HOOK_ORDER_ATLASES = 0;
constexpr int HOOK_ORDER_RESOURCES = 1;
constexpr int HOOK_ORDER_MUSIC = 2;

bool register_subsystem_hooks(const SubsystemHooks &hooks); // false when the table is full
void release_subsystems();
void restore_subsystems();
void pause_subsystems();
void resume_subsystems();
void finish_subsystems();
void load_options(const ALLEGRO_CONFIG *config); // "Options"/"Key %d" into r7f_option (values clamped to int)

// Allegro's timer thread sleeps 32.768 ms before it first looks at its
// timers, and as long again whenever none is running, so a logic timer
// started on an idle thread would tick for the first time only after about
// two of its periods and hold the first frame back. A short pacing timer,
// started during start-up and stopped once the logic timer runs, keeps the
// thread's sleeps short: the first tick comes one period after r7f_run starts.
void start_timer_pacing(); // from r7f_initialize; nothing when it cannot be made
void stop_timer_pacing();  // once the logic timer runs, and in r7f_finish; idempotent
} // namespace r7f_core
