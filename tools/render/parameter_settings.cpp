/*
 * Turns NAME=VALUE requests from the command line into parameter indices and normalised values on
 * a hosted effect. A key is matched against the names the effect reports, or read as a decimal
 * index. A value is either taken as the normalised number itself or found by probing: the
 * parameter is stepped over a 1001-point grid from 0 to 1, its display text is read back at each
 * step, and the text or displayed number is matched there. Probing changes the effect's
 * parameters, so every search first snapshots all values and restores them before it returns or
 * throws.
 */
#include "tools/render/parameter_settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "tools/render/suggestions.h"

#include "tools/render/render_error.h"

namespace {

// Grid spacing for probing: step s gives the value s / 1000, so step 250 probes 0.25 and the grid
// holds 1001 points including both ends.
constexpr int kGridSteps = 1000;

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Spaces and letter case aside: "(4)both" for "(4) both".
bool equalLoosely(const std::string& a, const std::string& b) {
  // Both texts are reduced to lower case with spaces and tabs dropped; two texts that reduce to
  // nothing never count as equal.
  std::string x, y;
  for (char c : a)
    if (c != ' ' && c != '\t') x += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char c : b)
    if (c != ' ' && c != '\t') y += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !x.empty() && x == y;
}

// At most nine digits, so the later strtol result always fits an int32_t and no sign can make the
// index negative.
bool isDecimalIndex(const std::string& key) {
  if (key.empty() || key.size() > 9) return false;
  for (char c : key)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A whole-text number, or nothing: "0.5" is a number, "0.5x" and "" are not.
bool parseNumber(const std::string& text, double& number) {
  // The text is trimmed first so padded input still counts, and the whole trimmed text must be
  // consumed: for "0.5x" strtod stops at 'x' and the check fails.
  const std::string trimmed = trimText(text);
  if (trimmed.empty()) return false;
  char* end = nullptr;
  errno = 0;
  number = std::strtod(trimmed.c_str(), &end);
  return end == trimmed.c_str() + trimmed.size();
}

// Snapshot of every parameter's current value, indexed like the parameters; the probing functions
// compare against it and restore from it.
std::vector<float> allValues(const HostedEffect& effect) {
  std::vector<float> values(static_cast<size_t>(effect.parameterCount()));
  for (int32_t i = 0; i < effect.parameterCount(); ++i) values[static_cast<size_t>(i)] = effect.parameter(i);
  return values;
}

// NaN equals nothing, so two NaNs are treated as unchanged; otherwise a parameter holding NaN
// would report a change on every probe.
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
  // Every parameter is set again, including ones that did not change.
  for (int32_t i = 0; i < effect.parameterCount(); ++i)
    effect.setParameter(i, saved[static_cast<size_t>(i)]);
}

// Used in error messages; falls back to the bare index when the effect reports an empty or
// all-blank name.
std::string describe(const HostedEffect& effect, int32_t index) {
  const std::string name = trimText(effect.parameterName(index));
  return name.empty() ? "parameter " + std::to_string(index)
                      : "'" + name + "' (parameter " + std::to_string(index) + ")";
}

}  // namespace

