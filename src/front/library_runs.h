// The librarian's runs: the set file as a library of drivers, for --extract, --add and --delete.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rewrite/library.h"
#include "setfile/driver_file.h"
#include "setfile/finding.h"
#include "setfile/records.h"
#include "setfile/selection.h"
#include "text/line.h"

namespace vordant {

// vordant --extract SETFILE [NAME ...], --add SETFILE DRIVER.DRV ..., --delete SETFILE NAME ...;
// `words` are those after the set file. With `by_index` (--extract --entries, --delete --entries)
// they are indices of entries, as --list numbers them. Each gives its exit status.
int run_extract(const std::string& setpath, int count, const char* const* words, bool by_index = false);
int run_add(const std::string& setpath, int count, const char* const* words);
int run_delete(const std::string& setpath, int count, const char* const* words, bool by_index = false);

// The lines of standard error of these runs, each made without printing it: the runs print them,
// and the C interface (src/api/) keeps them on its handle.
// "nothing was added to SETFILE" (`done` "added to "), or "removed from " it.
line nothing_line(std::string_view done, const std::string& setpath);
// "no entry WORD in SETFILE: " and why the word can select no entry, a short name or an index.
line no_entry_line(std::string_view word, const std::string& setpath, bool by_index);
// "no entry NAME in SETFILE" for the item k of `chosen` that selected none: `given`, as the caller
// gave it, or else its short name as lines show it.
line missing_line(const entry_selection& chosen, std::size_t k, const char* given,
                  const std::string& setpath);
// "SETFILE: finding" and `then`.
line unfit_line(const std::string& setpath, const finding& f, std::string_view then);
// Why an add or a delete did nothing, where its failure's own line (failures.h) does not say it:
// the set file unfit to be rewritten, with its first finding, or the memory of its check or plan;
// else an empty line.
line not_done_line(const library_outcome& r, const std::string& setpath);
// An add that would make more than 818 entries.
line too_many_line(const std::string& setpath);
// A driver file `given` that cannot go in, by its check.
line refused_line(const char* given, const driver_file& f, driver_check why);
// An entry not extracted: its file exists already, or the check finds `f` of it.
line exists_line(const std::string& file, const LIBRARY_HEADER& e);
line unsound_line(const LIBRARY_HEADER& e, const finding& f);

}  // namespace vordant
