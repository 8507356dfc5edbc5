#include "signal/signal_library.h"

void nspsbZero(float* b, int n) { for (int i = 0; i < n; ++i) b[i] = 0.0f; }
void nspsbSet(float v, float* b, int n) { for (int i = 0; i < n; ++i) b[i] = v; }
void nspsbCopy(const float* s, float* t, int n) { for (int i = 0; i < n; ++i) t[i] = s[i]; }
void nspsbAdd2(const float* s, float* t, int n) { for (int i = 0; i < n; ++i) t[i] += s[i]; }
void nspsbSub2(const float* s, float* t, int n) { for (int i = 0; i < n; ++i) t[i] -= s[i]; }
void nspsbMpy1(float v, float* t, int n) { for (int i = 0; i < n; ++i) t[i] *= v; }
void nspsbMpy2(const float* s, float* t, int n) { for (int i = 0; i < n; ++i) t[i] *= s[i]; }
void nspsbAbs2(const float* s, float* t, int n) { for (int i = 0; i < n; ++i) t[i] = s[i] < 0 ? -s[i] : s[i]; }
float nspsMean(const float*, int) { return 0.0f; }
float nspsMax(const float*, int) { return 0.0f; }
void nspsWinHann(float*, int) {}