// Only spaces and tabs are removed; a text made only of those becomes empty.
std::string trimText(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Only the first '=' splits, so "mode=a=b" gives key "mode" and value "a=b"; an empty key (leading
// '=') is rejected, an empty value is not.
ParameterRequest parseParameterRequest(const std::string& argument, bool textOnly) {
  const size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0)
    throw UsageError("'" + argument + "' is not of the form NAME=VALUE");
  return ParameterRequest{argument.substr(0, equals), argument.substr(equals + 1), textOnly};
}

// Names win over indices: a parameter literally named "3" is found by that name before "3" is read
// as index 3. The first exact match returns at once, while the first caseless match is kept only
// as a fallback for when no exact one exists.
int32_t findParameter(const HostedEffect& effect, const std::string& key) {
  const std::string wanted = trimText(key);
  int32_t caseless = -1;
  for (int32_t i = 0; i < effect.parameterCount(); ++i) {
    const std::string name = trimText(effect.parameterName(i));
    if (name == wanted) return i;
    if (caseless < 0 && equalIgnoringCase(name, wanted)) caseless = i;
  }
  if (caseless >= 0) return caseless;
  // Reached only when no name matched.
  if (isDecimalIndex(wanted)) {
    const long index = std::strtol(wanted.c_str(), nullptr, 10);
    if (index < effect.parameterCount()) return static_cast<int32_t>(index);
    throw RenderError("parameter index " + wanted + " is out of range: the plug-in has " +
                      std::to_string(effect.parameterCount()) + " parameters (0 to " +
                      std::to_string(effect.parameterCount() - 1) + ")");
  }
  // Names are collected only on failure, so the suggestion search costs nothing on the normal
  // path.
  std::vector<std::string> names;
  for (int32_t i = 0; i < effect.parameterCount(); ++i)
    names.push_back(trimText(effect.parameterName(i)));
  const auto match = closestMatch(wanted, names);
  throw RenderError("unknown parameter '" + wanted + "'" +
                    (match ? "; did you mean '" + *match + "'?" : " (see --list for the names)"));
}

// The label is tried before "dB", and the first unit that matches at the end is stripped: with
// label "ms", "12 ms" becomes "12"; "-6 dB" becomes "-6" whatever the label. A unit is stripped
// only when something is left before it.
std::optional<double> parseDisplayNumber(const std::string& text, const std::string& label) {
  std::string number = trimText(text);
  // A unit after the number: the parameter's label, or decibels anywhere.
  for (const std::string& unit : {trimText(label), std::string("dB")}) {
    // Skips an empty label and a unit as long as the whole text, so "dB" alone is not emptied to
    // "".
    if (unit.empty() || number.size() <= unit.size()) continue;
    const std::string tail = number.substr(number.size() - unit.size());
    if (tail.size() == unit.size() && equalIgnoringCase(tail, unit)) {
      number = trimText(number.substr(0, number.size() - unit.size()));
      break;
    }
  }
  // Infinities are recognised before the character check below, which would otherwise reject "-oo"
  // and "inf".
  if (number == "-oo" || equalIgnoringCase(number, "-inf")) return -HUGE_VAL;
  if (number == "+oo" || number == "oo" || equalIgnoringCase(number, "inf") ||
      equalIgnoringCase(number, "+inf"))
    return HUGE_VAL;
  // A text that was only a unit, or empty from the start, shows no number.
  if (number.empty()) return std::nullopt;
  // Digits, a sign, a point or an exponent only: "nan" and hex are no display numbers.
  for (char c : number)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.' &&
        c != 'e' && c != 'E')
      return std::nullopt;
  // The character filter still lets through forms like "1-2" or "e"; strtod then stops early and
  // the end check rejects them.
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size()) return std::nullopt;
  return value;
}

namespace {

// One grid point: the normalised value tried, the trimmed text the effect showed for it, and the
// number read from that text, if any.
struct Probe {
  float value;
  std::string text;
  std::optional<double> number;
};

// Sets the parameter to `candidate` and reads its text; puts the others back
// if a stepped parameter re-applied them.
Probe probe(HostedEffect& effect, int32_t index, float candidate, const std::vector<float>& saved,
            const std::string& label) {
  // The text is read straight after setting, so it reflects this candidate.
  effect.setParameter(index, candidate);
  Probe result{candidate, trimText(effect.parameterText(index)), std::nullopt};
  result.number = parseDisplayNumber(result.text, label);
  // Other parameters are restored only when some actually moved, which avoids resetting every
  // parameter on each of the up to 1001 probes.
  if (othersChanged(effect, saved, index)) restoreValues(effect, saved);
  return result;
}

// Infinities match only themselves: "-oo" is at distance 0 from minus infinity and infinitely far
// from any finite display, so a finite request never picks an infinite point.
double distanceBetween(double a, double b) {
  if (std::isinf(a) || std::isinf(b)) return a == b ? 0.0 : HUGE_VAL;
  return std::fabs(a - b);
}

}  // namespace

