// The manager search, seen through what it leaves: its result, the directory copy, the version.
#include "setfile/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace vordant;
using namespace sets;

// Answers the removal's question from a list, and counts the questions.
class answers final : public search_events {
public:
    explicit answers(std::vector<bool> a) : a_(std::move(a)) {}
    void found(const LIBRARY_HEADER& e, const manager_family&) override
    {
        // The name is a field of 8 bytes padded with blanks and has no terminator, so its length
        // is given. The strings compared in the tests keep their blank for the same reason, as in
        // "QUILDOR ".
        told.emplace_back(e.shortname.data(), 8);
    }
    std::vector<std::string> told;
    bool take_out(const LIBRARY_HEADER& e) override
    {
        asked.emplace_back(e.shortname.data(), 8);
        // The question being answered is already in `asked`, hence the index one below its size. A
        // question beyond the end of the list gets a no: with {true}, the second manager would be
        // refused.
        return asked.size() <= a_.size() && a_[asked.size() - 1];
    }
    std::vector<std::string> asked;

private:
    std::vector<bool> a_;
};

// Each test calls search(), then looks at the result it returns and, through slot(), at the
// directory as that search left it. A second search() in the same test replaces the set and the
// plan, so slot() speaks for the latest one only.
class Search : public testing::Test {
protected:
    // Writes the set file and searches it; what a removal or an update takes out then leaves the
    // copy, as an edit squeezes it.
    manager_result search(const bytes& file, search_for what, search_events* ask = nullptr)
    {
        fixture::write_file(path, file);
        // A test may search several times; the plan was built on the set that the next line
        // replaces, so it goes first.
        plan.reset();
        set = set_file();
        // A set that cannot be opened gives a default result and leaves no plan.
        if (!set.open(path, {vordant::purpose::check, nullptr, 1})) return {};
        at = set.at();
        plan = std::make_unique<directory_plan>(set);
        plan->start();
        // A check gets no plan, so it has none through which to take an entry out; removal and
        // update mark theirs in it.
        const manager_result r =
            find_manager(set, at, what, ask, what.what == search_for::kind::check ? nullptr : plan.get());
        // The entries close up whatever the outcome was, and only after the result is held.
        // Without this step slot() would not show the kept entries side by side.
        plan->compact();
        return r;
    }
    std::string slot(std::size_t i) { return std::string(set.directory().get(i).shortname.data(), 8); }
    static std::string name(const manager_result& r) { return std::string(r.name.data(), 8); }
    // The order of these members matters: `path` is built from `dir`, and destruction runs
    // backwards, so the plan goes before its set and the set before the directory holding its
    // file.
    fixture::temp_dir dir;
    std::string path = dir / "MAIN.SET";
    places at;
    set_file set;
    std::unique_ptr<directory_plan> plan;
};

const search_for check{search_for::kind::check};
const search_for removal{search_for::kind::removal};
// An update names the family it installs; a check and a removal name none and take either.
const search_for for_quildor{search_for::kind::update, &quildor};
const search_for for_pelldor{search_for::kind::update, &pelldor};

TEST_F(Search, CheckReportsTheFirstManagerAndReadsNoFurther)
{
    const manager_result r = search(set_of({A(), B(), Q(0x0120), P()}), check);
    EXPECT_EQ(r.what, outcome::found);
    EXPECT_EQ(r.version, 0x0120);
    EXPECT_EQ(name(r), "QUILDOR ");
}

TEST_F(Search, CheckWithoutManagerFindsNothing)
{
    EXPECT_EQ(search(set_of({A(), B()}), check).what, outcome::no_manager);
    EXPECT_EQ(search(set_of({A(), B()}), check).version, 0);
    EXPECT_EQ(search(set_of({}), check).what, outcome::no_manager);
}

