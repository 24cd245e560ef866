// The libFuzzer entry: any difference from the model stops the fuzzer as a crash.
#include <cstdio>
#include <cstdlib>

#include "fuzz_one.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string problem = fuzzing::fuzz_one(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "model mismatch: %s\n", problem.c_str());
        fuzzing::clean_up();
        std::abort();
    }
    return 0;
}
