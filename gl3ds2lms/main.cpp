// gl3ds2lms: previews a 3DS model in an OpenGL window.
#include <cstdio>

int main() {
    std::printf(" gl3ds2lms is not built yet.\n");
    return 0;
}
