// Reading the seam's trace, and the run's own view of its operations.
#include "trace.h"

#include <cstdio>

namespace crashes {

namespace {

// Decodes the binary trace of a run and replays it in memory. The reader turns the trace's bytes
// into records, with paths cut to bare file names, and the replay applies those records in order
// to a model of one directory. That model keeps names, file contents and open handles apart, so a
// file can have several names or none. The little-endian loads here check no bounds: the caller
// must first make sure that four bytes remain.
std::uint32_t le32(const bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

bool names_path(op w)
{
    return w == op::open || w == op::create || w == op::replace || w == op::rename || w == op::unlink ||
           w == op::dir_sync || w == op::unnamed || w == op::link;
}

}  // namespace

// Without a separator the whole path is the name; "C:MAIN.SET" gives "MAIN.SET", and a path that
// ends in a separator gives an empty string.
std::string base_name(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::vector<record> read_trace(const std::string& path)
{
    bytes all;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            all.insert(all.end(), buf, buf + n);
        std::fclose(f);
    }
    std::vector<record> out;
    std::size_t at = 0;
    // Each record is a header of four 32-bit words, the last being the payload length n, then n
    // bytes: with n = 5 the next record starts 21 bytes on.
    while (at + 16 <= all.size()) {
        record r;
        r.what = static_cast<op>(le32(all, at));
        r.h = le32(all, at + 4);
        r.pos = le32(all, at + 8);
        const std::uint32_t n = le32(all, at + 12);
        at += 16;
        // A payload that runs past the end discards the records already read too, so a cut trace
        // never passes for a shorter run.
        if (at + n > all.size()) return {};
        r.data.assign(all.begin() + static_cast<std::ptrdiff_t>(at),
                      all.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (names_path(r.what)) {
            const std::string text(r.data.begin(), r.data.end());
            // The payload "A.TMP\0MAIN.SET" gives a = "A.TMP" and b = "MAIN.SET"; without a zero
            // byte all of it goes to a and b stays empty.
            const std::size_t zero = text.find('\0');
            r.a = base_name(text.substr(0, zero));
            if (zero != std::string::npos) r.b = base_name(text.substr(zero + 1));
            r.data.clear();
        }
        out.push_back(std::move(r));
    }
    // One to fifteen bytes left over are part of a header, so they also make the trace count as
    // cut short.
    return at == all.size() ? out : std::vector<record>{};
}

std::string describe(const record& r)
{
    // Indexed by the numeric value of op, so the order here must follow that enumeration; values
    // beyond the table print as "?".
    static const char* const names[] = {"?",
                                        "open",
                                        "create",
                                        "truncate",
                                        "write",
                                        "sync",
                                        "close",
                                        "replace",
                                        "rename",
                                        "unlink",
                                        "dir sync",
                                        "reset",
                                        "written through",
                                        "made without a name",
                                        "link",
                                        "sync of the file system"};
    const auto k = static_cast<std::size_t>(r.what);
    std::string s = k < sizeof names / sizeof names[0] ? names[k] : "?";
    if (!r.a.empty()) s += " " + r.a;
    if (!r.b.empty()) s += " -> " + r.b;
    if (r.what == op::write) s += " " + std::to_string(r.data.size()) + " bytes at " + std::to_string(r.pos);
    if (r.what == op::write || r.what == op::sync || r.what == op::close || r.what == op::truncate)
        s += " (handle " + std::to_string(r.h) + ")";
    return s;
}

// States are appended to set_states as copies, so later writes to the same file don't alter them,
// and the caller's earlier entries stay.
directory replay_all(const directory& before, const std::vector<record>& trace, const std::string& set,
                     std::vector<bytes>& set_states)
{
    // Names to files, and the files by number, as the kernel's cache holds them.
    std::map<std::string, int> names;
    std::map<int, bytes> files;
    std::map<std::uint32_t, int> handles;
    int next = 0;
    for (const auto& [name, content] : before) {
        names[name] = next;
        files[next++] = content;
    }
    for (const record& r : trace) {
        switch (r.what) {
        case op::open:
        case op::create:
            // A file that already exists keeps its bytes, even on create; emptying it takes a
            // truncate record.
            if (!names.count(r.a)) {
                names[r.a] = next;
                files[next++] = {};
            }
            handles[r.h] = names[r.a];
            break;
        case op::unnamed:
            // The file is reachable through its handle alone until a link record names it.
            files[next] = {};
            handles[r.h] = next++;
            break;
        case op::link:  // the handle's file, or the file named first, given the (second) name
        {
            const std::string& name = r.h != no_handle ? r.a : r.b;
            if (r.h != no_handle)
                names[name] = handles[r.h];
            else if (names.count(r.a))
                names[name] = names[r.a];
            else
                break;
            if (name == set) set_states.push_back(files[names[name]]);
            break;
        }
        case op::truncate:
            files[handles[r.h]].clear();
            break;
        case op::write: {
            bytes& f = files[handles[r.h]];
            // A write past the end grows the file with zeros: 4 bytes at 10 in a file of 6 make it
            // 14 long, with 6 to 9 zero.
            if (f.size() < r.pos + r.data.size()) f.resize(r.pos + r.data.size());
            std::copy(r.data.begin(), r.data.end(), f.begin() + r.pos);
            break;
        }
        case op::replace:
        case op::rename:
            if (names.count(r.a)) {
                // Only the name moves. Handles refer to file numbers, so one opened under the old
                // name still writes to the same file.
                names[r.b] = names[r.a];
                names.erase(r.a);
                if (r.b == set) set_states.push_back(files[names[r.b]]);
            }
            break;
        case op::unlink:
            // The contents stay in files, since a handle or another name may still lead to them.
            names.erase(r.a);
            break;
        case op::close:
            handles.erase(r.h);
            break;
        // Syncs change nothing here, because the run sees its own writes whether or not they have
        // reached the disk.
        default:
            break;
        }
    }
    directory after;
    // Files left without a name drop out, and a file with two names appears under both.
    for (const auto& [name, ino] : names)
        after[name] = files[ino];
    return after;
}

}  // namespace crashes
