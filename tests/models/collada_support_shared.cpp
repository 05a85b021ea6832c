// The COLLADA tests' helpers (document loading, the internal format round
// trip and record comparison) are compiled into this test program too.
#include "collada/dae_support.cpp"
#include "collada/record_compare.cpp"
