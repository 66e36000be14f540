// The shipped production for the director's tests: installed by the fixtures, and its texts by the
// numbers the tests have always used (0 the title, 1-3 the console texts, 4-8 the 3D texts, 9-25
// the greetings, 26 the towers' name).
#pragma once

#include "director/production_model.h"
#include "production/shipped_production.h"

constexpr int shipped_text_count = 27;

inline void install_shipped_production() { install_production(shipped_production()); }

inline const char* shipped_text(int index) {
    const Production& p = *shipped_production();
    auto text_of = [&](int scene) { return p.texts[static_cast<size_t>(p.scenes[static_cast<size_t>(scene)].text)].c_str(); };
    constexpr int scene_of[9] = {-1, 16, 18, 21, 11, 7, 12, 10, 13};
    if (index == 0) return p.title.c_str();
    if (index < 9) return text_of(scene_of[index]);
    if (index < 26) return p.texts[static_cast<size_t>(p.scenes[15].greetings[static_cast<size_t>(index - 9)])].c_str();
    return text_of(5);
}