// Text matches take priority over number matches, and within text an exact match beats a caseless
// one, which beats a loose one. Each kind keeps the first grid value where it appears. The saved
// snapshot is restored on every exit path before the result is applied by the caller.
float findValueForText(HostedEffect& effect, int32_t index, const std::string& text) {
  const std::string wanted = trimText(text);
  const std::string label = trimText(effect.parameterLabel(index));
  const std::vector<float> saved = allValues(effect);
  std::vector<Probe> grid;
  std::optional<float> exact;
  std::optional<float> caseless;
  std::optional<float> loose;
  // The grid stops at the first exact match, since nothing can beat it; caseless and loose matches
  // do not stop it, as a later exact match may still come.
  for (int step = 0; step <= kGridSteps && !exact; ++step) {
    // The value is computed in double and then narrowed, so step 1000 gives exactly 1.0f and the
    // ends of the range are probed exactly.
    const float candidate = static_cast<float>(static_cast<double>(step) / kGridSteps);
    grid.push_back(probe(effect, index, candidate, saved, label));
    const std::string& showing = grid.back().text;
    if (showing == wanted)
      exact = candidate;
    else if (!caseless && equalIgnoringCase(showing, wanted))
      caseless = candidate;
    else if (!loose && equalLoosely(showing, wanted))
      loose = candidate;
  }
  // The caller sets the returned value, so the snapshot is put back here and the probes leave
  // nothing behind.
  if (exact || caseless || loose) {
    restoreValues(effect, saved);
    return exact ? *exact : caseless ? *caseless : *loose;
  }

  // A number selects the value whose display shows the nearest number.
  const std::optional<double> requested = parseDisplayNumber(wanted, label);
  // The lowest and highest displayed numbers over the grid bound the range a number request may
  // fall in, and they also name that range in the messages below.
  const Probe* lowest = nullptr;
  const Probe* highest = nullptr;
  for (const Probe& point : grid) {
    if (!point.number) continue;
    if (lowest == nullptr || *point.number < *lowest->number) lowest = &point;
    if (highest == nullptr || *point.number > *highest->number) highest = &point;
  }
  std::string range;
  // Both pointers are set together, so a non-null lowest implies a non-null highest.
  if (lowest != nullptr)
    range = "numbers from " + lowest->text + " to " + highest->text + (label.empty() ? "" : " " + label);

  // A request that is a number but lies outside the shown range falls through to the error below.
  if (requested && lowest != nullptr) {
    const double low = *lowest->number;
    const double high = *highest->number;
    // Tolerance relative to the larger finite bound, at least 1e-6: for a range from -60 to 0 it
    // is 6e-5, so a request of -60.00003 still counts as inside; infinite bounds count as 0 here.
    const double slack = 1e-6 * std::max(1.0, std::max(std::fabs(std::isinf(low) ? 0.0 : low),
                                                       std::fabs(std::isinf(high) ? 0.0 : high)));
    // With an infinite bound, -inf - slack stays -inf, so a request of -inf is inside when some
    // grid point shows it.
    if (*requested >= low - slack && *requested <= high + slack) {
      size_t best = 0;
      double bestDistance = HUGE_VAL;
      for (size_t i = 0; i < grid.size(); ++i) {
        if (!grid[i].number) continue;
        const double distance = distanceBetween(*grid[i].number, *requested);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = i;
        }
      }
      // Between the grid's neighbours a continuous parameter shows finer
      // numbers: look closer there.
      float chosen = grid[best].value;
      // A distance of 0 means a grid point already shows the requested number, so no finer search
      // is needed.
      if (bestDistance > 0.0) {
        // The fine search spans the two grid neighbours of the best point, clamped at the ends:
        // for best at step 500 it runs from 0.499 to 0.501 in steps of 0.00001.
        const float from = grid[best > 0 ? best - 1 : best].value;
        const float to = grid[best + 1 < grid.size() ? best + 1 : best].value;
        constexpr int kFineSteps = 200;
        // Only a strictly smaller distance replaces the choice, so on ties the grid point, or the
        // earlier fine candidate, is kept.
        for (int step = 0; step <= kFineSteps; ++step) {
          const float candidate = from + (to - from) * static_cast<float>(step) / kFineSteps;
          const Probe fine = probe(effect, index, candidate, saved, label);
          if (!fine.number) continue;
          const double distance = distanceBetween(*fine.number, *requested);
          if (distance < bestDistance) {
            bestDistance = distance;
            chosen = candidate;
          }
        }
      }
      // Restoring here and in the other branches keeps the parameters as they were before the
      // search, whatever probe was last.
      restoreValues(effect, saved);
      return chosen;
    }
  }
  // The failure path also restores before building a message, so a thrown error leaves the effect
  // unchanged.
  restoreValues(effect, saved);

  // Nothing matched: say what the parameter shows, as a range where it shows
  // numbers and as choices where it shows few words.
  std::vector<std::string> words;
  // Distinct non-numeric texts in the order first shown, such as the names of a stepped
  // parameter's modes.
  for (const Probe& point : grid)
    if (!point.number && std::find(words.begin(), words.end(), point.text) == words.end())
      words.push_back(point.text);
  std::string shows;
  constexpr size_t kMostChoices = 12;
  // Up to twelve words are listed, joined by commas with " or " before the last one only when no
  // number range follows; with more words only their count is given.
  if (words.size() <= kMostChoices) {
    for (size_t i = 0; i < words.size(); ++i)
      shows += (i == 0 ? "" : i + 1 == words.size() && range.empty() ? " or " : ", ") +
               ("'" + words[i] + "'");
  } else {
    shows = std::to_string(words.size()) + " different texts";
  }
  // A parameter that shows both words and numbers gets both in its message: for example, "'off' or
  // numbers from -60.0 to 0.0 dB".
  if (!range.empty()) shows += (shows.empty() ? "" : " or ") + range;
  // A number request gets the range message; a word request, or a number on a parameter that shows
  // no numbers, gets the list of choices and a near spelling.
  if (requested && !range.empty())
    throw RenderError(trimText(text) + " is outside what " + describe(effect, index) +
                      " shows: " + range);
  throw RenderError("no value of " + describe(effect, index) + " shows the text '" + wanted +
                    "'; it shows " + shows + didYouMean(wanted, words));
}

