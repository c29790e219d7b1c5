// The parser of the leaderboard service's plain-text answers and the
// parsed answer's accessors.
#include "r7net/r7net.h"

#include "r7f/owned.h"
#include "r7net/internal.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

namespace {

using r7net_internal::copy_text;

using DataPtr = r7f_owned<R7NET_DATA, r7net_destroy_data>;

// One line of an answer: `length` characters from `begin`, and where the next
// line starts. Only a CR directly followed by LF ends a line; the search stops
// at the text's terminating zero.
struct Line {
    const char *begin;
    std::size_t length;
    const char *next;
};

std::optional<Line> read_line(const char *position)
{
    const char *cr = std::strchr(position, '\r');
    if (!cr || cr[1] != '\n')
        return std::nullopt;
    return Line{position, static_cast<std::size_t>(cr - position), cr + 2};
}

// A field line: one leading character, the name up to the first ':' after
// it, one more character, then the value to the end of the line.
struct FieldText {
    std::string_view name;
    std::string_view value;
};

std::optional<FieldText> split_field(std::string_view line)
{
    if (line.size() < 2)
        return std::nullopt;
    std::size_t colon = line.find(':', 1);
    if (colon == std::string_view::npos)
        return std::nullopt;
    FieldText field;
    field.name = line.substr(1, colon - 1);
    if (colon + 2 < line.size())
        field.value = line.substr(colon + 2);
    return field;
}

struct TableShape {
    std::size_t entries = 0; // runs of field lines closed by an empty line
    std::size_t fields = 0;  // most field lines in one entry
    bool has_empty_line = false;
};

// Walks the lines after the header and hands every field line that belongs
// to an entry to `store` (entry index, slot index, field). An entry is a run
// of field lines after an empty line and closed by another; lines before the
// first empty line or after the last one belong to none, a run of empty lines
// separates like one, and a line without ':' is no field. Walking stops at
// the first line that does not end in CR LF. Counting and storing both walk
// through here, so they agree on every text.
template <typename Store>
TableShape walk_table(const char *position, Store store)
{
    TableShape shape;
    bool after_empty_line = false;
    std::size_t slot = 0;
    while (std::optional<Line> line = read_line(position)) {
        position = line->next;
        if (line->length == 0) {
            if (after_empty_line && slot > 0) {
                ++shape.entries;
                shape.fields = std::max(shape.fields, slot);
            }
            after_empty_line = true;
            shape.has_empty_line = true;
            slot = 0;
            continue;
        }
        std::optional<FieldText> field = split_field(std::string_view(line->begin, line->length));
        if (!field || !after_empty_line)
            continue;
        store(shape.entries, slot, *field);
        ++slot;
    }
    return shape;
}

R7NET_DATA *parse(const char *text)
{
    DataPtr data(static_cast<R7NET_DATA *>(std::calloc(1, sizeof(R7NET_DATA))));
    if (!data)
        return nullptr;

    // Acknowledgements and errors are kept whole and not read further.
    if (r7net_internal::is_refusal(text) || r7net_internal::is_acknowledgement(text)) {
        data->header = copy_text(text, std::strlen(text));
        return data->header ? data.release() : nullptr;
    }

    std::optional<Line> header = read_line(text);
    if (!header)
        return nullptr;
    TableShape shape = walk_table(header->next, [](std::size_t, std::size_t, const FieldText &) {});
    if (!shape.has_empty_line || shape.entries > INT_MAX || shape.fields > INT_MAX)
        return nullptr;

    data->header = copy_text(header->begin, header->length);
    if (!data->header)
        return nullptr;
    if (shape.entries > 0) {
        data->entry =
            static_cast<R7NET_DATA_ENTRY **>(std::calloc(shape.entries, sizeof(R7NET_DATA_ENTRY *)));
        if (!data->entry)
            return nullptr;
        data->entries = static_cast<int>(shape.entries);
        for (std::size_t e = 0; e < shape.entries; ++e) {
            R7NET_DATA_ENTRY *entry =
                static_cast<R7NET_DATA_ENTRY *>(std::calloc(1, sizeof(R7NET_DATA_ENTRY)));
            if (!entry)
                return nullptr;
            data->entry[e] = entry;
            entry->field =
                static_cast<R7NET_DATA_FIELD **>(std::calloc(shape.fields, sizeof(R7NET_DATA_FIELD *)));
            if (!entry->field)
                return nullptr;
            entry->fields = static_cast<int>(shape.fields);
            for (std::size_t f = 0; f < shape.fields; ++f) {
                entry->field[f] = static_cast<R7NET_DATA_FIELD *>(std::calloc(1, sizeof(R7NET_DATA_FIELD)));
                if (!entry->field[f])
                    return nullptr;
            }
        }
    }

    bool stored = true;
    walk_table(header->next, [&](std::size_t e, std::size_t f, const FieldText &field) {
        // Field lines after the last empty line reach here with an entry
        // index one past the table.
        if (e >= shape.entries || f >= shape.fields)
            return;
        R7NET_DATA_FIELD *slot = data->entry[e]->field[f];
        slot->name = copy_text(field.name.data(), field.name.size());
        slot->data = copy_text(field.value.data(), field.value.size());
        if (!slot->name || !slot->data)
            stored = false;
    });
    return stored ? data.release() : nullptr;
}

} // namespace

R7NET_DATA *r7net_get_data_from_string(const char *text)
{
    if (!text)
        return nullptr;
    try {
        return parse(text);
    } catch (...) {
        return nullptr;
    }
}

void r7net_destroy_data(R7NET_DATA *data)
{
    if (!data)
        return;
    if (data->entry) {
        for (int e = 0; e < data->entries; ++e) {
            R7NET_DATA_ENTRY *entry = data->entry[e];
            if (!entry)
                continue;
            if (entry->field) {
                for (int f = 0; f < entry->fields; ++f) {
                    if (!entry->field[f])
                        continue;
                    std::free(entry->field[f]->name);
                    std::free(entry->field[f]->data);
                    std::free(entry->field[f]);
                }
                std::free(entry->field);
            }
            std::free(entry);
        }
        std::free(data->entry);
    }
    std::free(data->header);
    std::free(data);
}

const char *r7net_get_error(const R7NET_DATA *data)
{
    // "Error" and the two characters after it are not part of the message.
    if (!data || !r7net_internal::is_refusal(data->header) || std::strlen(data->header) <= 7)
        return nullptr;
    return data->header + 7;
}

const char *r7net_get_data_entry_field(const R7NET_DATA *data, int entry_index, const char *name)
{
    if (!data || !name || !data->entry || entry_index < 0 || entry_index >= data->entries)
        return nullptr;
    const R7NET_DATA_ENTRY *entry = data->entry[entry_index];
    if (!entry || !entry->field)
        return nullptr;
    for (int f = 0; f < entry->fields; ++f) {
        const R7NET_DATA_FIELD *field = entry->field[f];
        if (field && field->name && std::strcmp(field->name, name) == 0)
            return field->data;
    }
    return nullptr;
}
