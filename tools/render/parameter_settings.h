// Parameters named on the command line: found by name or index, set to a
// normalised value or to the value whose display text the effect shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/hosted_effect.h"

struct ParameterRequest {
  std::string key;    // a parameter name, or its index in decimal
  std::string value;  // a normalised value, or a display text
  bool textOnly = false;  // the value is a display text even if it reads as a number
};

struct ParameterChoice {
  int32_t index;
  float value;
};

// Splits NAME=VALUE at the first '='. Throws UsageError without one.
ParameterRequest parseParameterRequest(const std::string& argument, bool textOnly);

// Spaces and tabs at both ends removed: effects pad their texts.
std::string trimText(const std::string& text);

// The index of the parameter a key names: an exact name (ignoring padding),
// else a name that differs only in letter case, else a decimal index.
// Throws RenderError for a key that names none.
int32_t findParameter(const HostedEffect& effect, const std::string& key);

// The first value of a grid of 1001 steps from 0 to 1 at which the parameter
// shows the text (padding ignored; an exact match wins over one that differs
// only in case). Failing that, a number (with the parameter's unit or "dB"
// allowed, "-inf" for "-oo") selects the value whose display shows the
// nearest number, looked for more finely between the grid's neighbours. The
// effect's other parameters are left as they were. Throws RenderError when
// no value shows the text or the number lies outside what the parameter
// shows; the message gives the range or the choices, and a near spelling.
float findValueForText(HostedEffect& effect, int32_t index, const std::string& text);

struct DisplayChoice {
  std::string text;
  float value;  // the first value of the grid that shows it
};

// The texts the parameter shows over the grid of 1001 values, in order, when
// there are at most `limit` of them (a stepped parameter); empty otherwise.
// The effect's parameters are left as they were.
std::vector<DisplayChoice> steppedChoices(HostedEffect& effect, int32_t index, size_t limit = 32);

// The number a display text shows: "-6.02", "-6 dB", "-oo" (minus infinity);
// nothing for words.
std::optional<double> parseDisplayNumber(const std::string& text, const std::string& label);

// Resolves and applies each request in the order given (a stepped parameter
// may re-apply others) and answers the values set. A plain number from 0 to
// 1 is the normalised value (unless `textOnly`); anything else goes through
// findValueForText.
std::vector<ParameterChoice> applyParameterRequests(HostedEffect& effect,
                                                   const std::vector<ParameterRequest>& requests);
