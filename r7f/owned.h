// Owned pointers: a std::unique_ptr whose deleter is a C-style destroy
// function, so a resource from Allegro, libcurl, SQLite or the framework
// itself is released on every path without a hand-written deleter struct.
//
// Usage:
//   using bitmap_ptr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;
//   bitmap_ptr bitmap(al_create_bitmap(w, h));   // destroyed when it goes
//   r7f_owned<char, ::free> text(strdup("x"));  // any function taking T *
//
// - The destroy function is called only for a pointer that is not null (as
//   std::unique_ptr does), so it need not accept null; its result is ignored.
// - An overloaded function needs a cast to pick one; a function of the C++
//   standard library may not be named this way: use its C name (::free).
// - Header only; nothing here is shared between threads.
#pragma once

#include <memory>

// Deleter calling Destroy on the pointer it is given.
template <auto Destroy>
struct r7f_deleter {
    template <typename T>
    void operator()(T *pointer) const
    {
        Destroy(pointer);
    }
};

// A std::unique_ptr to T released with Destroy.
template <typename T, auto Destroy>
using r7f_owned = std::unique_ptr<T, r7f_deleter<Destroy>>;
