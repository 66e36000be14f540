-- A session at 44,100 Hz with one MIDI track whose instrument is the plugin (found on LV2_PATH),
-- saved for the region to be placed in it. ardour7-lua make_session.lua, with SESSION_DIR set.
AudioEngine:set_backend("None (Dummy)", "", "")
local dir = os.getenv("SESSION_DIR")
local session = create_session(dir, "soundtrack", 44100)
assert(session, "no session made")
local plugin = ARDOUR.LuaAPI.new_plugin_info("urn:quillmoth:driftwane", ARDOUR.PluginType.LV2)
assert(not plugin:isnil(), "the plugin is not on LV2_PATH")
local tracks = session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, plugin, nil, nil, 1, "synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for track in tracks:iter() do
    assert(track:the_instrument():name() == "Driftwane", "the track has no Driftwane")
    -- Connected here rather than left to the engine's auto-connection, which may come after the save.
    local outputs = track:output()
    for side = 0, 1 do
        local port = outputs:audio(side)
        if not port:connected() then port:connect("Master/audio_in " .. (side + 1)) end
        assert(port:connected(), "the track's output is not connected to the master bus")
    end
end
session:save_state("", false, false, false, false, false)
close_session()
quit()
