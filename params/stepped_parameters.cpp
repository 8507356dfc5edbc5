// The stepped parameters: method, wavelet family, overlap and the two wavelet
// orders. Each turns the host's value into one row of a fixed table, writes that
// row's settings, and answers the row's snapped value, which the host reads
// back; the row's text is looked up from the settings when a host asks for it. Every snapped value lies inside its own band, so a host that
// restores a project by setting the read-back values gets the same rows again.
#include <cstring>
#include <span>

#include "engine/decompose_effect.h"
#include "params/display_texts.h"
#include "params/value_conversion.h"

namespace {

// The last row of a table takes every value beyond the edges before it.
constexpr double kNoEdge = 0.0;

struct MethodRow {
  double below;  // the band ends just under this edge
  int32_t kind;
  const char* text;
  float snapped;
};
constexpr MethodRow kMethodRows[] = {
    {0.33, kMethodCombined, "Combined", 0.25f},
    {0.67, kMethodFourier, "Fourier", 0.5f},
    {kNoEdge, kMethodWavelet, "Wavelet", 0.75f},
};

// Read by the truncation of 6 v: the families run backwards from SplneD at 0
// to Haar, which only 1.0 itself reaches.
struct WaveletRow {
  int32_t kind;
  const char* text;
  float snapped;
};
constexpr WaveletRow kWaveletRows[] = {
    {NSP_BSplineDual, "SplneD", 0.0f}, {NSP_BSpline, "Spline", 0.167f},
    {NSP_Vaidyanathan, "Vaid", 0.334f}, {NSP_Coiflet, "Coifman", 0.501f},
    {NSP_Symmlet, "Symlet", 0.668f},    {NSP_Daublet, "Daub", 0.835f},
    {NSP_Haar, "Haar", 1.0f},
};

struct OverlapRow {
  double upTo;  // the band includes this edge
  const char* text;
  int32_t mode;
  int32_t factor;
  float snapped;
};
// The fourth edge is 0.55, not 0.5: the fourth band is wider than the rest.
constexpr OverlapRow kOverlapRows[] = {
    {0.125, "off", kWindowNone, 1, 0.0f},
    {0.25, "(2) ip", kWindowInput, 2, 0.19f},
    {0.375, "(2) op", kWindowOutput, 2, 0.33f},
    {0.55, "(2) both", kWindowBoth, 2, 0.49f},
    {0.75, "(4) ip", kWindowInput, 4, 0.65f},
    {0.875, "(4) op", kWindowOutput, 4, 0.81f},
    {kNoEdge, "(4) both", kWindowBoth, 4, 1.0f},
};

// The largest first order of each family, by family code; 0: the family has none.
constexpr int32_t kLargestFirstOrder[] = {0, 0, 10, 7, 5, 0, 3, 3};

// Second orders of the spline families, which share the parity of the first.
// A band either includes its upper edge or stops just below it. Where the
// snapped value of an order would sit on or just under its band's lower edge
// (0.5 with first order 1; 0.5, 0.7 and 0.9 with first order 3), that edge is
// the 32-bit snapped value itself and the band starts there, so the read-back
// value selects its own order again.
struct SecondOrderRow {
  double edge;
  bool includesEdge;
  int32_t order;
  float snapped;
};
constexpr double kFloat07 = static_cast<double>(0.7f);  // 0.69999998...
constexpr double kFloat09 = static_cast<double>(0.9f);  // 0.89999997...
constexpr SecondOrderRow kSecondOrdersOf1[] = {
    {0.3, true, 1, 0.1f}, {0.5, false, 3, 0.3f}, {kNoEdge, false, 5, 0.5f}};
constexpr SecondOrderRow kSecondOrdersOf2[] = {
    {0.4, true, 2, 0.2f}, {0.6, true, 4, 0.4f}, {0.8, true, 6, 0.6f}, {kNoEdge, false, 8, 0.8f}};
constexpr SecondOrderRow kSecondOrdersOf3[] = {{0.3, true, 1, 0.1f},
                                               {0.5, false, 3, 0.3f},
                                               {kFloat07, false, 5, 0.5f},
                                               {kFloat09, false, 7, 0.7f},
                                               {kNoEdge, false, 9, 0.9f}};

// First orders outside 1 to 3 never meet a spline family; they read the widest table.
std::span<const SecondOrderRow> secondOrdersOf(int32_t firstOrder) {
  switch (firstOrder) {
    case 1: return kSecondOrdersOf1;
    case 2: return kSecondOrdersOf2;
    default: return kSecondOrdersOf3;
  }
}

bool isSplineFamily(int32_t kind) { return kind == NSP_BSpline || kind == NSP_BSplineDual; }

}  // namespace

