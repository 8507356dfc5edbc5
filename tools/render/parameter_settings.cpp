#include "tools/render/parameter_settings.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "tools/render/render_error.h"

namespace {

constexpr int kGridSteps = 1000;

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool isDecimalIndex(const std::string& key) {
  if (key.empty() || key.size() > 9) return false;
  for (char c : key)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A whole-text number, or nothing: "0.5" is a number, "0.5x" and "" are not.
bool parseNumber(const std::string& text, double& number) {
  const std::string trimmed = trimText(text);
  if (trimmed.empty()) return false;
  char* end = nullptr;
  errno = 0;
  number = std::strtod(trimmed.c_str(), &end);
  return end == trimmed.c_str() + trimmed.size();
}

std::vector<float> allValues(const HostedEffect& effect) {
  std::vector<float> values(static_cast<size_t>(effect.parameterCount()));
  for (int32_t i = 0; i < effect.parameterCount(); ++i) values[static_cast<size_t>(i)] = effect.parameter(i);
  return values;
}

bool othersChanged(const HostedEffect& effect, const std::vector<float>& saved, int32_t probed) {
  for (int32_t i = 0; i < effect.parameterCount(); ++i) {
    if (i == probed) continue;
    const float now = effect.parameter(i);
    const float before = saved[static_cast<size_t>(i)];
    if (now != before && !(std::isnan(now) && std::isnan(before))) return true;
  }
  return false;
}

// Index order, as hosts restore a saved state: a parameter that re-applies
// others comes before the later ones it touches, which then get their own
// saved value back.
void restoreValues(HostedEffect& effect, const std::vector<float>& saved) {
  for (int32_t i = 0; i < effect.parameterCount(); ++i)
    effect.setParameter(i, saved[static_cast<size_t>(i)]);
}

std::string describe(const HostedEffect& effect, int32_t index) {
  const std::string name = trimText(effect.parameterName(index));
  return name.empty() ? "parameter " + std::to_string(index)
                      : "'" + name + "' (parameter " + std::to_string(index) + ")";
}

}  // namespace

std::string trimText(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

ParameterRequest parseParameterRequest(const std::string& argument, bool textOnly) {
  const size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0)
    throw UsageError("'" + argument + "' is not of the form NAME=VALUE");
  return ParameterRequest{argument.substr(0, equals), argument.substr(equals + 1), textOnly};
}

int32_t findParameter(const HostedEffect& effect, const std::string& key) {
  const std::string wanted = trimText(key);
  int32_t caseless = -1;
  for (int32_t i = 0; i < effect.parameterCount(); ++i) {
    const std::string name = trimText(effect.parameterName(i));
    if (name == wanted) return i;
    if (caseless < 0 && equalIgnoringCase(name, wanted)) caseless = i;
  }
  if (caseless >= 0) return caseless;
  if (isDecimalIndex(wanted)) {
    const long index = std::strtol(wanted.c_str(), nullptr, 10);
    if (index < effect.parameterCount()) return static_cast<int32_t>(index);
    throw RenderError("parameter index " + wanted + " is out of range: the plug-in has " +
                      std::to_string(effect.parameterCount()) + " parameters (0 to " +
                      std::to_string(effect.parameterCount() - 1) + ")");
  }
  throw RenderError("unknown parameter '" + wanted + "' (see --list for the names)");
}

float findValueForText(HostedEffect& effect, int32_t index, const std::string& text) {
  const std::string wanted = trimText(text);
  const std::vector<float> saved = allValues(effect);
  std::optional<float> exact;
  std::optional<float> caseless;
  std::vector<std::string> shown;  // in the order first seen, for the error
  std::set<std::string> seen;
  for (int step = 0; step <= kGridSteps && !exact; ++step) {
    const float candidate = static_cast<float>(static_cast<double>(step) / kGridSteps);
    effect.setParameter(index, candidate);
    const std::string showing = trimText(effect.parameterText(index));
    if (showing == wanted)
      exact = candidate;
    else if (!caseless && equalIgnoringCase(showing, wanted))
      caseless = candidate;
    if (seen.insert(showing).second) shown.push_back(showing);
    // A stepped parameter may re-apply others; the next candidate must see
    // them as they were.
    if (!exact && othersChanged(effect, saved, index)) restoreValues(effect, saved);
  }
  restoreValues(effect, saved);
  if (exact) return *exact;
  if (caseless) return *caseless;

  std::string list;
  const size_t limit = 12;
  for (size_t i = 0; i < shown.size() && i < limit; ++i)
    list += (i > 0 ? ", " : "") + ("'" + shown[i] + "'");
  if (shown.size() > limit) list += ", ...";
  throw RenderError("no value of " + describe(effect, index) + " shows the text '" + wanted +
                    "'; it shows " + list);
}

std::vector<ParameterChoice> applyParameterRequests(HostedEffect& effect,
                                                   const std::vector<ParameterRequest>& requests) {
  std::vector<ParameterChoice> chosen;
  for (const ParameterRequest& request : requests) {
    const int32_t index = findParameter(effect, request.key);
    float value = 0.0f;
    double number = 0.0;
    if (!request.textOnly && parseNumber(request.value, number)) {
      if (!std::isfinite(number) || number < 0.0 || number > 1.0)
        throw RenderError("value " + trimText(request.value) + " for " + describe(effect, index) +
                          " is outside 0 to 1 (use --set-text to match a display text)");
      value = static_cast<float>(number);
    } else {
      value = findValueForText(effect, index, request.value);
    }
    effect.setParameter(index, value);
    chosen.push_back(ParameterChoice{index, value});
  }
  return chosen;
}
