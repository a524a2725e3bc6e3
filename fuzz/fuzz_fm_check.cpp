// rzkdump's reading side on arbitrary .fm bytes: the check, and the listing,
// which walks and plays every channel. A file it cannot read is reported with
// FmError; anything else must come back as problems found, never as a crash,
// a hang or a stray access.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rzk/fm_check.h"
#include "rzk/fm_image.h"
#include "rzk/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FmBytes file(data, data + size);
    try {
        check_fm(file);
    } catch (const FmError&) {
    }
    try {
        list_fm(file, "fuzz.fm");
    } catch (const FmError&) {
    }
    return 0;
}
