/*
 * Builds the header expected of an image without content, and cuts the channel streams out of an
 * image by its address table at offset 16. Actual and expected channels both end up in the form
 * to_hex gives, so they compare as text.
 */
#include "support/fm_channels.h"

Bytes empty_header()
{
    Bytes header = from_hex("52 5A 4B 4D 18 1C 00 10 01"   // "RZKM" and the fixed bytes
                            "00 80 10 07 FF FF FF");       // PCM count, 0x80, title offset 1808
    // With the 16 bytes above this makes 16 + 2047 = 2063.
    header.insert(header.end(), 256 + 256 + 1280 + 255, 0xFF);   // tables and title, unused
    return header;
}

std::vector<Bytes> channels_of(const Bytes& image)
{
    std::vector<std::size_t> starts;
    // At most 128 entries of two bytes, offsets 16 to 271; FF FF ends the table early.
    for (std::size_t entry = 16; entry + 1 < 272 && entry + 1 < image.size(); entry += 2) {
        if (image[entry] == 0xFF && image[entry + 1] == 0xFF)
            break;
        // Entries are low byte first and count units of 16 bytes: 81 00 means 0x81 * 16 = 2064.
        starts.push_back((static_cast<std::size_t>(image[entry + 1]) * 256 + image[entry]) * 16);
    }
    std::vector<Bytes> channels;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t begin = starts[k];
        std::size_t end = k + 1 < starts.size() ? starts[k + 1] : image.size();
        // The empty entry keeps later channels at their table index.
        if (begin > image.size() || end < begin) {
            channels.push_back({});
            continue;
        }
        Bytes bytes(image.begin() + static_cast<long>(begin), image.begin() + static_cast<long>(end));
        // Every stream ends with FF FF, so only padding is removed here.
        while (!bytes.empty() && bytes.back() == 0x00)
            bytes.pop_back();
        channels.push_back(bytes);
    }
    return channels;
}

std::vector<std::string> channels_hex(const Bytes& image)
{
    std::vector<std::string> out;
    for (const Bytes& channel : channels_of(image))
        out.push_back(to_hex(channel));
    return out;
}

std::vector<std::string> hex_list(const std::vector<std::string>& hex)
{
    std::vector<std::string> out;
    for (const std::string& h : hex)
        out.push_back(to_hex(from_hex(h)));
    return out;
}
