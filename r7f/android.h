// R7F mobile-platform hooks. On the desktop they do nothing; the main loop
// still calls r7f_android_support_helper() on every tick so that an
// application behaves the same on every platform.
#pragma once

void r7f_android_support_helper(void); // per-tick platform step
void r7f_open_edit_box(void);          // platform text entry
void r7f_show_soft_keyboard(void);     // on-screen keyboard
