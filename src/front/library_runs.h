// The librarian's runs: the set file as a library of drivers, for --extract, --add and --delete.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "front/finding_words.h"
#include "host/reason.h"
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
// and the C interface (src/api/) keeps them on its handle. Inline, but for the pieces that several
// share (unfit_line, not_extracted): the MS-DOS program, which has no library, keeps the one copy
// of each inside the run that prints it. The fixed words they take are texts that end in NUL,
// measured inside line::text rather than at every call (the 16-bit build stays small).

// "SETFILE: finding" and `then`.
line unfit_line(const std::string& setpath, const finding& f, const char* then);

// "nothing was added to SETFILE" (`done` "added to "), or "removed from " it.
[[gnu::always_inline]] inline line nothing_line(const char* done, const std::string& setpath)
{
    line l = problem();
    l.text("nothing was ").text(done).name(setpath);
    return l;
}

// "no entry WORD in SETFILE: " and why the word can select no entry, a short name or an index.
[[gnu::always_inline]] inline line no_entry_line(std::string_view word, const std::string& setpath,
                                                 bool by_index)
{
    line l = problem();
    l.text("no entry ").name(word).text(" in ").name(setpath);
    l.text(by_index ? ": an index is a number, 0 for the first entry, as --list numbers them"
                    : ": a short name has 1 to 8 characters, without a dot or a path");
    return l;
}

// "no entry NAME in SETFILE" for the item k of `chosen` that selected none: `given`, as the caller
// gave it, or else its short name as lines show it.
[[gnu::always_inline]] inline line missing_line(const entry_selection& chosen, std::size_t k,
                                                const char* given, const std::string& setpath)
{
    line l = problem();
    l.text("no entry ");
    if (given)
        l.name(given);
    else
        l.text(shown_name(chosen.name(k)));
    l.text(" in ").name(setpath);
    return l;
}

// "SETFILE: not enough memory", for the check of a set file or the plan of its change.
[[gnu::always_inline]] inline line no_memory_line(const std::string& setpath)
{
    line l = problem();
    l.name(setpath).text(": not enough memory");
    return l;
}

// Why an add or a delete did nothing, where its failure's own line (failures.h) does not say it:
// the set file unfit to be rewritten, with its first finding, or the memory of its check or plan;
// else an empty line. (Each return a line made in the caller's place: none is moved.)
[[gnu::always_inline]] inline line not_done_line(const library_outcome& r, const std::string& setpath)
{
    using step = failure::step;
    const failure& f = r.failed;
    if (r.what == outcome::unfit) return unfit_line(setpath, r.first, "; it is not rewritten");
    if (f.met == failure::detail::no_memory && (f.what == step::check || f.what == step::plan))
        return no_memory_line(setpath);
    return line();
}

// An add that would make more than 818 entries.
[[gnu::always_inline]] inline line too_many_line(const std::string& setpath)
{
    line l = problem();
    l.name(setpath).text(" would hold more than 818 entries; nothing was added");
    return l;
}

// A driver file `given` that cannot go in, by its check.
[[gnu::always_inline]] inline line refused_line(const char* given, const driver_file& f, driver_check why)
{
    static const char* const words[] = {
        "",
        ": its name makes no short name (1 to 8 letters, digits or !#$%&'()-@^_`{}~)",
        ": cannot be opened: ",
        ": cannot be read: ",
        " is shorter than a driver's 64-byte header",
        " is longer than a driver's 65535 bytes",
        ": its drvsize ",
        " is the set file itself",
        " is the set file's temporary file, which the run makes anew",
    };
    static_assert(std::size(words) == static_cast<std::size_t>(driver_check::is_temporary) + 1);
    line l = problem();
    l.name(given).text(words[static_cast<std::size_t>(why)]);
    if (why == driver_check::cannot_open || why == driver_check::cannot_read)
        l.text(host::reason_text(f.why));
    if (why == driver_check::size_mismatch) l.num(f.header.drvsize).text(" is not its length");
    return l;
}

// An entry not extracted: its file exists already, or the check finds `f` of it. Each ends in
// not_extracted's words.
void not_extracted(line& l, const LIBRARY_HEADER& e);  // ": NAME not extracted"
[[gnu::always_inline]] inline line exists_line(const std::string& file, const LIBRARY_HEADER& e)
{
    line l = problem();
    not_extracted(l.name(file).text(" exists already"), e);
    return l;
}
[[gnu::always_inline]] inline line unsound_line(const LIBRARY_HEADER& e, const finding& f)
{
    line l = problem();
    not_extracted(l.text(finding_words(f).so_far()), e);
    return l;
}

}  // namespace vordant
