// UTF-8, the program's text, and the wide strings of the Windows API, each made from the other
// (Windows only: windows.cpp holds them, windows_library.cpp uses them too).
#pragma once

#include <string>

namespace host::sys {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& w);

}  // namespace host::sys
