// R7F managed resources: display-dependent objects the framework can destroy
// and load again into the callers' variables after the display loses its
// textures. Main thread only.
#pragma once

void r7f_unload_resources(void); // destroy every managed object and clear its variable
void r7f_reload_resources(void); // load every managed object again into its variable
