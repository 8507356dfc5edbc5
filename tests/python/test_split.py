"""tovrask.split: shapes, channels, alignment, settings and their errors."""
import re
import threading
import warnings

import numpy as np
import pytest

import tovrask

FOURIER = dict(method="fourier", level_sense=False, thresh_mult=0.31622777,
               d_threshold=0.02, s_threshold=0.02)


@pytest.mark.parametrize("shape", [(5000,), (1, 5000), (2, 5000), (3, 5000), (4, 9000), (2, 1),
                                   (2, 0), (1, 4096), (2, 4097)])
@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_each_stem_has_the_input_shape_in_float32(signal, shape, dtype):
    audio = signal(1 if len(shape) == 1 else shape[0], shape[-1]).reshape(shape).astype(dtype)
    stems = tovrask.split(audio, **FOURIER)
    for part in stems:
        assert part.shape == shape and part.dtype == np.float32
    # Overlap "off" passes each frame through unchanged: the original stem
    # is the input itself, lined up sample for sample.
    np.testing.assert_array_equal(stems.original, audio.astype(np.float32))


@pytest.mark.parametrize("view", [lambda a: a[:, ::2], lambda a: np.asfortranarray(a),
                                  lambda a: a[::-1], lambda a: read_only(a)],
                         ids=["strided", "fortran", "reversed", "read-only"])
def test_any_layout_of_array_is_taken_as_its_values(signal, view):
    audio = signal(2, 12000)
    shown = view(audio.copy())
    got = tovrask.split(shown, **FOURIER)
    expected = tovrask.split(np.array(shown, order="C"), **FOURIER)
    for part, reference in zip(got, expected):
        np.testing.assert_array_equal(part, reference)
    np.testing.assert_array_equal(got.original, shown)


def read_only(array):
    array.flags.writeable = False
    return array


def test_threads_splitting_at_once_get_what_each_gets_alone(signal):
    jobs = [(signal(2, 30000, seed=i), dict(frame_size=size, method=method, overlap="(4) both"))
            for i, (size, method) in enumerate([(4096, "combined"), (1024, "wavelet"),
                                                (4096, "fourier"), (1024, "combined")])]
    alone = [tovrask.split(audio, **settings) for audio, settings in jobs]
    together = [None] * len(jobs)

    def work(i):
        together[i] = tovrask.split(jobs[i][0], **jobs[i][1])
    workers = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    for got, expected in zip(together, alone):
        for part, reference in zip(got, expected):
            np.testing.assert_array_equal(part, reference)


def test_channels_go_in_pairs_and_an_odd_last_one_alone(signal):
    audio = signal(5, 12000)
    stems = tovrask.split(audio, **FOURIER)
    for rows in ([0, 1], [2, 3]):
        pair = tovrask.split(audio[rows], **FOURIER)
        for got, alone in zip(stems, pair):
            np.testing.assert_array_equal(got[rows], alone)
    last = tovrask.split(audio[4], **FOURIER)
    for got, alone in zip(stems, last):
        np.testing.assert_array_equal(got[4], alone)


def test_a_pair_is_one_stereo_effect_not_two_mono_ones(signal):
    # The Combined method's level sensing and the channels' own content differ,
    # yet each channel of a stereo effect is decomposed on its own: a stereo
    # pair equals its two channels split one by one only if that holds.
    audio = signal(2, 10000)
    stereo = tovrask.split(audio, method="combined", overlap="(4) both")
    for c in range(2):
        mono = tovrask.split(audio[c], method="combined", overlap="(4) both")
        np.testing.assert_array_equal(stereo.deterministic[c], mono.deterministic)


@pytest.mark.parametrize("overlap", ["(2) ip", "(2) op", "(4) ip", "(4) op", "(4) both"])
def test_stems_come_at_the_input_level_whatever_the_overlap(signal, overlap):
    audio = signal(2, 30000)
    stems = tovrask.split(audio, method="wavelet", overlap=overlap)
    # Once the overlapping frames are all in, the original stem is the input.
    np.testing.assert_allclose(stems.original[:, 4096:-4096], audio[:, 4096:-4096], atol=2e-6)


def test_the_parts_add_up_to_the_original_with_equal_thresholds_and_hard_removal(signal):
    audio = signal(2, 20000)
    stems = tovrask.split(audio, ratio="Hard", **FOURIER)
    assert np.abs(stems.deterministic).max() > 0.05 and np.abs(stems.stochastic).max() > 1e-3
    np.testing.assert_allclose(stems.deterministic + stems.stochastic, stems.original, atol=2e-6)


@pytest.mark.parametrize("changed", [dict(block_size=1), dict(block_size=333),
                                     dict(block_size=4096), dict(sample_rate=48000),
                                     dict(sample_rate=8000.5)])
def test_block_size_and_sample_rate_change_no_sample(signal, changed):
    audio = signal(2, 9000)
    settings = dict(method="combined", overlap="(4) both", d_threshold=0.3)
    reference = tovrask.split(audio, **settings)
    for got, expected in zip(tovrask.split(audio, **settings, **changed), reference):
        np.testing.assert_array_equal(got, expected)


