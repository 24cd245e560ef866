// The libFuzzer target of the C interface: each input a set file opened from memory, then every
// call on it, each held to what the header promises; a broken promise stops the fuzzer as a crash.
#include <dirent.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_one.h"
#include "vordant.h"

namespace {

[[noreturn]] void broken(const char* what, int status, vordant_set* h)
{
    std::fprintf(stderr, "libvordant broke its promise: %s (status %d, line \"%s\")\n", what, status,
                 h ? vordant_error_line(h) : "");
    std::abort();
}

// Every call returns a status of the scale, and keeps it on its handle; a success keeps no line
// (the extraction's lines come with a status that says it did not do everything).
int kept(vordant_set* h, int status, const char* call)
{
    if (status < VORDANT_OK || status > VORDANT_MISUSE) broken(call, status, h);
    if (vordant_status(h) != status) broken(call, status, h);
    if ((status == VORDANT_OK || status == VORDANT_UNCHANGED) && *vordant_error_line(h) != '\0')
        broken(call, status, h);
    if (status == VORDANT_FAILED && *vordant_error_line(h) == '\0' &&
        vordant_error_step(h) != VORDANT_STEP_NONE)
        broken(call, status, h);
    if (vordant_entry_count(h) < 0 || vordant_entry_count(h) > 819) broken(call, status, h);
    return status;
}

// The directory of this process's files, inside the fuzzing run's root, removed as it exits.
std::string own_dir;
void remove_tree(const std::string& dir)
{
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = dir + "/" + name;
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(path);
            else
                unlink(path.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}
void remove_own_dir() { remove_tree(own_dir); }

const std::string& work_dir()
{
    static pid_t owner = 0;
    if (owner != getpid()) {
        owner = getpid();
        std::string templ = fuzzing::scratch_root() + "/api-XXXXXX";
        if (!mkdtemp(templ.data())) {
            std::perror("fuzz_api: mkdtemp");
            std::abort();
        }
        own_dir = templ;
        // The library's handles of memory keep their files below TMPDIR.
        setenv("TMPDIR", own_dir.c_str(), 1);
        atexit(remove_own_dir);
    }
    return own_dir;
}

// The check after a change: a manager of the release's family, or none after a removal.
void check_manager(vordant_set* h, const char* family, const char* call)
{
    vordant_check_result c;
    const int s = kept(h, vordant_check(h, &c), "vordant_check");
    if (family ? (s != VORDANT_OK || strcasecmp(c.short_name, family) != 0) : s != VORDANT_NOT_FOUND) {
        std::fprintf(stderr, "the check after it found \"%s\"\n", c.short_name);
        broken(call, s, h);
    }
}

// The handle's bytes as they stand, opened again from memory, hold as many entries.
void reopened(vordant_set* h)
{
    const void* bytes = nullptr;
    size_t size = 0;
    if (kept(h, vordant_bytes(h, &bytes, &size), "vordant_bytes") != VORDANT_OK) return;
    vordant_set* again = nullptr;
    const int s = vordant_open_memory(bytes, size, &again);
    if (s == VORDANT_OK && vordant_entry_count(again) != vordant_entry_count(h))
        broken("the same bytes opened again", s, again);
    vordant_close(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string dir = work_dir() + "/run";
    mkdir(dir.c_str(), 0700);
    vordant_set* h = nullptr;
    const int opened = vordant_open_memory(data, size, &h);
    if (kept(h, opened, "vordant_open_memory") != VORDANT_OK) {
        vordant_close(h);
        remove_tree(dir);
        return 0;
    }
    const int entries = vordant_entry_count(h);
    vordant_entry e;
    std::string first;
    for (int i = 0; i < entries; ++i) {
        kept(h, vordant_get_entry(h, i, &e), "vordant_get_entry");
        if (e.index != i) broken("vordant_get_entry", i, h);
        if (i == 0) first = e.short_name;
    }
    if (kept(h, vordant_get_entry(h, entries, &e), "vordant_get_entry past the end") != VORDANT_MISUSE)
        broken("vordant_get_entry past the end", 0, h);
    vordant_finding f;
    for (int i = 0; i < vordant_finding_count(h); ++i) {
        kept(h, vordant_get_finding(h, i, &f), "vordant_get_finding");
        if (!f.text || !*f.text || f.kind < 0 || f.kind > VORDANT_FINDING_MANY_MANAGERS)
            broken("vordant_get_finding", f.kind, h);
    }
    vordant_check_result c;
    kept(h, vordant_check(h, &c), "vordant_check");
    for (int i = 0; i < entries && i < 4; ++i) {
        const void* bytes = nullptr;
        size_t n = 0;
        const int s = kept(h, vordant_extract_entry(h, i, &bytes, &n), "vordant_extract_entry");
        vordant_get_entry(h, i, &e);
        if (s == VORDANT_OK && n != static_cast<size_t>(e.body_length) + 64)
            broken("vordant_extract_entry", s, h);
    }
    kept(h, vordant_extract(h, dir.c_str(), 0, nullptr), "vordant_extract");
    // A driver extracted goes in again, as the first of its name.
    std::string driver;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* x = readdir(d))
            if (std::strstr(x->d_name, ".DRV")) driver = dir + "/" + x->d_name;
        closedir(d);
    }
    if (!driver.empty()) {
        const char* paths[] = {driver.c_str()};
        if (kept(h, vordant_add(h, 1, paths), "vordant_add") == VORDANT_OK) reopened(h);
    }
    if (!first.empty()) {
        const char* names[] = {first.c_str()};
        if (kept(h, vordant_delete(h, 1, names), "vordant_delete") == VORDANT_OK) reopened(h);
    }
    const int index[] = {0, 2};
    if (kept(h, vordant_delete_index(h, 2, index), "vordant_delete_index") == VORDANT_OK) reopened(h);
    static const int releases[] = {VORDANT_RELEASE_2_01, VORDANT_RELEASE_2_2, VORDANT_RELEASE_2_0};
    for (int r : releases) {
        const int s = kept(h, vordant_update(h, r), "vordant_update");
        if (s == VORDANT_OK || s == VORDANT_UNCHANGED) {
            check_manager(h, r == VORDANT_RELEASE_2_2 ? "PELLDOR" : "QUILDOR", "vordant_update");
            reopened(h);
        }
    }
    if (kept(h, vordant_remove_managers(h), "vordant_remove_managers") == VORDANT_OK) {
        check_manager(h, nullptr, "vordant_remove_managers");
        reopened(h);
    }
    vordant_close(h);
    remove_tree(dir);
    return 0;
}
