// What each run does with the manager entries it meets: the one policy of the two families, over
// the family table (images/families.h), for the check, the removal, the update, --add and --list.
#pragma once

#include <array>
#include <cstdint>

#include "images/families.h"
#include "setfile/run_kind.h"

namespace vordant {

// The runs that meet manager entries: the check, the removal, the update and --add. A check, a
// removal and an ordinary driver added have no family of their own; an update has its release's,
// a manager added its own.

// What an entry is to a run: an ordinary driver, a manager of the run's own family, or a manager
// of another family (for a run of no family, every manager).
enum class entry_is : std::uint8_t { ordinary, own_family, other_family };

enum class manager_verdict : std::uint8_t {
    keep,      // it stays
    take_out,  // it leaves the set file (a manager added takes the place of the first of its name)
    refuse,    // the run stops and changes nothing
    report,    // the check reports it and looks no further; --list marks it
};

// The policy, a row for each run that meets manager entries (policy_row): a check reports the
// first manager; a removal takes out every manager; an update takes out its own family's and
// refuses the other's; a manager added takes the place of every entry of either family; an
// ordinary driver added leaves the managers alone.
inline constexpr manager_verdict manager_policy[5][3] = {
    // ordinary             own family                 other family
    {manager_verdict::keep, manager_verdict::report, manager_verdict::report},      // check
    {manager_verdict::keep, manager_verdict::take_out, manager_verdict::take_out},  // removal
    {manager_verdict::keep, manager_verdict::take_out, manager_verdict::refuse},    // update
    {manager_verdict::keep, manager_verdict::keep, manager_verdict::keep},          // add, a driver
    {manager_verdict::keep, manager_verdict::take_out, manager_verdict::take_out},  // add, a manager
};
static_assert(static_cast<int>(run_kind::check) == 0 && static_cast<int>(run_kind::removal) == 1 &&
              static_cast<int>(run_kind::update) == 2 && static_cast<int>(run_kind::add) == 3);

// The row of `run` (check, removal, update or add), of family `own`: --add has two, by whether
// what it adds is a manager.
constexpr int policy_row(run_kind run, const manager_family* own)
{
    return static_cast<int>(run) + (run == run_kind::add && own ? 1 : 0);
}

// What entry `met` (its family, null for an ordinary driver) is to a run of family `own`.
constexpr entry_is entry_to(const manager_family* own, const manager_family* met)
{
    return !met ? entry_is::ordinary : met == own ? entry_is::own_family : entry_is::other_family;
}

// What `run`, of family `own` (null when it has none), does with an entry of family `met`.
constexpr manager_verdict verdict_on(run_kind run, const manager_family* own, const manager_family* met)
{
    return manager_policy[policy_row(run, own)][static_cast<int>(entry_to(own, met))];
}

// The entry that a check reports, which --list and the C interface mark among the entries they
// meet in directory order: the first of them that the check stops at (its verdict report).
class check_report {
public:
    // True when the entry met next, of family `met` (null for an ordinary driver), is that entry.
    // (Inline: the MS-DOS program keeps it within the listing's walk.)
    [[gnu::always_inline]] constexpr bool reported(const manager_family* met)
    {
        const bool it = !marked_ && verdict_on(run_kind::check, nullptr, met) == manager_verdict::report;
        marked_ = marked_ || it;
        return it;
    }

private:
    bool marked_ = false;
};

// ... with the entry named `shortname`.
inline manager_verdict verdict_on(run_kind run, const manager_family* own,
                                  const std::array<char, 8>& shortname)
{
    return verdict_on(run, own, family_named(shortname));
}

}  // namespace vordant
