// What the library needs of the host (host/library.h), on Windows.
#include <windows.h>

#include <string>

#include "host/library.h"
#include "host/windows_text.h"

namespace host {

namespace {

reason last_error() { return {reason::kind::system, static_cast<std::uint32_t>(GetLastError())}; }

// The turn: a word that one thread at a time sets (no lock object of the system needs making
// first, and Windows XP has them all).
volatile LONG turn = 0;

}  // namespace

library_turn::library_turn()
{
    while (InterlockedCompareExchange(&turn, 1, 0) != 0)
        Sleep(1);
}
library_turn::~library_turn() { InterlockedExchange(&turn, 0); }

std::string make_scratch_directory(reason& why)
{
    wchar_t tmp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
    if (n == 0 || n > MAX_PATH) {
        why = last_error();
        return {};
    }
    // A name that no other directory there has: the process, the time and a count.
    static volatile LONG made = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring dir = std::wstring(tmp, n) + L"vordant-" + std::to_wstring(GetCurrentProcessId()) +
                                 L"-" + std::to_wstring(GetTickCount()) + L"-" +
                                 std::to_wstring(InterlockedIncrement(&made));
        if (CreateDirectoryW(dir.c_str(), nullptr)) return sys::narrow(dir);
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    why = last_error();
    return {};
}

bool write_new_file(const std::string& path, const void* data, std::size_t n, reason& why)
{
    const std::wstring w = sys::widen(path);
    HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = last_error();
        return false;
    }
    const char* p = static_cast<const char*>(data);
    bool ok = true;
    while (ok && n > 0) {
        const DWORD piece = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
        DWORD wrote = 0;
        ok = WriteFile(h, p, piece, &wrote, nullptr) && wrote == piece;
        if (!ok)
            why = wrote < piece && GetLastError() == 0 ? reason{reason::kind::disk_full, 0} : last_error();
        p += wrote;
        n -= wrote;
    }
    if (!CloseHandle(h) && ok) {
        why = last_error();
        ok = false;
    }
    if (!ok) DeleteFileW(w.c_str());
    return ok;
}

void remove_scratch_directory(const std::string& dir)
{
    if (dir.empty()) return;
    const std::wstring w = sys::widen(dir);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((w + L"\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") DeleteFileW((w + L"\\" + name).c_str());
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    RemoveDirectoryW(w.c_str());
}

}  // namespace host
