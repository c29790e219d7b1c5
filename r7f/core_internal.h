// Helpers shared by the framework's core sources; not for applications.
#pragma once

#include <allegro5/allegro.h>

namespace r7f_core
{
	void fit_default_view();                                  // default view onto the whole display, cleared
	void set_config_int(const char * section, const char * key, int value); // write "%d" into r7f_config
	void store_display_size();                                // display_width/display_height into the settings
	void load_options(const ALLEGRO_CONFIG * config);          // "Options"/"Key %d" into r7f_option (values clamped to int)
}
