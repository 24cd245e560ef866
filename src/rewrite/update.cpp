// The manager update: the carried manager added to a set file or put in place of an older one.
#include <cstring>

#include "images/images.h"
#include "rewrite/edit.h"
#include "rewrite/operations.h"

namespace vordant {

namespace {

manager_result failed(manager_result r, failure f)
{
    r.what = outcome::failed;
    r.failed = static_cast<failure&&>(f);
    return r;
}

}  // namespace

manager_result update_manager(places& at, host::directory_lock& lock, release rel)
{
    const manager_family& family = family_of(rel);
    set_file_edit edit(at, lock);
    if (!edit.begin(1)) return failed({}, edit.failed());
    manager_result r =
        find_manager(edit.set(), at, {search_for::kind::update, &family}, nullptr, &edit.plan());
    if (r.what == outcome::failed || r.what == outcome::other_family) return r;

    // The new entry goes last; its header comes from the carried image once the bodies that stay
    // are copied. The new set file is built whole before the versions are compared.
    LIBRARY_HEADER entry{};
    std::memcpy(entry.shortname.data(), family.shortname, 8);
    entry.date = family.date;
    entry.time = family.time;
    edit.plan().compact();
    const auto slot = static_cast<std::size_t>(edit.plan().count());
    edit.set().directory().put(slot, entry);
    if (!edit.write(1)) return failed(r, edit.failed());
    entry.dh = image_header(select_image(rel));
    edit.set().directory().put(slot, entry);
    if (entry.dh.quildor_version < family.min_version)
        return failed(r, {failure::step::refused, failure::detail::too_old, at.set_file, {}});
    if (entry.dh.quildor_version <= r.version) {
        r.what = outcome::kept;
        return r;
    }
    // The body straight from the image to the file's end.
    const std::uint16_t length = body_length(entry);
    host::far_block body = host::alloc_far(length, false);
    if (!body) return failed(r, out_of_memory(failure::step::write, at.temporary));
    entry.drvaddr = edit.end();
    if (!load_body(select_image(rel), body, length))
        return failed(r, {failure::step::write, {}, at.temporary, {}});
    if (!edit.append_body(body, length)) return failed(r, edit.failed());
    edit.set().directory().put(slot, entry);
    if (!edit.commit()) return failed(r, edit.failed());
    r.what = outcome::done;
    r.version = entry.dh.quildor_version;
    return r;
}

}  // namespace vordant
