// Replays the fuzz seed corpus and every saved fuzz finding through the fuzz entry point.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#ifndef _WIN32
// The fuzzer's work directories in /dev/shm, by name.
std::set<std::string> fuzz_dirs()
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec))
        if (e.path().filename().string().rfind("vordant-fuzz-", 0) == 0) names.insert(e.path().string());
    return names;
}

TEST(FuzzReplay, AFuzzingProcessLeavesNoDirectoryBehind)
{
    if (!std::filesystem::exists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    const std::set<std::string> before = fuzz_dirs();
    const fixture::bytes input = {0x00, 0x01, 0x00, 0x00};
    for (const bool killed : {false, true}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            fuzzing::fuzz_one(input.data(), input.size());
            if (killed) ::_exit(0);  // as a process that is killed: no exit handlers
            std::exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    // The second process's directory goes with the next process that fuzzes.
    const pid_t next = ::fork();
    if (next == 0) {
        fuzzing::fuzz_one(input.data(), input.size());
        std::exit(0);
    }
    int status = 0;
    ::waitpid(next, &status, 0);
    EXPECT_EQ(fuzz_dirs(), before);
}
#endif

}  // namespace
