// Scripted runs of the examples, so that each one doubles as a test.
//
// Usage (in an example):
//   example_start_script(argc, argv);   // after r7f_initialize
//   example_play_script();              // first thing in the logic procedure
//   example_report("player_tile_x", x); // whenever the value changes
//   example_finish_frame();             // last thing in the render procedure
//   return example_script_result();     // from main, after r7f_finish
// Without "--script FILE" on the command line every call does nothing and the
// example is played by hand. With it, the file's events are handed to the
// framework's event handler at their ticks, as if a user had typed, clicked,
// touched or moved a joystick, and once the "end" tick has been drawn the
// expectations are checked against the reported values and the frame's
// pixels, the frame is saved if "--screenshot FILE" was given, and the
// example quits.
//
// Script lines (blank lines and lines starting with # are skipped):
//   <tick> key down|up <name>         LEFT RIGHT UP DOWN SPACE ENTER ESCAPE TAB
//                                     BACKSPACE, A to Z, 0 to 9
//   <tick> char <text>                typed characters, one event each
//   <tick> mouse <x> <y>              pointer moved (default view coordinates)
//   <tick> press|release <button>     mouse button (1 primary) at the pointer
//   <tick> touch begin|move|end <id> <x> <y>
//   <tick> axis <stick> <axis> <value>      joystick slot 0, as its events would set it
//   <tick> button <number> down|up          joystick slot 0
//   <tick> display halt|resume        the display lost or regained its textures
//   <tick> end                        the last tick
//   expect <name> <value> [tolerance]
//   expect_pixel <x> <y> <r> <g> <b> [tolerance]   (default view coordinates)
// Main thread only.
#pragma once

bool example_start_script(int argc,
                          char **argv); // false (the problem printed) when the script cannot be read
void example_play_script(void);         // hand the current tick's events to the framework
int example_script_tick(void);          // ticks played so far
void example_report(const char *name, double value); // a value expectations may name
void example_finish_frame(void);                     // after the last tick's frame: check, save, quit
int example_script_result(void); // 0 unless an expectation failed or the script never ended
