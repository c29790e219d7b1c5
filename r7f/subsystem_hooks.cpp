// The table of subsystems the event loop tells about display loss and shutdown.
#include "r7f/core_internal.h"

#include <algorithm>
#include <array>

namespace {
constexpr int MAX_SUBSYSTEMS = 16;

struct HookTable {
    std::array<r7f_core::SubsystemHooks, MAX_SUBSYSTEMS> hooks{};
    int count = 0;
};

// Filled by other source files' static initialisers, so made on first use
// rather than relying on the order in which files are initialised.
HookTable &table()
{
    static HookTable hooks;
    return hooks;
}

template <typename Select>
void run_ascending(Select select)
{
    const HookTable &t = table();
    for (int i = 0; i < t.count; i++) {
        if (void (*proc)() = select(t.hooks[i])) {
            proc();
        }
    }
}

template <typename Select>
void run_descending(Select select)
{
    const HookTable &t = table();
    for (int i = t.count - 1; i >= 0; i--) {
        if (void (*proc)() = select(t.hooks[i])) {
            proc();
        }
    }
}
} // namespace

namespace r7f_core {
bool register_subsystem_hooks(const SubsystemHooks &hooks)
{
    HookTable &t = table();
    if (t.count >= MAX_SUBSYSTEMS) {
        return false;
    }
    // Kept sorted by order so that every pass below is a plain walk.
    auto end = t.hooks.begin() + t.count;
    auto at = std::upper_bound(t.hooks.begin(), end, hooks.order,
                               [](int order, const SubsystemHooks &h) { return order < h.order; });
    std::move_backward(at, end, end + 1);
    *at = hooks;
    t.count++;
    return true;
}

void release_subsystems()
{
    run_ascending([](const SubsystemHooks &h) { return h.release; });
}

void restore_subsystems()
{
    run_descending([](const SubsystemHooks &h) { return h.restore; });
}

void pause_subsystems()
{
    run_ascending([](const SubsystemHooks &h) { return h.pause; });
}

void resume_subsystems()
{
    run_ascending([](const SubsystemHooks &h) { return h.resume; });
}

void finish_subsystems()
{
    run_ascending([](const SubsystemHooks &h) { return h.finish; });
}
} // namespace r7f_core
