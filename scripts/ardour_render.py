#!/usr/bin/python3
"""Renders a sound through a VST 2 plug-in inside Ardour 7, headless.

Ardour is driven the way its own command-line tools allow: the plug-in is
scanned into a private cache, a session with one stereo track and the plug-in
on it is made with `ardour7-lua`, the input is placed on the track by writing
the session file, and a Lua script loads the session, checks that the plug-in
really is on the track with the parameters asked for, and exports the master
bus as 32-bit float WAV. Ardour 7.3 sometimes dies of heap corruption during
an export; a run killed by a signal is tried again.

As a command:
  scripts/ardour_render.py PLUGIN.so INPUT.wav OUTPUT.wav [--set INDEX=VALUE ...]
INPUT is a 44.1 kHz mono or stereo WAV (float or 16-bit); parameters are set in
the order given, by index, to normalised values.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wav_io  # noqa: E402

SCANNER = "/usr/lib/ardour7/ardour-vst-scanner"
ARDOUR_LIBRARIES = "/usr/lib/ardour7"
# The dummy backend runs at this rate; a session at any other fails to load.
SESSION_RATE = 44100
SUPERCLOCK_RATE = 282240000  # Ardour 7's time unit: ticks per second
TRACK = "t"
CRASH_RETRIES = 4
EXPORT_PRESET_ID = "0b9e7c52-3d61-4f0a-8c2e-7d4b5a6f8e91"
EXPORT_FORMAT_ID = "6f1c2d4e-5a7b-4c8d-9e0f-1a2b3c4d5e6f"

EXPORT_FORMAT = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Tovrask float WAV" id="{EXPORT_FORMAT_ID}" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
"""

EXPORT_PRESET = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{EXPORT_PRESET_ID}" name="Tovrask float WAV">
  <ExportFormat id="{EXPORT_FORMAT_ID}"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
