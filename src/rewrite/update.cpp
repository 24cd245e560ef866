// The manager update: the carried manager added to a set file or put in place of an older one.
#include <cstring>

#include "images/images.h"
#include "rewrite/edit.h"
#include "rewrite/operations.h"

namespace vordant {

namespace {

// The update on an edit that has begun, after its search found `r`: what it ends in, with the
// version installed in r, and a failure in `failed`, which is empty where the edit's own failure
// says what failed.
outcome update_on(set_file_edit& edit, const manager_family& family, const std::uint8_t* image,
                  manager_result& r, failure& failed)
{
    const places& at = edit.at();
    // The new entry goes last; its header comes from the carried image once the bodies that stay
    // are copied. The new set file is built whole before the versions are compared.
    LIBRARY_HEADER entry{};
    std::memcpy(entry.shortname.data(), family.shortname, 8);
    entry.date = family.date;
    entry.time = family.time;
    directory_plan& plan = edit.plan();
    plan.compact();
    plan.put_provisional(0, entry);
    if (!edit.write(1)) return outcome::failed;
    entry.dh = image_header(image);
    plan.put_provisional(0, entry);
    if (entry.dh.quildor_version < family.min_version) {
        failed.set(failure::step::refused, at.set_file, {}, failure::detail::too_old);
        return outcome::failed;
    }
    if (entry.dh.quildor_version <= r.version) return outcome::kept;
    // The body straight from the image to the file's end.
    const std::uint16_t length = body_length(entry);
    host::far_block body = host::alloc_far(length, false);
    if (!body) {
        failed.set_no_memory(failure::step::write, at.temporary);
        return outcome::failed;
    }
    entry.drvaddr = edit.end();
    if (!load_body(image, body, length)) {
        failed.set(failure::step::write, at.temporary, {});
        return outcome::failed;
    }
    if (!edit.append_body(body, length)) return outcome::failed;
    plan.put_provisional(0, entry);
    if (!edit.commit()) return outcome::failed;
    r.version = entry.dh.quildor_version;
    return outcome::done;
}

}  // namespace

manager_result update_manager(const std::string& path, host::directory_lock& lock, release rel)
{
    set_file_edit edit(lock);
    const bool begun = edit.begin(path, 1);
    const manager_family& family = family_of(rel);
    const std::uint8_t* image = begun ? select_image(rel) : nullptr;
    // Made by the search in its place, as every result is.
    manager_result r = begun ? find_manager(edit.set(), edit.at(), {search_for::kind::update, &family},
                                            nullptr, &edit.plan())
                             : manager_result{};
    failure failed;
    if (r.what != outcome::failed && r.what != outcome::other_family)
        r.what = update_on(edit, family, image, r, failed);
    if (r.what == outcome::failed && !r.failed) r.failed = failed ? failed : edit.failed();
    return r;
}

manager_result update_for_release(const std::string& path, host::directory_lock& lock, release rel,
                                  update_events* events)
{
    // One result, made in the caller's place by each update in turn: what the removal between
    // them ended in goes into it.
    for (bool other_removed = false;;) {
        if (events) events->updating();
        manager_result m = update_manager(path, lock, rel);
        if (m.what != outcome::other_family) return m;
        if (events) events->met_other(*m.other);
        m.what = outcome::failed;
        if (other_removed) return m;
        other_removed = true;
        const manager_result gone = remove_managers(path, lock, events);
        if (gone.what == outcome::done) continue;
        if (gone.what == outcome::escaped) m.what = outcome::escaped;
        m.failed = gone.failed;
        return m;
    }
}

}  // namespace vordant