// Each grid value is probed in order and the first value that shows each new text is kept. When a
// new text would exceed `limit`, the list is emptied and probing stops, so a continuous parameter
// with many texts yields nothing. Restoring after the loop leaves the effect as found.
std::vector<DisplayChoice> steppedChoices(HostedEffect& effect, int32_t index, size_t limit) {
  const std::vector<float> saved = allValues(effect);
  const std::string label = trimText(effect.parameterLabel(index));
  std::vector<DisplayChoice> choices;
  for (int step = 0; step <= kGridSteps; ++step) {
    const float candidate = static_cast<float>(static_cast<double>(step) / kGridSteps);
    const Probe point = probe(effect, index, candidate, saved, label);
    if (std::none_of(choices.begin(), choices.end(),
                     [&](const DisplayChoice& c) { return c.text == point.text; })) {
      // Checked only when a new text appears, so exactly `limit` distinct texts are still
      // returned.
      if (choices.size() == limit) {
        choices.clear();
        break;
      }
      choices.push_back({point.text, candidate});
    }
  }
  // The break path also reaches this restore.
  restoreValues(effect, saved);
  return choices;
}

// Each request is applied before the next one is resolved, so a later search probes with earlier
// settings in place and its snapshot includes them. When a key appears twice, the later value
// wins.
std::vector<ParameterChoice> applyParameterRequests(HostedEffect& effect,
                                                   const std::vector<ParameterRequest>& requests) {
  std::vector<ParameterChoice> chosen;
  for (const ParameterRequest& request : requests) {
    const int32_t index = findParameter(effect, request.key);
    float value = 0.0f;
    double number = 0.0;
    // A plain number from 0 to 1 is the normalised value; any other number
    // (or one with a unit) is what the display shows.
    if (!request.textOnly && parseNumber(request.value, number) && number >= 0.0 &&
        number <= 1.0) {
      // For example, "0.5" sets 0.5 directly, while "2" or "-6" is not in range and is looked up
      // as display text.
      value = static_cast<float>(number);
    } else if (!request.textOnly && parseNumber(request.value, number) && std::isnan(number)) {
      throw RenderError("value " + trimText(request.value) + " for " + describe(effect, index) +
                        " is not a number");
    } else {
      // Taken for textOnly requests, for non-numbers, and for numbers outside 0 to 1;
      // findValueForText throws when nothing matches, which stops the remaining requests.
      value = findValueForText(effect, index, request.value);
    }
    // findValueForText restored the snapshot, so the found value must be set here explicitly.
    effect.setParameter(index, value);
    chosen.push_back(ParameterChoice{index, value});
  }
  return chosen;
}
