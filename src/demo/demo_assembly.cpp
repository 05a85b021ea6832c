// The production's assembly: the shared resources, in their order of
// creation, and the timeline of scenes.
#include <FTGL/ftgl.h>

#include "demo/demo.h"
#include "scenes/brain_wave_bots/brain_wave_bots.h"
#include "scenes/city_rise/city_rise.h"
#include "scenes/pluvo_credits/pluvo_credits.h"
#include "scenes/pluvo_greetings/pluvo_greetings.h"
#include "scenes/pluvo_intro/pluvo_intro.h"
#include "scenes/pluvo_present/pluvo_present.h"
#include "scenes/scene/shader_registry.h"
#include "util/ascii/asciiengine.h"
#include "util/fbo/fbo.h"
#include "util/music/music.h"
#include "util/util/font.h"
#include "util/util/process_lifetime.h"
#include "util/util/startup_times.h"

void Demo::create_shared_resources() {
    font = create_font();
    font->FaceSize(48, 72);
    font->CharMap(ft_encoding_unicode);
    shaders = new ShaderRegistry();
    startup_mark("programs");
    render_target = new Fbo(512, 512);
    ascii_engine = new AsciiEngine();
    // The music decodes beside the scenes' set-up (Demo's constructor waits
    // for it at the end).
    music = new Music(MUSIC_DECODE_IN_BACKGROUND);
    // They are never torn down (the font reads its bytes while it exists);
    // listed, they stay reachable after the Demo that made them is gone.
    keep_until_exit(font);
    keep_until_exit(shaders);
    keep_until_exit(render_target);
    keep_until_exit(ascii_engine);
    keep_until_exit(music);
}

namespace {
template <class S>
Scene* make_scene() {
    return new S();
}
}  // namespace

// Where overlapping, the earlier entry is drawn first into the same frame.
const TimelineSlot PRODUCTION_TIMELINE[] = {
    {"PluvoIntro", 0, 20, make_scene<PluvoIntro>},
    {"CityRise", 20, 148, make_scene<CityRise>},
    {"PluvoPresent", 68, 108, make_scene<PluvoPresent>},
    {"PluvoGreetings", 148, 204, make_scene<PluvoGreetings>},
    {"BrainWaveBots", 204, 252, make_scene<BrainWaveBots>},
    {"PluvoCredits", 252, 288, make_scene<PluvoCredits>},
};
const int PRODUCTION_TIMELINE_LENGTH =
    static_cast<int>(sizeof(PRODUCTION_TIMELINE) / sizeof(PRODUCTION_TIMELINE[0]));

void Demo::add_production_scenes() {
    for (int i = 0; i < PRODUCTION_TIMELINE_LENGTH; ++i) {
        const TimelineSlot& slot = PRODUCTION_TIMELINE[i];
        add_scene(slot.make(), slot.name, slot.start_beat, slot.end_beat, slot.make);
    }
}
