// The lock-and-replace protocol checked over every interleaving of bounded worlds, the planted
// faults that the check must find, and what it finds in the code as written. With --trace, every
// interleaving that breaks a property is printed step by step.
#include "lock_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace lock_model {

// The names of the worlds and faults in the tests' messages.
void PrintTo(const scenario& s, std::ostream* os) { *os << s.name; }

}  // namespace lock_model

namespace {

using namespace lock_model;

bool show_traces = false;

constexpr who O = who::owner;
constexpr who M = who::member;
constexpr who U = who::outsider;

// The worlds, each small enough to explore whole: together they take three runs through every
// directory mode, the owner's chmod, X's acts in shared and sticky directories, and the endings.
const scenario worlds[] = {
    // Two runs of the owner and one of a member, while the owner opens and narrows the directory;
    // a kill among them.
    {.name = "chmod",
     .runs = {O, O, M},
     .dir_modes = {0755, 02775, 0777},
     .chmods = 2,
     .kills = 1,
     .successes = 3},
    // The sticky modes and a directory only the owner may write, chmod between them, a signal.
    {.name = "sticky_chmod",
     .runs = {O, M, U},
     .dir_modes = {01777, 03775, 0755},
     .chmods = 2,
     .signals = 1,
     .successes = 1},
    // X, a member, while the owner closes the shared directory to all but the owner.
    {.name = "chmod_x",
     .runs = {O, M, M},
     .dir_modes = {02775, 0755},
     .chmods = 1,
     .x_actions = 2,
     .x_in_group = true,
     .x_modes = {0600, 0660},
     .successes = 3},
    // Signals and a kill at every step, in a directory shared with the group.
    {.name = "endings", .runs = {O, O, M}, .dir_modes = {02775}, .signals = 2, .kills = 1, .successes = 3},
    // X, outside the group, in a sticky directory that anyone may write: X makes lock and
    // temporary files, opens and locks what X may, writes through it, and removes X's own.
    {.name = "sticky",
     .runs = {O, O, M},
     .dir_modes = {01777},
     .x_actions = 3,
     .x_modes = {0600, 0666},
     .successes = 2},
    // X, a member of the group, in a setgid directory shared with it.
    {.name = "group",
     .runs = {O, O, M},
     .dir_modes = {02775},
     .x_actions = 3,
     .x_in_group = true,
     .x_modes = {0600, 0660, 0444},
     .successes = 3},
    // Runs of the owner alone, X outside the group in a sticky directory that anyone may write:
    // X may remove X's own lock file under a run, and the compare before each rename must still
    // keep every update and every file whole.
    {.name = "sticky_owner",
     .runs = {O, O, O},
     .dir_modes = {01777},
     .x_actions = 3,
     .x_modes = {0600, 0666},
     .successes = 3},
    // The same with four acts of X, each file X makes open to the group.
    {.name = "group4",
     .runs = {O, O, M},
     .dir_modes = {02775},
     .x_actions = 4,
     .x_in_group = true,
     .x_modes = {0660},
     .successes = 3},
    // Anyone may write the directory, and the runs are of users outside its group.
    {.name = "open",
     .runs = {O, U, U},
     .dir_modes = {0777},
     .x_actions = 3,
     .x_modes = {0600, 0666},
     .successes = 3},
    // The lock file made under its name (hosts without unnamed files), with a chmod and a signal.
    {.name = "named",
     .runs = {O, M, M},
     .dir_modes = {02775, 0777, 0755},
     .chmods = 1,
     .signals = 1,
     .unnamed_lock = false,
     .successes = 3},
    // No set file at the start: the first run makes it, the others replace it.
    {.name = "new",
     .runs = {O, O, M},
     .dir_modes = {02775},
     .signals = 1,
     .set_missing = true,
     .successes = 3},
};

const scenario& world_named(const std::string& name)
{
    for (const scenario& s : worlds)
        if (s.name == name) return s;
    throw std::invalid_argument("no world " + name);
}

// The protocol as the code carries it out (doc/protocol.md): a run without a turn makes nothing,
// another user's leftover temporary file is removed where the run may remove it (host-rules M1),
// and a run removes its own temporary file before it closes it.
const protocol as_built{variant::none, true, removal::as_written, true};

void report(const scenario& s, const char* what, const result& r)
{
    std::printf("model %-12s %-58s %9llu states %10llu transitions %6.2f s  %s\n", s.name.c_str(), what,
                static_cast<unsigned long long>(r.states), static_cast<unsigned long long>(r.transitions),
                r.seconds, r.property.empty() ? "holds" : r.property.c_str());
    if (show_traces && !r.trace.empty()) std::printf("%s\n", r.trace.c_str());
}

std::string world_name(const testing::TestParamInfo<scenario>& p) { return p.param.name; }

class Protocol : public testing::TestWithParam<scenario> {};

// The protocol keeps every property in every state of every world, and the world lets its runs
// succeed, so that the check is not empty.
TEST_P(Protocol, HoldsInEveryInterleaving)
{
    const scenario& s = GetParam();
    const result r = explore(s, as_built, true);
    report(s, "as built", r);
    EXPECT_EQ(r.property, "") << r.trace;
    EXPECT_GE(r.most_successes, s.successes);
}

INSTANTIATE_TEST_SUITE_P(Worlds, Protocol, testing::ValuesIn(worlds), world_name);

// Each planted fault, put into the protocol as built, breaks the property it is there to break, in
// the world that shows it: today's faults of before, and each part of the protocol left out.
struct planted {
    const char* name;
    protocol with;
    const char* world;
    const char* property;  // how the property's message begins
};

const planted faults[] = {
    {"WideUnlink", {variant::wide_unlink, true, removal::as_written, true}, "chmod", "P1"},
    {"BlindWait", {variant::blind_wait, true, removal::as_written, true}, "group", "P4"},
    {"NoCompare", {variant::no_compare, true, removal::as_written, true}, "sticky_owner", "P2"},
    {"RegisterWindow", {variant::register_window, true, removal::as_written, true}, "endings", "P5"},
    {"TurnlessRunWrites", {variant::none, false, removal::as_written, true}, "chmod", "P1"},
    {"DiscardClosesFirst", {variant::none, true, removal::as_written, false}, "sticky_owner", "P2"},
};

void PrintTo(const planted& p, std::ostream* os) { *os << p.name << " in " << p.world; }

class PlantedFault : public testing::TestWithParam<planted> {};

TEST_P(PlantedFault, IsFound)
{
    const planted& p = GetParam();
    const scenario& s = world_named(p.world);
    const result r = explore(s, p.with, show_traces);
    report(s, p.name, r);
    EXPECT_EQ(r.property.substr(0, std::strlen(p.property)), p.property) << r.property;
}

std::string fault_name(const testing::TestParamInfo<planted>& p) { return p.param.name; }

INSTANTIATE_TEST_SUITE_P(Faults, PlantedFault, testing::ValuesIn(faults), fault_name);

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--trace") == 0) show_traces = true;
    return RUN_ALL_TESTS();
}
