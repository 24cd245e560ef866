// The banner, the usage screen and the version line.
#include "front/runs.h"
#include "images/images.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

void print_banner()
{
    for (int i = M_BANNER_FIRST; i <= M_BANNER_LAST; ++i)
        msg(i);
}

namespace {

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

void print_usage()
{
    for (int i = M_BANNER_FIRST; i <= M_BANNER_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
    say(message[M_CARRIED], {carried_version(quildor), carried_version(pelldor)});
    say(error[E_NEED_SET_NAME]);
    for (int i = M_USAGE_FIRST; i <= M_USAGE_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
}

}  // namespace vordant