"""

# What both session scripts start and end with: the way they report, and the run
# of their work on the dummy backend, closing the session whatever happened. Both
# are format strings: braces in Lua would have to be doubled.
LUA_SAY = """
local function say(text) print(text) io.stdout:flush() end
"""

LUA_RUN = """
AudioEngine:set_backend("None (Dummy)", "", "")
local problem = run()
collectgarbage()
collectgarbage()
close_session()
"""

CREATE_SCRIPT = LUA_SAY + """
local function run()
  local session = create_session({folder}, {name}, {rate})
  if not session then return "the session could not be made" end
  local tracks = session:new_audio_track(2, 2, nil, 1, {track}, ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
  local track = tracks:front()
  local plugin = ARDOUR.LuaAPI.new_plugin(session, {plugin}, ARDOUR.PluginType.{plugin_type}, "")
  if plugin:isnil() then return "Ardour does not know the plug-in " .. {plugin} end
  if not track:to_route():add_processor_by_index(plugin, 0, nil, true) then
    return "the plug-in could not be put on the track"
  end
{settings}
  -- The track reaches the stereo master bus unchanged. Ardour connects new
  -- tracks from a thread of its own, which on a busy machine may not have run
  -- when the session is saved: connect them here.
  track:panner_shell():set_bypassed(true)
  local master = session:master_out():input()
  for channel = 0, 1 do
    local port = track:output():audio(channel)
    local target = master:audio(channel):name()
    if not port:connected_to(target) and port:connect(target) ~= 0 then
      return "the track could not be connected to the master bus"
    end
  end
  session:save_state("", false, false, false, false, false)
  return nil
end

""" + LUA_RUN + """if problem then say("TOVRASK-FAIL " .. problem) else say("TOVRASK-CREATED") end
"""

EXPORT_SCRIPT = """
-- Everything lives inside functions, so that no object outlives the session:
-- Ardour 7.3 crashes more often at exit when a script leaves objects alive.
""" + LUA_SAY + """
local function check(session)
  local route = session:route_by_name({track})
  if route:isnil() then return "the track is missing" end
  local processor = route:nth_plugin(0)
  -- A plug-in that fails to load is replaced by a stub that passes audio on.
  if processor:isnil() then return "the plug-in is not on the track" end
  local insert = processor:to_insert()
  if insert:isnil() then return "the track holds " .. processor:name() .. ", not a plug-in" end
  local plugin = insert:plugin(0)
  if plugin:isnil() then return "the plug-in did not load" end
  if plugin:name() ~= {shown_name} then return "the track holds " .. plugin:name() .. ", not " .. {shown_name} end
  if plugin:get_info().type ~= ARDOUR.PluginType.{plugin_type} then return "the plug-in is not of type {plugin_type}" end
  if not processor:active() then return "the plug-in is switched off" end
  local master = session:master_out():input()
  for channel = 0, 1 do
    if not route:output():audio(channel):connected_to(master:audio(channel):name()) then
      return "the track does not reach the master bus"
    end
  end
  for index = 0, plugin:parameter_count() - 1 do
    local value = ARDOUR.LuaAPI.get_processor_param(processor, index, false)
    say(string.format("TOVRASK-PARAMETER %d %a", index, value))
  end
  return nil
end

local function export(session)
  local exporter = session:simple_export()
  exporter:set_folder({output_folder})
  exporter:set_name({output_name})
  if not exporter:set_preset({preset}) then return "the float WAV export preset is missing" end
  exporter:set_range(0, {frames})
  if not exporter:run_export() then return "the export failed" end
  return nil
end

local function run()
  local session = load_session({folder}, {name})
  if not session then return "the session could not be loaded" end
  local problem = check(session) or export(session)
  if not problem then say("TOVRASK-EXPORTED") end
  return problem
end

""" + LUA_RUN + """if problem then say("TOVRASK-FAIL " .. problem) end
"""


class ArdourError(RuntimeError):
    """Ardour did not give a trustworthy result."""


def lua_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def lua_number(value):
    # Hexadecimal float literals carry the value bit for bit.
    return float(np.float32(value)).hex()


def read_wav(path):
    """Answers (frames x channels float32 samples, rate) of a WAV file."""
    try:
        samples, rate = wav_io.read_wav(path)
    except ValueError as problem:
        raise ArdourError(str(problem)) from None
    return samples.astype(np.float32), rate


class ArdourHost:
    """A private Ardour set-up in `folder`: its own plug-in folder, cache and settings."""

    def __init__(self, folder, log=None):
        self.folder = os.path.abspath(folder)
        self.plugins = os.path.join(self.folder, "plugins")
        self.log = log or (lambda text: None)
        self.sessions = 0
        for sub in ("plugins", "cache", "config/ardour7/export", "home"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        with open(os.path.join(self.folder, "config/ardour7/export/tovrask-float.format"), "w") as f:
            f.write(EXPORT_FORMAT)
        with open(os.path.join(self.folder, "config/ardour7/export/tovrask-float.preset"), "w") as f:
            f.write(EXPORT_PRESET)
        self.environment = dict(os.environ)
        self.environment.update({
            "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "HOME": os.path.join(self.folder, "home"),
            "LXVST_PATH": self.plugins,
        })
        self.environment.pop("VST_PATH", None)

    def add_plugin(self, library):
        """Copies the library into the private plug-in folder, scans it and
        answers the name Ardour knows it by."""
        if not os.path.exists(SCANNER):
            raise ArdourError(f"Ardour's scanner is not installed ({SCANNER})")
        copy = os.path.join(self.plugins, os.path.basename(library))
        shutil.copyfile(library, copy)
        # The cache entry counts only when the library is older than it in whole seconds.
        old = time.time() - 120
        os.utime(copy, (old, old))
        result = subprocess.run([SCANNER, "-f", "-v", copy], capture_output=True, text=True,
                                env={**self.environment, "LD_LIBRARY_PATH": ARDOUR_LIBRARIES},
                                timeout=120)
        found = re.search(r"Found Plugin: '.*?' (.+)", result.stdout + result.stderr)
        if result.returncode != 0 or not found:
            raise ArdourError(f"Ardour's scanner refused {library}:\n{result.stdout}{result.stderr}")
        now = time.time()
        for entry in glob.glob(os.path.join(self.folder, "cache/ardour7/vst/*")):
            os.utime(entry, (now, now))
        return found.group(1).strip()

    def add_lv2_bundle(self, bundle):
        """Links an LV2 bundle into the private LV2 folder, the only one Ardour
        searches besides its own. The session names its plug-ins by URI."""
        folder = os.path.join(self.folder, "lv2")
        os.makedirs(folder, exist_ok=True)
        link = os.path.join(folder, os.path.basename(os.path.normpath(bundle)))
        if not os.path.lexists(link):
            os.symlink(os.path.abspath(bundle), link)
        self.environment["LV2_PATH"] = folder

    def remove_plugin(self, library):
        os.remove(os.path.join(self.plugins, os.path.basename(library)))

    def run_lua(self, script, what, done_marker, before_attempt=None):
        """Runs a Lua script until it prints `done_marker`, again when Ardour
        dies by a signal before that; answers its output."""
        path = os.path.join(self.folder, "script.lua")
        with open(path, "w") as f:
            f.write(script)
        for attempt in range(1 + CRASH_RETRIES):
            if before_attempt:
                before_attempt()
            result = subprocess.run(["ardour7-lua", path], capture_output=True, text=True,
                                    env=self.environment, timeout=300, stdin=subprocess.DEVNULL)
            output = result.stdout + result.stderr
            failure = re.search(r"TOVRASK-FAIL (.*)", output)
            if failure:
                raise ArdourError(f"{what}: {failure.group(1)}")
            # Dying while the session closes, after the work is done, is harmless.
            if done_marker in output:
                return output
            if result.returncode >= 0:
                raise ArdourError(f"{what}: Ardour stopped without finishing:\n{output}")
            self.log(f"Ardour died by signal {-result.returncode} during {what}; trying again "
                     f"({attempt + 1} of {CRASH_RETRIES})")
        raise ArdourError(f"{what}: Ardour died by a signal {1 + CRASH_RETRIES} times:\n{output}")

    def render(self, plugin_name, samples, settings=(), rate=SESSION_RATE, before_export=None,
               expect_sound=False, plugin_type="LXVST", shown_name=None):
        """Runs `samples` (frames x 1 or 2) through the plug-in on a track.

        `plugin_type` is Ardour's name for the plug-in standard (LXVST, LV2);
        `shown_name` the name Ardour shows for the plug-in, when it is not
        `plugin_name` (an LV2 plug-in is found by its URI).
        `settings` are (index, value) pairs, set in order: normalised values for
        VST 2, port values for LV2. Answers the export
        (frames x 2, float32) and the parameter values the plug-in had.
        `before_export` runs between making the session and exporting it.
        With `expect_sound`, an export of nothing but zeros is an error."""
        if rate != SESSION_RATE:
            raise ArdourError(f"Ardour's dummy engine runs at {SESSION_RATE} Hz, not {rate}")
        samples = np.asarray(samples, dtype=np.float32)
        if samples.ndim == 1:
            samples = samples[:, None]
        if samples.shape[1] == 1:
            samples = np.repeat(samples, 2, axis=1)
        frames = samples.shape[0]
        self.sessions += 1
        # Ardour names the interchange folder after the session's folder: keep them one name.
        name = f"render-{self.sessions}"
        folder = os.path.join(self.folder, name)
        settings_text = "\n".join(
            f"  ARDOUR.LuaAPI.set_processor_param(plugin, {int(index)}, {lua_number(value)})"
            for index, value in settings)
        self.run_lua(CREATE_SCRIPT.format(
            folder=lua_text(folder), name=lua_text(name), rate=SESSION_RATE, track=lua_text(TRACK),
            plugin=lua_text(plugin_name), plugin_type=plugin_type, settings=settings_text),
            "making the session",
            "TOVRASK-CREATED", before_attempt=lambda: shutil.rmtree(folder, ignore_errors=True))
        self.place_audio(folder, name, samples)
        if before_export:
            before_export()

        export_folder = os.path.join(folder, "rendered")
        exported = os.path.join(export_folder, "render.wav")
        output = self.run_lua(EXPORT_SCRIPT.format(
            folder=lua_text(folder), name=lua_text(name), track=lua_text(TRACK),
            plugin=lua_text(plugin_name), plugin_type=plugin_type,
            shown_name=lua_text(shown_name or plugin_name), output_folder=lua_text(export_folder),
            output_name=lua_text("render"), preset=lua_text(EXPORT_PRESET_ID), frames=frames),
            "the export", "TOVRASK-EXPORTED",
            before_attempt=lambda: shutil.rmtree(export_folder, ignore_errors=True))
        rendered, _ = read_wav(exported)
        if expect_sound and np.any(samples) and not np.any(rendered):
            raise ArdourError("the export is silent although the input is not")
        values = {int(m.group(1)): float.fromhex(m.group(2))
                  for m in re.finditer(r"TOVRASK-PARAMETER (\d+) (\S+)", output)}
        if rendered.shape != (frames, 2):
            raise ArdourError(f"the export holds {rendered.shape} samples, not {(frames, 2)}")
        return rendered, [values[i] for i in sorted(values)]

    @staticmethod
    def place_audio(folder, name, samples):
        """Puts the samples on the track at position 0: one mono float file
        per channel, their sources, one region without fades, and the
        session range, written into the session file."""
        session_file = os.path.join(folder, name + ".ardour")
        tree = ElementTree.parse(session_file)
        root = tree.getroot()
        next_id = int(root.get("id-counter")) + 1
        frames = samples.shape[0]
        audio_folder = os.path.join(folder, "interchange", name, "audiofiles")
        os.makedirs(audio_folder, exist_ok=True)

        sources = root.find("Sources")
        source_ids = []
        for channel, side in enumerate(("L", "R")):
            file_name = f"input-{side}.wav"
            wav_io.write_wav(os.path.join(audio_folder, file_name), samples[:, channel], SESSION_RATE)
            ElementTree.SubElement(sources, "Source", {
                "name": file_name, "type": "audio", "flags": "", "id": str(next_id), "captured-for": TRACK,
                "channel": "0", "origin": "", "gain": "1"})
            source_ids.append(str(next_id))
            next_id += 1

        length = frames * (SUPERCLOCK_RATE // SESSION_RATE)

        def region(whole_file):
            nonlocal next_id
            attributes = {
                "name": "input", "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
                "automatic": "0", "whole-file": whole_file, "import": "0", "external": "0",
                "sync-marked": "0", "left-of-split": "0", "right-of-split": "0", "hidden": "0",
                "position-locked": "0", "valid-transients": "0", "start": "a0",
                "length": f"a{length}@a0", "position": "a0", "beat": "0", "sync-position": "a0",
                "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1", "shift": "1",
                "layering-index": "0", "envelope-active": "0", "default-fade-in": "0",
                "default-fade-out": "0", "fade-in-active": "0", "fade-out-active": "0",
                "scale-amplitude": "1", "id": str(next_id), "type": "audio", "first-edit": "nothing",
                "source-0": source_ids[0], "source-1": source_ids[1],
                "master-source-0": source_ids[0], "master-source-1": source_ids[1], "channels": "2"}
            next_id += 1
            return attributes

        ElementTree.SubElement(root.find("Regions"), "Region", region("1"))
        playlist = root.find(f"Playlists/Playlist[@name='{TRACK}']")
        if playlist is None:
            raise ArdourError("the session has no playlist for the track")
        ElementTree.SubElement(playlist, "Region", region("0"))
        ElementTree.SubElement(root.find("Locations"), "Location", {
            "id": str(next_id), "name": "session", "start": "a0", "end": f"a{length}",
            "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})
        next_id += 1
        root.set("id-counter", str(next_id))
        tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("plugin")
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--set", action="append", default=[], metavar="INDEX=VALUE")
    parser.add_argument("--keep", metavar="FOLDER", help="work in FOLDER and keep it")
    args = parser.parse_args()
    settings = []
    for item in args.set:
        index, value = item.split("=", 1)
        settings.append((int(index), float(value)))
    samples, rate = read_wav(args.input)
    folder = args.keep or tempfile.mkdtemp(prefix="ardour-render-")
    try:
        host = ArdourHost(folder, log=lambda text: print(text, file=sys.stderr))
        name = host.add_plugin(args.plugin)
        rendered, values = host.render(name, samples, settings, rate)
        wav_io.write_wav(args.output, rendered, rate)
        print("parameters:", " ".join(f"{v:.6g}" for v in values))
    except ArdourError as error:
        print(f"ardour_render: {error}", file=sys.stderr)
        return 1
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
