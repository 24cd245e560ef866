// Makes set files with our own builder: the bundled example and the benchmark sets.
// Usage: mkset example DIR | mkset corpus DIR | mkset typical|small|kilobyte|large|largest FILE
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "setbuild.h"

namespace {

using setbuild::bytes;
using setbuild::driver;
using setbuild::make_driver;

bool save(const std::string& path, const bytes& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

std::string name_of(std::size_t i)
{
    char name[9];
    std::snprintf(name, sizeof name, "DRV%05zu", i);
    return name;
}

// The example: four ordinary drivers and an older QUILDOR among them, and a TBN.DYN of
// 10500 bytes, which selects Release 2.0.
bool example(const std::string& dir)
{
    const std::vector<driver> drivers = {make_driver("SCREEN", 1200, 1), make_driver("PRINTER", 2400, 2),
                                         make_driver("QUILDOR", 9000, 3, 0x0110),
                                         make_driver("PLOTTER", 800, 4), make_driver("MOUSE", 300, 5)};
    const std::string pad = "Stand-in TBN.DYN: only its length is read. ";
    bytes dyn(10500);
    for (std::size_t i = 0; i < dyn.size(); ++i)
        dyn[i] = static_cast<std::uint8_t>(pad[i % pad.size()]);
    return save(dir + "/TABULON.SET", setbuild::build_set(drivers)) && save(dir + "/TBN.DYN", dyn);
}

// Benchmark sets, all with an older QUILDOR in the middle of the directory.
bytes bench(const std::string& kind)
{
    std::vector<driver> drivers;
    std::uint32_t x = 12345;
    const std::size_t n = kind == "typical" ? 30 : 818;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        std::size_t len = 65471;
        if (kind == "typical") len = 6000 + (x >> 8) % 8000;
        if (kind == "large") len = (x >> 8) % 65472;
        if (kind == "small") len = 200 + (x >> 8) % 400;
        if (kind == "kilobyte") len = 1024 - 64;  // driver files of 1 KB each
        if (i == n / 2)
            drivers.push_back(make_driver("QUILDOR", len, static_cast<std::uint32_t>(i), 0x0110));
        else
            drivers.push_back(make_driver(name_of(i), len, static_cast<std::uint32_t>(i)));
    }
    return setbuild::build_set(drivers);
}

// A set file with a field set to what the builder never writes: entry i's drvaddr or drvsize,
// or the entry count.
bytes at(bytes s, std::size_t i, std::uint32_t drvaddr)
{
    std::memcpy(s.data() + 4 + 80 * i + offsetof(vordant::LIBRARY_HEADER, drvaddr), &drvaddr, 4);
    return s;
}

bytes sized(bytes s, std::size_t i, std::uint16_t drvsize)
{
    std::memcpy(s.data() + 4 + 80 * i + offsetof(vordant::LIBRARY_HEADER, dh) +
                    offsetof(vordant::DRIVER_HEADER, drvsize),
                &drvsize, 2);
    return s;
}

bytes counted(bytes s, std::uint16_t count)
{
    setbuild::put16(s, 2, count);
    return s;
}

// Seeds for the fuzzer: small set files of every shape the search and the rewrites meet.
bool corpus(const std::string& dir)
{
    const driver a = make_driver("A", 40, 1), b = make_driver("B", 70, 2), e = make_driver("EMPTY", 0, 3);
    const driver q = make_driver("QUILDOR", 30, 4, 0x0110), q2 = make_driver("quildor", 20, 5, 0x0130);
    const driver p = make_driver("PELLDOR", 25, 6, 0x0150), p2 = make_driver("PELLDOR", 10, 7, 0x0200);
    const std::vector<std::pair<std::string, bytes>> seeds = {
        {"empty", setbuild::build_set({})},
        {"no-manager", setbuild::build_set({a, b})},
        {"quildor-between", setbuild::build_set({a, q, b})},
        {"quildor-later", setbuild::build_set({q2, a})},
        {"pelldor", setbuild::build_set({a, p})},
        {"pelldor-current", setbuild::build_set({p2})},
        {"both", setbuild::build_set({q, a, p, b})},
        {"two-quildor", setbuild::build_set({q, a, q2})},
        {"empty-body", setbuild::build_set({a, e, q})},
        {"out-of-order-gaps", setbuild::build_set({a, b, q}, {{2, 0, 1}, 5})},
        {"truncated",
         [&] {
             bytes s = setbuild::build_set({a, q, b});
             s.resize(s.size() - 20);
             return s;
         }()},
        {"negative-count", bytes{0x00, 0x01, 0xFF, 0xFF}},
        {"header-only", bytes{0x00, 0x01, 0x00, 0x00}},
        // Offsets and sizes at the edges of the fields' arithmetic: bodies whose start plus
        // length passes 2^31, negative offsets, drvsize below, at and far above the header's 64.
        {"addr-near-2-31", at(setbuild::build_set({a}), 0, 0x7FFFFFF0)},
        {"addr-near-2-31-removal", at(setbuild::build_set({q, b}), 1, 0x7FFFFFC0)},
        {"addr-below-2-31", at(setbuild::build_set({q, b}), 1, 0x7FFFFF00)},
        {"addr-max-empty", at(setbuild::build_set({e, a}), 0, 0x7FFFFFFF)},
        {"addr-max-drvsize-max", sized(at(setbuild::build_set({a}), 0, 0x7FFFFFFF), 0, 0xFFFF)},
        {"addr-min", at(setbuild::build_set({a, q}), 0, 0x80000000)},
        {"addr-minus-1", at(setbuild::build_set({q, a}), 1, 0xFFFFFFFF)},
        {"addr-64k", at(at(setbuild::build_set({a, e, b}), 0, 65535), 1, 65536)},
        {"addr-in-directory", at(at(setbuild::build_set({a, b, q}), 0, 63), 1, 64)},
        {"drvsize-63", sized(setbuild::build_set({a, q, b}), 0, 63)},
        {"drvsize-64", sized(setbuild::build_set({q, a}), 1, 64)},
        {"drvsize-65535", sized(setbuild::build_set({a, q}), 0, 65535)},
        // Counts at the directory's limits, each with a few entries present.
        {"count-818", counted(setbuild::build_set({a, q, b}), 818)},
        {"count-819", counted(setbuild::build_set({a, q, b}), 819)},
        {"count-7fff", counted(setbuild::build_set({a, q}), 0x7FFF)},
        {"count-8000", counted(setbuild::build_set({a, q}), 0x8000)},
        {"count-0-with-entries", counted(setbuild::build_set({a, q}), 0)},
    };
    for (const auto& [name, data] : seeds)
        if (!save(dir + "/" + name, data)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: mkset example DIR | mkset corpus DIR | mkset "
                     "typical|small|kilobyte|large|largest FILE\n");
        return 2;
    }
    const std::string kind = argv[1];
    bool ok = false;
    if (kind == "example")
        ok = example(argv[2]);
    else if (kind == "corpus")
        ok = corpus(argv[2]);
    else if (kind == "typical" || kind == "small" || kind == "kilobyte" || kind == "large" ||
             kind == "largest")
        ok = save(argv[2], bench(kind));
    else {
        std::fprintf(stderr, "mkset: unknown kind %s\n", argv[1]);
        return 2;
    }
    if (!ok) std::fprintf(stderr, "mkset: cannot write %s\n", argv[2]);
    return ok ? 0 : 1;
}
