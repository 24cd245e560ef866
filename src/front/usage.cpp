// The banner, the usage screen and the version line.
#include "front/usage.h"

#include "host/process.h"
#include "host/program_data.h"
#include "images/families.h"
#include "images/images.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

// The rows go through the run's own `said`, which prints them with /V; print_usage puts the same
// range out through say.
void print_banner(const run_rows& said)
{
    for (int i = M_BANNER_FIRST; i <= M_BANNER_LAST; ++i)
        said.msg(i);
}

namespace {

// Read from the image's own header, so the version shown follows the image that is carried.
std::string carried_version(const manager_family& f)
{
    return version_text(image_header(f.image).quildor_version);
}

}  // namespace

void print_version()
{
    say("vordant %s (QUILDOR.DRV %s, PELLDOR.DRV %s)\n",
        {PROGRAM_VERSION, carried_version(quildor), carried_version(pelldor)});
}

namespace {

// A text of the program data, shown whole.
template <std::size_t N>
void show(const char (&text)[N])
{
    // The array's last char, a literal's closing zero, is left out: char[6] gives 5 characters.
    std::string t(N - 1, '\0');
    // The text may lie in the program file and not in memory, so the host fetches it; when that
    // fails, nothing is shown.
    if (host::read_program_data(text, 0, t.data(), t.size())) host::out(t);
}

}  // namespace

void print_usage(bool with_error_line)
{
    for (int i = M_BANNER_FIRST; i <= M_BANNER_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
    say(message[M_CARRIED], {carried_version(quildor), carried_version(pelldor)});
    if (with_error_line) say(error[E_NEED_SET_NAME]);
    show(usage_rows);
}

void print_help()
{
    print_usage(false);
    show(long_options_help);
}

}  // namespace vordant
