// Bytes of hand-made framework files: little-endian fields and text floats
// as the formats hold them, whole files read and written as strings, and
// Allegro files that close themselves.
//
// byte_fields is the base of a test's own writer, which adds the headers and
// records of its format and keeps chaining:
//     struct byte_writer : r7f_test::byte_fields<byte_writer> { ... };
//     byte_writer().i16(1).f(0.5f).bytes
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "r7f/owned.h"

namespace r7f_test {
using file_ptr = r7f_owned<ALLEGRO_FILE, al_fclose>;

template <typename Writer>
struct byte_fields {
    std::string bytes;

    Writer &u8(int v)
    {
        bytes.push_back(static_cast<char>(v));
        return self();
    }
    Writer &i16(int v) { return u8(v & 0xff).u8((v >> 8) & 0xff); }
    Writer &i32(int64_t v)
    {
        return i16(static_cast<int>(v & 0xffff)).i16(static_cast<int>((v >> 16) & 0xffff));
    }
    // A float as text, spelled as given.
    Writer &text_float(const std::string &text) { return u8(static_cast<int>(text.size())).raw(text); }
    // A float as text, spelled the way the framework saves it.
    Writer &f(float v)
    {
        char text[64];
        const int n = std::snprintf(text, sizeof(text), "%f", v);
        return text_float(std::string(text, static_cast<size_t>(n)));
    }
    Writer &raw(const std::string &s)
    {
        bytes += s;
        return self();
    }

private:
    Writer &self() { return static_cast<Writer &>(*this); }
};

inline std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
} // namespace r7f_test
