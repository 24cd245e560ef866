// The set file as a library of drivers: the runs of --extract, --add and --delete, with their
// lines. What was done goes to standard output, a line for each driver; what was not, and why,
// goes to standard error, as for the other long options.
#include "rewrite/library.h"

#include <array>
#include <string>
#include <vector>

#include "front/runs.h"
#include "host/host.h"
#include "setfile/driver_file.h"
#include "setfile/extract.h"
#include "setfile/places.h"
#include "text/line.h"

namespace vordant {

namespace {

// "NAME, 1264 bytes"
line& name_and_size(line& l, const std::array<char, 8>& name, std::uint16_t size)
{
    return l.text(shown_name(name)).text(", ").num(size).text(" bytes");
}

// A line of standard error about the set file `setpath`.
void about(const std::string& setpath, std::string_view what) { problem().text(setpath).text(what).err(); }

// "nothing was added to SETFILE", or removed from it.
void nothing(std::string_view done, const std::string& setpath)
{
    problem().text("nothing was ").text(done).text(setpath).err();
}

// A name of the command line as a short name: blank-filled to 8, as the entries hold it; false
// when it is longer.
bool name8(const char* word, std::array<char, 8>& name)
{
    const std::string w = word;
    if (w.empty() || w.size() > 8) return false;
    name.fill(' ');
    w.copy(name.data(), w.size());
    return true;
}

// The names of the command line; a name longer than 8 characters is no entry's (reported).
bool names_of(int count, const char* const* words, const std::string& setpath,
              std::vector<std::array<char, 8>>& names)
{
    bool all = true;
    for (int i = 0; i < count; ++i) {
        std::array<char, 8> n;
        if (name8(words[i], n)) {
            names.push_back(n);
        } else {
            problem()
                .text("no entry ")
                .text(words[i])
                .text(" in ")
                .text(setpath)
                .text(": a short name has at most 8 characters")
                .err();
            all = false;
        }
    }
    return all;
}

// A set file that a library run would rewrite must be readable, and sound where the rewrite
// reads it.
bool fit(const std::string& setpath, const places& at)
{
    listed_file set;
    if (read_for_listing(at.found, set) != listing_read::done) {
        about(setpath, " cannot be opened or read");
        return false;
    }
    finding first{};
    if (fit_to_rewrite(set, first)) return true;
    problem().text(setpath).text(": ").text(finding_text(first)).text("; it is not rewritten").err();
    return false;
}

// The last word of a rewrite that failed.
int not_rewritten(const std::string& setpath)
{
    about(setpath, ": the new set file cannot be made or put in its place; the set file is as it was");
    return 1;
}

// Lines of what an add or a delete did.
void report(const std::vector<library_change>& done)
{
    for (const library_change& c : done) {
        if (c.what == library_change::kind::removed) {
            for (std::uint16_t n = 0; n < c.count; ++n)
                line("removed ").text(shown_name(c.name)).out();
            continue;
        }
        line l(c.what == library_change::kind::added ? "added " : "replaced ");
        name_and_size(l, c.name, c.size).out();
    }
}

// The lock of the set file's directory, for the runs that change it; under it, a replacement
// that was stopped halfway (where it goes through a backup) is made whole first.
bool locked(const std::string& setpath, const places& at, host::directory_lock& lock)
{
    lock = host::directory_lock::take(at.target);
    if (!lock) about(setpath, ": its directory cannot be locked");
    if (lock) host::recover(at.target, at.temporary);
    return static_cast<bool>(lock);
}

// The lines of an extraction.
class extraction_lines final : public extraction_log {
public:
    void written(const LIBRARY_HEADER& e, const std::string& file, bool safe_name) override
    {
        line l(file);
        name_and_size(l.text(": "), e.shortname, e.dh.drvsize);
        if (safe_name) l.text(" (a safe name for it)");
        l.out();
    }
    void exists(const LIBRARY_HEADER& e, const std::string& file) override
    {
        not_extracted(problem().text(file).text(" exists already"), e);
    }
    void unsound(const LIBRARY_HEADER& e, const finding& f) override
    {
        not_extracted(problem().text(finding_text(f)), e);
    }
    void failed(const LIBRARY_HEADER& e, const std::string& file) override
    {
        not_extracted(problem().text(file).text(" cannot be written"), e);
    }

private:
    static void not_extracted(line l, const LIBRARY_HEADER& e)
    {
        l.text(": ").text(shown_name(e.shortname)).text(" not extracted").err();
    }
};

// "no entry NAME in SETFILE" for each name.
void no_entries(const std::vector<std::array<char, 8>>& names, const std::string& setpath)
{
    for (const std::array<char, 8>& n : names)
        problem().text("no entry ").text(shown_name(n)).text(" in ").text(setpath).err();
}

}  // namespace

int run_extract(const std::string& setpath, int count, const char* const* words)
{
    std::vector<std::array<char, 8>> wanted;
    bool all = names_of(count, words, setpath, wanted);
    listed_file set;
    if (read_for_listing(host::locate(setpath), set) != listing_read::done || !set.view.has_count ||
        set.view.version != SET_VERSION) {
        about(setpath, " cannot be read as a set file");
        return 1;
    }
    extraction_lines lines;
    std::vector<std::array<char, 8>> missing;
    all = extract_drivers(set, "", wanted, lines, missing) && all;
    no_entries(missing, setpath);
    return all ? 0 : 1;
}

int run_add(const std::string& setpath, int count, const char* const* words)
{
    // Every driver file is checked before anything is written.
    std::vector<driver_file> files(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string given = words[i];
        const char* why = nullptr;
        switch (read_driver_file(given, files[static_cast<std::size_t>(i)])) {
        case driver_check::ok:
            continue;
        case driver_check::bad_name:
            why = ": its name makes no short name (1 to 8 letters, digits or !#$%&'()-@^_`{}~)";
            break;
        case driver_check::cannot_open:
            why = " cannot be opened or read";
            break;
        case driver_check::too_short:
            why = " is shorter than a driver's 64-byte header";
            break;
        case driver_check::too_long:
            why = " is longer than a driver's 65535 bytes";
            break;
        case driver_check::size_mismatch:
            problem()
                .text(given)
                .text(": its drvsize ")
                .num(files[static_cast<std::size_t>(i)].header.drvsize)
                .text(" is not its length")
                .err();
            break;
        }
        if (why) problem().text(given).text(why).err();
        nothing("added to ", setpath);
        return 1;
    }
    places at = locate_places(setpath);
    host::directory_lock lock;
    if (!locked(setpath, at, lock)) return 1;
    const bool set_exists = host::exists(at.found);
    if (set_exists && !fit(setpath, at)) return 1;
    locate_temporary(at);
    std::vector<library_change> done;
    switch (add_drivers(at, set_exists, files, done)) {
    case add_result::done:
        report(done);
        return 0;
    case add_result::too_many:
        about(setpath, " would hold more than 818 entries; nothing was added");
        return 1;
    case add_result::failed:
        break;
    }
    return not_rewritten(setpath);
}

int run_delete(const std::string& setpath, int count, const char* const* words)
{
    std::vector<std::array<char, 8>> names;
    if (!names_of(count, words, setpath, names)) {
        nothing("removed from ", setpath);
        return 1;
    }
    places at = locate_places(setpath);
    host::directory_lock lock;
    if (!locked(setpath, at, lock)) return 1;
    if (!fit(setpath, at)) return 1;
    locate_temporary(at);
    std::vector<library_change> done;
    std::vector<std::array<char, 8>> missing;
    switch (delete_drivers(at, names, done, missing)) {
    case outcome::done:
        report(done);
        return 0;
    case outcome::no_manager:
        no_entries(missing, setpath);
        nothing("removed from ", setpath);
        return 1;
    default:
        break;
    }
    return not_rewritten(setpath);
}

}  // namespace vordant
