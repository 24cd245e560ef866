// Makes the two stand-in manager images that the program carries when the genuine ones are absent.
// Usage: make_images QUILDOR_OUT PELLDOR_OUT
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "images/driver_header.h"

namespace {

using vordant::DRIVER_HEADER;

struct image_fields {
    std::uint16_t drvsize;
    std::uint16_t init;
    const char* title;
    std::uint16_t signature;
    std::uint16_t version;
    std::size_t content_end;  // offset of the last byte of own content; zeros follow
    std::uint32_t seed;
};

std::vector<std::uint8_t> build(const image_fields& s)
{
    DRIVER_HEADER dh{};
    dh.drvsize = s.drvsize;
    dh.drvtype = 0x0011;
    dh.drvrev = 1;
    dh.init = s.init;
    std::memcpy(dh.class_.data(), "Dynamic", 7);
    dh.longname[0] = 0x04;
    dh.longname[1] = 0x00;
    std::memcpy(dh.longname.data() + 2, s.title, std::strlen(s.title));
    dh.quildor_signature = s.signature;
    dh.quildor_version = s.version;

    std::vector<std::uint8_t> image(s.drvsize, 0);
    std::memcpy(image.data(), &dh, sizeof dh);
    const std::string note = std::string("Stand-in image of VORDANT, not a working driver: ") + s.title;
    std::memcpy(image.data() + 64, note.data(), note.size());
    std::uint32_t x = s.seed;
    for (std::size_t i = 64 + note.size(); i <= s.content_end; ++i) {
        x = x * 1103515245u + 12345u;
        image[i] = static_cast<std::uint8_t>(x >> 16);
    }
    return image;
}

bool save(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_images QUILDOR_OUT PELLDOR_OUT\n");
        return 2;
    }
    // QUILDOR: 22090 bytes, own content up to offset 18456, the last 3633 bytes zero.
    const image_fields quildor{22090, 0x007C, "Add-in Manager Stub 1.20", 0x5364, 0x0120, 18456, 0x51u};
    // PELLDOR: 585 bytes, content to the end.
    const image_fields pelldor{585, 0x00E5, ".EXE loader 2.00", 0x4348, 0x0200, 584, 0x77u};
    if (!save(argv[1], build(quildor)) || !save(argv[2], build(pelldor))) {
        std::fprintf(stderr, "make_images: cannot write the images\n");
        return 1;
    }
    return 0;
}
