// Texture atlases: the registry of pages the framework drops and rebuilds
// when the display loses its textures.
#include "r7f/atlas.h"

namespace
{
	R7F_ATLAS * r7f_atlas[R7F_MAX_ATLASES] = {};
	int r7f_atlases = 0;
}

void r7f_unload_atlases(void)
{
	for(int i = 0; i < r7f_atlases; i++)
	{
		if(r7f_atlas[i]->page)
		{
			al_destroy_bitmap(r7f_atlas[i]->page);
			r7f_atlas[i]->page = nullptr;
		}
	}
}

bool r7f_rebuild_atlases(void)
{
	// Nothing registers an atlas yet, so there is no page to recreate.
	return r7f_atlases == 0;
}
