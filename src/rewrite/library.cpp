// Putting driver files in a set file and taking entries out of it.
#include "rewrite/library.h"

#include <string_view>

#include "images/families.h"
#include "rewrite/new_set_file.h"
#include "setfile/set_file.h"
#include "text/ascii.h"

namespace vordant {

namespace {

bool same_name(const std::array<char, 8>& a, const std::array<char, 8>& b)
{
    return ascii::same_ignoring_case(std::string_view(a.data(), 8), std::string_view(b.data(), 8));
}

// The directory copy with where each body comes from (host memory: up to 819 of them), changed
// in place. Empty when that memory cannot be had.
class directory_plan {
public:
    explicit directory_plan(set_file& set) : set_(set), count_(set.count())
    {
        origin_.allocate(static_cast<std::size_t>(set.room()));
    }
    explicit operator bool() const { return static_cast<bool>(origin_); }
    std::int16_t count() const { return count_; }
    const host::far_array<std::uint16_t>& origins() const { return origin_; }
    LIBRARY_HEADER get(std::int16_t i) { return set_.directory().get(static_cast<std::size_t>(i)); }
    // Takes entry i out; those behind it move up.
    void take_out(std::int16_t i)
    {
        for (std::int16_t j = i; j + 1 < count_; ++j) {
            const auto k = static_cast<std::size_t>(j);
            set_.directory().put(k, get(static_cast<std::int16_t>(j + 1)));
            origin_.put(k, origin_.get(k + 1));
        }
        --count_;
    }
    void put(std::int16_t i, const LIBRARY_HEADER& e, std::uint16_t origin)
    {
        set_.directory().put(static_cast<std::size_t>(i), e);
        origin_.put(static_cast<std::size_t>(i), origin);
    }
    // False when the copy has no room for one more.
    bool append(const LIBRARY_HEADER& e, std::uint16_t origin)
    {
        if (count_ >= set_.room() || count_ >= MAX_ENTRIES) return false;
        put(count_++, e, origin);
        return true;
    }

private:
    set_file& set_;
    std::int16_t count_;
    host::far_array<std::uint16_t> origin_;  // 0: the set file's own body; k: files[k - 1]'s
};

// A removal, merged with the one before when it was of the same name.
void removed(std::vector<library_change>& done, const std::array<char, 8>& name)
{
    if (!done.empty() && done.back().what == library_change::kind::removed && done.back().name == name)
        ++done.back().count;
    else
        done.push_back({library_change::kind::removed, name});
}

bool rewrite(const places& at, set_file& set, std::int16_t count, body_origins origins)
{
    new_set_file out(set);
    return out.create(at, count) && out.copy_bodies(count, origins) && out.commit(at);
}

}  // namespace

add_result add_drivers(const places& at, bool set_exists, const std::vector<driver_file>& files,
                       std::vector<library_change>& done)
{
    set_file set;
    const auto room = static_cast<std::int16_t>(files.size() > 819 ? 819 : files.size());
    if (set_exists ? !set.open(at, room) : !set.start_empty(room)) return add_result::failed;
    directory_plan plan(set);
    if (!plan) return add_result::failed;
    std::uint16_t origin = 0;
    for (const driver_file& f : files) {
        ++origin;
        LIBRARY_HEADER entry{};
        entry.shortname = f.shortname;
        entry.date = f.date;
        entry.time = f.time;
        entry.dh = f.header;
        const bool manager = family_named(f.shortname) != nullptr;
        // The first entry of its name takes it; the others of its name, and for a manager every
        // entry of either family, go.
        std::int16_t place = -1;
        for (std::int16_t i = 0; i < plan.count();) {
            const LIBRARY_HEADER e = plan.get(i);
            const bool same = same_name(e.shortname, f.shortname);
            if (same && place < 0) {
                place = i++;
            } else if (same || (manager && family_named(e.shortname))) {
                removed(done, e.shortname);
                plan.take_out(i);
            } else {
                ++i;
            }
        }
        if (place >= 0) {
            plan.put(place, entry, origin);
            done.push_back({library_change::kind::replaced, f.shortname, f.header.drvsize});
        } else if (plan.append(entry, origin)) {
            done.push_back({library_change::kind::added, f.shortname, f.header.drvsize});
        } else {
            return add_result::too_many;
        }
    }
    return rewrite(at, set, plan.count(), {&plan.origins(), files.data()}) ? add_result::done
                                                                           : add_result::failed;
}

outcome delete_drivers(const places& at, const std::vector<std::array<char, 8>>& names,
                       std::vector<library_change>& done, std::vector<std::array<char, 8>>& missing)
{
    set_file set;
    if (!set.open(at, 0) || set.entries_read() < set.count()) return outcome::failed;
    // One pass: each entry that bears one of the names goes, the others move up.
    std::vector<bool> found(names.size(), false);
    host::far_array<LIBRARY_HEADER>& copy = set.directory();
    std::int16_t kept = 0;
    for (std::int16_t i = 0; i < set.count(); ++i) {
        const LIBRARY_HEADER e = copy.get(static_cast<std::size_t>(i));
        bool goes = false;
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (same_name(e.shortname, names[n])) {
                found[n] = true;
                goes = true;
            }
        }
        if (goes) {
            removed(done, e.shortname);
        } else {
            if (kept != i) copy.put(static_cast<std::size_t>(kept), e);
            ++kept;
        }
    }
    for (std::size_t n = 0; n < names.size(); ++n)
        if (!found[n]) missing.push_back(names[n]);
    if (!missing.empty()) return outcome::no_manager;
    return rewrite(at, set, kept, {}) ? outcome::done : outcome::failed;
}

}  // namespace vordant
