// The new set file: what commit puts in the set file's place, and what a discard, a failure or
// the destructor leaves behind.
#include "rewrite/new_set_file.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace vordant;
using namespace sets;

class NewSetFile : public testing::Test {
protected:
    // The set file written and opened, with its places.
    void open(const bytes& file)
    {
        fixture::write_file(dir / S, file);
        ASSERT_TRUE(set.open(dir / S, {purpose::check, nullptr, 1}));
        at = set.at();
        locate_temporary(at);
    }
    // The commit of an edit: the set file closed, then replaced.
    bool commit(new_set_file& out)
    {
        set.close();
        return out.commit(at);
    }
    std::vector<std::string> files() const { return fixture::list_dir(dir.path()); }
    fixture::temp_dir dir;
    places at;
    set_file set;
};

TEST_F(NewSetFile, CommitPacksTheBodiesAnewAndReplacesTheSetFile)
{
    // Bodies in another order than the directory's, with gaps between them.
    open(set_of({A(), B(), C()}, setbuild::layout{{2, 0, 1}, 7}));
    {
        new_set_file out(set);
        ASSERT_TRUE(out.create(at, 3));
        ASSERT_TRUE(out.copy_bodies(at, 3));
        EXPECT_EQ(out.end(), 4 + 80 * 3 + 300 + 1000 + 17);
        EXPECT_EQ(files(), (std::vector<std::string>{S, T}));  // the set file stays until the commit
        ASSERT_TRUE(commit(out));
    }
    EXPECT_EQ(fixture::read_file(dir / S), set_of({A(), B(), C()}));
    EXPECT_EQ(files(), std::vector<std::string>{S});
}

TEST_F(NewSetFile, AnAppendedBodyGoesAtTheEnd)
{
    open(set_of({A(), B()}));
    driver c = C();
    set.directory().put(2, c.entry);
    {
        new_set_file out(set);
        ASSERT_TRUE(out.create(at, 3));
        ASSERT_TRUE(out.copy_bodies(at, 2));
        c.entry.drvaddr = out.end();
        set.directory().put(2, c.entry);
        host::far_block body = host::alloc_far(c.body.size(), false);
        host::far_store(body, 0, c.body.data(), c.body.size());
        ASSERT_TRUE(out.append_body(body, static_cast<std::uint16_t>(c.body.size())));
        ASSERT_TRUE(commit(out));
    }
    EXPECT_EQ(fixture::read_file(dir / S), set_of({A(), B(), C()}));
}

// The block ends without a commit, so the destructor alone has to remove the temporary file.
TEST_F(NewSetFile, WhatIsNotCommittedIsDiscarded)
{
    const bytes before = set_of({A(), Q(0x0110), B()});
    open(before);
    {
        new_set_file out(set);
        ASSERT_TRUE(out.create(at, 3));
        ASSERT_TRUE(out.copy_bodies(at, 3));
    }
    EXPECT_EQ(fixture::read_file(dir / S), before);
    EXPECT_EQ(files(), std::vector<std::string>{S});
}

TEST_F(NewSetFile, AFailedCommitLeavesTheSetFileAndRemovesTheTemporaryFile)
{
    if (!fixture::can_make_read_only) GTEST_SKIP() << "no read-only files here";
    const bytes before = set_of({A(), B()});
    open(before);
    fixture::set_mode(dir / S, 0444);
    {
        new_set_file out(set);
        ASSERT_TRUE(out.create(at, 2));
        ASSERT_TRUE(out.copy_bodies(at, 2));
        EXPECT_FALSE(commit(out));  // a read-only set file is never replaced
        EXPECT_EQ(files(), (std::vector<std::string>{S, T}));
    }
    EXPECT_EQ(files(), std::vector<std::string>{S});
    fixture::set_mode(dir / S, 0644);
    EXPECT_EQ(fixture::read_file(dir / S), before);
}

TEST_F(NewSetFile, ANameThatIsNotItsOwnIsLeftAsItIs)
{
    open(set_of({A()}));
    // A directory takes the temporary name, so create fails. The destructor must then remove
    // nothing, because what stands there was not made by this object.
    fixture::make_dir(dir / T);
    {
        new_set_file out(set);
        EXPECT_FALSE(out.create(at, 1));
    }
    EXPECT_EQ(files(), (std::vector<std::string>{S, T}));
    EXPECT_TRUE(fixture::look(dir / T).type == 'd');
}

}  // namespace
