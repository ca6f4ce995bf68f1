-- Run by ardour7-lua (see session_check.sh). Arguments arrive as the global `arg`:
--   make   FOLDER NAME PRESET OUTDIR : a session with a stereo track, a steady
--          sine into our stereo plug-in, Amount automated in steps on its
--          control port (Play), Frequency and Range set on their ports; it is
--          exported (float WAV) and saved.
--   reopen FOLDER NAME PRESET OUTDIR : the saved session opened again; the
--          port values it holds are printed, it is exported again and saved.
--   mono   FOLDER NAME                : each variant on a mono track; what
--          Ardour gives each (its inputs and outputs) is printed.
-- Lines starting "value" / "ports" / "io" are read by session_check.sh.
local stage, folder, name, preset, outdir = arg[1], arg[2], arg[3], arg[4], arg[5]
local rate = 48000
local symbols = { "power", "amount", "threshold", "attack", "release", "frequency", "focus", "range", "mix", "monitor" }

AudioEngine:set_backend ("JACK", "", "")

-- Amount's automation: value from this second on.
local steps = { { 0, 45 }, { 2, 80 }, { 4, 20 } }
local seconds = 6

local function ourPlugin (route)
	local i = 0
	while true do
		local proc = route:nth_plugin (i)
		if proc:isnil () then return nil end
		if proc:display_name ():find ("Zeri Za%-Rirod") then return proc end
		i = i + 1
	end
end

local function printPorts (proc)
	local line = "ports"
	for i, sym in ipairs (symbols) do
		local value = ARDOUR.LuaAPI.get_processor_param (proc, i - 1, true)
		line = line .. string.format (" %s=%g", sym, value)
	end
	print (line)
	local ac = proc:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 1), false)
	print ("value amount-automation-state", ac:automation_state ())
end

local function export (session, file)
	local e = session:simple_export ()
	e:set_folder (outdir)
	e:set_name (file)
	e:set_range (0, seconds * rate)
	assert (e:set_preset (preset), "no export preset " .. preset)
	assert (e:run_export (), "export failed")
	print ("exported " .. file)
end

if stage == "make" then
	local session = create_session (folder, name, rate)
	assert (session, "no session")
	local tracks = session:new_audio_track (2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()
	local sine = ARDOUR.LuaAPI.new_luaproc (session, "SinGen")
	assert (not sine:isnil (), "no SinGen")
	track:add_processor_by_index (sine, 0, nil, true)
	ARDOUR.LuaAPI.set_processor_param (sine, 0, 7000) -- Hz, in the sibilance band
	ARDOUR.LuaAPI.set_processor_param (sine, 1, -38) -- dB
	local plugin = ARDOUR.LuaAPI.new_plugin (session, "Zeri Za-Rirod", ARDOUR.PluginType.LV2, "")
	assert (not plugin:isnil (), "the plug-in was not found")
	track:add_processor_by_index (plugin, 1, nil, true)
	-- Ports set as the generic controls would: kept by the session.
	ARDOUR.LuaAPI.set_processor_param (plugin, 5, 7000) -- frequency
	ARDOUR.LuaAPI.set_processor_param (plugin, 7, 36) -- range

	local al, cl = ARDOUR.LuaAPI.plugin_automation (plugin, 1)
	assert (not al:isnil (), "Amount cannot be automated")
	-- Steps: each value holds until the next point.
	cl:set_interpolation (Evoral.InterpolationStyle.Discrete)
	for _, step in ipairs (steps) do
		cl:add (Temporal.timepos_t (step[1] * rate), step[2], false, false)
	end
	plugin:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 1), false):set_automation_state (ARDOUR.AutoState.Play)
	session:save_state ("", false, false, false, false, false)
	printPorts (plugin)
	export (session, "automated")
	session:save_state ("", false, false, false, false, false)
	close_session ()
elseif stage == "reopen" then
	local session = load_session (folder, name)
	assert (session, "the session did not open")
	local plugin = ourPlugin (session:route_by_name ("Voice"))
	assert (plugin, "our plug-in is not in the reopened session")
	printPorts (plugin)
	export (session, "reopened")
	session:save_state ("", false, false, false, false, false)
	close_session ()
elseif stage == "mono" then
	local session = create_session (folder, name, rate)
	assert (session, "no session")
	for _, which in ipairs ({ "Zeri Za-Rirod Mono", "Zeri Za-Rirod" }) do
		local tracks = session:new_audio_track (1, 2, nil, 1, which, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
		local track = tracks:front ()
		local plugin = ARDOUR.LuaAPI.new_plugin (session, which, ARDOUR.PluginType.LV2, "")
		assert (not plugin:isnil (), which .. " was not found")
		track:add_processor_by_index (plugin, 0, nil, true)
		local insert = plugin:to_insert ()
		print (string.format ("io %s on a mono track: %d instance(s), plug-in in %d out %d, insert in %d out %d",
			which, insert:get_count (), insert:natural_input_streams ():n_audio (), insert:natural_output_streams ():n_audio (),
			insert:input_streams ():n_audio (), insert:output_streams ():n_audio ()))
	end
	close_session ()
end
print ("done " .. stage)
