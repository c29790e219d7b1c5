// Mobile-platform hooks: nothing to do on the desktop.
#include "r7f/android.h"

void r7f_android_support_helper(void) {}

void r7f_open_edit_box(void) {}

void r7f_show_soft_keyboard(void) {}
