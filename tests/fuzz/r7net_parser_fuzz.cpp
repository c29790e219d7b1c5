// Fuzz target for the leaderboard answer parser and its look-ups: any text
// the server (or something pretending to be it) sends must parse into a
// consistent tree or into nothing, without touching memory outside either.
//
// Brief run (the test script does this for ~25 seconds):
//   scripts/test.d/50-fuzz.sh
// Long run, from the repository root, here for one hour (corpus and any
// crash inputs go to build-fuzz/):
//   VANTLE_FUZZ_SECONDS=3600 bash scripts/test.d/50-fuzz.sh
// A crash input is replayed with: build-fuzz/r7net_parser_fuzz <crash-file>
#include "r7net/r7net.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Any broken invariant stops the run with a crash libFuzzer records.
void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The first slot's data for `name`, found the slow obvious way.
const char *first_named(const R7NET_DATA_ENTRY *entry, const char *name)
{
    for (int f = 0; f < entry->fields; ++f)
        if (entry->field[f]->name && std::strcmp(entry->field[f]->name, name) == 0)
            return entry->field[f]->data;
    return nullptr;
}

void check_tree(const R7NET_DATA *data, std::size_t text_length)
{
    require(data->header != nullptr);
    require(std::strlen(data->header) <= text_length);
    require(data->entries >= 0);
    require((data->entries == 0) == (data->entry == nullptr));

    const char *error = r7net_get_error(data);
    if (error)
        require(error == data->header + 7 && std::strncmp(data->header, "Error", 5) == 0);

    int fields = data->entries > 0 ? data->entry[0]->fields : 0;
    for (int e = 0; e < data->entries; ++e) {
        const R7NET_DATA_ENTRY *entry = data->entry[e];
        require(entry != nullptr && entry->fields == fields && entry->field != nullptr);
        bool any_named = false;
        for (int f = 0; f < entry->fields; ++f) {
            const R7NET_DATA_FIELD *field = entry->field[f];
            require(field != nullptr);
            require((field->name == nullptr) == (field->data == nullptr));
            if (!field->name)
                continue;
            any_named = true;
            require(std::strlen(field->name) + std::strlen(field->data) < text_length);
            require(std::strchr(field->name, ':') == nullptr);
            require(r7net_get_data_entry_field(data, e, field->name) == first_named(entry, field->name));
        }
        // An entry is made only from field lines.
        require(any_named);
        for (const char *name : {"name", "score", "extra", ""})
            require(r7net_get_data_entry_field(data, e, name) == first_named(entry, name));
    }
    require(r7net_get_data_entry_field(data, -1, "name") == nullptr);
    require(r7net_get_data_entry_field(data, data->entries, "name") == nullptr);
    require(r7net_get_data_entry_field(data, 0, nullptr) == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    // The parser reads zero-terminated text, as the request layer hands it.
    std::string text(reinterpret_cast<const char *>(bytes), size);
    R7NET_DATA *data = r7net_get_data_from_string(text.c_str());
    if (data)
        check_tree(data, std::strlen(text.c_str()));
    r7net_destroy_data(data);
    return 0;
}
