// frame.h - whether the picture changed: lets the game skip frames that would
// be identical to the one on screen.
//
// Usage: app_logic calls quib_frame_changed() once at the end of every tick and
// tells the framework that the tick changed nothing on screen when it returns
// false (r7f_frame_unchanged); the framework itself redraws after a resize, an
// expose or a display change.
// How it decides: every tick it writes a key of everything the current screen
// draws, as drawn (texts as formatted, timers quantised to what they show,
// blink phases, hovered items, slide positions, board letters, marks and
// colours, ...) and compares it with the key of the previous tick. The key is
// built in one place, frame.cpp, one function per screen, reading the same
// records as the drawing code.
// Adding something that moves or changes to a screen: add what it shows to
// that screen's function in frame.cpp, quantised as it is drawn (a blink
// phase rather than a tick counter). For a change that is hard to describe
// there, call quib_frame_mark_dirty() from the logic that makes it.
// Main thread only, like the records it reads.
#pragma once

#include <cstddef>

bool quib_frame_changed(
    void); // builds this tick's key; true when it differs from the last tick's or a change was marked
void quib_frame_mark_dirty(void); // the next quib_frame_changed() reports a change
void quib_frame_forget(void);     // forgets the last key, so the next tick counts as changed
size_t quib_frame_key_size(void); // bytes in the last key built (for tests and tuning)
