// The editor link against our editor stand-in over loopback: greeting, track requests, keys,
// seeks, pauses and saves; an editor that starts late, goes away, restarts, misbehaves or stops
// reading.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "editor_stand_in.h"
#include "sync/client.h"
#include "sync/protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

double now_seconds() {
    static const auto start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Link : testing::Test {
    EditorStandIn editor;
    SyncClient client;
    SyncTrackSet tracks;
    SyncClientEvents seen;  // every event of the updates run so far, or-ed together

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(editor_listen(editor, 0, &error)) << error;
        for (const char* name : {"camera:x", "tunnel:speed"}) sync_track_index(tracks, name);
        client.retry_seconds = 0.05;
        ASSERT_TRUE(sync_client_open(client, "127.0.0.1", editor.port, &error)) << error;
    }
    void TearDown() override {
        sync_client_close(client);
        editor_close(editor);
    }

    SyncClientEvents update(int32_t row = 0, bool playing = false) {
        const SyncClientEvents e = sync_client_update(client, tracks, now_seconds(), row, playing);
        seen.connected |= e.connected;
        seen.lost |= e.lost;
        seen.seek |= e.seek;
        if (e.seek) seen.seek_row = e.seek_row;
        seen.pause_changed |= e.pause_changed;
        if (e.pause_changed) seen.paused = e.paused;
        seen.save |= e.save;
        return e;
    }
    // Updates (as frames would) until `done` holds or a second has passed.
    template <typename Done>
    bool frames_until(Done done, int32_t row = 0, bool playing = false) {
        const auto give_up = Clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (Clock::now() > give_up) return false;
            update(row, playing);
            editor_poll(editor, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Connects: the stand-in accepts while the client updates.
    void connect() {
        std::thread accept([&] { ASSERT_TRUE(editor_accept(editor, 2000)); });
        ASSERT_TRUE(frames_until([&] { return client.state == SyncLinkState::connected; }));
        accept.join();
        ASSERT_TRUE(frames_until([&] { return editor.tracks.size() == tracks.tracks.size(); }));
    }
    double value(const char* name, double row) { return sync_track_value(*sync_find_track(tracks, name), row); }
};

TEST_F(Link, TracksAreAskedForInOrderAndKeysSetMoveAndDelete) {
    connect();
    EXPECT_TRUE(seen.connected);
    EXPECT_EQ(editor.tracks, (std::vector<std::string>{"camera:x", "tunnel:speed"}));
    const int speed = editor_wait_track(editor, "tunnel:speed", 1000);
    ASSERT_EQ(speed, 1);
    ASSERT_TRUE(editor_set_key(editor, speed, {0, 1.0f, SyncKeyType::linear}));
    ASSERT_TRUE(editor_set_key(editor, speed, {8, 5.0f, SyncKeyType::step}));
    ASSERT_TRUE(frames_until([&] { return tracks.total_keys == 2; }));
    EXPECT_DOUBLE_EQ(value("tunnel:speed", 4.0), 3.0);
    EXPECT_DOUBLE_EQ(value("camera:x", 4.0), 0.0);

    // Moving a key is a delete at the old row and a set at the new one.
    ASSERT_TRUE(editor_delete_key(editor, speed, 8));
    ASSERT_TRUE(editor_set_key(editor, speed, {16, 5.0f, SyncKeyType::step}));
    ASSERT_TRUE(frames_until([&] { return sync_find_track(tracks, "tunnel:speed")->keys.back().row == 16; }));
    EXPECT_DOUBLE_EQ(value("tunnel:speed", 4.0), 2.0);
    ASSERT_TRUE(editor_delete_key(editor, speed, 0));
    ASSERT_TRUE(frames_until([&] { return tracks.total_keys == 1; }));
    EXPECT_DOUBLE_EQ(value("tunnel:speed", 4.0), 5.0);

    // A track added while connected is asked for at once.
    sync_track_index(tracks, "camera:y");
    ASSERT_EQ(editor_wait_track(editor, "camera:y", 0) == 2 || frames_until([&] { return editor.tracks.size() == 3; }), true);
    EXPECT_EQ(editor.tracks[2], "camera:y");
}

TEST_F(Link, SeekPauseAndSaveReachTheProductionAndRowsAreReportedWhilePlaying) {
    connect();
    ASSERT_TRUE(editor_set_row(editor, 640));
    ASSERT_TRUE(editor_pause(editor, true));
    ASSERT_TRUE(frames_until([&] { return seen.seek && seen.pause_changed; }));
    EXPECT_EQ(seen.seek_row, 640);
    EXPECT_TRUE(seen.paused);

    // Paused: no report. Playing: one report per change of row, none while the row stays.
    for (int i = 0; i < 5; ++i) update(640, false);
    for (int32_t row : {641, 641, 641, 642, 643, 643}) update(row, true);
    editor_poll(editor, 50);
    EXPECT_EQ(editor.rows, (std::vector<int32_t>{641, 642, 643}));

    ASSERT_TRUE(editor_save(editor));
    ASSERT_TRUE(frames_until([&] { return seen.save; }));
}

TEST_F(Link, AnEditorStartedLaterIsFoundAndAnEditorThatLeavesLeavesTheKeys) {
    // Nothing accepts yet: the client keeps trying without blocking the frames.
    for (int i = 0; i < 20; ++i) {
        const auto before = Clock::now();
        update();
        EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(50));
    }
    connect();
    ASSERT_TRUE(editor_set_key(editor, 0, {0, 7.0f, SyncKeyType::step}));
    ASSERT_TRUE(frames_until([&] { return tracks.total_keys == 1; }));

    editor_drop_demo(editor);
    ASSERT_TRUE(frames_until([&] { return seen.lost; }));
    EXPECT_DOUBLE_EQ(value("camera:x", 100.0), 7.0);  // plays on with the last values

    // The editor comes back with other keys: the old ones go, the new ones come.
    seen = {};
    connect();
    EXPECT_EQ(tracks.total_keys, 0u);
    ASSERT_TRUE(editor_set_key(editor, 0, {0, 9.0f, SyncKeyType::step}));
    ASSERT_TRUE(frames_until([&] { return tracks.total_keys == 1; }));
    EXPECT_DOUBLE_EQ(value("camera:x", 100.0), 9.0);
    EXPECT_EQ(client.connections, 2u);
}

// Each stream breaks the link; the keys had stay, and the client connects again afterwards.
TEST_F(Link, MalformedStreamsCloseTheLinkAndItComesBack) {
    std::vector<std::vector<uint8_t>> streams = {
        {0x07},                                            // unknown command
        {0x02, 0, 0, 0, 1, 'x'},                           // GET_TRACK is the demo's to send
        {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0x3F, 0x80, 0, 0, 0},  // track 4294967295
        {0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0x3F, 0x80, 0, 0, 9},  // key type 9
        {0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0x7F, 0xC0, 0, 0, 1},  // NaN value
    };
    connect();
    ASSERT_TRUE(editor_set_key(editor, 0, {3, 2.0f, SyncKeyType::step}));
    ASSERT_TRUE(frames_until([&] { return tracks.total_keys == 1; }));
    for (const auto& bytes : streams) {
        seen = {};
        ASSERT_TRUE(editor_send(editor, bytes.data(), bytes.size()));
        ASSERT_TRUE(frames_until([&] { return seen.lost; })) << "stream starting " << int(bytes[0]);
        EXPECT_EQ(client.lost_reason.empty(), false);
        EXPECT_DOUBLE_EQ(value("camera:x", 3.0), 2.0);
        connect();
        ASSERT_TRUE(editor_set_key(editor, 0, {3, 2.0f, SyncKeyType::step}));
        ASSERT_TRUE(frames_until([&] { return tracks.total_keys == 1; }));
    }
}

TEST_F(Link, APeerThatIsNoEditorIsLeft) {
    std::thread wrong([&] {
        ASSERT_TRUE(platform::socket_wait_readable(editor.listener, 2000));
        ASSERT_TRUE(platform::socket_accept(editor.listener, &editor.demo));
        const char reply[] = "HTTP/1.1 400 Bad";
        editor_send(editor, reply, sizeof reply - 1);
    });
    ASSERT_TRUE(frames_until([&] { return client.state == SyncLinkState::waiting && !client.lost_reason.empty(); }));
    wrong.join();
    EXPECT_EQ(client.lost_reason, "the peer is not a sync editor");
}

TEST_F(Link, AnEditorThatStopsReadingNeverBlocksTheFrames) {
    connect();
    // The stand-in reads nothing from here on; a fresh row every frame fills every buffer there is.
    auto slowest = Clock::duration::zero();
    for (int32_t row = 0; row < 200000; ++row) {
        const auto before = Clock::now();
        update(row, true);
        slowest = std::max(slowest, Clock::now() - before);
    }
    EXPECT_LT(slowest, std::chrono::milliseconds(100));
    EXPECT_LE(client.out_bytes, SyncClient::out_capacity);
    EXPECT_EQ(client.state, SyncLinkState::connected);
}

TEST(SyncEndpoint, HostAndPortForms) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"", true, "127.0.0.1", 1338},           {"10.0.0.2:4000", true, "10.0.0.2", 4000},
        {"editor.local", true, "editor.local", 1338}, {":1400", true, "127.0.0.1", 1400},
        {"[::1]:1339", true, "::1", 1339},       {"::1", true, "::1", 1338},
        {"host:", false, "", 0},                 {"host:0", false, "", 0},
        {"host:65536", false, "", 0},            {"host:12a", false, "", 0},
        {"[::1", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(sync_parse_endpoint(c.text, &host, &port), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

}  // namespace
