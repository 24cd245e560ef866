// The file-system models: each operation of a run becomes the pieces that reach the disk on
// their own (units), with the order the model keeps among them and the points from which each is
// on the disk for sure; a crash state is a choice of the pieces issued, made within those rules.
#include "models.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

namespace crashes {

namespace {

constexpr std::size_t never = std::numeric_limits<std::size_t>::max();
constexpr std::int64_t sector = 512;
constexpr std::int64_t cluster = 2048;
constexpr std::uint8_t stale = 0xF6;  // what a FAT sector holds that the run's write did not reach

enum class kind {
    create,    // a name made for a new file
    link,      // a name given to a file that has its data
    rename,    // a name moved to another file's place, in one step
    unlink,    // a name removed
    truncate,  // the file cut to nothing
    data,      // bytes at a position
    size,      // the length the file's metadata gives (NTFS, FAT)
    alloc,     // the clusters the FAT gives the file, as bytes (FAT)
};

// The ordered streams: the POSIX journal, the NTFS log or the FAT directory's one sector (0), the
// FAT (1); under a write-behind cache each file's directory entry is a stream of its own, from
// first_entry on.
constexpr int journal = 0;
constexpr int fat_sectors = 1;
constexpr int first_entry = 2;

struct unit {
    kind k = kind::data;
    std::size_t at = 0;  // the record that issued it
    int ino = -1;
    std::string name, to;
    std::int64_t pos = 0;
    const bytes* data = nullptr;
    std::int64_t n = 0;
    int stream = -1;              // the ordered stream it belongs to, or -1: it reaches the disk on its own
    bool names_dir = false;       // a directory's change (the POSIX model's directory sync makes it durable)
    std::size_t durable = never;  // the first crash point from which it is on the disk for sure
};

struct inode {
    bytes data;
    std::int64_t size = -1;   // -1: as long as its data (POSIX)
    std::int64_t alloc = -1;  // -1: no FAT
};

struct plan {
    std::vector<unit> units;
    std::vector<std::size_t> issued;  // issued[p]: the units issued before crash point p
};

std::int64_t round_up(std::int64_t n, std::int64_t to) { return (n + to - 1) / to * to; }

bool on_fat(model m) { return m == model::fat || m == model::cache; }

// The units of the run under model m.
plan make_plan(model m, const directory& before, const std::vector<record>& trace)
{
    plan p;
    std::map<std::string, int> names;
    std::map<std::uint32_t, int> handles;
    std::map<int, std::int64_t> length;  // each file's length as the run sees it
    std::map<int, std::int64_t> allocated;
    std::set<int> dirty;  // FAT: files whose directory entry DOS has still to write
    int next = 0;
    for (const auto& [name, content] : before) {
        length[next] = static_cast<std::int64_t>(content.size());
        allocated[next] = round_up(length[next], cluster);
        names[name] = next++;
    }
    p.issued.push_back(0);
    const bool ordered_meta = m == model::ext4_ordered || m == model::ntfs || m == model::fat;
    const bool fat = on_fat(m);
    auto add = [&](unit u, std::size_t at) {
        u.at = at;
        if (u.k != kind::data && u.k != kind::alloc && ordered_meta) u.stream = journal;
        // A write-behind cache writes each directory sector back on its own: the worst layout,
        // a directory of many files, has each entry in a sector of its own.
        if (u.k != kind::data && u.k != kind::alloc && m == model::cache) u.stream = first_entry + u.ino;
        if (u.k == kind::alloc) u.stream = fat_sectors;
        u.names_dir = u.k == kind::create || u.k == kind::link || u.k == kind::rename || u.k == kind::unlink;
        p.units.push_back(u);
    };
    // Everything issued so far that `which` names is on the disk from the next point on.
    auto force = [&](std::size_t at, auto which) {
        for (unit& u : p.units)
            if (u.durable == never && which(u)) u.durable = at + 1;
    };
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const record& r = trace[i];
        switch (r.what) {
        case op::open:
        case op::create:
            if (!names.count(r.a)) {
                const int ino = next++;
                names[r.a] = ino;
                length[ino] = 0;
                allocated[ino] = 0;
                unit u;
                u.k = kind::create;
                u.ino = ino;
                u.name = r.a;
                add(u, i);
            }
            handles[r.h] = names[r.a];
            break;
        case op::unnamed: {  // a file that a crash leaves nowhere until it has a name
            const int ino = next++;
            length[ino] = 0;
            allocated[ino] = 0;
            handles[r.h] = ino;
            break;
        }
        case op::link: {  // the handle's file, or the file named first, given the (second) name
            if (r.h == no_handle && !names.count(r.a)) break;
            const int ino = r.h != no_handle ? handles[r.h] : names[r.a];
            const std::string& name = r.h != no_handle ? r.a : r.b;
            names[name] = ino;
            unit u;
            u.k = kind::link;
            u.ino = ino;
            u.name = name;
            add(u, i);
            break;
        }
        case op::truncate: {
            const int ino = handles[r.h];
            unit u;
            u.k = kind::truncate;
            u.ino = ino;
            if (fat) {
                // DOS frees the clusters in the FAT; the entry's length follows at the close.
                u.k = kind::alloc;
                allocated[ino] = 0;
                dirty.insert(ino);
            }
            add(u, i);
            length[ino] = 0;
            break;
        }
        case op::write: {
            const int ino = handles[r.h];
            const std::int64_t end = static_cast<std::int64_t>(r.pos + r.data.size());
            unit u;
            u.k = kind::data;
            u.ino = ino;
            u.pos = r.pos;
            u.data = &r.data;
            add(u, i);
            if (end > length[ino]) {
                length[ino] = end;
                if (m == model::ntfs) {
                    unit s;
                    s.k = kind::size;
                    s.ino = ino;
                    s.n = end;
                    add(s, i);
                }
            }
            if (fat) {
                if (round_up(end, cluster) > allocated[ino]) {
                    allocated[ino] = round_up(end, cluster);
                    unit a;
                    a.k = kind::alloc;
                    a.ino = ino;
                    a.n = allocated[ino];
                    add(a, i);
                }
                dirty.insert(ino);
            }
            break;
        }
        case op::sync:
        case op::close: {
            const int ino = handles.count(r.h) ? handles[r.h] : -1;
            if (r.what == op::close) handles.erase(r.h);
            if (fat && r.what == op::sync) {
                // A disk reset: every buffer and the cache written out, but not the entry of the
                // file still open.
                force(i, [](const unit&) { return true; });
            } else if (fat) {
                // A close writes DOS's buffers of the file, the FAT's and the directory's as they
                // stand: to the disk without a cache, into the cache under one.
                if (!dirty.count(ino)) break;
                dirty.erase(ino);
                unit s;
                s.k = kind::size;
                s.ino = ino;
                s.n = length[ino];
                add(s, i);
                if (m == model::fat) force(i, [&](const unit& u) { return u.ino == ino || u.stream >= 0; });
            } else if (r.what == op::sync) {
                if (m == model::posix_weak)  // the file's data and its own metadata, not its names
                    force(i, [&](const unit& u) { return u.ino == ino && !u.names_dir; });
                else  // the journal or the log is committed with it
                    force(i, [&](const unit& u) { return u.ino == ino || u.stream == 0; });
            }
            break;
        }
        case op::replace:
        case op::rename:
        case op::unlink: {
            if (!names.count(r.a)) break;
            const int ino = names[r.a];
            unit u;
            u.k = r.what == op::unlink ? kind::unlink : kind::rename;
            u.ino = ino;
            u.name = r.a;
            u.to = r.b;
            add(u, i);
            names.erase(r.a);
            if (r.what != op::unlink) names[r.b] = ino;
            if (r.what == op::unlink && fat) {
                unit a;
                a.k = kind::alloc;
                a.ino = ino;
                a.n = 0;
                add(a, i);
            }
            break;
        }
        case op::dir_sync:
            if (m == model::posix_weak)
                force(i, [](const unit& u) { return u.names_dir; });
            else
                force(i, [](const unit& u) { return u.stream == 0; });
            break;
        case op::reset:
        case op::sync_all:  // every file's data and every name issued so far, as a reset does
            force(i, [](const unit&) { return true; });
            break;
        case op::through:  // the log holds the move and all before it
            force(i, [](const unit& u) { return u.stream == 0; });
            break;
        }
        p.issued.push_back(p.units.size());
    }
    // What is on the disk for sure in an ordered stream brings all before it.
    std::map<int, std::size_t> least;
    for (auto u = p.units.rbegin(); u != p.units.rend(); ++u) {
        if (u->stream < 0) continue;
        const auto [at, fresh] = least.emplace(u->stream, u->durable);
        if (!fresh) at->second = std::min(at->second, u->durable);
        u->durable = at->second;
    }
    return p;
}

// The places where a write of the unit may have been cut: sector boundaries within it (the first,
// the middle one and the last), and halfway into its last sector.
std::vector<std::int64_t> tears(const unit& u)
{
    std::vector<std::int64_t> cuts;
    const std::int64_t end = u.pos + static_cast<std::int64_t>(u.data->size());
    std::vector<std::int64_t> bounds;
    for (std::int64_t b = round_up(u.pos + 1, sector); b < end; b += sector)
        bounds.push_back(b - u.pos);
    if (!bounds.empty()) {
        cuts.push_back(bounds.front());
        cuts.push_back(bounds[bounds.size() / 2]);
        cuts.push_back(bounds.back());
    }
    const std::int64_t last = bounds.empty() ? 0 : bounds.back();
    const std::int64_t len = static_cast<std::int64_t>(u.data->size());
    if (len - last > 1) cuts.push_back(last + (len - last) / 2);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// One dimension of the choice at a point: an ordered stream's length, or one unit's fate.
struct dimension {
    int stream = -1;
    std::vector<std::size_t> members;  // a stream's units issued, in order; or the one unit
    std::size_t floor = 0;             // a stream: how many are on the disk for sure
    std::vector<std::int64_t> cuts;    // a write: where it may be cut
    std::size_t options() const { return stream >= 0 ? members.size() - floor + 1 : 2 + cuts.size(); }
};

// The directory that the chosen units give; `broken` says why it is none that a run can meet.
directory build(model m, const directory& before, const plan& p, const std::vector<dimension>& dims,
                const std::vector<std::size_t>& choice, std::size_t issued, std::size_t point,
                std::string& broken)
{
    // How much of each unit: 0 none, -1 all, else that many bytes of a write.
    std::vector<std::int64_t> taken(issued, 0);
    for (std::size_t i = 0; i < issued; ++i)
        if (p.units[i].durable <= point) taken[i] = -1;
    for (std::size_t d = 0; d < dims.size(); ++d) {
        const dimension& dim = dims[d];
        const std::size_t c = choice[d];
        if (dim.stream >= 0) {
            for (std::size_t k = 0; k < dim.floor + c; ++k)
                taken[dim.members[k]] = -1;
        } else if (c == dim.options() - 1) {
            taken[dim.members[0]] = -1;
        } else if (c > 0) {
            taken[dim.members[0]] = dim.cuts[c - 1];
        }
    }
    const bool fat = on_fat(m);
    std::map<std::string, int> names;
    std::map<int, std::string> entries;  // FAT: each file's one directory entry, which may lag another's
    std::map<int, inode> files;
    int next = 0;
    for (const auto& [name, content] : before) {
        inode f;
        f.data = content;
        f.size = m == model::ntfs || fat ? static_cast<std::int64_t>(content.size()) : -1;
        f.alloc = fat ? round_up(static_cast<std::int64_t>(content.size()), cluster) : -1;
        files[next] = f;
        entries[next] = name;
        names[name] = next++;
    }
    const std::uint8_t fill = fat ? stale : 0;
    for (std::size_t i = 0; i < issued; ++i) {
        if (taken[i] == 0) continue;
        const unit& u = p.units[i];
        inode& f = files[u.ino];
        switch (u.k) {
        case kind::link:
            names[u.name] = u.ino;
            break;
        case kind::create:
            names[u.name] = u.ino;
            entries[u.ino] = u.name;
            if (m == model::ntfs || fat) f.size = 0;
            if (fat) f.alloc = 0;
            break;
        case kind::rename: {
            const auto at = names.find(u.name);
            if (at != names.end() && at->second == u.ino) names.erase(at);
            names[u.to] = u.ino;
            entries[u.ino] = u.to;
            break;
        }
        case kind::unlink: {
            const auto at = names.find(u.name);
            if (at != names.end() && at->second == u.ino) names.erase(at);
            entries.erase(u.ino);
            break;
        }
        case kind::truncate:
            f.data.clear();
            if (m == model::ntfs) f.size = 0;
            break;
        case kind::data: {
            const std::size_t n = taken[i] < 0 ? u.data->size() : static_cast<std::size_t>(taken[i]);
            const std::size_t pos = static_cast<std::size_t>(u.pos);
            if (f.data.size() < pos + n) f.data.resize(pos + n, fill);
            std::copy(u.data->begin(), u.data->begin() + static_cast<std::ptrdiff_t>(n),
                      f.data.begin() + static_cast<std::ptrdiff_t>(pos));
            break;
        }
        case kind::size:
            f.size = u.n;
            break;
        case kind::alloc:
            f.alloc = u.n;
            if (u.n == 0) f.data.clear();
            break;
        }
    }
    if (fat) {
        // DOS has no links: the names are the entries that stand, and two of one name are no
        // directory that DOS reads as one.
        names.clear();
        for (const auto& [ino, name] : entries)
            if (!names.emplace(name, ino).second) broken = "two directory entries named " + name;
    }
    directory out;
    for (const auto& [name, ino] : names) {
        const inode& f = files[ino];
        bytes content = f.data;
        if (f.size >= 0) content.resize(static_cast<std::size_t>(f.size), fill);
        if (f.alloc >= 0)  // past the clusters that its FAT chain holds, a file reads no data of its own
            for (std::size_t b = static_cast<std::size_t>(std::max<std::int64_t>(f.alloc, 0));
                 b < content.size(); ++b)
                content[b] = stale;
        out[name] = std::move(content);
    }
    return out;
}

}  // namespace

const char* model_name(model m)
{
    switch (m) {
    case model::ext4_ordered:
        return "ext4 data=ordered";
    case model::posix_weak:
        return "weak POSIX";
    case model::ntfs:
        return "NTFS";
    case model::fat:
        return "FAT";
    case model::cache:
        return "FAT, write-behind cache";
    }
    return "?";
}

std::size_t sweep(model m, const directory& before, const std::vector<record>& trace, std::size_t limit,
                  const std::function<void(const crash_state&)>& visit)
{
    const plan p = make_plan(m, before, trace);
    std::size_t count = 0;
    for (std::size_t point = 0; point <= trace.size(); ++point) {
        const std::size_t issued = p.issued[point];
        std::vector<dimension> dims;
        std::map<int, std::size_t> stream_dim;
        for (std::size_t i = 0; i < issued; ++i) {
            const unit& u = p.units[i];
            if (u.stream >= 0) {
                if (!stream_dim.count(u.stream)) {
                    stream_dim[u.stream] = dims.size();
                    dimension d;
                    d.stream = u.stream;
                    dims.push_back(d);
                }
                dimension& d = dims[stream_dim[u.stream]];
                d.members.push_back(i);
                if (u.durable <= point) d.floor = d.members.size();
            } else if (u.durable > point) {
                dimension d;
                d.members.push_back(i);
                if (u.k == kind::data) d.cuts = tears(u);
                dims.push_back(d);
            }
        }
        // Every choice where there are few enough; else the extremes, each dimension alone
        // changed from them, and a fixed sample.
        std::size_t total = 1;
        for (const dimension& d : dims)
            total = total > limit ? total : total * d.options();
        std::vector<std::vector<std::size_t>> choices;
        if (total <= limit) {
            for (std::size_t k = 0; k < total; ++k) {
                std::vector<std::size_t> c(dims.size());
                std::size_t rest = k;
                for (std::size_t d = 0; d < dims.size(); ++d) {
                    c[d] = rest % dims[d].options();
                    rest /= dims[d].options();
                }
                choices.push_back(c);
            }
        } else {
            std::set<std::vector<std::size_t>> seen;
            auto take = [&](const std::vector<std::size_t>& c) {
                if (choices.size() < limit && seen.insert(c).second) choices.push_back(c);
            };
            std::vector<std::size_t> most(dims.size()), least(dims.size(), 0);
            for (std::size_t d = 0; d < dims.size(); ++d)
                most[d] = dims[d].options() - 1;
            take(most);
            take(least);
            for (const auto& base : {most, least})
                for (std::size_t d = 0; d < dims.size(); ++d)
                    for (std::size_t o = 0; o < dims[d].options(); ++o) {
                        std::vector<std::size_t> c = base;
                        c[d] = o;
                        take(c);
                    }
            std::uint64_t seed = 0x9E3779B97F4A7C15ull ^ (point * 0x100000001B3ull);
            for (std::size_t tries = 0; choices.size() < limit && tries < limit * 8; ++tries) {
                std::vector<std::size_t> c(dims.size());
                for (std::size_t d = 0; d < dims.size(); ++d) {
                    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                    c[d] = static_cast<std::size_t>(seed >> 33) % dims[d].options();
                }
                take(c);
            }
        }
        for (const auto& c : choices) {
            crash_state s;
            s.point = point;
            s.files = build(m, before, p, dims, c, issued, point, s.broken);
            visit(s);
            ++count;
        }
    }
    return count;
}

}  // namespace crashes
