// 3ds2lms: converts a 3DS model into scene files for lumra.
#include "3ds2lms/converter.h"

int main(int argc, char** argv) { return RunConverter(argc, argv); }
