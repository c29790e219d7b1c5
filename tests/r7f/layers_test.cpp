// The core layer on its own: this program links r7f_core and nothing above it,
// so it also shows that the core needs no other layer. The event handler
// tells the subsystems registered with it about display loss and shutdown,
// in the order that lets each restore what the next one packs: released
// lowest order first, restored highest order first.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <string>

#include "r7f/core_internal.h"
#include "r7f/r7f.h"
#include "tests/support/r7f_test_env.h"

namespace {
std::string calls;

// Two subsystems, each writing its letter and what happened to it.
void a_release()
{
    calls += "a-release ";
}
void a_restore()
{
    calls += "a-restore ";
}
void b_release()
{
    calls += "b-release ";
}
void b_restore()
{
    calls += "b-restore ";
}
void b_pause()
{
    calls += r7f_halted ? "b-pause(halted) " : "b-pause ";
}
void b_resume()
{
    calls += "b-resume ";
}
void b_finish()
{
    calls += "b-finish ";
}

// Registered out of order on purpose: the table sorts them.
const bool registered =
    r7f_core::register_subsystem_hooks({20, b_release, b_restore, b_pause, b_resume, b_finish}) &&
    r7f_core::register_subsystem_hooks({10, a_release, a_restore, nullptr, nullptr, nullptr});

void send(ALLEGRO_EVENT_TYPE type)
{
    ALLEGRO_EVENT event{};
    event.type = type;
    r7f_event_handler(&event);
}

TEST(SubsystemHooks, DisplayEventsReachTheSubsystemsInOrder)
{
    ASSERT_TRUE(registered);
    ASSERT_TRUE(al_init());
    struct Case {
        ALLEGRO_EVENT_TYPE event;
        const char *name;
        const char *calls;
    };
    const Case cases[] = {
        {ALLEGRO_EVENT_DISPLAY_FOUND, "found", "a-release b-release b-restore a-restore "},
        {ALLEGRO_EVENT_DISPLAY_HALT_DRAWING, "halt", "a-release b-release b-pause(halted) "},
        {ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING, "resume", "b-restore a-restore b-resume "},
    };
    for (const Case &c : cases) {
        calls.clear();
        send(c.event);
        EXPECT_EQ(calls, c.calls) << "event: " << c.name;
    }
    EXPECT_EQ(r7f_halted, 0);
}

TEST(SubsystemHooks, FinishStopsTheSubsystems)
{
    calls.clear();
    r7f_finish();
    EXPECT_EQ(calls, "b-finish ");
}

TEST(SubsystemHooks, AFullTableRefusesMore)
{
    int accepted = 0;
    while (accepted < 100 &&
           r7f_core::register_subsystem_hooks({30, nullptr, nullptr, nullptr, nullptr, nullptr})) {
        accepted++;
    }
    EXPECT_LT(accepted, 100);
    // The refused ones left the others working.
    calls.clear();
    send(ALLEGRO_EVENT_DISPLAY_FOUND);
    EXPECT_EQ(calls, "a-release b-release b-restore a-restore ");
}
} // namespace
