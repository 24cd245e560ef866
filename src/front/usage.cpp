// The banner and the usage screen.
#include "front/runs.h"
#include "images/images.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

void print_banner()
{
    for (int i = 0; i <= 2; ++i)
        msg(i);
}

void print_usage()
{
    for (int i = 0; i <= 2; ++i)
        say(message[static_cast<std::size_t>(i)]);
    const std::string q = version_text(image_header(quil.data()).quildor_version);
    const std::string p = version_text(image_header(exe.data()).quildor_version);
    say(message[3], {q, p});
    say(error[16]);
    for (int i = 4; i < 19; ++i)
        say(message[static_cast<std::size_t>(i)]);
}

}  // namespace vordant
