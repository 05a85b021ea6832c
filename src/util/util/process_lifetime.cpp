// The list of objects that live until the process ends.
#include "util/util/process_lifetime.h"

#include <vector>

namespace {
// A global pointer to a list that is never destroyed: no destructor runs at
// exit, and the list and what it holds stay reachable.
std::vector<const void*>* kept = nullptr;
}  // namespace

void keep_until_exit(const void* object) {
    if (object == nullptr) return;
    if (kept == nullptr) kept = new std::vector<const void*>();
    kept->push_back(object);
}
