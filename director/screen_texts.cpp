/*
 * Measures a text in one pass over its bytes: "ABC\rD@" gives length 6, one break and widest 3.
 */
#include "director/screen_texts.h"


const char empty_screen_text[] = "@";

TextMetrics text_metrics;

TextMetrics measure_text(const char* text) {
    TextMetrics m;
    int run = 0;
    const char* p = text;
    for (; *p != '\0'; ++p) {
        if (*p == '\r') {
            if (run > m.text_widest) m.text_widest = run;
            m.text_breaks += 1;
            run = 0;
        } else {
            run += 1;
        }
    }
    // The last line has no closing break, so its run is compared here.
    if (run > m.text_widest) m.text_widest = run;
    m.text_length = static_cast<int>(p - text);
    return m;
}

