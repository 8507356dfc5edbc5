// tovrask.Effect's engine: one effect hosted for streaming, fed block by block
// with the plug-in's latency, its parameters read and set as a host does.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "python/src/bindings.h"
#include "tools/render/render_error.h"

namespace py = pybind11;

namespace pybind11_parts {
namespace {

// Host objects are made, set and destroyed with the interpreter lock held
// (the host keeps a registry of its effects); only `process` lets go of it.
// One object is never processed by two threads at once: the second caller
// gets an error instead of waiting, since that is a mistake in their code.
class StreamingEffect {
 public:
  StreamingEffect(const std::optional<std::string>& preset, const RequestList& requests,
                  float sampleRate, int32_t blockSize)
      : effect_(std::make_unique<HostedEffect>(builtInEngine(), checkedSampleRate(sampleRate),
                                               toSettings(preset, requests, blockSize).blockSize)),
        spare_(static_cast<size_t>(std::max(effect_->outputCount(), 2)) *
                   static_cast<size_t>(effect_->blockSize()),
               0.0f) {
    applyRenderSettings(*effect_, toSettings(preset, requests, blockSize));
    effect_->start();
  }

  int32_t parameterCount() const { return effect_->parameterCount(); }
  int32_t latency() const { return effect_->latency(); }
  int32_t blockSize() const { return effect_->blockSize(); }
  float sampleRate() const { return effect_->sampleRate(); }
  std::string name() const { return effect_->name(); }

  void checkIndex(int32_t index) const {
    if (index < 0 || index >= effect_->parameterCount())
      throw py::index_error("parameter index " + std::to_string(index) + " is out of range 0 to " +
                            std::to_string(effect_->parameterCount() - 1));
  }
  std::string parameterName(int32_t index) const {
    checkIndex(index);
    return trimText(effect_->parameterName(index));
  }
  std::string parameterText(int32_t index) const {
    checkIndex(index);
    return trimText(effect_->parameterText(index));
  }
  std::string parameterLabel(int32_t index) const {
    checkIndex(index);
    return trimText(effect_->parameterLabel(index));
  }
  float parameter(int32_t index) const {
    checkIndex(index);
    return effect_->parameter(index);
  }

  // Through the tool's own resolution, so an attribute set here means what
  // `--set` means there. Answers the (index, value) pairs applied.
  std::vector<std::pair<int32_t, float>> apply(const RequestList& requests) {
    const Guard guard(busy_);
    std::vector<std::pair<int32_t, float>> applied;
    for (const ParameterChoice& choice :
         applyParameterRequests(*effect_, toSettings({}, requests, 1).parameters))
      applied.emplace_back(choice.index, choice.value);
    return applied;
  }

  void applyPresetNamed(const std::string& name) {
    const Guard guard(busy_);
    applyRenderSettings(*effect_, toSettings(name, {}, 1));
  }

  // The effect's history cleared: what a host does when it switches an
  // effect off and on again.
  void reset() {
    const Guard guard(busy_);
    effect_->stop();
    effect_->start();
  }

  py::array_t<float> process(py::array_t<float, py::array::c_style> block) {
    if (block.ndim() != 2 || block.shape(0) < 1 || block.shape(0) > 2)
      throw py::value_error("a block is (channels, frames) with one or two channels");
    const int channels = static_cast<int>(block.shape(0));
    const int64_t frames = block.shape(1);
    py::array_t<float> result({static_cast<py::ssize_t>(channels), static_cast<py::ssize_t>(frames)});
    const float* in = block.data();
    float* out = result.mutable_data();
    const Guard guard(busy_);
    {
      py::gil_scoped_release unlocked;
      run(in, out, channels, frames);
    }
    return result;
  }

 private:
  struct Guard {
    explicit Guard(std::atomic<bool>& flag) : flag_(flag) {
      if (flag_.exchange(true, std::memory_order_acquire))
        throw std::runtime_error("this Effect is in use by another thread; give each thread its own");
    }
    ~Guard() { flag_.store(false, std::memory_order_release); }
    std::atomic<bool>& flag_;
  };

  // The rows of the caller's arrays go straight to the effect in pieces of
  // the block size it was promised; a mono block feeds both inputs and the
  // second output lands in a spare row.
  void run(const float* in, float* out, int channels, int64_t frames) {
    const int32_t block = effect_->blockSize();
    const int32_t ins = std::max(effect_->inputCount(), 1);
    const int32_t outs = std::max(effect_->outputCount(), 1);
    std::vector<float*> inputs(static_cast<size_t>(ins));
    std::vector<float*> outputs(static_cast<size_t>(outs));
    for (int64_t done = 0; done < frames;) {
      const int32_t count = static_cast<int32_t>(std::min<int64_t>(block, frames - done));
      for (int32_t c = 0; c < ins; ++c) {
        const int source = channels == 1 ? 0 : std::min(c, channels - 1);
        inputs[static_cast<size_t>(c)] = const_cast<float*>(in + source * frames + done);
      }
      for (int32_t c = 0; c < outs; ++c)
        outputs[static_cast<size_t>(c)] = c < channels ? out + c * frames + done
                                                       : spare_.data() + static_cast<size_t>(c) * block;
      effect_->process(inputs.data(), outputs.data(), count);
      done += count;
    }
  }

  std::unique_ptr<HostedEffect> effect_;
  std::vector<float> spare_;
  std::atomic<bool> busy_{false};
};

}  // namespace

void addEffect(py::module_& module) {
  py::class_<StreamingEffect>(module, "StreamingEffect",
                              "One effect for streaming; tovrask.Effect wraps it.")
      .def(py::init<const std::optional<std::string>&, const RequestList&, float, int32_t>(),
           py::arg("preset"), py::arg("requests"), py::arg("sample_rate"), py::arg("block_size"))
      .def_property_readonly("parameter_count", &StreamingEffect::parameterCount)
      .def_property_readonly("latency", &StreamingEffect::latency)
      .def_property_readonly("block_size", &StreamingEffect::blockSize)
      .def_property_readonly("sample_rate", &StreamingEffect::sampleRate)
      .def_property_readonly("name", &StreamingEffect::name)
      .def("parameter_name", &StreamingEffect::parameterName)
      .def("parameter_text", &StreamingEffect::parameterText)
      .def("parameter_label", &StreamingEffect::parameterLabel)
      .def("parameter", &StreamingEffect::parameter)
      .def("apply", &StreamingEffect::apply, py::arg("requests"))
      .def("apply_preset", &StreamingEffect::applyPresetNamed, py::arg("name"))
      .def("reset", &StreamingEffect::reset)
      .def("process", &StreamingEffect::process, py::arg("block"));
}

}  // namespace pybind11_parts
