// Objects made to live until the process ends: the shared resources of the
// demo and the buffers a library keeps reading from for as long as they
// exist. Nothing tears them down; listing them here keeps them reachable to
// the end, so a leak checker reports only memory that was really lost.
#pragma once

// Lists `object` (any heap allocation, or nullptr, which is ignored) for the
// rest of the process. It is never freed.
void keep_until_exit(const void* object);
