// The display texts of numbers: at most 8 characters, digits cut and never rounded.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/effect_base.h"
#include "tests/support/unusual_floats.h"

namespace {

using test_support::kInfinity;
using test_support::kNaN;

// The formatting helpers need an effect, and an effect nothing else.
class TextEffect : public EffectBase {
 public:
  // The effect is built only for its formatting helpers, so it needs no processing of its own.
  TextEffect() : EffectBase(nullptr, 1, 0) {}
  // Left empty: no test here runs audio through the effect.
  void processAccumulating(float**, float**, int32_t) override {}
};

// A buffer that notices a write past the 9 bytes a display text may take.
struct GuardedText {
  // A display text fills bytes 0 to 8, its eight characters and the terminator. Bytes 9 to 31 stay
  // '#' unless something writes past them.
  char bytes[32];
  GuardedText() { std::memset(bytes, '#', sizeof bytes); }
  bool guardIntact() const {
    for (std::size_t i = 9; i < sizeof bytes; ++i)
      if (bytes[i] != '#') return false;
    return true;
  }
  // strnlen stops at 9, so a missing terminator gives at most nine characters and never reads into
  // the guard.
  std::string text() const { return std::string(bytes, strnlen(bytes, 9)); }
};

// Each case gets a fresh guarded buffer, so one case's overrun cannot hide behind an earlier
// case's bytes. A failure reports the value that caused it.
template <typename Value, typename Format>
void expectTexts(const std::vector<std::pair<Value, const char*>>& cases, Format format) {
  for (const auto& [value, expected] : cases) {
    GuardedText out;
    format(value, out.bytes);
    EXPECT_EQ(out.text(), expected) << "value " << value;
    EXPECT_TRUE(out.guardIntact()) << "value " << value;
  }
}

class ValueText : public ::testing::Test {
 protected:
  TextEffect effect;
};

// Cutting shows the stored 32-bit value: 0.7f is held as 0.6999999881, which cuts to "0.699999"
// where rounding would give "0.700000".
TEST_F(ValueText, FloatFillsEightCharactersWithCutDigits) {
  expectTexts<float>(
      {
          {0.0f, "0.000000"},      {0.5f, "0.500000"},     {1.25f, "1.250000"},
          {16.0f, "16.00000"},     {15.5f, "15.50000"},    {-0.5f, "-0.50000"},
          {0.7f, "0.699999"},      {1234567.0f, "1234567."}, {-123456.0f, "-123456."},
          {99999999.0f, " Huge!  "},  // its 32-bit value is 100000000
          {-0.0f, "0.000000"},     {0.001f, "0.001000"},   {123.456f, "123.4560"},
          {1e-10f, "0.000000"},    {-6.0206f, "-6.02059"}, {4.9288435f, "4.928843"},
          {9999999.0f, "9999999."}, {-999999.0f, "-999999."},
          // The limits themselves pass; one beyond gives " Huge!  ".
          {-9999999.0f, "-9999999"}, {-10000000.0f, " Huge!  "}, {99999992.0f, "99999992"},
          {100000008.0f, " Huge!  "},
          // One digit more than room for the point: the integer part alone.
          {10000000.0f, "10000000"}, {12345678.0f, "12345678"}, {-1000000.0f, "-1000000"},
          {-1234567.0f, "-1234567"}, {-1234567.5f, "-1234567"},
          {kInfinity, " Huge!  "}, {-kInfinity, " Huge!  "}, {kNaN, "  NaN   "},
      },
      [&](float v, char* text) { effect.formatFloat(v, text); });
}

// Powers of ten from 1e-12 to 1e9, both signs, with long mantissas. Small ones cut to zeros, and
// the large ones reach " Huge!  ". Each result must still be exactly eight characters.
TEST_F(ValueText, FloatNeverWritesPastNineBytes) {
  for (int exponent = -12; exponent <= 9; ++exponent) {
    for (float mantissa : {1.0f, 1.2345678f, 3.3333333f, 9.9999999f}) {
      for (float sign : {1.0f, -1.0f}) {
        const float v = sign * mantissa * std::pow(10.0f, static_cast<float>(exponent));
        GuardedText out;
        effect.formatFloat(v, out.bytes);
        EXPECT_TRUE(out.guardIntact()) << v;
        EXPECT_EQ(std::strlen(out.bytes), 8u) << v;
      }
    }
  }
}

// The text is 20·log10 of the value: 0.5 gives -6.0206, cut to "-6.02059". Zero and negatives show
// "  -oo   " instead of a logarithm.
TEST_F(ValueText, Decibels) {
  expectTexts<float>(
      {
          {0.0f, "  -oo   "}, {-1.0f, "  -oo   "}, {1.0f, "0.000000"}, {0.5f, "-6.02059"},
          {0.1f, "-20.0000"}, {10.0f, "20.00000"}, {kNaN, "  NaN   "},
      },
      [&](float v, char* text) { effect.formatDecibels(v, text); });
}

// At the default rate the text is rate / value in hertz (44100 / 100 = 441) and value / rate ·
// 1000 in milliseconds (441 / 44100 · 1000 = 10). A value of 0 shows 0 rather than a division.
TEST_F(ValueText, HertzAndMillisecondsFollowTheSampleRate) {
  expectTexts<float>({{0.0f, "0.000000"}, {100.0f, "441.0000"}, {44100.0f, "1.000000"}},
                     [&](float v, char* text) { effect.formatHertz(v, text); });
  expectTexts<float>({{0.0f, "0.000000"}, {44100.0f, "1000.000"}, {441.0f, "10.00000"}},
                     [&](float v, char* text) { effect.formatMilliseconds(v, text); });
  effect.changeSampleRate(48000.0f);
  expectTexts<float>({{480.0f, "100.0000"}},
                     [&](float v, char* text) { effect.formatHertz(v, text); });
  expectTexts<float>({{480.0f, "10.00000"}},
                     [&](float v, char* text) { effect.formatMilliseconds(v, text); });
  // With rate 0, milliseconds divide by zero: 480 gives an infinity (" Huge!  ") and 0 gives 0/0
  // ("  NaN   ").
  effect.changeSampleRate(0.0f);
  expectTexts<float>({{480.0f, " Huge!  "}, {0.0f, "  NaN   "}},
                     [&](float v, char* text) { effect.formatMilliseconds(v, text); });
}

// Up to seven characters are padded on the left with spaces. Eight digits fill the text unpadded,
// and nine digits give " Huge!  ".
TEST_F(ValueText, IntegerRightAlignedInSeven) {
  expectTexts<int32_t>(
      {
          {0, "      0"},          {12, "     12"},          {-5, "     -5"},
          {12345678, "12345678"},  {99999999, "99999999"},  {100000000, " Huge!  "},
          {INT_MAX, " Huge!  "},   {-9999999, "-9999999"},
          {-12345678, "-1234567"},  // cut after eight characters
          {INT_MIN, "-2147483"},
      },
      [&](int32_t v, char* text) { effect.formatInteger(v, text); });
}

// Passing means no helper writes through a null text, even on the -oo and Huge paths.
TEST_F(ValueText, NullTextIsIgnored) {
  effect.formatFloat(1.0f, nullptr);
  effect.formatDecibels(1.0f, nullptr);
  effect.formatDecibels(0.0f, nullptr);
  effect.formatHertz(1.0f, nullptr);
  effect.formatMilliseconds(1.0f, nullptr);
  effect.formatInteger(1, nullptr);
  effect.formatInteger(INT_MAX, nullptr);
}

// An effect that overrides formatFloat changes the texts of the three helpers
// built on it, which hand it their value rounded to 32 bits.
TEST(ValueTextDispatch, DerivedHelpersReachFormatFloatThroughTheEffect) {
  // formatFloat is overridden here, so every value the helpers pass on is recorded and each text
  // becomes "seen".
  struct Recording : TextEffect {
    std::vector<float> values;
    void formatFloat(float value, char* text) override {
      values.push_back(value);
      std::strcpy(text, "seen");
    }
  } effect;
  char text[16];
  effect.formatDecibels(0.5f, text);
  effect.formatHertz(100.0f, text);
  effect.formatHertz(0.0f, text);
  effect.formatMilliseconds(441.0f, text);
  EXPECT_STREQ(text, "seen");
  // This follows the traces above: 0.5 to -6.0206 dB, 100 to 441 Hz, 0 to 0 Hz, and 441 to 10 ms.
  // The zero still reaches formatFloat, and the comparison is exact.
  const std::vector<float> expected = {-6.0206f, 441.0f, 0.0f, 10.0f};
  EXPECT_EQ(effect.values, expected);
}

}  // namespace
