// The director's fields that a scene writes by name, with their kind, unit and range. The same
// table names the numeric fields for anything that binds values to them.
#pragma once

#include <string_view>

#include "director/director_state.h"

enum class FieldKind { boolean, number, integer, colour, vec3, background };

struct FieldInfo {
    const char* name;
    FieldKind kind;
    const char* unit;  // "" when the value has none
    float low, high;   // allowed range (per component for colours and vectors)
    bool DirectorState::*boolean = nullptr;
    float DirectorState::*number = nullptr;
    int DirectorState::*integer = nullptr;
    Rgb DirectorState::*colour = nullptr;
    Vec3 DirectorState::*vec3 = nullptr;
};

const FieldInfo* find_field(std::string_view name);
// The number field `name` of a scene's values (Scene::values), for binding a value to it by name;
// null when no number field has that name.
float* number_slot(DirectorState& values, std::string_view name);
// Every field, for listing the allowed names.
const FieldInfo* field_table(int* count);

// The background names in Background order.
const char* background_name(Background background);
bool find_background(std::string_view name, Background* out);
