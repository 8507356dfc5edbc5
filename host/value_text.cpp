// Numbers as the short display texts a host shows beside each parameter.
// Every text is at most 8 characters and a terminator. Digits are cut, never
// rounded, so a 32-bit 0.7 shows as "0.699999": the display tells the value the
// effect really works with.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/effect_base.h"

namespace {

constexpr int kTextWidth = 8;
constexpr char kHugeText[] = " Huge!  ";
constexpr char kMinusInfinityText[] = "  -oo   ";
constexpr char kNotANumberText[] = "  NaN   ";

char digitOf(double remainder) { return static_cast<char>('0' + static_cast<int>(remainder)); }

}  // namespace

void EffectBase::formatFloat(float value, char* text) {
  if (text == nullptr) return;
  double x = value;
  if (std::isnan(x)) {
    std::strcpy(text, kNotANumberText);
    return;
  }
  const bool negative = x < 0.0;
  if (negative) x = -x;
  if (x > (negative ? 9999999.0 : 99999999.0)) {
    std::strcpy(text, kHugeText);
    return;
  }

  // Integer digits from the right. The quotient is never floored: each later
  // fmod's truncation drops the fraction the division left behind.
  char integerDigits[kTextWidth];
  int count = 0;
  double i = std::floor(x);
  const int room = kTextWidth - (negative ? 1 : 0);
  do {
    integerDigits[count++] = digitOf(std::fmod(i, 10.0));
    i /= 10.0;
  } while (i >= 1.0 && count < room);

  char out[kTextWidth + 1];
  int length = 0;
  if (negative) out[length++] = '-';
  while (count > 0) out[length++] = integerDigits[--count];
  // An integer part that fills all 8 characters leaves no room for the point;
  // it is shown whole, like an integer, rather than with its top digit lost.
  if (length < kTextWidth) out[length++] = '.';

  const int fractionDigits = kTextWidth - length;
  if (fractionDigits > 0) {
    double m = std::fmod(x, 1.0) * std::pow(10.0, fractionDigits);
    for (int k = kTextWidth - 1; k >= length; --k) {
      if (m <= 0.0) {
        out[k] = '0';
      } else {
        out[k] = digitOf(std::fmod(m, 10.0));
        m /= 10.0;
      }
    }
    length = kTextWidth;
  }
  out[length] = '\0';
  std::memcpy(text, out, static_cast<std::size_t>(length) + 1);
}

void EffectBase::formatDecibels(float value, char* text) {
  if (text == nullptr) return;
  if (value <= 0.0f) {
    std::strcpy(text, kMinusInfinityText);
    return;
  }
  formatFloat(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text);
}

void EffectBase::formatHertz(float samples, char* text) {
  if (text == nullptr) return;
  if (samples == 0.0f) {
    formatFloat(0.0f, text);
    return;
  }
  formatFloat(currentSampleRate() / samples, text);
}

void EffectBase::formatMilliseconds(float samples, char* text) {
  if (text == nullptr) return;
  formatFloat(static_cast<float>(static_cast<double>(samples) * 1000.0 /
                                 static_cast<double>(currentSampleRate())),
              text);
}

void EffectBase::formatInteger(int32_t value, char* text) {
  if (text == nullptr) return;
  if (value >= 100000000) {
    std::strcpy(text, kHugeText);
    return;
  }
  // "%7d" of a 32-bit value needs at most 11 characters; the display keeps 8.
  char wide[16];
  std::snprintf(wide, sizeof wide, "%7d", value);
  wide[kTextWidth] = '\0';
  std::strcpy(text, wide);
}
