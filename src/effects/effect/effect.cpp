// The effect base: only the placeholder render.
#include "effects/effect/effect.h"

#include "util/util/fatal.h"

namespace Effects {

void Effect::render(float /*time*/) { FATAL_PLACEHOLDER(); }

}  // namespace Effects
