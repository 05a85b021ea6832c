// The production's assembly: the shared resources, in their order of
// creation, and the timeline of scenes.
#include <FTGL/ftgl.h>

#include "demo/demo.h"
#include "scenes/pluvo_intro/pluvo_intro.h"
#include "scenes/pluvo_present/pluvo_present.h"
#include "scenes/scene/shader_registry.h"
#include "util/ascii/asciiengine.h"
#include "util/fbo/fbo.h"
#include "util/music/music.h"
#include "util/util/font.h"

void Demo::create_shared_resources() {
    font = create_font();
    font->FaceSize(48, 72);
    font->CharMap(ft_encoding_unicode);
    shaders = new ShaderRegistry();
    render_target = new Fbo(512, 512);
    ascii_engine = new AsciiEngine();
    music = new Music();
}

void Demo::add_production_scenes() {
    // The scenes of the timeline are added here, in timeline order.
    add_scene(new PluvoIntro(), 0, 20);
    add_scene(new PluvoPresent(), 68, 108);
}
