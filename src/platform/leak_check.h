// The leak check of a build with LeakSanitizer, run at a chosen moment.
#pragma once

// In a build with the leak checker: checks for leaks now and not again at
// exit. Called once the program has released what it owns and before the
// window system and OpenGL driver are shut down: their own allocations are
// then still reachable from the loaded driver (shutting it down unloads
// it, and its leaks could no longer be told from ours by module name).
// In other builds it does nothing.
void check_leaks_before_shutdown();
