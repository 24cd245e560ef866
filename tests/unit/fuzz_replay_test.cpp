// Replays the fuzz seed corpus and every saved fuzz finding through the fuzz entry point.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#ifndef _WIN32
#include <signal.h>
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
// The fuzzer's work directories in /dev/shm that no running process owns (each is named after its
// process).
std::set<std::string> left_behind()
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("vordant-fuzz-", 0) != 0) continue;
        const long pid = std::strtol(n.c_str() + 13, nullptr, 10);
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) names.insert(n);
    }
    return names;
}

// Fuzzes one input in a child process, which exits as a fuzzing process does, or as a killed one.
void fuzz_in_a_child(bool killed)
{
    const fixture::bytes input = {0x00, 0x01, 0x00, 0x00};
    const pid_t pid = ::fork();
    if (pid == 0) {
        fuzzing::fuzz_one(input.data(), input.size());
        if (killed) ::_exit(0);  // no exit handlers
        std::exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST(FuzzReplay, AFuzzingProcessLeavesNoDirectoryBehind)
{
    if (!std::filesystem::exists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    fuzz_in_a_child(false);
    EXPECT_EQ(left_behind(), std::set<std::string>{});
    // The directory of a process that was killed goes with the next process that fuzzes.
    fuzz_in_a_child(true);
    fuzz_in_a_child(false);
    EXPECT_EQ(left_behind(), std::set<std::string>{});
}
#endif

}  // namespace
