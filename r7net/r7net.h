// R7Net requests and response format: key/value HTTP GET requests through
// libcurl and the leaderboard service's plain-text answers.
//
// Usage:
//   R7NET_ARGUMENTS *args = r7net_create_arguments();
//   r7net_add_argument(args, "game", "vantle");
//   R7NET_DATA *data = r7net_get_data("http://127.0.0.1:8787/path", args);
//   r7net_destroy_arguments(args);
//   if (data) { ... r7net_get_data_entry_field(data, 0, "name") ...; }
//   r7net_destroy_data(data);
//
// - Every call blocks its thread until the answer is in or 10 seconds have
//   passed. Nothing is shared between calls; each makes its own curl handle.
// - The caller owns what a create/get function returns and releases it with
//   the matching destroy function (which accepts null); raw text from
//   r7net_get_raw_data is released with free().
// - Failures come back as null or false; nothing is printed.
// - The requests live in r7net/transfer.cpp, the answer parser and its
//   accessors in r7net/answer.cpp.
//
// Answer text: lines end with CR LF. An answer beginning with "ack" is an
// acknowledgement and one beginning with "Error" an error; both are kept
// whole as the header. Anything else is a table: a header line, an empty
// line, then entries, each made of field lines (" name: value") and closed by
// an empty line.
#ifndef R7NET_R7NET_H
#define R7NET_R7NET_H

#include <stdbool.h>

#define R7NET_MAX_ARGUMENTS 256

// Arguments of one request, kept percent-encoded and owned by the list.
typedef struct R7NET_ARGUMENTS {
    char *key[R7NET_MAX_ARGUMENTS];   // encoded argument names
    char *value[R7NET_MAX_ARGUMENTS]; // encoded argument values
    int count;                        // arguments in use, 0 to R7NET_MAX_ARGUMENTS
} R7NET_ARGUMENTS;

// One named field of a parsed entry; both texts are null in unused slots.
typedef struct R7NET_DATA_FIELD {
    char *name;
    char *data;
} R7NET_DATA_FIELD;

// One entry of a parsed table. Every entry of one answer has the same number
// of slots: the most field lines any of its entries had.
typedef struct R7NET_DATA_ENTRY {
    R7NET_DATA_FIELD **field; // table of `fields` slots
    int fields;
} R7NET_DATA_ENTRY;

// A parsed answer, owned as one tree.
typedef struct R7NET_DATA {
    char *header;             // first line, or the whole "ack"/"Error" text
    R7NET_DATA_ENTRY **entry; // table of `entries` entries; null when there are none
    int entries;
} R7NET_DATA;

// Argument lists
R7NET_ARGUMENTS *r7net_create_arguments(void); // empty list, or null when memory runs out
bool r7net_add_argument(
    R7NET_ARGUMENTS *arguments, const char *name,
    const char *value); // encode and append; false (list unchanged) when full or on failure
void r7net_destroy_arguments(R7NET_ARGUMENTS *arguments); // release the list and its strings

// Requests
char *r7net_get_raw_data(const char *url,
                         const R7NET_ARGUMENTS *arguments); // whole answer body (free() it), or null
R7NET_DATA *r7net_get_data(const char *url, const R7NET_ARGUMENTS *arguments); // request and parse, or null

// Parsed answers
R7NET_DATA *
r7net_get_data_from_string(const char *text);        // parse an answer text, or null when it is no answer
void r7net_destroy_data(R7NET_DATA *data);           // release the whole tree
const char *r7net_get_error(const R7NET_DATA *data); // message of an "Error" answer, or null
const char *r7net_get_data_entry_field(const R7NET_DATA *data, int entry_index,
                                       const char *name); // value of the named field of one entry, or null

#endif
