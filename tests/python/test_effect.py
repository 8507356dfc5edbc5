"""tovrask.Effect: streaming with the plug-in's latency, parameters as
attributes, and the errors of both."""
import threading

import numpy as np
import pytest

import tovrask

DETERMINISTIC_ONLY = dict(original=0.0, deterministic=1.0, stochastic=0.0)


def stream(effect, audio, sizes):
    """The audio through the effect in blocks of the given sizes (cycled)."""
    pieces, start, i = [], 0, 0
    while start < audio.shape[-1]:
        size = sizes[i % len(sizes)]
        pieces.append(effect.process(audio[..., start:start + size]))
        start, i = start + size, i + 1
    return np.concatenate(pieces + [effect.flush()], axis=-1)


@pytest.mark.parametrize("frame_size", [4096, 1024])
@pytest.mark.parametrize("sizes", [[1024], [1, 7, 4096, 0, 333], [20000]])
@pytest.mark.parametrize("overlap, level", [("off", 1.0), ("(4) op", 0.5), ("(4) both", 1 / 1.5)])
def test_streaming_is_split_one_latency_later(signal, frame_size, sizes, overlap, level):
    audio = signal(2, 15000)
    settings = dict(method="combined", overlap=overlap, d_threshold=0.2)
    effect = tovrask.Effect(frame_size, **settings, **DETERMINISTIC_ONLY)
    assert effect.latency == frame_size
    streamed = stream(effect, audio, sizes)
    assert streamed.shape == (2, 15000 + frame_size)
    # The plug-in's output as it is; split's stems brought to the input's
    # level by the overlap mode's constant gain, sample by sample in float.
    expected = tovrask.split(audio, frame_size, **settings).deterministic
    np.testing.assert_array_equal(streamed[:, frame_size:] * np.float32(level), expected)


def test_a_mono_block_gives_a_mono_block(signal):
    audio = signal(1, 6000)[0]
    effect = tovrask.Effect(method="fourier", **DETERMINISTIC_ONLY)
    out = stream(effect, audio, [1000])
    assert out.ndim == 1 and out.dtype == np.float32
    np.testing.assert_array_equal(out[4096:], tovrask.split(audio, method="fourier").deterministic)


def test_reset_forgets_the_history(signal):
    audio = signal(2, 9000)
    effect = tovrask.Effect(method="wavelet", original=1.0)
    first = effect.process(audio)
    effect.process(signal(2, 3000, seed=7))
    effect.reset()
    np.testing.assert_array_equal(effect.process(audio), first)


def test_parameters_list_names_keys_values_and_texts():
    effect = tovrask.Effect(method="Wavelet", wavelet="Daub", overlap="(2) op")
    listed = effect.parameters()
    assert [p.index for p in listed] == list(range(14))
    by_key = {p.key: p for p in listed}
    assert by_key["method"].name == "Method" and by_key["method"].text == "Wavelet"
    assert by_key["wavelet"].text == "Daub" and by_key["overlap"].text == "(2) op"
    assert by_key["d_threshold"].name == "D Threshold"
    assert by_key["original"].label == "dB"
    assert all(0.0 <= p.value <= 1.0 for p in listed)
    assert "level_sense" in dir(effect)


def test_attributes_read_values_and_take_numbers_or_texts():
    effect = tovrask.Effect()
    effect.method = "fourier"
    assert effect.method == 0.5 and effect.text("method") == "Fourier"
    effect.d_threshold = 0.25
    assert effect.d_threshold == np.float32(0.25)
    effect.level_sense = False
    assert effect.text("Level Sense") == "Off"
    effect.set(method="wavelet", wavelet="daub", param_1="3")
    assert effect.text("method") == "Wavelet" and effect.text("param_1") == "3"


def test_a_preset_applies_over_the_current_settings():
    effect = tovrask.Effect(method="wavelet")
    effect.apply_preset("fourier-tonal-4096")
    assert effect.text("method") == "Fourier" and effect.text("overlap") == "(4) both"
    with pytest.raises(tovrask.ParameterError, match="did you mean"):
        effect.apply_preset("fourier-tonal-409")
    with pytest.raises(tovrask.ParameterError, match="1024"):
        effect.apply_preset("fourier-tonal-1024")


@pytest.mark.parametrize("action, error, message", [
    (lambda e: setattr(e, "d_treshold", 0.1), tovrask.ParameterError, "did you mean 'd_threshold'"),
    (lambda e: setattr(e, "method", "fft"), tovrask.ParameterError, "'Fourier'"),
    (lambda e: setattr(e, "original", 2.0), tovrask.ParameterError, "outside 0 to 1"),
    (lambda e: setattr(e, "latency", 5), AttributeError, ""),
    (lambda e: e.no_such_thing, AttributeError, "no_such_thing"),
    (lambda e: e.text("nothing"), tovrask.ParameterError, "unknown parameter"),
    (lambda e: e.text(14), tovrask.ParameterError, "out of range"),
    (lambda e: e.process(np.zeros((3, 10))), ValueError, "one or two channels"),
    (lambda e: e.process(np.zeros(10, dtype=np.int32)), TypeError, "float32 or float64"),
    (lambda e: e.process(np.zeros((1, 2, 3))), ValueError, "2-D"),
])
def test_wrong_use_raises_clear_errors(action, error, message):
    with pytest.raises(error, match=message):
        action(tovrask.Effect())


def test_an_effect_survives_non_finite_blocks(signal):
    effect = tovrask.Effect(method="combined", original=1.0)
    out = effect.process(np.full((2, 5000), np.nan))
    assert out.shape == (2, 5000)
    effect.process(np.zeros((2, 2 * 4096)))  # the poisoned frames leave the effect
    fresh = tovrask.Effect(method="combined", original=1.0)
    fresh.process(np.zeros((2, 5000 + 2 * 4096)))
    audio = signal(2, 9000)
    np.testing.assert_array_equal(effect.process(audio), fresh.process(audio))


def test_one_effect_used_by_two_threads_at_once_refuses_the_second(signal):
    effect = tovrask.Effect(method="combined", overlap="(4) both")
    long_block = signal(2, 44100 * 60)
    finished = threading.Event()

    def work():
        while not finished.is_set():
            try:  # the other thread may hold it for a moment first
                effect.process(long_block)
                finished.set()
            except RuntimeError:
                pass
    worker = threading.Thread(target=work)
    worker.start()
    refused = None
    while refused is None and not finished.is_set():
        try:
            effect.process(np.zeros((2, 16), dtype=np.float32))
        except RuntimeError as error:
            refused = error
    worker.join()
    assert refused is not None and "give each thread its own" in str(refused)
    assert effect.process(np.zeros((2, 16), dtype=np.float32)).shape == (2, 16)
