// The check made wherever an index held by a scene record is used: an index
// that names no entry of its list is fatal at that point, with a message
// naming the index, its holder and the list, never an out-of-bounds access.
#pragma once

#include "util/util/fatal.h"

// what: "Vertex index"; holder_kind: "object"; holder_id: std::string;
// entries: "vertices", giving "Vertex index 40 of object \"cube\" is out of
// range for 8 vertices".
#define CHECK_RECORD_INDEX(index, count, what, holder_kind, holder_id, entries)              \
    do {                                                                                  \
        const long long record_index_ = (long long)(index);                               \
        const long long record_count_ = (long long)(count);                               \
        if (record_index_ < 0 || record_index_ >= record_count_)                          \
            FATAL("%s %lld of %s \"%s\" is out of range for %lld %s", what, record_index_, \
                  holder_kind, (holder_id).c_str(), record_count_, entries);              \
    } while (0)
