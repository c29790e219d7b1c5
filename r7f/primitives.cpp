/*
 * Gathers vertices in a fixed-size heap array so that one al_draw_prim call can draw them
 * together. Both append functions write at index vertices and advance it; the flush draws from
 * slot 0 up to that count and resets it. The array does not grow, so what does not fit is dropped.
 */
#include "r7f/primitives.h"

#include <cstdlib>
#include <cstring>

R7F_PRIMITIVES_CACHE *r7f_create_primitives_cache(int size)
{
    if (size <= 0) {
        return nullptr;
    }
    auto *cache = static_cast<R7F_PRIMITIVES_CACHE *>(std::malloc(sizeof(R7F_PRIMITIVES_CACHE)));
    if (!cache) {
        return nullptr;
    }
    // calloc checks the size multiplication for overflow.
    cache->vertex =
        static_cast<ALLEGRO_VERTEX *>(std::calloc(static_cast<size_t>(size), sizeof(ALLEGRO_VERTEX)));
    if (!cache->vertex) {
        std::free(cache);
        return nullptr;
    }
    cache->size = size;
    cache->vertices = 0;
    return cache;
}

void r7f_destroy_primitives_cache(R7F_PRIMITIVES_CACHE *cache)
{
    if (cache) {
        // The array goes first, since its pointer is read from the cache.
        std::free(cache->vertex);
        std::free(cache);
    }
}

void r7f_cache_primitive(R7F_PRIMITIVES_CACHE *cache, const ALLEGRO_VERTEX *vertices, int n)
{
    // A batch must end before the last slot (strictly less than the size);
    // the comparison is arranged so that a huge n cannot overflow.
    if (!cache || !vertices || n <= 0 || n >= cache->size - cache->vertices) {
        // With size 4 and 1 vertex cached, n = 2 fits but n = 3 drops the whole batch.
        return;
    }
    std::memcpy(cache->vertex + cache->vertices, vertices, static_cast<size_t>(n) * sizeof(ALLEGRO_VERTEX));
    cache->vertices += n;
}

bool r7f_cache_vertex(R7F_PRIMITIVES_CACHE *cache, double x, double y, double z, ALLEGRO_COLOR color,
                      double u, double v)
{
    // Unlike a batch, a single vertex may take the last slot.
    if (!cache || cache->vertices >= cache->size) {
        return false;
    }
    ALLEGRO_VERTEX &vertex = cache->vertex[cache->vertices];
    vertex.x = static_cast<float>(x);
    vertex.y = static_cast<float>(y);
    vertex.z = static_cast<float>(z);
    vertex.u = static_cast<float>(u);
    vertex.v = static_cast<float>(v);
    vertex.color = color;
    cache->vertices++;
    return true;
}

void r7f_flush_cached_primitives(R7F_PRIMITIVES_CACHE *cache, ALLEGRO_BITMAP *texture, int type)
{
    if (!cache) {
        return;
    }
    if (cache->vertices > 0) {
        al_draw_prim(cache->vertex, nullptr, texture, 0, cache->vertices, type);
    }
    // Only the count is reset; later vertices overwrite the same array.
    cache->vertices = 0;
}
