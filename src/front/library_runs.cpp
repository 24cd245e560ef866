// The set file as a library of drivers: the runs of --extract, --add and --delete, with their
// lines. What was done goes to standard output, a line for each driver; what was not, and why,
// goes to standard error, as for the other long options.
#include "front/library_runs.h"

#include <array>
#include <iterator>
#include <string>

#include "front/failures.h"
#include "front/finding_words.h"
#include "host/directory_lock.h"
#include "host/process.h"
#include "host/reason.h"
#include "host/recovery.h"
#include "host/traits.h"
#include "images/families.h"
#include "rewrite/library.h"
#include "setfile/driver_file.h"
#include "setfile/extract.h"
#include "setfile/selection.h"
#include "text/line.h"

namespace vordant {

line unfit_line(const std::string& setpath, const finding& f, const char* then)
{
    line l = problem();
    l.name(setpath).text(": ").text(finding_words(f).so_far()).text(then);
    return l;
}

void not_extracted(line& l, const LIBRARY_HEADER& e)
{
    l.text(": ").text(shown_name(e.shortname)).text(" not extracted");
}

namespace {

// "NAME, 1264 bytes"
line& name_and_size(line& l, const std::array<char, 8>& name, std::uint16_t size)
{
    return l.text(shown_name(name)).text(", ").num(size).text(" bytes");
}

// "QUILDOR 1.20"
line& manager_and_version(line& l, const std::array<char, 8>& name, std::uint16_t version)
{
    return l.text(shown_name(name)).text(" ").text(version_text(version));
}

// What --add and --delete say once they have waited a second for the lock of the set file's
// directory.
class waiting_line final : public host::lock_events {
public:
    void waiting(const std::string& setpath) override
    {
        problem().name(setpath).text(": waiting for another run that changes its directory").err();
    }
} waiting;

// "nothing was added to SETFILE", or removed from it.
void nothing(const char* done, const std::string& setpath) { nothing_line(done, setpath).err(); }

// The entries that the words of the command line select: short names, or indices as --list
// numbers the entries (`by_index`). A word that can select no entry is named, and false returned.
bool selection_of(int count, const char* const* words, const std::string& setpath, bool by_index,
                  entry_selection& chosen)
{
    bool all = true;
    for (int i = 0; i < count; ++i) {
        std::array<char, 8> n;
        if (by_index) {
            // Decimal digits alone; a number past the last index that a set file may hold stays
            // past it.
            std::int32_t index = 0;
            const char* p = words[i];
            while (*p >= '0' && *p <= '9' && index <= MAX_ENTRIES)
                index = index * 10 + (*p++ - '0');
            while (*p >= '0' && *p <= '9')
                ++p;
            if (*p == '\0' && p != words[i]) {
                chosen.add_index(index);
                continue;
            }
        } else if (short_name(words[i], short_name_from::entry_name, n)) {
            chosen.add_name(n);
            continue;
        }
        no_entry_line(words[i], setpath, by_index).err();
        all = false;
    }
    return all;
}

// Why a library run did nothing, then the line that nothing was done. Status 1.
int not_done(const library_outcome& r, const std::string& set, const char* done)
{
    line why = not_done_line(r, set);
    if (why.size() > 0)
        why.err();
    else
        report(r.failed);
    nothing(done, set);
    return 1;
}

// Lines of what an add or a delete did. A manager's name goes with its version, and the line of
// one that replaces one of its name says when the new one is older.
void report_changes(const record_list<library_change>& done)
{
    for (std::size_t k = 0; k < done.size(); ++k) {
        const library_change c = done[k];
        const bool removed = c.what == library_change::kind::removed;
        const bool replaced = c.what == library_change::kind::replaced;
        for (std::uint16_t n = 0; n < c.count; ++n) {
            line l(removed ? "removed " : replaced ? "replaced " : "added ");
            if (c.manager && replaced) manager_and_version(l, c.name, c.replaced).text(" by ");
            if (c.manager)
                manager_and_version(l, c.name, c.version);
            else
                l.text(shown_name(c.name));
            if (!removed) l.text(", ").num(c.size).text(" bytes");
            if (c.manager && replaced && c.version < c.replaced) l.text(": older than the one it replaces");
            l.out();
        }
    }
}

// The lines of an extraction. The lines of the files written go out in pieces, many lines a
// write, and before every line of standard error, so that the two keep their order.
class extraction_lines final : public extraction_log {
public:
    extraction_lines() = default;
    extraction_lines(const extraction_lines&) = delete;
    extraction_lines& operator=(const extraction_lines&) = delete;
    ~extraction_lines() { flush(); }
    void written(const LIBRARY_HEADER& e, const std::string& file, bool safe_name) override
    {
        line l(file);
        name_and_size(l.text(": "), e.shortname, e.dh.drvsize);
        if (safe_name) l.text(" (a safe name for it)");
        const std::string_view text = l.finished();
        if (pending_.size() + text.size() > host::output_piece_bytes) flush();
        pending_.append(text);
    }
    void exists(const LIBRARY_HEADER& e, const std::string& file) override
    {
        flush();
        exists_line(file, e).err();
    }
    void unsound(const LIBRARY_HEADER& e, const finding& f) override
    {
        flush();
        unsound_line(e, f).err();
    }
    void failed(const LIBRARY_HEADER&, const failure& f) override
    {
        flush();
        report(f);
    }
    void flush()
    {
        if (!pending_.empty()) host::out(pending_);
        pending_.clear();
    }

private:
    std::string pending_;
};

// "no entry NAME in SETFILE" for each item that selected no entry: a name as lines show short
// names, an index as it was given.
void no_entries(const entry_selection& chosen, const char* const* words, bool by_index,
                const std::string& setpath)
{
    for (std::size_t k = 0; k < chosen.size(); ++k)
        if (chosen.missing(k)) missing_line(chosen, k, by_index ? words[k] : nullptr, setpath).err();
}

}  // namespace

int run_extract(const std::string& setpath, int count, const char* const* words, bool by_index)
{
    entry_selection wanted;
    if (!selection_of(count, words, setpath, by_index, wanted))
        return 1;  // a word that selects nothing: nothing written
    set_file set;
    if (!set.open(setpath, {purpose::take_out})) {
        report(set.failed());
        return 1;
    }
    extraction_lines lines;
    bool all = extract_drivers(set, "", wanted, lines).what == outcome::done;
    lines.flush();
    no_entries(wanted, words, by_index, setpath);
    // The entries that the file does not hold whole are not extracted.
    if (set.entries_read() < set.count()) {
        unfit_line(setpath, finding::cut_short(set.entries_read(), set.count()), "").err();
        all = false;
    }
    return all ? 0 : 1;
}

int run_add(const std::string& setpath, int count, const char* const* words)
{
    // Every driver file is read whole and checked before anything is written: the bytes checked
    // are the bytes stored.
    const drivers_to_add d = read_driver_files(setpath, count, words);
    if (d.why != driver_check::ok) {
        refused_line(words[d.refused], d.files[static_cast<std::size_t>(d.refused)], d.why).err();
        nothing("added to ", setpath);
        return 1;
    }
    host::directory_lock lock(&waiting);
    const library_outcome r = add_drivers(setpath, lock, d.files);
    switch (r.what) {
    case outcome::done:
        report_changes(r.done);
        return 0;
    case outcome::too_many:
        too_many_line(setpath).err();
        return 1;
    default:
        return not_done(r, setpath, "added to ");
    }
}

int run_delete(const std::string& setpath, int count, const char* const* words, bool by_index)
{
    entry_selection chosen;
    if (!selection_of(count, words, setpath, by_index, chosen)) {
        nothing("removed from ", setpath);
        return 1;
    }
    host::directory_lock lock(&waiting);
    const library_outcome r = delete_drivers(setpath, lock, chosen);
    switch (r.what) {
    case outcome::done:
        report_changes(r.done);
        return 0;
    case outcome::missing:
        no_entries(chosen, words, by_index, setpath);
        nothing("removed from ", setpath);
        return 1;
    default:
        return not_done(r, setpath, "removed from ");
    }
}

}  // namespace vordant