def test_settings_apply_in_order_after_the_preset(signal):
    audio = signal(2, 9000)
    preset = tovrask.split(audio, preset="fourier-tonal-4096")
    wavelet = tovrask.split(audio, preset="fourier-tonal-4096", method="wavelet")
    assert not np.array_equal(preset.deterministic, wavelet.deterministic)
    # The presets differ in more than the method now that they are measured:
    # the same override given as the normalised value must land in the same place.
    by_hand = tovrask.split(audio, preset="fourier-tonal-4096", method=0.75)
    np.testing.assert_array_equal(wavelet.deterministic, by_hand.deterministic)


@pytest.mark.parametrize("spelling", [dict(d_threshold=0.25), {"D Threshold": 0.25},
                                      {"d threshold": 0.25}, dict(D_THRESHOLD=0.25)])
def test_a_parameter_may_be_spelled_as_python_or_the_engine_spells_it(signal, spelling):
    audio = signal(1, 6000)
    expected = tovrask.split(audio, method="Fourier", **{"D Threshold": 0.25})
    got = tovrask.split(audio, method="FOURIER", **spelling)
    np.testing.assert_array_equal(got.deterministic, expected.deterministic)


def test_presets_name_their_frame_size_and_pick_it_by_default():
    presets = tovrask.presets()
    assert presets and len({p.name for p in presets}) == len(presets)
    for preset in presets:
        assert re.fullmatch(r"[a-z0-9]+(-[a-z0-9]+)*", preset.name) and preset.description
        assert set(preset.frame_sizes) <= {4096, 1024}
        if len(preset.frame_sizes) == 1:
            effect = tovrask.Effect(preset=preset.name)
            assert effect.frame_size == preset.frame_sizes[0] == effect.latency


def test_frame_size_1024_has_its_own_engine(signal):
    audio = signal(2, 5000)
    small = tovrask.split(audio, frame_size=1024, **FOURIER)
    large = tovrask.split(audio, frame_size=4096, **FOURIER)
    assert not np.array_equal(small.deterministic, large.deterministic)
    np.testing.assert_array_equal(small.original, audio)


def test_non_finite_input_is_handled_as_the_plug_in_does(signal):
    audio = signal(2, 20000)
    poisoned = audio.copy()
    poisoned[0, 100] = np.nan
    poisoned[1, 200] = np.inf
    clean = audio.copy()
    clean[0, 100] = clean[1, 200] = 0.0
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        stems = tovrask.split(poisoned, **FOURIER)
    assert any(issubclass(w.category, RuntimeWarning) and "not finite" in str(w.message)
               for w in caught)
    reference = tovrask.split(clean, **FOURIER)
    for got, expected in zip(stems, reference):
        assert np.isfinite(got).all()
        # Once the poisoned frame is past, the output is a clean effect's.
        np.testing.assert_array_equal(got[:, 4096:], expected[:, 4096:])


TYPE_ERRORS = [
    (np.zeros(100, dtype=np.int16), {}, "float32 or float64.*32768"),
    (np.zeros(100, dtype=np.complex64), {}, "float32 or float64"),
    (np.zeros(100, dtype=bool), {}, "float32 or float64"),
    (np.zeros(100), dict(method=["fourier"]), "display text, not list"),
    (np.zeros(100), {"d_threshold": None}, "not NoneType"),
]
VALUE_ERRORS = [
    (np.zeros((2, 2, 10)), {}, ValueError, r"1-D \(mono\) or 2-D"),
    (np.zeros((0, 10)), {}, ValueError, "no channels"),
    (np.zeros((44100, 2)), {}, ValueError, r"audio\.T"),
    (np.zeros(100), dict(d_treshold=0.1), tovrask.ParameterError, "did you mean 'd_threshold'"),
    (np.zeros(100), dict(methd="fourier"), tovrask.ParameterError, "did you mean 'method'"),
    (np.zeros(100), dict(method="fourer"), tovrask.ParameterError,
     "'fourer'.*'Combined', 'Fourier' or 'Wavelet'.*did you mean 'Fourier'"),
    (np.zeros(100), dict(d_threshold=1.5), tovrask.ParameterError, "outside 0 to 1"),
    (np.zeros(100), dict(d_threshold=float("nan")), tovrask.ParameterError, "outside 0 to 1"),
    (np.zeros(100), dict(preset="fourier-tonal"), tovrask.ParameterError,
     "did you mean 'fourier-tonal-"),
    (np.zeros(100), dict(preset="fourier-tonal-1024", frame_size=4096),
     tovrask.ParameterError, "1024"),
    (np.zeros(100), dict(frame_size=2048), ValueError, "4096 or 1024"),
    (np.zeros(100), dict(sample_rate=0), ValueError, "sample_rate"),
    (np.zeros(100), dict(sample_rate=float("inf")), ValueError, "sample_rate"),
    (np.zeros(100), dict(block_size=0), ValueError, "block_size"),
    (np.zeros(100), dict(block_size=70000), ValueError, "block_size"),
]


@pytest.mark.parametrize("audio, settings, message", TYPE_ERRORS)
def test_wrong_types_raise_type_error(audio, settings, message):
    with pytest.raises(TypeError, match=message):
        tovrask.split(audio, **settings)


@pytest.mark.parametrize("audio, settings, error, message", VALUE_ERRORS)
def test_wrong_values_raise_clear_errors(audio, settings, error, message):
    with pytest.raises(error, match=message):
        tovrask.split(audio, **settings)
    assert issubclass(error, ValueError)
