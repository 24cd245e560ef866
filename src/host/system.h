// The system calls of one host, beneath the host layer's core (host/core.cpp): one
// implementation per host family, each holding only what that system does differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::sys {

// A system file handle, wide enough for every host's kind of handle.
using handle = std::intptr_t;

// Each open gives false when the file cannot be opened as the host layer's open promises.
bool open_read(const std::string& path, handle& h);
bool open_rw_create(const std::string& path, handle& h);
// One positioned transfer of at most n bytes: the count moved (0 at the end of the file), or -1.
std::int64_t read_at(handle h, void* buf, std::size_t n, std::int64_t pos);
std::int64_t write_at(handle h, const void* buf, std::size_t n, std::int64_t pos);
// The same for bytes of a far block (host/host.h), by the block's reference and an offset in it.
std::int64_t read_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n, std::int64_t pos);
std::int64_t write_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n, std::int64_t pos);
std::int64_t size(handle h);
bool sync(handle h);
void close(handle h);

bool remove(const std::string& path);
bool is_directory(const std::string& path);
bool is_readonly(const std::string& path);
void clear_readonly(const std::string& path);
void adopt_attributes(handle h, const std::string& like);
std::string link_dir(const std::string& path);
bool replace(const std::string& from, const std::string& to);
// Renames a file onto a name that no file has (false when one has); true when `path` names a file.
bool rename_new(const std::string& from, const std::string& to);
bool exists(const std::string& path);
// Makes the changes to the directory that holds `path` durable, as far as the host allows.
void commit_dir(const std::string& path);
// Makes the set file whole after an interrupted replacement (host/backup.h), where replacements
// go through a backup; elsewhere nothing.
void recover(const std::string& set, const std::string& temp);
bool lock_dir_of(const std::string& path);
void release_locks();
bool slash_is_root();

// Gives back a far block (host/host.h) by the reference that its allocation gave.
void free_far(std::uintptr_t base);

void arguments(int& argc, char**& argv);
void start();
void out(std::string_view text);
int read_key();
// Flushes standard output and ends the process with this status (0 to 255).
[[noreturn]] void terminate(int status);

}  // namespace host::sys
