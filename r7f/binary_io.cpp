// Little-endian integers, text floats, format headers and atomic saving for
// the framework's file formats.
#include "r7f/binary_io.h"

#include "r7f/file.h"

#include <allegro5/allegro_memfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Makes a finished rename durable: the directory entry that now names the
// new file is forced to the disk too. The data already is, so a failure
// here loses nothing and is not reported.
void sync_directory_of(const std::string &file_name)
{
    const size_t slash = file_name.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : file_name.substr(0, slash));
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}
} // namespace

namespace r7f_io {

int16_t decode_int16(const unsigned char *bytes)
{
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

namespace {

// Allegro's UTF-8 decoder reads a lead byte 0xF4 followed by 0x90 ... 0xBF as
// a code point above U+10FFFF and gives it a width of zero: comparing a
// section or key name that holds one never moves on, and the settings reader
// spins for ever (a 38-byte settings.ini hung start-up). Such a lead byte
// becomes '?', as no valid text holds it, and the rest of the file is read:
// one stray byte must not cost the player every setting, their opt-out from
// uploading scores among them, which the save at exit would then overwrite.
void replace_unsteppable_utf8(std::vector<char> &text)
{
    for (size_t i = 0; i + 1 < text.size(); i++) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const unsigned char next = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0xf4 && next >= 0x90 && next <= 0xbf) {
            text[i] = '?';
        }
    }
}

// Allegro's line reader takes a line in pieces of up to 127 bytes, each as C
// text: a NUL byte ends its piece there and drops the rest of it, so bytes
// that stood apart in the file meet in a name (and may form the sequence
// above where the file holds none). Settings are text and hold no NUL
// bytes; dropped first, they leave Allegro reading exactly what was checked.
void drop_nul_bytes(std::vector<char> &text)
{
    std::erase(text, '\0');
}

} // namespace

ALLEGRO_CONFIG *load_config_file(const char *path)
{
    if (!path) {
        return nullptr;
    }
    file_ptr file(al_fopen(path, "rb"));
    if (!file) {
        return nullptr;
    }
    const int64_t size = al_fsize(file.get());
    if (size < 0 || size > LARGEST_CONFIG_FILE) {
        return nullptr;
    }
    std::vector<char> text(static_cast<size_t>(size));
    if (!read_exactly(file.get(), text.data(), text.size())) {
        return nullptr;
    }
    drop_nul_bytes(text);
    replace_unsteppable_utf8(text);
    if (text.empty()) {
        return al_create_config();
    }
    file_ptr memory(al_open_memfile(text.data(), static_cast<int64_t>(text.size()), "r"));
    return memory ? al_load_config_file_f(memory.get()) : nullptr;
}

int parse_clamped_int(const char *text, int low, int high)
{
    if (!text) {
        return std::clamp(0, low, high);
    }
    // strtol saturates at the range of long instead of overflowing, which
    // atoi does not promise; the clamp then brings it into the caller's range.
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, low, high));
}

int32_t decode_int32(const unsigned char *bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
}

void encode_int16(int value, unsigned char *bytes)
{
    const auto bits = static_cast<uint16_t>(value);
    bytes[0] = static_cast<unsigned char>(bits);
    bytes[1] = static_cast<unsigned char>(bits >> 8);
}

void encode_int32(int32_t value, unsigned char *bytes)
{
    const auto bits = static_cast<uint32_t>(value);
    bytes[0] = static_cast<unsigned char>(bits);
    bytes[1] = static_cast<unsigned char>(bits >> 8);
    bytes[2] = static_cast<unsigned char>(bits >> 16);
    bytes[3] = static_cast<unsigned char>(bits >> 24);
}

bool read_exactly(ALLEGRO_FILE *file, void *buffer, size_t size)
{
    return size == 0 || al_fread(file, buffer, size) == size;
}

bool read_int16(ALLEGRO_FILE *file, int &value)
{
    unsigned char bytes[2];
    if (!read_exactly(file, bytes, sizeof(bytes))) {
        return false;
    }
    value = decode_int16(bytes);
    return true;
}

bool read_int32(ALLEGRO_FILE *file, int32_t &value)
{
    unsigned char bytes[4];
    if (!read_exactly(file, bytes, sizeof(bytes))) {
        return false;
    }
    value = decode_int32(bytes);
    return true;
}

// The framework's own reader cannot tell a cut-off field from a stored 0, so
// the field is read whole here first and then converted by that reader from
// memory: a truncated file fails instead of loading zeros. Infinities and NaN
// are refused too; no saved record holds them and they would only poison
// whatever is computed from the value.
bool read_float(ALLEGRO_FILE *file, float &value)
{
    const int length = al_fgetc(file);
    if (length == EOF) {
        return false;
    }
    unsigned char field[1 + 255];
    field[0] = static_cast<unsigned char>(length);
    if (!read_exactly(file, field + 1, static_cast<size_t>(length))) {
        return false;
    }
    file_ptr memory(al_open_memfile(field, 1 + length, "rb"));
    if (!memory) {
        return false;
    }
    value = r7f_fread_float(memory.get());
    return std::isfinite(value);
}