TEST_F(Search, RemovalTakesTheManagerOutAndKeepsTheRestInOrder)
{
    const manager_result r = search(set_of({A(), Q(0x0110), B()}), removal);
    EXPECT_EQ(r.what, outcome::found);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(slot(0), "A       ");
    EXPECT_EQ(slot(1), "B       ");
    EXPECT_EQ(name(r), "QUILDOR ");
    EXPECT_EQ(r.version, 0x0110);
}

TEST_F(Search, RemovalOfBothManagersDescribesTheSecond)
{
    // Both managers go, but the result has room for one: the second overwrites 0x0110 with 0x0200
    // and the name with it.
    const manager_result r = search(set_of({Q(0x0110), A(), P(0x0200), B()}), removal);
    EXPECT_EQ(r.what, outcome::found);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(r.version, 0x0200);
    EXPECT_EQ(name(r), "PELLDOR ");
    EXPECT_EQ(slot(0), "A       ");
    EXPECT_EQ(slot(1), "B       ");
}

TEST_F(Search, RemovalAsksBeforeEachManagerAndStopsAtNo)
{
    answers yes_no({true, false});
    const manager_result r = search(set_of({Q(0x0110), A(), P(0x0200), B()}), removal, &yes_no);
    EXPECT_EQ(r.what, outcome::escaped);
    EXPECT_EQ(yes_no.asked, (std::vector<std::string>{"QUILDOR ", "PELLDOR "}));
    answers yes({true, true});
    EXPECT_EQ(search(set_of({Q(0x0110), A(), P(0x0200), B()}), removal, &yes).what, outcome::found);
}

TEST_F(Search, RemovalWithoutManagerKeepsEveryEntry)
{
    const manager_result r = search(set_of({A(), B(), C()}), removal);
    EXPECT_EQ(r.what, outcome::no_manager);
    EXPECT_EQ(r.kept, 3);
    EXPECT_EQ(search(set_of({}), removal).kept, 0);
}

TEST_F(Search, UpdateTakesOutItsOwnFamilyAndRecordsTheLastVersion)
{
    // Of four entries both QUILDOR ones go, which keeps 2; the later one's 0x0110 stands, not the
    // 0x0105 met first.
    manager_result r = search(set_of({Q(0x0105), A(), Q(0x0110), B()}), for_quildor);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(r.version, 0x0110);
    EXPECT_EQ(slot(0), "A       ");
    EXPECT_EQ(slot(1), "B       ");
    r = search(set_of({A(), P(0x0150), B()}), for_pelldor);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(r.version, 0x0150);
}

TEST_F(Search, UpdateRecognisesALowerCaseName)
{
    const manager_result r = search(set_of({A(), Q(0x0110, "quildor"), B()}), for_quildor);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(r.version, 0x0110);
    EXPECT_EQ(search(set_of({A(), Q(0x0110, "QuilDor")}), check).what, outcome::found);
}

TEST_F(Search, ANameWithANulInPlaceOfTheBlankIsNoManager)
{
    driver q = Q(0x0120);
    // A blank (0x20) and a NUL (0x00) differ only in the bit that tells ASCII capitals from small
    // letters. A comparison that ignored that bit in every byte would take this name for a
    // manager's.
    q.entry.shortname[7] = '\0';
    EXPECT_EQ(search(set_of({A(), q}), check).what, outcome::no_manager);
    const manager_result r = search(set_of({A(), q}), for_quildor);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(r.version, 0);
}

