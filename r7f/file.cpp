#include "r7f/file.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "r7f/owned.h"

namespace {

// The length field of a stored string is a signed 16-bit number.
constexpr size_t max_string_length = 32767;

using fs_entry_ptr = r7f_owned<ALLEGRO_FS_ENTRY, al_destroy_fs_entry>;

// Keeps a directory open for reading until the scope ends.
using open_directory_ptr = r7f_owned<ALLEGRO_FS_ENTRY, al_close_directory>;

// Allegro's file modes follow symbolic links, so a link to a directory looks
// like the directory itself. Following it could scan in circles or, when
// removing, delete files outside the tree; links are therefore treated as
// plain entries. Names that are not on the real file system (another file
// interface) are simply not links.
bool is_symbolic_link(const char *name)
{
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(name, error));
}

// The last path component of a name without trailing slashes.
std::string last_component(const std::string &name)
{
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Collects what the removal scan found: files are removed on the spot,
// directories are kept (in the order they were reported) for later.
struct removal {
    std::vector<std::string> directories;
};

void remove_files(const char *name, bool is_directory, void *data)
{
    if (is_directory) {
        static_cast<removal *>(data)->directories.emplace_back(name);
    } else if (is_symbolic_link(name)) {
        // Allegro looks through a link before removing it and so cannot
        // remove one that dangles or points to a directory; the link itself
        // is what goes.
        std::error_code error;
        std::filesystem::remove(name, error);
    } else {
        al_remove_filename(name);
    }
}

} // namespace

int32_t r7f_file_size(const char *file_name)
{
    if (!file_name) {
        return 0;
    }
    fs_entry_ptr entry(al_create_fs_entry(file_name));
    if (!entry) {
        return 0;
    }
    // Larger files are reported as the largest size the type can hold rather
    // than as a wrapped (possibly negative) number.
    const off_t size = al_get_fs_entry_size(entry.get());
    return static_cast<int32_t>(std::clamp<off_t>(size, 0, std::numeric_limits<int32_t>::max()));
}

bool r7f_fwrite_float(ALLEGRO_FILE *file, float value)
{
    if (!file) {
        return false;
    }
    // std::to_chars prints like "%f" but never depends on the C locale, so a
    // file written under a comma-decimal locale still reads back everywhere.
    // The longest float in this form has 46 characters.
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        return false;
    }
    const size_t length = static_cast<size_t>(result.ptr - text);
    if (al_fputc(file, static_cast<int>(length)) == EOF) {
        return false;
    }
    return al_fwrite(file, text, length) == length;
}

float r7f_fread_float(ALLEGRO_FILE *file)
{
    if (!file) {
        return 0.0f;
    }
    const int length = al_fgetc(file);
    if (length == EOF) {
        return 0.0f;
    }
    char text[256];
    if (al_fread(file, text, static_cast<size_t>(length)) != static_cast<size_t>(length)) {
        return 0.0f;
    }
    // Read like atof: leading blanks and a '+' are allowed, the number ends at
    // the first character that does not belong to it, and no number reads as 0.
    const char *first = text;
    const char *last = text + length;
    while (first < last && (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r' ||
                            *first == '\v' || *first == '\f')) {
        first++;
    }
    if (first < last && *first == '+') {
        first++;
    }
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Only reachable with hand-made files: keep the sign, saturate.
        value = (first < last && *first == '-') ? -HUGE_VAL : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

bool r7f_save_string_f(ALLEGRO_FILE *file, const char *text)
{
    if (!file) {
        return false;
    }
    const size_t length = text ? std::strlen(text) : 0;
    if (length > max_string_length) {
        // The length field cannot hold it; writing a wrapped length would make
        // the rest of the file unreadable, so nothing is written at all.
        return false;
    }
    if (al_fwrite16le(file, static_cast<int16_t>(length)) != 2) {
        return false;
    }
    return length == 0 || al_fwrite(file, text, length) == length;
}

char *r7f_load_string_f(ALLEGRO_FILE *file)
{
    if (!file) {
        return nullptr;
    }
    unsigned char field[2];
    if (al_fread(file, field, 2) != 2) {
        return nullptr;
    }
    const int length = static_cast<int16_t>(static_cast<uint16_t>(field[0] | field[1] << 8));
    if (length < 0) {
        return nullptr;
    }
    char *text = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (!text) {
        return nullptr;
    }
    if (al_fread(file, text, static_cast<size_t>(length)) != static_cast<size_t>(length)) {
        // A cut-off file: a partial text would pass for a whole one.
        std::free(text);
        return nullptr;
    }
    text[length] = '\0';
    return text;
}

bool r7f_scan_files(const char *name, R7F_SCAN_CALLBACK callback, bool subdirectory, void *data)
{
    if (!name || !callback) {
        return false;
    }
    // Names of any length are taken as they are; the file system sets the limit.
    std::string directory(name);
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    if (subdirectory) {
        // Descending into "." or ".." would scan the same tree (or its parent)
        // again without end.
        const std::string last = last_component(directory);
        if (last == "." || last == "..") {
            return false;
        }
    }
    fs_entry_ptr entry(al_create_fs_entry(directory.c_str()));
    if (!entry || !al_open_directory(entry.get())) {
        return false;
    }
    open_directory_ptr open(entry.get());
    while (fs_entry_ptr child{al_read_directory(entry.get())}) {
        const char *child_name = al_get_fs_entry_name(child.get());
        const bool is_directory =
            (al_get_fs_entry_mode(child.get()) & ALLEGRO_FILEMODE_ISDIR) && !is_symbolic_link(child_name);
        callback(child_name, is_directory, data);
        if (is_directory) {
            r7f_scan_files(child_name, callback, true, data);
        }
    }
    return true;
}

bool r7f_remove_directory(const char *name)
{
    // An empty name means the current directory to Allegro, and "/" is the
    // whole file system: neither is ever what a caller cleaning up meant.
    if (!name || !*name) {
        return false;
    }
    std::string directory(name);
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    if (directory == "/") {
        return false;
    }
    // Only real directories are removed; a file or a link given by mistake
    // stays where it is.
    fs_entry_ptr entry(al_create_fs_entry(directory.c_str()));
    if (!entry || !(al_get_fs_entry_mode(entry.get()) & ALLEGRO_FILEMODE_ISDIR) ||
        is_symbolic_link(directory.c_str())) {
        return false;
    }
    removal found;
    if (!r7f_scan_files(directory.c_str(), remove_files, false, &found)) {
        return false;
    }
    // Directories were reported before their contents, so the reverse order
    // removes every inner directory before the one holding it.
    for (auto it = found.directories.rbegin(); it != found.directories.rend(); ++it) {
        al_remove_filename(it->c_str());
    }
    al_remove_filename(directory.c_str());
    return !al_filename_exists(directory.c_str());
}
