// Owning pointers for the framework objects the fuzz targets load, each
// released through its own destroy function.
#pragma once

#include "r7f/animation.h"
#include "r7f/collision.h"
#include "r7f/controller.h"
#include "r7f/font.h"
#include "r7f/owned.h"
#include "r7f/tilemap.h"
#include "r7f/vector.h"

#include <allegro5/allegro.h>

namespace vantle_fuzz {
using animation_ptr = r7f_owned<R7F_ANIMATION, r7f_destroy_animation>;
using tileset_ptr = r7f_owned<R7F_TILESET, r7f_destroy_tileset>;
using tilemap_ptr = r7f_owned<R7F_TILEMAP, r7f_destroy_tilemap>;
using font_ptr = r7f_owned<R7F_FONT, r7f_destroy_font>;
using vector_object_ptr = r7f_owned<R7F_VECTOR_OBJECT, r7f_destroy_vector_object>;
using vector_font_ptr = r7f_owned<R7F_VECTOR_FONT, r7f_destroy_vector_font>;
using collision_object_ptr = r7f_owned<R7F_COLLISION_OBJECT, r7f_destroy_collision_object>;
using collision_tilemap_ptr = r7f_owned<R7F_COLLISION_TILEMAP, r7f_destroy_collision_tilemap>;
using controller_ptr = r7f_owned<R7F_CONTROLLER, r7f_destroy_controller>;
using config_ptr = r7f_owned<ALLEGRO_CONFIG, al_destroy_config>;
} // namespace vantle_fuzz
