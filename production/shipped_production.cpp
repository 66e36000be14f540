#include "production/shipped_production.h"

#include <vector>

#include "production/production_text.h"

extern const char shipped_production_source[];

const char* shipped_production_text() { return shipped_production_source; }

const Production* shipped_production() {
    static Production production;
    static const bool compiled = [] {
        std::vector<ProductionError> errors;
        return compile_production(shipped_production_source, shipped_production_name, production, errors);
    }();
    return compiled ? &production : nullptr;
}
