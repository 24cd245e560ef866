// Each owner of a host resource keeps the reason of its own failing call: a failure is never told
// with the reason of another call, earlier or later.
#include <gtest/gtest.h>

#include "fixture.h"
#include "host/file.h"
#include "host/names.h"
#include "host/reason.h"
#include "host/temporary_file.h"

namespace {

using kind = host::reason::kind;

TEST(Reasons, EachFileKeepsTheReasonOfItsOwnFailingCall)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / "A.SET", fixture::bytes{1, 2, 3, 4});
    host::file missing = host::open_read(host::locate(dir / "NONE.SET"));
    ASSERT_FALSE(missing);
    ASSERT_EQ(missing.failure().what, kind::system);
    const host::reason not_found = missing.failure();

    // A call that fails without a system call of its own (a negative seek) has no reason: not
    // the one of the open that failed before it.
    host::file a = host::open_read(host::locate(dir / "A.SET"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a.failure().what, kind::none);
    EXPECT_FALSE(a.seek(-1));
    EXPECT_EQ(a.failure().what, kind::none);

    // A read that finds the end of the file first says so, and the earlier failure keeps its own.
    char buf[8];
    ASSERT_TRUE(a.seek(0));
    EXPECT_EQ(a.read(buf, sizeof buf), 4);
    EXPECT_EQ(a.failure().what, kind::ends_early);
    EXPECT_EQ(missing.failure().what, not_found.what);
    EXPECT_EQ(missing.failure().code, not_found.code);

    // Moved, the file takes its reason along.
    host::file moved = static_cast<host::file&&>(missing);
    EXPECT_EQ(moved.failure().code, not_found.code);
}

TEST(Reasons, ATemporaryFileThatCannotBeMadeHoldsItsReason)
{
    fixture::temp_dir dir;
    const host::temporary_file t = host::temporary_file::create(dir / "NODIR/__temp__._$_");
    EXPECT_FALSE(t);
    EXPECT_EQ(t.failure().what, kind::system);
    // A file that stands under the name read-only is refused with that reason, not a system one.
    if constexpr (fixture::can_make_read_only) {
        fixture::write_file(dir / "__temp__._$_", fixture::bytes{1});
        fixture::set_mode(dir / "__temp__._$_", 0444);
        const host::temporary_file r = host::temporary_file::create(dir / "__temp__._$_");
        EXPECT_FALSE(r);
        EXPECT_EQ(r.failure().what, kind::read_only);
    }
}

}  // namespace
