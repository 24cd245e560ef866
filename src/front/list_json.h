// The writer of vordant --list --json: the listing as one JSON document.
#pragma once

#include "front/listing.h"

namespace vordant {

// The JSON document of --list --json.
class json_writer final : public listing_writer {
public:
    explicit json_writer(output& out) : out_(out) {}
    void head(std::string_view path, const directory_view& v) override;
    void entry(const shown_entry& s) override;
    void found(const finding_parts& parts) override;
    void end(std::int64_t uncovered, long findings) override;

private:
    // Ends the array of entries and begins that of the findings.
    void to_findings();
    // An item of the array: on a line of its own.
    line item();
    output& out_;
    bool first_ = true;      // no item of the array yet
    bool findings_ = false;  // the array of the findings begun
};

}  // namespace vordant
