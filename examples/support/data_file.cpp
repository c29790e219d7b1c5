/*
 * Builds a data file's full name under Allegro's resources directory, or a relative name without
 * one.
 */
#include "support/data_file.h"

#include <allegro5/allegro.h>

std::string example_data_file(const char *name)
{
    std::string directory;
    if (ALLEGRO_PATH *beside = al_get_standard_path(ALLEGRO_RESOURCES_PATH)) {
        directory = al_path_cstr(beside, '/');
        al_destroy_path(beside);
    }
    return directory + "example_data/" + name;
}
