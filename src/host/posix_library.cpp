// What the library needs of the host (host/library.h), on POSIX hosts.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/library.h"

namespace host {

namespace {

reason from_errno() { return {reason::kind::system, static_cast<std::uint32_t>(errno)}; }

pthread_mutex_t turn = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

library_turn::library_turn() { pthread_mutex_lock(&turn); }
library_turn::~library_turn() { pthread_mutex_unlock(&turn); }

std::string make_scratch_directory(reason& why)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    dir += "/vordant-XXXXXX";
    if (!mkdtemp(dir.data())) {
        why = from_errno();
        return {};
    }
    return dir;
}

bool write_new_file(const std::string& path, const void* data, std::size_t n, reason& why)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = from_errno();
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            why = w < 0 ? from_errno() : reason{reason::kind::disk_full, 0};
            close(fd);
            unlink(path.c_str());
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    if (close(fd) != 0) {
        why = from_errno();
        unlink(path.c_str());
        return false;
    }
    return true;
}

void remove_scratch_directory(const std::string& dir)
{
    if (dir.empty()) return;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

}  // namespace host
