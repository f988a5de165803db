#pragma once

// Pango, loaded when text is first measured or drawn rather than at start-up: it brings some
// seventeen libraries with it (GLib among them), and a launch that only lays out frames needs
// none of them. Internal to the gfx library.

#include <pango/pangocairo.h>

#include "platform/base/RequiredLibrary.h"

namespace gfx::engine {

// Each entry point the text code calls, by its own name.
#define GFX_PANGO_FUNCTIONS(X)                  \
    X(g_free)                                   \
    X(g_object_unref)                           \
    X(pango_attr_background_alpha_new)          \
    X(pango_attr_background_new)                \
    X(pango_attr_font_desc_new)                 \
    X(pango_attr_foreground_alpha_new)          \
    X(pango_attr_foreground_new)                \
    X(pango_attr_insert_hyphens_new)            \
    X(pango_attr_letter_spacing_new)            \
    X(pango_attr_list_insert)                   \
    X(pango_attr_list_new)                      \
    X(pango_attr_list_unref)                    \
    X(pango_attr_shape_new_with_data)           \
    X(pango_attr_strikethrough_new)             \
    X(pango_attr_underline_new)                 \
    X(pango_cairo_context_set_font_options)     \
    X(pango_cairo_context_set_shape_renderer)   \
    X(pango_cairo_font_map_get_default)         \
    X(pango_cairo_show_layout)                  \
    X(pango_context_get_font_map)               \
    X(pango_context_get_metrics)                \
    X(pango_context_set_round_glyph_positions)  \
    X(pango_font_description_free)              \
    X(pango_font_description_new)               \
    X(pango_font_description_set_absolute_size) \
    X(pango_font_description_set_family)        \
    X(pango_font_description_set_style)         \
    X(pango_font_description_set_weight)        \
    X(pango_font_family_get_name)               \
    X(pango_font_map_create_context)            \
    X(pango_font_map_list_families)             \
    X(pango_font_metrics_get_ascent)            \
    X(pango_font_metrics_get_descent)           \
    X(pango_font_metrics_unref)                 \
    X(pango_layout_get_extents)                 \
    X(pango_layout_get_iter)                    \
    X(pango_layout_get_line_count)              \
    X(pango_layout_get_unknown_glyphs_count)    \
    X(pango_layout_is_ellipsized)               \
    X(pango_layout_iter_free)                   \
    X(pango_layout_iter_get_line_extents)       \
    X(pango_layout_iter_next_line)              \
    X(pango_layout_new)                         \
    X(pango_layout_set_alignment)               \
    X(pango_layout_set_attributes)              \
    X(pango_layout_set_ellipsize)               \
    X(pango_layout_set_font_description)        \
    X(pango_layout_set_height)                  \
    X(pango_layout_set_indent)                  \
    X(pango_layout_set_justify)                 \
    X(pango_layout_set_line_spacing)            \
    X(pango_layout_set_spacing)                 \
    X(pango_layout_set_text)                    \
    X(pango_layout_set_width)                   \
    X(pango_layout_set_wrap)                    \
    X(pango_layout_xy_to_index)

struct LibPango {
    GFX_PANGO_FUNCTIONS(BASE_LIBRARY_ENTRY)
};

// The loaded library: loads on the first call, from any thread (see base/RequiredLibrary.h).
const LibPango& pango();

}  // namespace gfx::engine
