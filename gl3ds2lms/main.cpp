// gl3ds2lms: previews a 3DS model in an OpenGL window.
#include "gl3ds2lms/previewer.h"

int main(int argc, char** argv) { return RunPreviewer(argc, argv); }
