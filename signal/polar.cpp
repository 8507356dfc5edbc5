#include <cmath>

#include "signal/signal_library.h"

void nspcbCartToPolar(const SCplx* source, float* magnitudes, float* phases, int n) {
  if (source == nullptr || magnitudes == nullptr || phases == nullptr || n <= 0) return;
  for (int i = 0; i < n; ++i) {
    const double re = source[i].re, im = source[i].im;
    magnitudes[i] = static_cast<float>(std::sqrt(re * re + im * im));
    phases[i] = (re == 0.0 && im == 0.0) ? 0.0f : static_cast<float>(std::atan2(im, re));
  }
}

void nspcbPolarToCart(const float* magnitudes, const float* phases, SCplx* target, int n) {
  if (magnitudes == nullptr || phases == nullptr || target == nullptr || n <= 0) return;
  for (int i = 0; i < n; ++i) {
    const double m = magnitudes[i], p = phases[i];
    target[i] = SCplx{static_cast<float>(m * std::cos(p)), static_cast<float>(m * std::sin(p))};
  }
}

void nspcbMag(const SCplx* source, float* magnitudes, int n) {
  if (source == nullptr || magnitudes == nullptr || n <= 0) return;
  for (int i = 0; i < n; ++i) {
    const double re = source[i].re, im = source[i].im;
    magnitudes[i] = static_cast<float>(std::sqrt(re * re + im * im));
  }
}
