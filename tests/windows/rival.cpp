// A second program that tries to hold the runs of the program back, or to poison their lock.
//
//   rival mutex SETFILE   makes and owns the mutexes Global\vordant-HASH and Local\vordant-HASH,
//                         the names under which the program once took its directory's lock (HASH:
//                         of the set file's directory as written, in full and in upper case)
//   rival event SETFILE   makes events under both names, so that no mutex can be made there
//   rival open PATH       opens PATH as a reader of the directory may: for reading with each share
//                         mode in turn (none, read, read and write, all), and for its attributes
//                         alone; it keeps every handle it gets
//   rival write PATH      opens PATH, or makes it, as a run holds its temporary file: for reading
//                         and writing, sharing only reading and deletion
//
// It says what it got, one line each ("NAME: held" or "NAME: error N", N the system's error),
// then "ready", and holds all it got until its standard input ends.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string narrow(const std::wstring& w)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// The name the program once gave the lock of the directory of `file` (its own reckoning).
std::string old_lock_name(const std::wstring& file)
{
    std::vector<wchar_t> full(32768);
    wchar_t* name_part = nullptr;
    const DWORD n = GetFullPathNameW(file.c_str(), static_cast<DWORD>(full.size()), full.data(), &name_part);
    std::wstring dir =
        n ? std::wstring(full.data(), name_part ? static_cast<std::size_t>(name_part - full.data()) : n)
          : file;
    if (dir.rfind(L"\\\\?\\UNC\\", 0) == 0)
        dir = L"\\\\" + dir.substr(8);
    else if (dir.rfind(L"\\\\?\\", 0) == 0)
        dir = dir.substr(4);
    std::uint64_t hash = 1469598103934665603ull;
    for (char c : narrow(dir)) {
        c = c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof text, "vordant-%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::vector<HANDLE> kept;

// Says what the attempt got; what it got is kept.
bool report(const std::string& what, HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE) {
        std::printf("%s: error %lu\n", what.c_str(), GetLastError());
        return false;
    }
    kept.push_back(h);
    std::printf("%s: held\n", what.c_str());
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: rival mutex|event SETFILE, or rival open|write PATH\n");
        return 2;
    }
    const std::wstring what = argv[1];
    const std::wstring path = argv[2];
    if (what == L"mutex" || what == L"event") {
        for (const char* space : {"Global\\", "Local\\"}) {
            const std::string name = space + old_lock_name(path);
            report(name, what == L"mutex" ? CreateMutexA(nullptr, TRUE, name.c_str())
                                          : CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
        }
    } else if (what == L"open") {
        // Those that would conflict with the rival's own handles are closed again at once.
        const struct {
            const char* name;
            DWORD access;
            DWORD share;
            bool keep;
        } opens[] = {
            {"read, sharing nothing", GENERIC_READ, 0, false},
            {"read, sharing reading", GENERIC_READ, FILE_SHARE_READ, false},
            {"read, sharing reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
            {"read, sharing all", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
            {"attributes", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
             true},
        };
        for (const auto& o : opens) {
            if (report(o.name, CreateFileW(path.c_str(), o.access, o.share, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr)) &&
                !o.keep) {
                CloseHandle(kept.back());
                kept.pop_back();
            }
        }
    } else if (what == L"write") {
        report("written", CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0, nullptr));
    } else {
        std::fprintf(stderr, "rival: no such command\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1) {
    }
    for (HANDLE h : kept)
        CloseHandle(h);
    return 0;
}