// The search finds the managers' names where the directory copy lies, by words: every name that
// is a manager's but for the case of its letters, and none that differs in any other byte.
TEST_F(Search, FindsAManagerByItsNameInAnyCaseAndByNothingElse)
{
    const struct {
        // Eight bytes of name and the literal's own terminator; a NUL written inside the literal
        // counts among the eight.
        const char name[9];
        bool manager;
    } cases[] = {
        {"QUILDOR ", true},  {"quildor ", true},     {"qUiLdOr ", true},  {"PELLDOR ", true},
        {"pelldoR ", true},  {"QUILDOR\0", false},   {"QUILDORS", false}, {"QUILTER ", false},
        {"QUIL DOR", false}, {"PELLDO  ", false},    {"PELLDOR_", false}, {"\0UILDOR ", false},
        {"Q@ILDOR ", false}, {"QUILDOr\x7F", false},
    };
    for (const auto& c : cases) {
        driver d = setbuild::make_driver("X", 100, 5);
        // Copied by length, since a string copy would stop at the NUL in some of these names.
        std::memcpy(d.entry.shortname.data(), c.name, 8);
        d.entry.dh.quildor_version = 0x0120;
        const std::string shown = std::string(c.name, 8);
        EXPECT_EQ(search(set_of({A(), d, B()}), check).what, c.manager ? outcome::found : outcome::no_manager)
            << shown;
        // The name now stands last instead of in the middle, so it is met at another position in
        // the directory. Three entries less one manager keep 2.
        EXPECT_EQ(search(set_of({A(), B(), d}), removal).kept, c.manager ? 2 : 3) << shown;
    }
}

TEST_F(Search, UpdateRefusesTheOtherFamily)
{
    EXPECT_EQ(search(set_of({A(), Q(0x0120)}), for_pelldor).what, outcome::other_family);
    // Its own family comes first here and the other one later: finding a QUILDOR does not settle
    // the matter, and the PELLDOR behind it still refuses the update.
    EXPECT_EQ(search(set_of({A(), Q(0x0110), B(), P(0x0200), C()}), for_quildor).what, outcome::other_family);
}

TEST_F(Search, UpdateWithoutManagerComparesAgainstZero)
{
    manager_result r = search(set_of({A(), B()}), for_quildor);
    EXPECT_EQ(r.what, outcome::no_manager);
    EXPECT_EQ(r.version, 0);
    EXPECT_EQ(search(set_of({}), for_quildor).kept, 0);
}

TEST_F(Search, TheCopyHasRoomForTheAppendedEntry)
{
    EXPECT_EQ(search(set_of({A(), Q(0x0110), B()}), for_quildor).kept, 2);
    const LIBRARY_HEADER zero{};
    // Slot 2 was vacated when B moved up over the manager; slot 3 lies behind the three entries
    // the file had. Both must read as zeros, with no remains of the old B.
    for (std::size_t i : {2, 3}) {
        const LIBRARY_HEADER behind = set.directory().get(i);
        EXPECT_EQ(std::memcmp(&behind, &zero, sizeof zero), 0) << i;
    }
}

TEST_F(Search, ADirectoryCutShortFailsAtTheFirstEntryNotInTheFile)
{
    bytes file = set_of({A(), Q(0x0110), B()});
    // 4 + 160 + 40 = 204 bytes: A fills 4 to 83, the manager 84 to 163, and B has only 40 of its
    // 80 bytes.
    file.resize(4 + 80 * 2 + 40);  // the third entry cut in the middle
    answers yes({true});
    EXPECT_EQ(search(file, removal, &yes).what, outcome::failed);
    EXPECT_EQ(yes.asked.size(), 1u);  // the manager before the cut was met and asked about
    // The same file passes a check, which stops at the manager in the second entry and never needs
    // the third.
    EXPECT_EQ(search(file, check).what, outcome::found);
}

TEST_F(Search, AFullDirectoryOf818EntriesIsRead)
{
    std::vector<driver> drivers(818, setbuild::make_driver("X", 0, 1));
    // The manager sits in the last slot, so the search must reach the very end. Its entry starts
    // at 4 + 817 * 80 = 65364, beyond what a signed 16-bit offset holds.
    drivers[817] = Q(0x0110);
    const manager_result r = search(set_of(drivers), for_quildor);
    EXPECT_EQ(r.kept, 817);
    EXPECT_EQ(r.version, 0x0110);
}

}  // namespace
