// R7F primitives cache: collects vertices of many small primitives and draws
// them with one al_draw_prim call.
//
// Usage:
//   R7F_PRIMITIVES_CACHE * cache = r7f_create_primitives_cache(1024);
//   r7f_cache_vertex(cache, x, y, 0, colour, 0, 0);   // ... once per vertex
//   r7f_flush_cached_primitives(cache, nullptr, ALLEGRO_PRIM_TRIANGLE_LIST);
//   r7f_destroy_primitives_cache(cache);
// A full cache silently ignores further vertices; flush it in time. The
// primitives add-on must be initialised before flushing. Drawing belongs on
// the thread that owns the display.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>
#include <cstdint>

// A vertex cache. The vertex array is allocated with malloc.
struct R7F_PRIMITIVES_CACHE {
    int32_t size;           // capacity in vertices
    ALLEGRO_VERTEX *vertex; // array of size vertices
    int32_t vertices;       // vertices cached so far
};

// Creation
R7F_PRIMITIVES_CACHE *
r7f_create_primitives_cache(int size); // empty cache of size vertices; null when size <= 0 or out of memory
void r7f_destroy_primitives_cache(R7F_PRIMITIVES_CACHE *cache); // free the array and the cache; accepts null

// Filling
void r7f_cache_primitive(
    R7F_PRIMITIVES_CACHE *cache, const ALLEGRO_VERTEX *vertices,
    int n); // append n vertices when n > 0 and they leave the last slot free; otherwise nothing
bool r7f_cache_vertex(R7F_PRIMITIVES_CACHE *cache, double x, double y, double z, ALLEGRO_COLOR color,
                      double u, double v); // append one vertex; false when full

// Drawing
void r7f_flush_cached_primitives(
    R7F_PRIMITIVES_CACHE *cache, ALLEGRO_BITMAP *texture,
    int type); // draw the cached vertices as primitives of type (ALLEGRO_PRIM_*), then empty the cache
