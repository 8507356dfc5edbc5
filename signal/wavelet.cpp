#include "signal/signal_library.h"

void nspsWtAttachWorkspace(NSPWtState* s, float* w, int n) { s->workspace = w; s->workspaceLength = n; }
int nspsWtInit(int, int, int, int, NSPWtState* s, int) { s->valid = 0; return 1; }
void nspsWtDecompose(const NSPWtState*, const float*, float*) {}
void nspsWtReconstruct(const NSPWtState*, const float*, float*) {}
void nspWtFree(NSPWtState*) {}
