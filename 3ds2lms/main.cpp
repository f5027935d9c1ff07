// 3ds2lms: converts a 3DS model into scene files for lumra.
#include <cstdio>

int main() {
    std::printf(" 3ds2lms is not built yet.\n");
    return 0;
}
