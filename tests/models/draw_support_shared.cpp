// The drawing tests' fixtures (GL set-up, the registry's programs, window
// pictures) are compiled into this test program too: each test folder is
// its own program.
#include "scenemodel/scene_fixtures.cpp"
#include "scenedraw/draw_fixtures.cpp"
