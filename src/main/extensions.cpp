// Required OpenGL extensions and the warning about missing ones.
#include "main/extensions.h"

#include <GL/glew.h>

#include <cstdlib>

#include "platform/message_box.h"

// Compares the flags GLEW filled in for the current context with a fixed table of required
// extensions, and turns the gaps into one warning the viewer can accept or refuse. The check
// collects the absent names, stops there if the list is empty, and otherwise joins them into a
// sentence for the message box. glewInit must have run first, since until then the flags are zero
// and each entry would count as missing.
std::vector<std::string> missing_gl_extensions() {
    // Not static on purpose of timing: the flags are read anew on each call, where a static table
    // would keep the first call's values.
    const struct {
        bool present;
        const char* name;
    } required[] = {
        {GLEW_ARB_vertex_program != 0, "GLEW_ARB_vertex_program"},
        {GLEW_ARB_fragment_program != 0, "GLEW_ARB_fragment_program"},
        {GLEW_ARB_multitexture != 0, "GLEW_ARB_multitexture"},
        {GLEW_ARB_vertex_shader != 0, "GLEW_ARB_vertex_shader"},
        {GLEW_ARB_fragment_shader != 0, "GLEW_ARB_fragment_shader"},
        {GLEW_ARB_multisample != 0, "GLEW_ARB_multisample"},
        {GLEW_ARB_point_sprite != 0, "GLEW_ARB_point_sprite"},
        {GLEW_EXT_texture_filter_anisotropic != 0, "GLEW_EXT_texture_filter_anisotropic"},
        {GLEW_ARB_vertex_buffer_object != 0, "GLEW_ARB_vertex_buffer_object"},
        {GLEW_EXT_framebuffer_object != 0, "GLEW_EXT_framebuffer_object"},
        {GLEW_ARB_texture_non_power_of_two != 0, "GLEW_ARB_texture_non_power_of_two"},
        {GLEW_ARB_texture_float != 0, "GLEW_ARB_texture_float"},
        {GLEW_ARB_draw_buffers != 0, "GLEW_ARB_draw_buffers"},
        {GLEW_ARB_depth_texture != 0, "GLEW_ARB_depth_texture"},
    };
    std::vector<std::string> missing;
    for (const auto& r : required) {
        if (!r.present) missing.push_back(r.name);
    }
    return missing;
}

std::string missing_extensions_text(const std::vector<std::string>& missing) {
    // One name gives "Extension A not supported", two give "Extensions A, B not supported".
    std::string text = missing.size() == 1 ? "Extension " : "Extensions ";
    for (size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) text += ", ";
        text += missing[i];
    }
    text +=
        " not supported, which means this demo probably won't run very well or at all. If you "
        "still want to risk it, press OK. \n\n(Side effects may include bubonic plague, "
        "outbreaks of cholera, Spontaneous Massive Existence Failures and other conditions too "
        "horrible for mere words. The author of this application does not take responsibility "
        "for any damages, injuries or death resulting from the erroneous use of this product.)";
    return text;
}

void check_gl_extensions() {
    std::vector<std::string> missing = missing_gl_extensions();
    if (missing.empty()) return;
    std::string text = missing_extensions_text(missing);
    // Any answer but OK counts as a refusal.
    if (platform_message_box("Missing extension(s)", text.c_str(), MESSAGE_BOX_OK_CANCEL,
                             MESSAGE_ICON_QUESTION) != MESSAGE_RESULT_OK) {
        // exit does not return to main, so the tear-down at main's end is not reached.
        exit(1);
    }
}
