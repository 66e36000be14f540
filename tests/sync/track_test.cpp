// Key interpolation at rows between and beyond keys, for each of the four key types, and the key
// store's replace and delete.
#include <gtest/gtest.h>

#include <cmath>

#include "sync/row_map.h"
#include "sync/track.h"

namespace {

SyncTrack two_keys(SyncKeyType type) {
    SyncTrack t{"t", {}};
    sync_track_set_key(t, {10, 2.0f, type});
    sync_track_set_key(t, {20, 6.0f, SyncKeyType::step});
    return t;
}

struct Case {
    SyncKeyType type;
    double row;
    double expected;
};

// From 2 at row 10 to 6 at row 20: t = (row - 10) / 10.
const Case cases[] = {
    {SyncKeyType::step, 10.0, 2.0},   {SyncKeyType::step, 15.0, 2.0},    {SyncKeyType::step, 19.99, 2.0},
    {SyncKeyType::linear, 12.5, 3.0}, {SyncKeyType::linear, 15.0, 4.0},  {SyncKeyType::linear, 17.0, 4.8},
    // smooth: 2 + 4 t^2 (3 - 2t)
    {SyncKeyType::smooth, 12.5, 2.0 + 4.0 * 0.0625 * 2.5}, {SyncKeyType::smooth, 15.0, 4.0},
    {SyncKeyType::smooth, 17.0, 2.0 + 4.0 * 0.49 * 1.6},
    // ramp: 2 + 4 t^2
    {SyncKeyType::ramp, 12.5, 2.25},  {SyncKeyType::ramp, 15.0, 3.0},    {SyncKeyType::ramp, 17.0, 3.96},
    // Outside the keys every type holds the end values.
    {SyncKeyType::linear, 3.0, 2.0},  {SyncKeyType::smooth, 20.0, 6.0},  {SyncKeyType::ramp, 1e12, 6.0},
    {SyncKeyType::ramp, -1e12, 2.0},
};

TEST(SyncTrack, EachKeyTypeBetweenAndBeyondItsKeys) {
    for (const Case& c : cases) {
        const SyncTrack t = two_keys(c.type);
        EXPECT_NEAR(sync_track_value(t, c.row), c.expected, 1e-12)
            << "type " << static_cast<int>(c.type) << " row " << c.row;
    }
}

TEST(SyncTrack, NoKeysIsZeroAndTheEarlierKeyDecidesTheType) {
    SyncTrack t{"t", {}};
    EXPECT_EQ(sync_track_value(t, 5.0), 0.0);
    sync_track_set_key(t, {0, 0.0f, SyncKeyType::linear});
    sync_track_set_key(t, {4, 4.0f, SyncKeyType::step});
    sync_track_set_key(t, {8, 0.0f, SyncKeyType::linear});
    EXPECT_DOUBLE_EQ(sync_track_value(t, 2.0), 2.0);  // linear from row 0
    EXPECT_DOUBLE_EQ(sync_track_value(t, 6.0), 4.0);  // held from row 4
    EXPECT_TRUE(std::isfinite(sync_track_value(t, std::nan(""))));
}

TEST(SyncTrack, SetReplacesAtTheSameRowAndKeepsRowsSorted) {
    SyncTrack t{"t", {}};
    for (int32_t row : {30, 10, 20, 10, -5}) sync_track_set_key(t, {row, static_cast<float>(row), SyncKeyType::step});
    ASSERT_EQ(t.keys.size(), 4u);
    EXPECT_EQ(t.keys[0].row, -5);
    EXPECT_EQ(t.keys[3].row, 30);
    sync_track_set_key(t, {20, 99.0f, SyncKeyType::ramp});
    EXPECT_EQ(t.keys.size(), 4u);
    EXPECT_EQ(t.keys[2].value, 99.0f);
    sync_track_delete_key(t, 20);
    sync_track_delete_key(t, 21);  // no key there: nothing happens
    ASSERT_EQ(t.keys.size(), 3u);
    EXPECT_EQ(t.keys[2].row, 30);
}

TEST(SyncTrack, AFullTrackRefusesNewRowsButTakesReplacements) {
    SyncTrack t{"t", {}};
    for (size_t i = 0; i < sync_max_keys_per_track; ++i)
        ASSERT_TRUE(sync_track_set_key(t, {static_cast<int32_t>(i), 1.0f, SyncKeyType::step}));
    EXPECT_FALSE(sync_track_set_key(t, {-1, 1.0f, SyncKeyType::step}));
    EXPECT_TRUE(sync_track_set_key(t, {7, 5.0f, SyncKeyType::step}));
}

// Rows are places in the music: 8 rows per beat at the tune's tempo, and a tempo change changes
// the row length from that point on.
TEST(SyncRowMap, RowsFollowTheTempoMap) {
    const SyncRowMap map = sync_make_row_map({{0.0, 0.48}, {1.92, 0.24}}, 8.0);
    EXPECT_DOUBLE_EQ(sync_row_at(map, 0.06), 1.0);
    EXPECT_DOUBLE_EQ(sync_row_at(map, 1.92), 32.0);
    EXPECT_DOUBLE_EQ(sync_row_at(map, 1.92 + 0.24), 40.0);
    EXPECT_DOUBLE_EQ(sync_seconds_at(map, 40.0), 1.92 + 0.24);
    EXPECT_DOUBLE_EQ(sync_seconds_at(map, 16.0), 0.96);
    for (double s : {0.0, 0.5, 1.9, 2.5, 100.0}) EXPECT_NEAR(sync_seconds_at(map, sync_row_at(map, s)), s, 1e-9);
    // A tune whose first tempo comes late plays its start at that tempo; none at all: 120 per minute.
    EXPECT_DOUBLE_EQ(sync_row_at(sync_make_row_map({{1.0, 1.0}}, 4.0), 2.0), 8.0);
    EXPECT_DOUBLE_EQ(sync_row_at(sync_make_row_map({}, 8.0), 1.0), 16.0);
}

}  // namespace
