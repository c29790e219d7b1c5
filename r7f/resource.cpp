// Managed resources: the registry of objects reloaded after a display loss.
// Nothing in the framework loads managed objects yet, so the registry is
// empty and unloading or reloading it has nothing to do.
#include "r7f/resource.h"

void r7f_unload_resources(void)
{
}

void r7f_reload_resources(void)
{
}
