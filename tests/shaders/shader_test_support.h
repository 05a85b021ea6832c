// Common set-up of the shader tests: shader sources are read as loose files
// from the repository (the working folder becomes the source tree, so
// "data/common/shaders/..." and "tests/fixtures/..." resolve), and a GL
// context of the given size is current with a clean baseline state.
#pragma once

void shader_test_setup(int width = 256, int height = 256);

// A quad over the whole viewport (identity matrices saved and restored) with
// texture coordinates 0..1 and the current colour.
void draw_screen_quad();