float DecomposeEffect::mapMethod(float v) {
  const double x = params::bandValue(v);
  const MethodRow* row = &kMethodRows[0];
  while (row + 1 != std::end(kMethodRows) && x >= row->below) ++row;
  methodKind = row->kind;
  // Under Fourier no wavelet applies: re-applying the family passes the method
  // on to both orders, which then show "NA".
  if (row->kind == kMethodFourier) setParameterValueAndNotify(10, waveletValue);
  return row->snapped;
}

float DecomposeEffect::mapWavelet(float v) {
  const WaveletRow& row = kWaveletRows[params::truncateWithin(6.0f * v, 0, 6)];
  waveletKind = row.kind;
  return row.snapped;
}

float DecomposeEffect::mapOverlap(float v) {
  const double x = params::bandValue(v);
  const OverlapRow* row = &kOverlapRows[0];
  while (row + 1 != std::end(kOverlapRows) && x > row->upTo) ++row;
  overlapChoice = static_cast<int32_t>(row - kOverlapRows);
  windowMode = row->mode;
  overlapFactor = row->factor;
  setupWindow(overlapFactor);
  return row->snapped;
}

float DecomposeEffect::mapParam1(float v) {
  if (methodKind == kMethodFourier) {
    param1Shown = kNoOrderShown;
    return 0.0f;
  }
  const int32_t kind = waveletKind;
  const int32_t largest = kind >= 0 && kind < static_cast<int32_t>(std::size(kLargestFirstOrder))
                              ? kLargestFirstOrder[kind]
                              : 0;
  if (largest == 0) {
    waveletParam1 = 0;
    param1Shown = kNoOrderShown;
    return 0.0f;
  }
  const int32_t n = orderFromValue(v, largest);
  waveletParam1 = n;
  param1Shown = n;
  // The second order's choices depend on the first: map it again at once.
  if (isSplineFamily(kind)) setParameterValue(13, param2Value);
  return static_cast<float>(static_cast<double>(static_cast<float>(n)) * 0.1);
}

float DecomposeEffect::mapParam2(float v) {
  if (methodKind == kMethodFourier) {
    param2Shown = kNoOrderShown;
    return 0.0f;
  }
  if (!isSplineFamily(waveletKind)) {
    waveletParam2 = 0;
    param2Shown = kNoOrderShown;
    return 0.0f;
  }
  const int32_t firstOrder = waveletParam1;
  const int32_t m = splineSecondOrder(v, firstOrder);
  waveletParam2 = m;
  return splineSecondOrderValue(firstOrder, m);
}

// The texts are looked up when a host reads them. Kinds and choices no table
// holds (only a test writes them) show "NA".
const char* DecomposeEffect::methodChoiceText() const {
  const int32_t kind = methodKind;
  for (const MethodRow& row : kMethodRows)
    if (row.kind == kind) return row.text;
  return params::kNotApplicableText;
}

const char* DecomposeEffect::waveletChoiceText() const {
  // Under Fourier no family applies, whichever one stays selected.
  if (methodKind == kMethodFourier) return params::kNotApplicableText;
  const int32_t kind = waveletKind;
  for (const WaveletRow& row : kWaveletRows)
    if (row.kind == kind) return row.text;
  return params::kNotApplicableText;
}

const char* DecomposeEffect::overlapChoiceText() const {
  const int32_t choice = overlapChoice;
  return choice >= 0 && choice < static_cast<int32_t>(std::size(kOverlapRows))
             ? kOverlapRows[choice].text
             : params::kNotApplicableText;
}

void DecomposeEffect::formatOrder(int32_t order, char* text) {
  if (text == nullptr) return;
  if (order == kNoOrderShown) {
    std::strcpy(text, params::kNotApplicableText);
  } else {
    formatInteger(order, text);
  }
}

int32_t DecomposeEffect::orderFromValue(float v, int32_t maxOrder) {
  // 0.1 steps: [0.2, 0.3) gives 2 and so on; everything below 0.2 gives 1.
  return params::truncateWithin(10.0f * v, 1, maxOrder < 1 ? 1 : maxOrder);
}

int32_t DecomposeEffect::splineSecondOrder(float v, int32_t firstOrder) {
  const double x = params::bandValue(v);
  const std::span<const SecondOrderRow> rows = secondOrdersOf(firstOrder);
  for (const SecondOrderRow& row : rows.first(rows.size() - 1))
    if (row.includesEdge ? x <= row.edge : x < row.edge) return row.order;
  return rows.back().order;
}

float DecomposeEffect::splineSecondOrderValue(int32_t firstOrder, int32_t secondOrder) {
  param2Shown = secondOrder;
  for (const SecondOrderRow& row : secondOrdersOf(firstOrder))
    if (row.order == secondOrder) return row.snapped;
  return 0.0f;  // a pair no table holds
}

void DecomposeEffect::setupWindow(int32_t) {
  // Nothing to do: the window is the same for every factor that uses one, so the
  // constructor builds it once and nothing rewrites it while the audio thread
  // may be multiplying frames by it.
}
