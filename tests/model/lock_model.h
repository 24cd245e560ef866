// The POSIX lock-and-replace protocol as a model, and its explorer over every interleaving.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lock_model {

// The users of the model: the directory's owner, a member of its group, a user outside the group
// (each may run the program), and X, another user who acts by hand.
enum class who : std::uint8_t { owner, member, outsider, x };

// A planted fault: the protocol as it must not be.
enum class variant : std::uint8_t {
    none,
    wide_unlink,      // a lock file wider than the directory gives is removed by a run that does not hold it
    blind_wait,       // the wait never looks whether the name still names the file waited on
    no_compare,       // the rename without the compare before it
    register_window,  // the lock file takes its name outside the endings' hold, before it is registered
};

// One bounded world: who runs, what the directory's owner and X may do, how many endings land.
struct scenario {
    std::string name{};
    std::vector<who> runs{};                 // 1 to 3 runs, each of its user
    std::vector<std::uint16_t> dir_modes{};  // the directory's modes; the first is its mode at the start
    int chmods = 0;                          // the owner's chmods of the directory, to another of dir_modes
    int x_actions = 0;                       // X's acts that make, open, lock, change, write or remove
    bool x_in_group = false;                 // X is a member of the directory's group
    std::vector<std::uint16_t> x_modes{};    // the modes X gives the files X makes or changes
    int signals = 0;                         // catchable endings that land on runs
    int kills = 0;                           // kills
    bool unnamed_lock = true;                // the lock file made without a name and linked (Linux)
    bool set_missing = false;                // no set file stands at the start
    int successes = 1;  // the model's own check: so many runs succeed in some final state
};

struct result {
    std::uint64_t states = 0;
    std::uint64_t transitions = 0;
    double seconds = 0;
    int most_successes = 0;  // the most runs that succeeded in one final state
    std::string property;    // the property that fails, empty when all hold
    std::string trace;       // the shortest interleaving that shows it, step by step
};

// How a run removes another user's file under the temporary name: as the code does (one it cannot
// open goes; one it opened and locked goes once it is closed again); only under the file's own
// lock (one it cannot open is left; one it holds is removed before it is closed); or never (it is
// refused, error 2, and left, as such a lock file is).
enum class removal : std::uint8_t { as_written, under_lock, never };

// The protocol explored: as the code carries it out, with the changes that the model suggests, and
// with at most one planted fault.
struct protocol {
    variant fault = variant::none;
    // A run that takes no turn (it could neither open the lock file nor change the directory)
    // makes, cuts, removes and renames nothing: its temporary file is refused before any call.
    bool turnless_changes_nothing = false;
    removal foreign = removal::as_written;
    // The run's own temporary file, discarded, is looked at and removed before it is closed (the
    // code closes it first, which lets its lock go).
    bool discard_holds = false;
};

// Explores every interleaving of the scenario's actors, state by state, and checks the properties
// in each state reached; the trace is written out only when asked.
result explore(const scenario& sc, const protocol& p, bool want_trace);

const char* name_of(variant v);

}  // namespace lock_model
