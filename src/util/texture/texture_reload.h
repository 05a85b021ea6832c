// Reloading images while the show runs: every texture made by Texture::load
// is listed with its path, and a changed image file is read again into the
// same Texture, so every material, scene and effect pointing at it shows the
// new picture from its next draw.
//
// The list holds no texture: Texture::load adds one, Texture::release and
// the texture's destruction take it off. Needs a GL context.
#pragma once

#include <string>
#include <vector>

struct Texture;

// Called by Texture::load, release and the destructor.
void texture_list_add(Texture* texture, const char* path);
void texture_list_remove(Texture* texture);

// The paths of the listed textures, each once, as given to Texture::load.
std::vector<std::string> loaded_image_paths();

// Reads the image at `path` again (with the filters, mipmaps and wrapping
// each texture of that path was made with) into every listed texture of that
// path. On success a texture takes the new picture, size and format, and its
// previous GL texture is deleted. A file that cannot be read leaves every
// texture as it was and returns false with the reason in `what` (the
// loader's message, naming the file). Returns true, doing nothing, when no
// texture was loaded from `path`.
bool reload_image(const std::string& path, std::string* what);
