// Windows only: the lock of the set file's directory, the lock file __temp__._$L opened sharing
// nothing. A rival program that knows the old names of the lock holds no run back; a reader holds
// only a lock file that no run holds; one directory is one lock under every spelling; anything
// else under the lock file's name is refused; and a replacement compares before it swaps.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

#include "fixture.h"
#include "live_run.h"
#include "sets.h"

namespace {

using namespace sets;
using fixture::live_run;

const bytes old_set = set_of({A(), Q(0x0110), B()});
const bytes updated = set_of({A(), B(), carried_Q()});
const std::string waiting_line = "Waiting for another run that changes the directory of " + S + "...\n\n";
const std::string installed20 =
    banner() + upd20 + m(27, {S}) + m(29) + m(30, {"QUILDOR", "1.20"}) + m(31, {"2.0"});
// What a removal of the old set's manager shows before it asks for Enter.
const std::string removal_asks = banner() + m(32, {"QUILDOR ", "1.10"}) + m(33) + m(35, {S}) + m(36);

std::string backslashed(std::string p)
{
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

std::string full_path(const std::string& path)
{
    return backslashed(std::filesystem::absolute(fixture::native(path)).string());
}

// The rival program's line for one thing it tried: "held", or "error N".
std::string got(const std::string& said, const std::string& what)
{
    const std::size_t at = said.find(what + ": ");
    if (at == std::string::npos) return "nothing said";
    const std::size_t from = at + what.size() + 2;
    return said.substr(from, said.find('\n', from) - from);
}

// A rival that makes and holds the mutexes or events under the names of the old lock, or opens
// the lock file as a reader: runs go on as if it were not there.
struct rival_case {
    std::string name;
    std::string command;  // of the rival: mutex or event (on the set file), or open (the lock file)
    std::vector<std::string> args;
    std::string out;
    bytes after;
};

void PrintTo(const rival_case& c, std::ostream* os) { *os << c.name; }

class Rival : public testing::TestWithParam<rival_case> {};

TEST_P(Rival, HoldsNoRunBack)
{
    const rival_case& c = GetParam();
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    live_run rival(RIVAL_EXE, {c.command, c.command == "open" ? L : S}, d.path());
    ASSERT_TRUE(rival.shows("ready\n")) << rival.out() << rival.err();
    if (c.command != "open") {
        for (const char* space : {"Global", "Local"})
            EXPECT_NE(rival.out().find(std::string(space) + "\\vordant-"), std::string::npos) << rival.out();
        EXPECT_EQ(rival.out().find("error"), std::string::npos) << rival.out();
    } else {
        // No run holds it, so there is none: a reader, who may not add a file, can hold nothing.
        EXPECT_EQ(got(rival.out(), "read, sharing all"), "error 2") << rival.out();
    }
    live_run r(fixture::program(), c.args, d.path());
    const int status = r.finish(30);
    EXPECT_EQ(status, 0) << "a run that has not ended in 30 s is taken to wait for the rival";
    EXPECT_EQ(r.out(), c.out);
    EXPECT_EQ(rival.finish(), 0);
    EXPECT_EQ(fixture::read_file(d / S), c.after);
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rival,
    testing::Values(rival_case{"OldMutexesHeld", "mutex", {S, "/2.0", "/V"}, installed20, updated},
                    rival_case{"EventsUnderTheOldNames", "event", {S, "/2.0", "/V"}, installed20, updated},
                    rival_case{"EventsUnderTheOldNamesDelete",
                               "event",
                               {"--delete", S, "B"},
                               "removed B\n",
                               set_of({A(), Q(0x0110)})},
                    rival_case{"ReaderOfTheLockFile", "open", {S, "/2.0", "/V"}, installed20, updated}),
    [](const testing::TestParamInfo<rival_case>& i) { return i.param.name; });

// While a run holds the lock, no other process can open the lock file to read, write or delete
// it, whatever it shares; one that looks at its attributes alone holds nothing.
TEST(WindowsLock, WhileARunHoldsItNoReaderCanOpenTheLockFile)
{
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    live_run first(fixture::program(), {S, "/D", "/V"}, d.path());
    ASSERT_TRUE(first.shows(removal_asks)) << first.out();
    ASSERT_EQ(fixture::list_dir(d.path()), (std::vector<std::string>{S, L}));
    live_run rival(RIVAL_EXE, {"open", L}, d.path());
    ASSERT_TRUE(rival.shows("ready\n")) << rival.out();
    for (const char* what : {"read, sharing nothing", "read, sharing reading",
                             "read, sharing reading and writing", "read, sharing all"})
        EXPECT_EQ(got(rival.out(), what), "error 32") << what;  // a sharing violation
    EXPECT_EQ(got(rival.out(), "attributes"), "held");
    first.type("\r");
    EXPECT_EQ(first.finish(), 255);
    EXPECT_EQ(rival.finish(), 0);
    EXPECT_EQ(fixture::read_file(d / S), set_of({A(), B()}));
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
    const fixture::result next = fixture::run({S, "/2.0", "/V"}, fixture::in(d.path()));
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

// A lock file that no run holds (what a power cut leaves) is held by whoever has it open, a reader
// who may open it among them: the run waits, says so, and takes it once the reader lets go. (On
// Windows a run leaves no lock file by any other ending; under Wine every process is the same
// user, so whether a reader may open it, which the directory's rights decide, cannot be shown.)
TEST(WindowsLock, AReaderHoldsALeftoverLockFileUntilItLetsGo)
{
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    fixture::write_file(d / L, std::string());
    live_run rival(RIVAL_EXE, {"open", L}, d.path());
    ASSERT_TRUE(rival.shows("ready\n")) << rival.out();
    ASSERT_EQ(got(rival.out(), "read, sharing all"), "held");
    live_run r(fixture::program(), {S, "/2.0", "/V"}, d.path());
    EXPECT_TRUE(r.shows(waiting_line, false, 20)) << r.out();
    EXPECT_EQ(rival.finish(), 0);
    EXPECT_EQ(r.finish(), 0);
    EXPECT_EQ(r.out(), banner() + upd20 + waiting_line + m(27, {S}) + m(29) + m(30, {"QUILDOR", "1.20"}) +
                           m(31, {"2.0"}));
    EXPECT_EQ(fixture::read_file(d / S), updated);
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

// A temporary file that another process holds as a run holds its own (writing it, sharing no
// writing) is that run's: a run that meets it fails, says so, and leaves it as it is.
TEST(WindowsLock, ATemporaryFileThatAnotherRunWritesIsLeftToIt)
{
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    fixture::write_file(d / T, std::string("theirs"));
    live_run rival(RIVAL_EXE, {"write", T}, d.path());
    ASSERT_TRUE(rival.shows("written: held\n")) << rival.out();
    const fixture::result update = fixture::run({S, "/2.0", "/V"}, fixture::in(d.path()));
    EXPECT_EQ(update.status, 1);
    EXPECT_EQ(update.out, banner() + upd20 + e(2, {T}) + nodriver);
    const fixture::result removal = fixture::run({"--delete", S, "B"}, fixture::in(d.path()));
    EXPECT_EQ(removal.status, 1);
    EXPECT_EQ(removal.err, "vordant: " + T + ": cannot be made: another run is writing it\n" +
                               "vordant: nothing was removed from " + S + "\n");
    EXPECT_EQ(rival.finish(), 0);
    EXPECT_EQ(fixture::read_file(d / S), old_set);
    EXPECT_EQ(fixture::read_file(d / T), bytes({'t', 'h', 'e', 'i', 'r', 's'}));
    EXPECT_EQ(fixture::list_dir(d.path()), (std::vector<std::string>{S, T}));
}

// Under Wine: the unix path of a Windows path, where the system is Wine; empty elsewhere.
std::string unix_path_under_wine(const std::string& path)
{
    using unix_name_fn = char*(CDECL*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<unix_name_fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unix_name) return {};
    char* name = unix_name(fixture::native(full_path(path)).wstring().c_str());
    if (!name) return {};
    std::string p = name;
    HeapFree(GetProcessHeap(), 0, name);
    return p;
}

// True when both paths name one directory (the same volume and index).
bool same_directory(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    const auto info = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& i) {
        const HANDLE h = CreateFileW(fixture::native(path).wstring().c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(h, &i);
        CloseHandle(h);
        return ok;
    };
    return info(a, ia) && info(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// A drive letter of its own for a directory, for as long as the object lives: under Wine a link
// in the prefix's dosdevices (seen by the processes started after it), elsewhere DefineDosDevice.
// Wine gives no unix program's status and does not wait for its end, so the link is looked at
// until it stands, to tell whose it is: a letter that another suite took meanwhile is left to it.
class second_letter {
public:
    explicit second_letter(const std::string& dir)
    {
        const std::string unix_dir = unix_path_under_wine(dir);
        const char* prefix = std::getenv("WINEPREFIX");
        for (char letter = 'Y'; letter >= 'M' && drive.empty(); --letter) {
            const std::string name = std::string(1, letter) + ":";
            if (!unix_dir.empty() && prefix) {
                link_ = std::string(prefix) + "/dosdevices/" + static_cast<char>(letter - 'A' + 'a') + ":";
                fixture::run_program("Z:\\bin\\ln", {"-sT", unix_dir, link_});
                if (stands("Z:" + link_, true) && same_directory("Z:" + link_, dir)) drive = name;
            } else if (!(GetLogicalDrives() & (1u << (letter - 'A'))) &&
                       DefineDosDeviceW(0, fixture::native(name).wstring().c_str(),
                                        fixture::native(full_path(dir)).wstring().c_str())) {
                drive = name;
                target_ = full_path(dir);
            }
        }
        dir_ = dir;
    }
    ~second_letter()
    {
        if (drive.empty()) return;
        if (!target_.empty())
            DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                             fixture::native(drive).wstring().c_str(),
                             fixture::native(target_).wstring().c_str());
        else if (same_directory("Z:" + link_, dir_) &&
                 fixture::run_program("Z:\\bin\\rm", {link_}).status == 0)
            stands("Z:" + link_, false);
    }
    second_letter(const second_letter&) = delete;
    second_letter& operator=(const second_letter&) = delete;
    std::string drive;  // "Y:", or empty where none could be made

private:
    // Waits up to 10 s until something stands under `path` (or, with `there` false, nothing does).
    static bool stands(const std::string& path, bool there)
    {
        for (int i = 0; i < 1000; ++i) {
            if (fixture::exists(path) == there) return true;
            Sleep(10);
        }
        return false;
    }
    std::string link_, target_, dir_;
};

std::string short_name(const std::string& dir)
{
    const std::wstring full = fixture::native(full_path(dir)).wstring();
    std::wstring brief(32768, L'\0');
    brief.resize(GetShortPathNameW(full.c_str(), brief.data(), static_cast<DWORD>(brief.size())));
    const std::u8string utf8 = std::filesystem::path(brief).u8string();
    return brief.empty() || brief == full ? std::string() : std::string(utf8.begin(), utf8.end());
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One directory under another spelling: a run that holds the lock through it holds back a run
// through the plain path.
struct spelling_case {
    std::string name;
    char how;  // 'd' another drive letter, 's' the short (8.3) names, 'l' the \\?\ form in lower case
};

void PrintTo(const spelling_case& c, std::ostream* os) { *os << c.name; }

class Spelling : public testing::TestWithParam<spelling_case> {};

TEST_P(Spelling, OneDirectoryIsOneLock)
{
    const spelling_case& c = GetParam();
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    std::optional<second_letter> letter;
    std::string dir;
    switch (c.how) {
    case 'd':
        letter.emplace(d.path());
        if (letter->drive.empty()) GTEST_SKIP() << "no drive letter is free";
        dir = letter->drive;
        break;
    case 's':
        dir = short_name(d.path());
        if (dir.empty()) GTEST_SKIP() << "the volume keeps no short names";
        break;
    case 'l':
        dir = "\\\\?\\" + lower(full_path(d.path()));
        break;
    }
    live_run first(fixture::program(), {dir + "\\" + S, "/D", "/V"}, d.path());
    ASSERT_TRUE(first.shows(m(36))) << dir << ": " << first.out();
    live_run second(fixture::program(), {S, "/2.0", "/V"}, d.path());
    EXPECT_TRUE(second.shows(waiting_line, false, 20)) << dir << ": " << second.out();
    first.type("\r");
    EXPECT_EQ(first.finish(), 255);
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(second.out(), banner() + upd20 + waiting_line + m(27, {S}) + m(29) +
                                m(30, {"QUILDOR", "1.20"}) + m(31, {"2.0"}));
    EXPECT_EQ(fixture::read_file(d / S), set_of({A(), B(), carried_Q()}));
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(Cases, Spelling,
                         testing::Values(spelling_case{"SecondDriveLetter", 'd'},
                                         spelling_case{"ShortNames", 's'},
                                         spelling_case{"LongFormInLowerCase", 'l'}),
                         [](const testing::TestParamInfo<spelling_case>& i) { return i.param.name; });

// What stands under the lock file's name: a leftover that no run holds is taken and goes; anything
// else is refused, named as the lock file, and left as it was. (tests/windows/host_links.sh
// plants the host's links and a FIFO.)
struct planted_case {
    std::string name;
    char type;  // 'f' an empty file, 'h' a second name of keep.txt, 'D' a directory with a file in it
};

void PrintTo(const planted_case& c, std::ostream* os) { *os << c.name; }

class Planted : public testing::TestWithParam<planted_case> {};

TEST_P(Planted, UnderTheLockFileName)
{
    const planted_case& c = GetParam();
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    fixture::write_file(d / "keep.txt", std::string("keep"));
    switch (c.type) {
    case 'f':
        fixture::write_file(d / L, std::string());
        break;
    case 'h':
        ASSERT_TRUE(fixture::make_hard_link(d / L, d / "keep.txt"));
        break;
    case 'D':
        fixture::make_dir(d / L);
        fixture::write_file(d / L + "/inside.txt", std::string("inside"));
        break;
    }
    const fixture::result r = fixture::run({S, "/2.0", "/V"}, fixture::in(d.path()));
    const bool taken = c.type == 'f';
    EXPECT_EQ(r.status, taken ? 0 : 1);
    EXPECT_EQ(r.out, taken ? installed20 : banner() + upd20 + e(2, {L}) + nodriver);
    EXPECT_EQ(fixture::read_file(d / S), taken ? updated : old_set);
    EXPECT_EQ(fixture::read_file(d / "keep.txt"), bytes({'k', 'e', 'e', 'p'}));
    std::vector<std::string> left{S, L, "keep.txt"};
    if (taken) left.erase(left.begin() + 1);
    EXPECT_EQ(fixture::list_dir(d.path()), left);
    if (c.type == 'D') {
        EXPECT_EQ(fixture::list_dir(d / L), std::vector<std::string>{"inside.txt"});
    }
    if (c.type == 'h') {
        EXPECT_EQ(fixture::read_file(d / L), bytes({'k', 'e', 'e', 'p'}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Planted,
                         testing::Values(planted_case{"LeftoverOfAPowerCut", 'f'},
                                         planted_case{"SecondNameOfAnotherFile", 'h'},
                                         planted_case{"Directory", 'D'}),
                         [](const testing::TestParamInfo<planted_case>& i) { return i.param.name; });

// The compare before the swap: a set file that is no longer the one the run read, by any change
// that the run can see, is not replaced.
struct changed_case {
    std::string name;
    char how;  // 'r' replaced by another file, 'w' rewritten in place with its size and write time
               // kept, 'x' removed
};

void PrintTo(const changed_case& c, std::ostream* os) { *os << c.name; }

class Changed : public testing::TestWithParam<changed_case> {};

TEST_P(Changed, WhileTheRunWaitsNothingIsReplaced)
{
    const changed_case& c = GetParam();
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    live_run r(fixture::program(), {S, "/D", "/V"}, d.path());
    ASSERT_TRUE(r.shows(removal_asks)) << r.out();
    bytes theirs = old_set;
    const std::wstring set = fixture::native(d / S).wstring();
    switch (c.how) {
    case 'r':
        // The run holds the set file open, sharing its deletion: it can be renamed, not replaced.
        theirs = set_of({C()});
        fixture::write_file(d / "theirs.set", theirs);
        ASSERT_TRUE(MoveFileW(set.c_str(), fixture::native(d / "aside.set").wstring().c_str()))
            << GetLastError();
        ASSERT_TRUE(MoveFileW(fixture::native(d / "theirs.set").wstring().c_str(), set.c_str()))
            << GetLastError();
        break;
    case 'w': {
        // Other bytes in the same place, and the write time put back as it was.
        theirs[theirs.size() - 1] ^= 0xFF;
        const HANDLE h = CreateFileW(set.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME written;
        ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
        Sleep(20);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(theirs.size() - 1);
        DWORD put = 0;
        EXPECT_TRUE(WriteFile(h, &theirs.back(), 1, &put, &at));
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
        CloseHandle(h);
        break;
    }
    case 'x':
        ASSERT_TRUE(DeleteFileW(set.c_str()));
        break;
    }
    r.type("\r");
    EXPECT_EQ(r.finish(), 1);
    EXPECT_EQ(r.out(), removal_asks + e(14) + nodriver);
    if (c.how == 'r') {
        EXPECT_EQ(fixture::read_file(d / "aside.set"), old_set);
        std::filesystem::remove(fixture::native(d / "aside.set"));
    }
    if (c.how == 'x') {
        EXPECT_TRUE(fixture::list_dir(d.path()).empty());
    } else {
        EXPECT_EQ(fixture::read_file(d / S), theirs);
        EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Changed,
                         testing::Values(changed_case{"ReplacedByAnotherFile", 'r'},
                                         changed_case{"RewrittenInPlaceWithItsTimeKept", 'w'},
                                         changed_case{"Removed", 'x'}),
                         [](const testing::TestParamInfo<changed_case>& i) { return i.param.name; });

}  // namespace
