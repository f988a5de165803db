/*
 * Keeps one list of Cairo function names and turns it into a table of entry points, so that
 * drawing code reaches Cairo through cairo() instead of being linked to it. The list is expanded
 * twice: here to declare the table's members, and in LibCairo.cpp to look each of them up in the
 * opened library. Code then calls, say, engine::cairo().cairo_in_fill(cr, x, y). A new function
 * needs just one more line in the list, and a name missing from it fails to compile when used
 * through the table.
 */
#pragma once

// Cairo, loaded when something is first drawn rather than at start-up: it brings some fifteen
// libraries with it (X11, FreeType and Fontconfig among them), and a launch that only lays out
// frames draws nothing. Internal to the gfx library.

#include <cairo.h>

#include "platform/base/RequiredLibrary.h"

namespace gfx::engine {

// Each entry point the drawing code calls, by its own name.
#define GFX_CAIRO_FUNCTIONS(X)             \
    X(cairo_append_path)                   \
    X(cairo_arc)                           \
    X(cairo_arc_negative)                  \
    X(cairo_clip)                          \
    X(cairo_clip_extents)                  \
    X(cairo_close_path)                    \
    X(cairo_copy_path)                     \
    X(cairo_create)                        \
    X(cairo_curve_to)                      \
    X(cairo_destroy)                       \
    X(cairo_fill)                          \
    X(cairo_fill_preserve)                 \
    X(cairo_font_options_create)           \
    X(cairo_font_options_destroy)          \
    X(cairo_font_options_set_antialias)    \
    X(cairo_font_options_set_hint_metrics) \
    X(cairo_font_options_set_hint_style)   \
    X(cairo_get_current_point)             \
    X(cairo_get_line_width)                \
    X(cairo_get_matrix)                    \
    X(cairo_has_current_point)             \
    X(cairo_image_surface_create)          \
    X(cairo_image_surface_create_for_data) \
    X(cairo_image_surface_get_data)        \
    X(cairo_image_surface_get_height)      \
    X(cairo_image_surface_get_stride)      \
    X(cairo_image_surface_get_width)       \
    X(cairo_in_fill)                       \
    X(cairo_line_to)                       \
    X(cairo_matrix_init)                   \
    X(cairo_matrix_init_identity)          \
    X(cairo_matrix_init_scale)             \
    X(cairo_matrix_invert)                 \
    X(cairo_matrix_multiply)               \
    X(cairo_matrix_translate)              \
    X(cairo_move_to)                       \
    X(cairo_new_path)                      \
    X(cairo_new_sub_path)                  \
    X(cairo_paint)                         \
    X(cairo_paint_with_alpha)              \
    X(cairo_path_destroy)                  \
    X(cairo_pattern_add_color_stop_rgba)   \
    X(cairo_pattern_create_for_surface)    \
    X(cairo_pattern_create_linear)         \
    X(cairo_pattern_create_radial)         \
    X(cairo_pattern_destroy)               \
    X(cairo_pattern_set_extend)            \
    X(cairo_pattern_set_filter)            \
    X(cairo_pattern_set_matrix)            \
    X(cairo_pop_group_to_source)           \
    X(cairo_push_group)                    \
    X(cairo_rectangle)                     \
    X(cairo_restore)                       \
    X(cairo_rotate)                        \
    X(cairo_save)                          \
    X(cairo_scale)                         \
    X(cairo_set_antialias)                 \
    X(cairo_set_dash)                      \
    X(cairo_set_fill_rule)                 \
    X(cairo_set_line_cap)                  \
    X(cairo_set_line_join)                 \
    X(cairo_set_line_width)                \
    X(cairo_set_matrix)                    \
    X(cairo_set_miter_limit)               \
    X(cairo_set_operator)                  \
    X(cairo_set_source)                    \
    X(cairo_set_source_rgb)                \
    X(cairo_set_source_rgba)               \
    X(cairo_stroke)                        \
    X(cairo_surface_destroy)               \
    X(cairo_surface_flush)                 \
    X(cairo_surface_mark_dirty)            \
    X(cairo_translate)

// The table has one member per listed name, called exactly like the Cairo function it stands for.
// cairo() holds the single shared instance as a const static, so its entries stay the same once
// loaded and a reference to it can be kept. The types and constants, such as cairo_t and
// CAIRO_FORMAT_A8, still come from cairo.h.
struct LibCairo {
    // Declares the members from the same list that LibCairo.cpp expands with BASE_LIBRARY_RESOLVE,
    // so the declarations and the lookups cannot drift apart.
    GFX_CAIRO_FUNCTIONS(BASE_LIBRARY_ENTRY)
};

// The loaded library: loads on the first call, from any thread (see base/RequiredLibrary.h).
const LibCairo& cairo();

}  // namespace gfx::engine
