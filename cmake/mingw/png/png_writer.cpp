/*
 * Writes a PNG whose image data is stored uncompressed, so no compressor is needed. png_write_info
 * puts out the signature and header chunk and works out the exact size of the image data;
 * deflate_stored relies on that size to cut the rows into blocks while it keeps the checksum. The
 * stream grows in memory until png_write_end, because a chunk's length comes before its data, and
 * then goes out as one IDAT chunk. Errors leave through longjmp to the caller's setjmp.
 */
#include "png.h"

#include <cstring>
#include <vector>

struct png_info_def {
    int unused = 0;
};

struct png_struct_def {
    std::jmp_buf jump;
    std::FILE* file = nullptr;
    uint32_t width = 0, height = 0;
    uint32_t channels = 3;
    uint32_t rows_written = 0;
    // The zlib stream of the image data, kept whole until the end (a frame is a few megabytes).
    std::vector<uint8_t> stream;
    uint32_t block_left = 0;  // bytes still to come in the open stored block
    uint32_t data_left = 0;   // bytes of filtered image data still to come
    // The two Adler-32 sums, which start at 1 and 0. They cover filter bytes and pixels but not
    // the block headers.
    uint32_t adler_a = 1, adler_b = 0;
};

namespace {

uint32_t crc_table[256];
bool crc_ready = false;

// Can be chained: the inversions at the end of one call and the start of the next cancel out, so a
// result passed as crc continues the sum. With length 0 it returns crc unchanged and never reads
// data.
uint32_t crc32(const uint8_t* data, size_t length, uint32_t crc = 0) {
    if (!crc_ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crc_table[n] = c;
        }
        crc_ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = crc_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

[[noreturn]] void fail(png_structp png) { std::longjmp(png->jump, 1); }

// The type must have four characters. The length field counts the data alone, while the CRC covers
// type and data. Null data is allowed with length 0, as for IEND.
void write_chunk(png_structp png, const char* type, const uint8_t* data, size_t length) {
    std::vector<uint8_t> head;
    put32(head, static_cast<uint32_t>(length));
    head.insert(head.end(), type, type + 4);
    uint32_t crc = crc32(head.data() + 4, 4);
    crc = crc32(data, length, crc);
    std::vector<uint8_t> tail;
    put32(tail, crc);
    if (std::fwrite(head.data(), 1, head.size(), png->file) != head.size() ||
        (length && std::fwrite(data, 1, length, png->file) != length) ||
        std::fwrite(tail.data(), 1, tail.size(), png->file) != tail.size())
        fail(png);
}

// Appends image bytes to the zlib stream in stored blocks of at most 65,535 bytes.
void deflate_stored(png_structp png, const uint8_t* data, uint32_t length) {
    while (length > 0) {
        if (png->block_left == 0) {
            // Sized by what is left of the whole image, not by this call, so a block can span many
            // rows. With 100,000 bytes left, a block of 65,535 is followed by a last one of
            // 34,465.
            const uint32_t block = png->data_left < 65535 ? png->data_left : 65535;
            const bool last = block == png->data_left;
            png->stream.push_back(last ? 1 : 0);
            // A stored block gives its length low byte first, then the same length with all bits
            // inverted.
            png->stream.push_back(static_cast<uint8_t>(block));
            png->stream.push_back(static_cast<uint8_t>(block >> 8));
            png->stream.push_back(static_cast<uint8_t>(~block));
            png->stream.push_back(static_cast<uint8_t>(~block >> 8));
            png->block_left = block;
        }
        const uint32_t n = length < png->block_left ? length : png->block_left;
        png->stream.insert(png->stream.end(), data, data + n);
        for (uint32_t i = 0; i < n; ++i) {
            png->adler_a = (png->adler_a + data[i]) % 65521;
            png->adler_b = (png->adler_b + png->adler_a) % 65521;
        }
        png->block_left -= n;
        png->data_left -= n;
        data += n;
        length -= n;
    }
}

}  // namespace

png_structp png_create_write_struct(png_const_charp, png_voidp, png_error_ptr, png_error_ptr) {
    return new png_struct_def;
}

png_infop png_create_info_struct(png_structp png) { return png ? new png_info_def : nullptr; }

std::jmp_buf& png_jmpbuf_of(png_structp png) { return png->jump; }

void png_init_io(png_structp png, std::FILE* file) { png->file = file; }

void png_set_IHDR(png_structp png, png_infop, png_uint_32 width, png_uint_32 height, int bit_depth, int color_type,
                  int interlace, int, int) {
    if (bit_depth != 8 || interlace != PNG_INTERLACE_NONE || width == 0 || height == 0 ||
        (color_type != PNG_COLOR_TYPE_RGB && color_type != PNG_COLOR_TYPE_RGBA))
        fail(png);
    png->width = width;
    png->height = height;
    png->channels = color_type == PNG_COLOR_TYPE_RGB ? 3 : 4;
}

void png_write_info(png_structp png, png_infop) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!png->file || std::fwrite(signature, 1, 8, png->file) != 8) fail(png);
    std::vector<uint8_t> header;
    put32(header, png->width);
    put32(header, png->height);
    header.push_back(8);
    header.push_back(png->channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA);
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    write_chunk(png, "IHDR", header.data(), header.size());
    // The added 1 is the filter byte before each row: 640 x 480 in RGB gives (1920 + 1) x 480 =
    // 922,080. The product is formed in 64 bits because data_left holds only 32.
    const uint64_t data = (uint64_t{png->width} * png->channels + 1) * png->height;
    if (data > 0xFFFFFFFFu) fail(png);
    png->data_left = static_cast<uint32_t>(data);
    png->stream.clear();
    png->stream.push_back(0x78);  // deflate, 32 KiB window
    png->stream.push_back(0x01);  // check bits; no dictionary
}

void png_write_row(png_structp png, png_bytep row) {
    // An extra row has to stop here: with data_left at 0, deflate_stored would open empty blocks
    // without end.
    if (png->rows_written >= png->height) fail(png);
    const uint8_t filter = 0;
    deflate_stored(png, &filter, 1);
    deflate_stored(png, row, png->width * png->channels);
    ++png->rows_written;
}

void png_write_end(png_structp png, png_infop) {
    // With rows missing, the last block would be shorter than its header says.
    if (png->rows_written != png->height) fail(png);
    put32(png->stream, (png->adler_b << 16) | png->adler_a);
    write_chunk(png, "IDAT", png->stream.data(), png->stream.size());
    write_chunk(png, "IEND", nullptr, 0);
}

// Works after success and after a jump alike. Both pointers are cleared, so a second call does
// nothing; the file stays open.
void png_destroy_write_struct(png_structpp png, png_infopp info) {
    if (info && *info) {
        delete *info;
        *info = nullptr;
    }
    if (png && *png) {
        delete *png;
        *png = nullptr;
    }
}
