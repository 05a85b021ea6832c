// The production's model files as the build makes them in the demo folder.
#pragma once

#include <cctype>
#include <string>
#include <vector>

// The twelve files the scenes load from data/pluvos/.
inline const std::vector<std::string>& production_model_names() {
    static const std::vector<std::string> names = {
        "intro.dae",         "pluvo_walk.dae",       "bot_green_run.dae", "highbot_walk.dae",
        "smallbot_walk.dae", "businessparty.dae",    "city_logo_lights.dae", "citycam1.dae",
        "citycam2.dae",      "bots_brainwaves.dae",  "greetings.dae",     "outro.dae"};
    return names;
}

inline std::string production_model_path(const std::string& name) {
    return std::string(PLUVOS_DEMO_DIR) + "/data/pluvos/" + name;
}

// A test name from a file name: "city_logo_lights.dae" -> "city_logo_lights".
inline std::string production_model_label(const std::string& name) {
    std::string label = name.substr(0, name.rfind('.'));
    for (char& c : label)
        if (!isalnum((unsigned char)c)) c = '_';
    return label;
}
