// The sync link's costs: a key's trip from the editor to the value the next frame reads (loopback,
// the client polled as fast as it can), one client update per frame with nothing arriving, and
// the value of a track at a frame's row.
#include <benchmark/benchmark.h>

#include <string>

#include "editor_stand_in.h"
#include "sync/client.h"

namespace {

struct LinkedPair {
    EditorStandIn editor;
    SyncClient client;
    SyncTrackSet tracks;
    bool ok = false;
    double clock = 0.0;

    LinkedPair() {
        std::string error;
        sync_track_index(tracks, "camera:x");
        if (!editor_listen(editor, 0, &error) || !sync_client_open(client, "127.0.0.1", editor.port, &error)) return;
        sync_client_update(client, tracks, 0.0, 0, true);  // starts connecting
        for (int i = 0; i < 2000 && client.state != SyncLinkState::greeting; ++i)
            sync_client_update(client, tracks, 0.0, 0, true);
        if (!editor_accept(editor, 2000)) return;
        for (int i = 0; i < 200000 && editor.tracks.empty(); ++i) {
            sync_client_update(client, tracks, 0.0, 0, false);
            editor_poll(editor, 0);
        }
        ok = !editor.tracks.empty();
    }
    ~LinkedPair() {
        sync_client_close(client);
        editor_close(editor);
    }
};

void key_round_trip(benchmark::State& state) {
    LinkedPair pair;
    if (!pair.ok) {
        state.SkipWithError("no loopback link");
        return;
    }
    float value = 0.0f;
    for (auto _ : state) {
        value += 1.0f;
        editor_set_key(pair.editor, 0, {0, value, SyncKeyType::step});
        while (sync_track_value(pair.tracks.tracks[0], 0.0) != value)
            sync_client_update(pair.client, pair.tracks, 0.0, 0, false);
    }
}
BENCHMARK(key_round_trip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void idle_update(benchmark::State& state) {
    LinkedPair pair;
    if (!pair.ok) {
        state.SkipWithError("no loopback link");
        return;
    }
    for (auto _ : state) sync_client_update(pair.client, pair.tracks, 0.0, 0, false);
}
BENCHMARK(idle_update)->Unit(benchmark::kMicrosecond);

void track_value(benchmark::State& state) {
    SyncTrack track{"t", {}};
    for (int32_t row = 0; row < state.range(0); row += 4)
        sync_track_set_key(track, {row, static_cast<float>(row % 7), static_cast<SyncKeyType>(row / 4 % 4)});
    double row = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sync_track_value(track, row));
        row += 0.37;
        if (row > state.range(0)) row = 0.0;
    }
}
BENCHMARK(track_value)->Arg(64)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
