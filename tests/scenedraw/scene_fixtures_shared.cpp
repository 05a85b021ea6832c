// The scene-model tests' fixtures (scenes built in code) are compiled into
// this test program too: each test folder is its own program.
#include "scenemodel/scene_fixtures.cpp"
