#include "signal/signal_library.h"

bool nspsFftPrepare(int) { return true; }
void nspsRealFftNip(const float*, SCplx*, int, int) {}
void nspsCcsFftNip(const SCplx*, float*, int, int) {}
void nspcbCartToPolar(const SCplx*, float*, float*, int) {}
void nspcbPolarToCart(const float*, const float*, SCplx*, int) {}
void nspcbMag(const SCplx*, float*, int) {}
