// The listing's output: its text gathered into pieces, each written at once.
#include "front/listing.h"

#include "host/process.h"

namespace vordant {

void output::put(std::string_view text)
{
    if (pending_.size() + text.size() > piece) flush();
    if (text.size() > piece)
        host::out(text);
    else
        pending_.append(text);
}

void output::flush()
{
    host::out(pending_);
    pending_.clear();
}

}  // namespace vordant
