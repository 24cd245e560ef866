// The manager update: the carried manager added to a set file or put in place of an older one.
#include <cstring>

#include "images/images.h"
#include "rewrite/edit.h"
#include "rewrite/operations.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

outcome update_manager(places& at, host::directory_lock& lock, release r, std::uint16_t& version)
{
    const manager_family& family = family_of(r);
    set_file_edit edit(at, lock);
    if (!edit.begin(1)) return outcome::failed;
    const search_result found =
        find_manager(edit.set(), at, {search_for::kind::update, &family}, nullptr, &edit.plan());
    if (found.result == outcome::failed || found.result == outcome::other_family) return found.result;

    // The new entry goes last; its header comes from the carried image once the bodies that stay
    // are copied. The new set file is built whole before the versions are compared.
    LIBRARY_HEADER entry{};
    std::memcpy(entry.shortname.data(), family.shortname, 8);
    entry.date = family.date;
    entry.time = family.time;
    edit.plan().compact();
    const auto slot = static_cast<std::size_t>(edit.plan().count());
    edit.set().directory().put(slot, entry);
    if (!edit.write(1)) return outcome::failed;
    entry.dh = image_header(select_image(r));
    edit.set().directory().put(slot, entry);
    if (entry.dh.quildor_version < family.min_version) {
        err(family.too_old);
        return outcome::failed;
    }
    if (entry.dh.quildor_version <= found.version) {
        msg(M_NOT_NEWER, {std::string_view(family.shortname, 8)});
        version = found.version;
        return outcome::kept;
    }
    // The body straight from the image to the file's end.
    const std::uint16_t length = body_length(entry);
    host::far_block body = host::alloc_far(length, false);
    if (!body) {
        err(E_NO_MEMORY);
        return outcome::failed;
    }
    entry.drvaddr = edit.end();
    if (!load_body(select_image(r), body, length) || !edit.append_body(body, length)) {
        err(E_CANNOT_WRITE);
        return outcome::failed;
    }
    edit.set().directory().put(slot, entry);
    if (!edit.commit()) return outcome::failed;
    version = entry.dh.quildor_version;
    return outcome::done;
}

}  // namespace vordant
