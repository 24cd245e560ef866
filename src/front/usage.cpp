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

void print_usage(bool with_error_line)
{
    for (int i = M_BANNER_FIRST; i <= M_BANNER_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
    say(message[M_CARRIED], {carried_version(quildor), carried_version(pelldor)});
    if (with_error_line) say(error[E_NEED_SET_NAME]);
    for (int i = M_USAGE_FIRST; i <= M_USAGE_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
}

void print_help()
{
    print_usage(false);
    say("\n"
        "Long options, each first on the command line:\n"
        "  vordant --list SETFILE                every entry, and a check of its form\n"
        "  vordant --extract SETFILE [NAME ...]  its drivers as files NAME.DRV, here\n"
        "  vordant --add SETFILE DRIVER.DRV ...  driver files into it, in one go\n"
        "  vordant --delete SETFILE NAME ...     entries out of it, in one go\n"
        "  vordant --version                     the version, and the carried managers'\n"
        "  vordant --help                        this screen\n"
        "Manual: man vordant (Windows: README.TXT; MS-DOS: DOC\\VORDANT\\VORDANT.TXT).\n");
}

}  // namespace vordant
