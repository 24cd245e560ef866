// The banner and the usage screen.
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

std::string carried_version(const std::uint8_t* image)
{
    return version_text(image_header(image).quildor_version);
}

}  // namespace

void print_version()
{
    say("vordant %s (QUILDOR.DRV %s, PELLDOR.DRV %s)\n",
        {PROGRAM_VERSION, carried_version(quil.data()), carried_version(exe.data())});
}

void print_usage()
{
    for (int i = M_BANNER_FIRST; i <= M_BANNER_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
    say(message[M_CARRIED], {carried_version(quil.data()), carried_version(exe.data())});
    say(error[E_NEED_SET_NAME]);
    for (int i = M_USAGE_FIRST; i <= M_USAGE_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
}

}  // namespace vordant
