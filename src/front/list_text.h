// The writer of vordant --list: the listing as text, an entry a line in fixed columns.
#pragma once

#include "front/listing.h"

namespace vordant {

// The header line, the column line, an entry a line in fixed columns, a line a finding, the
// uncovered bytes and the verdict.
class text_writer final : public listing_writer {
public:
    explicit text_writer(output& out) : out_(out) {}
    void head(std::string_view path, const directory_view& v) override;
    void entry(const shown_entry& s) override;
    void found(const finding_parts& parts) override;
    void end(std::int64_t uncovered, long findings) override;

private:
    output& out_;
};

}  // namespace vordant
