// The libFuzzer entry of one target; LUMRA_FUZZ_TARGET names its function.
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers report on standard output; a run of millions of inputs
    // only needs libFuzzer's own lines.
    if (std::getenv("LUMRA_FUZZ_VERBOSE") == nullptr) std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return LUMRA_FUZZ_TARGET(data, size);
}
