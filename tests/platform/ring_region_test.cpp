// The lock region of a ring in our own memory: one piece, or two when it runs past the ring's end.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ring_region.h"

TEST(RingRegion, SplitsAtTheRingsEndAndRefusesWhatDoesNotFit) {
    uint8_t ring[64];
    struct Case {
        uint32_t offset, bytes;
        bool ok;
        uint32_t first_bytes, second_bytes;
    };
    const Case cases[] = {
        {0, 64, true, 64, 0},    // the whole ring
        {16, 48, true, 48, 0},   // up to the end exactly: no second piece
        {60, 8, true, 4, 4},     // wraps
        {63, 64, true, 1, 63},   // the whole ring from its last byte
        {8, 0, true, 0, 0},      // nothing
        {64, 4, false, 0, 0},    // offset past the ring
        {0, 65, false, 0, 0},    // more than the ring
    };
    for (const Case& c : cases) {
        platform::SoundRegion region;
        ASSERT_EQ(platform::ring_region(ring, sizeof ring, c.offset, c.bytes, &region), c.ok) << c.offset << " " << c.bytes;
        if (!c.ok) {
            EXPECT_EQ(region.first, nullptr);
            continue;
        }
        EXPECT_EQ(region.first, ring + c.offset);
        EXPECT_EQ(region.first_bytes, c.first_bytes) << c.offset << " " << c.bytes;
        EXPECT_EQ(region.second, c.second_bytes ? ring : nullptr) << c.offset << " " << c.bytes;
        EXPECT_EQ(region.second_bytes, c.second_bytes) << c.offset << " " << c.bytes;
    }
    EXPECT_FALSE(platform::ring_region(ring, sizeof ring, 0, 4, nullptr));
}
