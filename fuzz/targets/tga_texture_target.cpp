#include <string>
#include <vector>

#include "common/image_readers.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "gl3ds2lms/capture.h"

int FuzzTgaTexture(const std::uint8_t* data, std::size_t size) {
    static FuzzFile input;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    LoadTgaTexture(input.Write(data, size), &width, &height, &pixels);
    Image picture;
    DecodeTgaTexture(data, size, picture);
    std::string reason;
    DecodeImage(data, size, picture, reason);
    return 0;
}
