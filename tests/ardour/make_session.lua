-- Run by ardour7-lua: a session with one stereo track and the plug-in on it.
-- Arguments arrive as the global `arg`: session folder, plug-in type (VST3 or LV2).
local folder, kind = arg[1], arg[2]
AudioEngine:set_backend ("JACK", "", "")
local session = create_session (folder, "typing", 48000)
assert (session, "no session")
local tracks = session:new_audio_track (2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin (session, "Zeri Za-Rirod", kind == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3, "")
assert (not plugin:isnil (), "the plug-in was not found")
for track in tracks:iter () do track:add_processor_by_index (plugin, 0, nil, true) end
session:save_state ("", false, false, false, false, false)
close_session ()
print ("session ready")
