// Replays the fuzz seed corpus and every saved fuzz finding through the fuzz entry point.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"
#include "fuzz_one.h"

namespace {

TEST(FuzzReplay, CorpusAndRegressionsMatchTheModel)
{
    int replayed = 0;
    for (const char* sub : {"/tests/fuzz/corpus", "/tests/fuzz/regressions"}) {
        const std::filesystem::path dir = std::string(SOURCE_DIR) + sub;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().filename().string()[0] == '.') continue;
            const fixture::bytes input = fixture::read_file(e.path().string());
            EXPECT_EQ(fuzzing::fuzz_one(input.data(), input.size()), "") << e.path();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
