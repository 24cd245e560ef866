// The librarian's runs: the set file as a library of drivers, for --extract, --add and --delete.
#pragma once

#include <string>

namespace vordant {

// vordant --extract SETFILE [NAME ...], --add SETFILE DRIVER.DRV ..., --delete SETFILE NAME ...;
// `words` are those after the set file. With `by_index` (--extract --entries, --delete --entries)
// they are indices of entries, as --list numbers them. Each gives its exit status.
int run_extract(const std::string& setpath, int count, const char* const* words, bool by_index = false);
int run_add(const std::string& setpath, int count, const char* const* words);
int run_delete(const std::string& setpath, int count, const char* const* words, bool by_index = false);

}  // namespace vordant
