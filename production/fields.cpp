/*
 * Connects the names of the director's settings to the members of DirectorState through one
 * constant table. A lookup finds the row by name, and the row's member pointer then reaches the
 * value in whichever DirectorState the caller passes. Backgrounds have a name list of their own,
 * read in both directions by enum value.
 */
#include "production/fields.h"

namespace {

// Used with both signs, as -1000 to 1000, in rows that have no narrower range.
constexpr float big = 1000.0f;

// The member pointers at the end of a row stand in a fixed order: boolean, number, integer,
// colour, vec3. Each row fills the one that matches its kind, puts nullptr before it and leaves
// out the rest; the background row has none. A new row must keep to this, because number_slot goes
// by the kind alone and does not test the pointer.
const FieldInfo fields[] = {
    {"clear_color", FieldKind::colour, "", 0, 1, nullptr, nullptr, nullptr, &DirectorState::clear_color},
    {"background", FieldKind::background, "", 0, 0},
    {"bg_type", FieldKind::integer, "", 0, 1, nullptr, nullptr, &DirectorState::bg_type},
    {"radial_blur_pass", FieldKind::boolean, "", 0, 1, &DirectorState::radial_blur_pass},
    {"radial_value1", FieldKind::number, "", -big, big, nullptr, &DirectorState::radial_value1},
    {"radial_value2", FieldKind::number, "", -big, big, nullptr, &DirectorState::radial_value2},
    {"radial_color", FieldKind::number, "", -big, big, nullptr, &DirectorState::radial_color},
    {"raster_bars_pass", FieldKind::boolean, "", 0, 1, &DirectorState::raster_bars_pass},
    {"bars_number", FieldKind::number, "", 0, 256, nullptr, &DirectorState::bars_number},
    {"bars_alpha", FieldKind::number, "", 0, 1, nullptr, &DirectorState::bars_alpha},
    {"bars_speed", FieldKind::number, "", -big, big, nullptr, &DirectorState::bars_speed},
    {"bars_limit", FieldKind::number, "", 0, 1, nullptr, &DirectorState::bars_limit},
    {"mirror_pass", FieldKind::boolean, "", 0, 1, &DirectorState::mirror_pass},
    {"use_bloom", FieldKind::boolean, "", 0, 1, &DirectorState::use_bloom},
    {"use_glow", FieldKind::boolean, "", 0, 1, &DirectorState::use_glow},
    {"glow_step", FieldKind::number, "", -big, big, nullptr, &DirectorState::glow_step},
    {"glow_value1", FieldKind::number, "", -big, big, nullptr, &DirectorState::glow_value1},
    {"glow_value2", FieldKind::number, "", -big, big, nullptr, &DirectorState::glow_value2},
    {"display_deform", FieldKind::number, "", -big, big, nullptr, &DirectorState::display_deform},
    {"emblem_layer", FieldKind::boolean, "", 0, 1, &DirectorState::emblem_layer},
    {"skull_layer", FieldKind::boolean, "", 0, 1, &DirectorState::skull_layer},
    {"logo_layer", FieldKind::boolean, "", 0, 1, &DirectorState::logo_layer},
    {"triangle_layer", FieldKind::boolean, "", 0, 1, &DirectorState::triangle_layer},
    {"bands_layer", FieldKind::boolean, "", 0, 1, &DirectorState::bands_layer},
    {"logo_intensity", FieldKind::number, "", 0, 1, nullptr, &DirectorState::logo_intensity},
    {"console_layer", FieldKind::boolean, "", 0, 1, &DirectorState::console_layer},
    {"cursor_blink", FieldKind::boolean, "", 0, 1, &DirectorState::cursor_blink},
    {"console_color", FieldKind::colour, "", 0, 1, nullptr, nullptr, nullptr, &DirectorState::console_color},
    {"text3d_layer", FieldKind::boolean, "", 0, 1, &DirectorState::text3d_layer},
    {"text3d_advance", FieldKind::number, "units", -big, big, nullptr, &DirectorState::text3d_advance},
    {"text3d_line_height", FieldKind::number, "units", -big, big, nullptr, &DirectorState::text3d_line_height},
    {"text3d_color", FieldKind::colour, "", 0, 1, nullptr, nullptr, nullptr, &DirectorState::text3d_color},
    {"text3d_base", FieldKind::vec3, "units", -big, big, nullptr, nullptr, nullptr, nullptr,
     &DirectorState::text3d_base},
    {"text3d_offset_y", FieldKind::number, "units", -big, big, nullptr, &DirectorState::text3d_offset_y},
    {"text3d_offset_z", FieldKind::number, "units", -big, big, nullptr, &DirectorState::text3d_offset_z},
    {"text3d_rotation", FieldKind::vec3, "degrees", -360, 360, nullptr, nullptr, nullptr, nullptr,
     &DirectorState::text3d_rotation},
};

// The position of a name is its Background value, so 'tunnel' is 3. The order must follow the
// enum, since both functions below cast between the two.
const char* const background_names[] = {"none",  "structure", "mountains", "tunnel", "tube",  "sponge",
                                        "grid",  "dots",      "cells",     "pores",  "towers"};

}  // namespace

// The match is exact, including case. The result points into the constant table, so it stays valid
// and needs no freeing; an unknown name gives null.
const FieldInfo* find_field(std::string_view name) {
    for (const FieldInfo& f : fields)
        if (name == f.name) return &f;
    return nullptr;
}

float* number_slot(DirectorState& values, std::string_view name) {
    const FieldInfo* f = find_field(name);
    // 'bars_alpha' gives the address of that member inside `values`, valid as long as `values` is.
    // 'use_glow' is a boolean and gives null, just like an unknown name.
    return f != nullptr && f->kind == FieldKind::number ? &(values.*f->number) : nullptr;
}

// The count comes from the table's own size, so an added row needs no change here.
const FieldInfo* field_table(int* count) {
    *count = static_cast<int>(sizeof fields / sizeof fields[0]);
    return fields;
}

// The value indexes the list without a range check, so it must be one of the listed backgrounds, 0
// to 10.
const char* background_name(Background background) {
    return background_names[static_cast<int>(background)];
}

// The reverse of background_name. `out` is written only on a match, so a caller's earlier value
// survives an unknown name.
bool find_background(std::string_view name, Background* out) {
    for (int i = 0; i < static_cast<int>(sizeof background_names / sizeof background_names[0]); ++i)
        if (name == background_names[i]) {
            *out = static_cast<Background>(i);
            return true;
        }
    return false;
}
