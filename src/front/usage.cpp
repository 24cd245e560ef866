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

void print_usage()
{
    for (int i = M_BANNER_FIRST; i <= M_BANNER_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
    const std::string q = version_text(image_header(quil.data()).quildor_version);
    const std::string p = version_text(image_header(exe.data()).quildor_version);
    say(message[M_CARRIED], {q, p});
    say(error[E_NEED_SET_NAME]);
    for (int i = M_USAGE_FIRST; i <= M_USAGE_LAST; ++i)
        say(message[static_cast<std::size_t>(i)]);
}

}  // namespace vordant