int64_t bytes_left(ALLEGRO_FILE *file)
{
    const int64_t size = al_fsize(file);
    const int64_t position = al_ftell(file);
    if (size < 0 || position < 0 || position > size) {
        return -1;
    }
    return size - position;
}

bool write_int16(ALLEGRO_FILE *file, int value)
{
    unsigned char bytes[2];
    encode_int16(value, bytes);
    return al_fwrite(file, bytes, sizeof(bytes)) == sizeof(bytes);
}

bool write_int32(ALLEGRO_FILE *file, int32_t value)
{
    unsigned char bytes[4];
    encode_int32(value, bytes);
    return al_fwrite(file, bytes, sizeof(bytes)) == sizeof(bytes);
}

bool write_header(ALLEGRO_FILE *file, const char *name, size_t size, unsigned char version)
{
    if (size == 0 || size > MAX_HEADER_SIZE) {
        return false;
    }
    unsigned char header[MAX_HEADER_SIZE] = {};
    std::memcpy(header, name, std::min(std::strlen(name), size - 1));
    header[size - 1] = version;
    return al_fwrite(file, header, size) == size;
}

bool header_matches(const unsigned char *header, const char *name, size_t compared)
{
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < compared; i++) {
        const auto expected = static_cast<unsigned char>(i < length ? name[i] : 0);
        if (header[i] != expected) {
            return false;
        }
    }
    return true;
}

bool read_header(ALLEGRO_FILE *file, const char *name, size_t size, size_t compared, int &version)
{
    unsigned char header[MAX_HEADER_SIZE];
    if (size == 0 || size > MAX_HEADER_SIZE || compared > size || !read_exactly(file, header, size) ||
        !header_matches(header, name, compared)) {
        return false;
    }
    version = header[size - 1];
    return true;
}

bool standard_file_interface_in_force()
{
    const ALLEGRO_FILE_INTERFACE *current = al_get_new_file_interface();
    al_set_standard_file_interface();
    const ALLEGRO_FILE_INTERFACE *standard = al_get_new_file_interface();
    al_set_new_file_interface(current);
    return current == standard;
}

namespace {

// The file a save replaces: a player's file kept elsewhere and linked here
// (a symbolic link into a folder of their own settings) is written where it
// is, rather than the link being replaced by a file.
std::string file_behind_links(const char *file_name)
{
    struct stat link {};
    if (::lstat(file_name, &link) != 0 || !S_ISLNK(link.st_mode)) {
        return file_name;
    }
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file_name, nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string(file_name);
}

// The permissions the file being replaced has, so that a player's file kept
// private stays private; a new file gets the usual ones.
mode_t mode_to_keep(const std::string &target)
{
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return 0;
}

bool replace_file(const std::string &target, const std::string &temporary,
                  const std::function<bool(ALLEGRO_FILE *)> &write)
{
    // A plain file is opened by descriptor, so that what was written can be
    // forced to the disk before the rename makes it the target. Under another
    // file interface the temporary file is made through that interface.
    const bool plain = standard_file_interface_in_force();
    int descriptor = -1;
    file_ptr file;
    if (plain) {
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            return false;
        }
        if (const mode_t mode = mode_to_keep(target); mode != 0) {
            ::fchmod(descriptor, mode);
        }
        file.reset(al_fopen_fd(descriptor, "wb"));
        if (!file) {
            ::close(descriptor);
            std::remove(temporary.c_str());
            return false;
        }
    } else {
        file.reset(al_fopen(temporary.c_str(), "wb"));
        if (!file) {
            return false;
        }
    }
    bool saved = write(file.get()) && al_fflush(file.get()) && !al_ferror(file.get()) &&
                 (!plain || ::fsync(descriptor) == 0);
    saved = al_fclose(file.release()) && saved;
    if (saved && std::rename(temporary.c_str(), target.c_str()) == 0) {
        if (plain) {
            sync_directory_of(target);
        }
        return true;
    }
    if (plain) {
        std::remove(temporary.c_str());
    } else {
        al_remove_filename(temporary.c_str());
    }
    return false;
}

} // namespace

bool save_atomically(const char *file_name, const std::function<bool(ALLEGRO_FILE *)> &write)
{
    if (!file_name || !*file_name) {
        return false;
    }
    // Unique per process and call, so saves running at the same time never
    // write into each other's temporary file.
    static std::atomic<unsigned> serial{0};
    const std::string target = standard_file_interface_in_force() ? file_behind_links(file_name) : file_name;
    const std::string temporary =
        target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial++);
    return replace_file(target, temporary, write);
}

bool save_bytes_atomically(const char *file_name, const void *bytes, size_t size)
{
    return save_atomically(
        file_name, [bytes, size](ALLEGRO_FILE *file) { return al_fwrite(file, bytes, size) == size; });
}

} // namespace r7f_io
