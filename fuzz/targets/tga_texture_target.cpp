#include <string>

#include "common/image_readers.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"

// The name is historical: the input is a texture map of any format the
// image readers know, read as a file (as the previewer and lumra read
// maps) and from memory.
int FuzzTgaTexture(const std::uint8_t* data, std::size_t size) {
    static FuzzFile input;
    Image picture;
    std::string reason;
    ReadImageFile(FuzzMessages(), input.Write(data, size), picture, reason);
    DecodeImage(data, size, picture, reason);
    return 0;
}
