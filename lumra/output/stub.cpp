// Placeholder until the writers land.
#include "output.h"

int OpenOutput(const char*, int, int) { return 0; }
void WriteRow(unsigned char*, int) {}
void CloseOutput() {}
