"""Sound files: tovrask.split matches tovrask-render sample for sample, and
split_file streams files into stems with the tool's names and safety."""
import glob
import os
import subprocess

import numpy as np
import pytest

import tovrask

# The same settings for the tool (--set/--set-text) and for Python.
SETTINGS = [
    {"Method": "Fourier", "Level Sense": "Off", "Thresh Mult": 0.31622777,
     "D Threshold": 0.02, "S Threshold": 0.02},
    {"Method": "Combined", "Overlap": "(4) both", "D Threshold": 0.3, "Ratio": 0.5},
    {"Method": "Wavelet", "Wavelet": "Daub", "Param 1": "4", "Overlap": "(2) ip", "Scale": 0.7,
     "D Threshold": "0.1", "S Threshold": "0.05"},
]


def tool_arguments(settings):
    words = []
    for name, value in settings.items():
        words += (["--set-text", f"{name}={value}"] if isinstance(value, str)
                  else ["--set", f"{name}={value!r}"])
    return words


@pytest.mark.parametrize("frame_size", [4096, 1024])
@pytest.mark.parametrize("channels", [2, 1])
@pytest.mark.parametrize("settings", SETTINGS, ids=["fourier", "combined", "wavelet"])
def test_split_matches_the_render_tool_sample_for_sample(render_tool, plugin_folder, signal, wav,
                                                         tmp_path, frame_size, channels, settings):
    source = wav("in.wav", signal(channels, 11000)[0] if channels == 1 else signal(2, 11000))
    folder = tmp_path / "stems"
    folder.mkdir()
    plugin = os.path.join(plugin_folder, f"Tovrask-{frame_size}.so")
    done = subprocess.run([render_tool, "--quiet", "--stems", *tool_arguments(settings), plugin,
                           source, str(folder)], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    audio, rate = tovrask.read(source)
    stems = tovrask.split(audio[0] if channels == 1 else audio, frame_size,
                          sample_rate=rate, **settings)
    for stem in ("deterministic", "stochastic", "original"):
        rendered, _ = tovrask.read(str(folder / f"in-{stem}.wav"))
        np.testing.assert_array_equal(getattr(stems, stem), rendered[0] if channels == 1
                                      else rendered, err_msg=stem)


@pytest.mark.parametrize("frame_size", [4096, 1024])
def test_presets_match_the_render_tool_too(render_tool, plugin_folder, signal, wav, tmp_path,
                                           frame_size):
    source = wav("in.wav", signal(2, 9000))
    preset = f"combined-tonal-{frame_size}"
    plugin = os.path.join(plugin_folder, f"Tovrask-{frame_size}.so")
    done = subprocess.run([render_tool, "--quiet", "--stems", "--preset", preset,
                           "--set-text", "Overlap=(2) both", plugin, source, str(tmp_path) + "/"],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    with pytest.warns(UserWarning, match=r"\(2\) both makes the level ripple by 6 dB"):
        stems = tovrask.split(tovrask.read(source)[0], preset=preset, overlap="(2) both")
    for stem in ("deterministic", "stochastic", "original"):
        rendered, _ = tovrask.read(str(tmp_path / f"in-{stem}.wav"))
        np.testing.assert_array_equal(getattr(stems, stem), rendered, err_msg=stem)


def test_split_file_writes_what_split_gives(signal, wav, tmp_path):
    source = wav("song.wav", signal(2, 7000))
    result = tovrask.split_file(source, str(tmp_path / "out") + "/", method="wavelet")
    assert result["frames"] == 7000 and result["channels"] == 2 and result["sample_rate"] == 44100
    stems = tovrask.split(tovrask.read(source)[0], method="wavelet")
    for stem, path in result["written"].items():
        assert path == str(tmp_path / "out" / f"song-{stem}.wav")
        np.testing.assert_array_equal(tovrask.read(path)[0], getattr(stems, stem))


@pytest.mark.parametrize("output, stem, expected", [
    ("out/", "original", "out/song-original.flac"),
    ("out.wav", "deterministic", "out-deterministic.wav"),
    ("dir.d/out", "stochastic", "dir.d/out-stochastic"),
    (".hidden", "original", ".hidden-original"),
])
def test_stem_names_are_the_tools(output, stem, expected):
    assert tovrask.stem_path("in/song.flac", output, stem) == expected


def test_split_file_leaves_existing_stems_alone_when_asked(signal, wav, tmp_path):
    source = wav("a.wav", signal(1, 3000)[0])
    first = tovrask.split_file(source, str(tmp_path / "a.wav"), stems=["original"])
    kept = first["written"]["original"]
    os.utime(kept, (1, 1))
    again = tovrask.split_file(source, str(tmp_path / "a.wav"), skip_existing=True,
                               stems=["original", "stochastic"])
    assert again["skipped"] == {"original": kept} and os.stat(kept).st_mtime == 1
    assert list(again["written"]) == ["stochastic"]
    everything = tovrask.split_file(source, str(tmp_path / "a.wav"))
    assert sorted(everything["written"]) == ["deterministic", "original", "stochastic"]
    assert os.stat(kept).st_mtime != 1


def test_formats_and_encodings_follow_the_tool(signal, wav, tmp_path):
    source = wav("a.wav", signal(2, 3000))
    result = tovrask.split_file(source, str(tmp_path) + "/", format="flac", encoding="pcm16")
    for path in result["written"].values():
        assert path.endswith(".flac")
        with open(path, "rb") as file:
            assert file.read(4) == b"fLaC"
    audio, _ = tovrask.read(result["written"]["original"])
    np.testing.assert_allclose(audio, tovrask.read(source)[0], atol=1 / 32768)


def test_file_errors_raise_os_error_and_leave_nothing_behind(signal, wav, tmp_path):
    with pytest.raises(OSError, match="missing.wav"):
        tovrask.split_file(str(tmp_path / "missing.wav"), str(tmp_path) + "/")
    garbage = tmp_path / "noise.wav"
    garbage.write_bytes(b"RIFF....WAVEjunk")
    with pytest.raises(OSError, match="noise.wav"):
        tovrask.read(str(garbage))
    source = wav("a.wav", signal(2, 3000))
    locked = tmp_path / "locked"
    locked.mkdir(mode=0o500)
    if os.access(str(locked), os.W_OK):  # root writes anywhere: use a path that cannot exist
        locked = tmp_path / "a.wav" / "below-a-file"
    with pytest.raises(OSError):
        tovrask.split_file(source, str(locked) + "/")
    assert glob.glob(str(tmp_path / "**" / "*.partial-*"), recursive=True) == []


def test_setting_errors_are_parameter_errors_before_any_file_is_made(signal, wav, tmp_path):
    source = wav("a.wav", signal(2, 3000))
    with pytest.raises(tovrask.ParameterError, match="did you mean"):
        tovrask.split_file(source, str(tmp_path / "out") + "/", overlp="(4) both")
    with pytest.raises(ValueError, match="unknown stem"):
        tovrask.split_file(source, str(tmp_path / "out") + "/", stems=["tonal"])
    with pytest.raises(tovrask.ParameterError, match="encoding"):
        tovrask.split_file(source, str(tmp_path / "out") + "/", encoding="pcm7")
    assert not (tmp_path / "out").exists() or os.listdir(tmp_path / "out") == []


def test_a_stem_never_replaces_its_input(signal, wav, tmp_path):
    source = wav("take-original.wav", signal(2, 3000))
    before = open(source, "rb").read()
    with pytest.raises(ValueError, match="is the input file"):
        tovrask.split_file(source, str(tmp_path / "take.wav"), overlap="(4) both")
    assert open(source, "rb").read() == before
    assert sorted(os.listdir(tmp_path)) == ["take-original.wav"]


def test_files_of_more_than_two_channels_are_refused_with_a_pointer(signal, wav, tmp_path):
    source = wav("surround.wav", signal(3, 2000))
    with pytest.raises(ValueError, match="3 channels.*tovrask.split"):
        tovrask.split_file(source, str(tmp_path) + "/")
    audio, _ = tovrask.read(source)
    assert tovrask.split(audio).original.shape == (3, 2000)
