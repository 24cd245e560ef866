// Replays the fuzz seed corpus and every saved fuzz finding through the fuzz entry point.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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
enum class ending { exits, killed, waits };

// A process of the fuzzing run whose root is `root` (VORDANT_FUZZ_DIR; of no run when empty),
// forked as a fuzzing process is: it fuzzes one input and says which root it used, then exits, or
// is killed, or waits until it is ended and then fuzzes once more. Its status tells whether every
// input matched the model.
class fuzzing_child {
public:
    fuzzing_child(const std::string& root, ending how)
    {
        int said[2], hold[2];
        if (::pipe(said) != 0 || ::pipe(hold) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(said[0]);
            ::close(hold[1]);
            if (root.empty())
                ::unsetenv("VORDANT_FUZZ_DIR");
            else
                ::setenv("VORDANT_FUZZ_DIR", root.c_str(), 1);
            const fixture::bytes input = {0x00, 0x01, 0x00, 0x00};
            bool matched = fuzzing::fuzz_one(input.data(), input.size()).empty();
            const std::string used = fuzzing::scratch_root();
            if (::write(said[1], used.data(), used.size()) < 0) matched = false;
            ::close(said[1]);
            if (how == ending::killed) ::raise(SIGKILL);
            if (how == ending::waits) {
                char c;
                while (::read(hold[0], &c, 1) > 0) {
                }
                matched = matched && fuzzing::fuzz_one(input.data(), input.size()).empty();
            }
            std::exit(matched ? 0 : 1);
        }
        ::close(said[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char buf[512];
        for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;)
            root_.append(buf, static_cast<std::size_t>(n));
        ::close(said[0]);
    }
    ~fuzzing_child() { end(); }
    fuzzing_child(const fuzzing_child&) = delete;
    fuzzing_child& operator=(const fuzzing_child&) = delete;

    // Lets it end, and waits for it: true when it exited and every input matched the model.
    bool end()
    {
        if (pid_ > 0) {
            ::close(hold_);
            ::waitpid(pid_, &status_, 0);
            pid_ = 0;
        }
        return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }
    const std::string& root() const { return root_; }

private:
    pid_t pid_ = 0;
    int hold_ = -1;
    int status_ = 0;
    std::string root_;
};

using names = std::vector<std::string>;

TEST(FuzzReplay, AFuzzingProcessLeavesNoDirectoryBehind)
{
    const fixture::temp_dir run;  // the root of the run that these processes belong to
    EXPECT_TRUE(fuzzing_child(run.path(), ending::exits).end());
    EXPECT_EQ(fixture::list_dir(run.path()), names{});
    // The directory of a process that was killed goes with the next process that fuzzes in its
    // run; that of a process that still runs stays, and it goes on fuzzing there.
    {
        fuzzing_child killed(run.path(), ending::killed);
        killed.end();
    }
    const names left = fixture::list_dir(run.path());
    EXPECT_EQ(left.size(), 1u);
    fuzzing_child alive(run.path(), ending::waits);
    const names living = fixture::list_dir(run.path());
    EXPECT_EQ(living.size(), 1u);
    EXPECT_NE(living, left);
    EXPECT_TRUE(fuzzing_child(run.path(), ending::exits).end());
    EXPECT_EQ(fixture::list_dir(run.path()), living);
    EXPECT_TRUE(alive.end());
    EXPECT_EQ(fixture::list_dir(run.path()), names{});
}

TEST(FuzzReplay, AFuzzingProcessRemovesOnlyWhatItsRunMade)
{
    // What a killed process of another run left is that run's to remove.
    const fixture::temp_dir mine, other;
    {
        fuzzing_child killed(other.path(), ending::killed);
        killed.end();
    }
    EXPECT_TRUE(fuzzing_child(mine.path(), ending::exits).end());
    EXPECT_EQ(fixture::list_dir(other.path()).size(), 1u);
    EXPECT_EQ(fixture::list_dir(mine.path()), names{});
    // A process of no run fuzzes in a root of its own making, and takes it away as it exits (as
    // clean_up does).
    fuzzing::clean_up();
    ::unsetenv("VORDANT_FUZZ_DIR");
    const fixture::bytes input = {0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(fuzzing::fuzz_one(input.data(), input.size()), "");
    const std::string root = fuzzing::scratch_root();
    EXPECT_TRUE(std::filesystem::is_directory(root)) << root;
    fuzzing::clean_up();
    EXPECT_FALSE(std::filesystem::exists(root)) << root;
}
#endif

}  // namespace
