// dispatch.h - the game's logic and render procedures: once per tick and once
// per frame they run the screen that quib_state names.
//
// Usage: quib_initialize hands app_logic and app_render to r7f_initialize; the
// framework calls them on the main thread, app_logic 60 times a second and
// app_render for each frame it draws (the data argument is unused). A new
// screen is dispatched in both. app_logic also projects the mouse into the
// game's view, releases the click latch, feeds the name entry, runs the keys
// of every screen and the messages, and tells the framework whether the tick
// changed the picture (frame.h).
#pragma once

void app_logic(void *data);  // once per logic tick: mouse view, click latch, name entry, screen logic
void app_render(void *data); // once per frame: the screen's drawing inside held bitmap drawing
