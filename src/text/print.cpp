// Printing the rows of the text tables through the host layer's standard output.
#include "text/print.h"

#include "host/process.h"
#include "text/tables.h"

namespace vordant {

std::string fill(std::string_view format, const std::initializer_list<std::string_view>& args)
{
    std::string text;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Only "%s" is replaced: any other "%", and one at the very end, is copied as it stands.
        // An argument's own "%s" is not filled in, since only the format is scanned.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // Arguments beyond the last "%s" are dropped.
            if (next != args.end()) text += *next++;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

void say(std::string_view format, const std::initializer_list<std::string_view>& args)
{
    host::out(fill(format, args));
}

void run_rows::msg(int row, const std::initializer_list<std::string_view>& args) const
{
    // The row is not checked against the table: it must be 0 to 37.
    if (on_) say(message[static_cast<std::size_t>(row)], args);
}

void run_rows::err(int row, const std::initializer_list<std::string_view>& args) const
{
    // Here the row must be 0 to 16. These rows go to standard output too, through say().
    if (on_) say(error[static_cast<std::size_t>(row)], args);
}

}  // namespace vordant
