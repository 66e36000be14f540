// The production text's compiler over the shipped production: what a start-up and every applied
// save of a production of that size pay before the next frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "production/production_text.h"
#include "production/shipped_production.h"

static void BM_CompileShippedProduction(benchmark::State& state) {
    const char* text = shipped_production_text();
    for (auto _ : state) {
        Production production;
        std::vector<ProductionError> errors;
        benchmark::DoNotOptimize(compile_production(text, shipped_production_name, production, errors));
    }
}
BENCHMARK(BM_CompileShippedProduction)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
