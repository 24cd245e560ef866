// Windows only: runs the command line that follows its own name with the console's own handles
// (read and write) as its standard handles, as a console window gives them to a program started
// in it, and ends with its status. fixture::run_in_console starts it in a pseudo console.
#include <windows.h>

#include <string>

int main()
{
    // The command line after the first word, which may be quoted.
    const wchar_t* rest = GetCommandLineW();
    for (bool quoted = false; *rest && (quoted || (*rest != L' ' && *rest != L'\t')); ++rest)
        if (*rest == L'"') quoted = !quoted;
    while (*rest == L' ' || *rest == L'\t')
        ++rest;
    std::wstring line = rest;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const auto open = [&](const wchar_t* name) {
        return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           OPEN_EXISTING, 0, nullptr);
    };
    const HANDLE in = open(L"CONIN$");
    const HANDLE out = open(L"CONOUT$");
    if (line.empty() || in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE)
        return 900;  // no console to hand on
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return 901;  // the command could not be started
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    return static_cast<int>(status);
}
