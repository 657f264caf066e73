#include <uikit/drawing/SurfacePNGEncoder.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <zlib.h>

namespace {

// Rows are compressed in strips of about this many bytes, each on its own
// stream, so that several cores share a picture. The strips depend on the
// picture alone, never on the machine, so the file is the same everywhere.
constexpr std::size_t kStripBytes = 256 * 1024;
// What deflate can look back on: each strip starts from the bytes before it.
constexpr std::size_t kWindowBytes = 32 * 1024;
constexpr unsigned kMostWorkers = 8;
constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kColourTypeRGB = 2;
constexpr unsigned char kColourTypeRGBA = 6;
constexpr unsigned char kRenderingIntentPerceptual = 0;

struct Picture {
    const unsigned char* data;
    int width;
    int height;
    int stride;
    bool opaque;

    std::size_t channels() const { return opaque ? 3 : 4; }
    // A row in the file: the filter byte (none), then the samples.
    std::size_t rowBytes() const { return 1 + static_cast<std::size_t>(width) * channels(); }
};

bool isOpaque(const unsigned char* data, int width, int height, int stride)
{
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xff)
                return false;
        }
    }
    return true;
}

// Rows [first, last) as the file holds them, from `out` on: premultiplied
// native-endian ARGB to straight R, G, B (and A), rounding as cairo's writer does.
void convertRows(const Picture& picture, int first, int last, unsigned char* out)
{
    for (int y = first; y < last; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(picture.data + static_cast<std::ptrdiff_t>(y) * picture.stride);
        *out++ = 0;  // no filter
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t alpha = pixel >> 24;
            std::uint32_t red = (pixel >> 16) & 0xff;
            std::uint32_t green = (pixel >> 8) & 0xff;
            std::uint32_t blue = pixel & 0xff;
            if (!picture.opaque) {
                if (alpha == 0) {
                    red = green = blue = 0;
                } else {
                    red = (red * 255 + alpha / 2) / alpha;
                    green = (green * 255 + alpha / 2) / alpha;
                    blue = (blue * 255 + alpha / 2) / alpha;
                }
            }
            *out++ = static_cast<unsigned char>(red);
            *out++ = static_cast<unsigned char>(green);
            *out++ = static_cast<unsigned char>(blue);
            if (!picture.opaque)
                *out++ = static_cast<unsigned char>(alpha);
        }
    }
}

// The zlib stream's two bytes: a 32 K window, the fastest level.
constexpr unsigned char kStreamHeader[] = {0x78, 0x01};
constexpr std::size_t kChecksumBytes = 4;

struct Strip {
    int firstRow = 0;
    int lastRow = 0;
    bool first = false;
    bool last = false;
    // The strip's part of the zlib stream; the first strip's begins with the
    // stream's header and the last leaves room for its checksum.
    std::unique_ptr<unsigned char[]> compressed;
    std::size_t compressedBytes = 0;
    uLong adler = 1;
    std::size_t rawBytes = 0;
    bool failed = false;
};

// One strip as raw deflate data that ends on a byte boundary (or, for the
// last strip, ends the stream), so that the strips follow one another as
// one stream. Buffers are left uninitialised: every byte is written before use.
void compressStrip(const Picture& picture, Strip& strip)
{
    // The rows before the strip, for deflate to refer back to.
    const std::size_t rowBytes = picture.rowBytes();
    const int windowRows = static_cast<int>((kWindowBytes + rowBytes - 1) / rowBytes);
    const int dictionaryFirst = std::max(0, strip.firstRow - windowRows);
    const std::size_t dictionaryBytes = static_cast<std::size_t>(strip.firstRow - dictionaryFirst) * rowBytes;
    strip.rawBytes = static_cast<std::size_t>(strip.lastRow - strip.firstRow) * rowBytes;
    std::unique_ptr<unsigned char[]> raw(new unsigned char[dictionaryBytes + strip.rawBytes]);
    convertRows(picture, dictionaryFirst, strip.lastRow, raw.get());
    const unsigned char* rows = raw.get() + dictionaryBytes;
    strip.adler = adler32(adler32(0, nullptr, 0), rows, static_cast<uInt>(strip.rawBytes));

    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        strip.failed = true;
        return;
    }
    if (dictionaryBytes > 0) {
        const std::size_t used = std::min(dictionaryBytes, kWindowBytes);
        deflateSetDictionary(&stream, rows - used, static_cast<uInt>(used));
    }
    const std::size_t before = strip.first ? sizeof kStreamHeader : 0;
    const std::size_t after = strip.last ? kChecksumBytes : 0;
    // The bound covers the flush's few bytes as well.
    const std::size_t room = deflateBound(&stream, static_cast<uLong>(strip.rawBytes)) + 16;
    strip.compressed.reset(new unsigned char[before + room + after]);
    std::memcpy(strip.compressed.get(), kStreamHeader, before);
    stream.next_in = const_cast<unsigned char*>(rows);
    stream.avail_in = static_cast<uInt>(strip.rawBytes);
    stream.next_out = strip.compressed.get() + before;
    stream.avail_out = static_cast<uInt>(room);
    const int result = deflate(&stream, strip.last ? Z_FINISH : Z_SYNC_FLUSH);
    strip.failed = strip.last ? result != Z_STREAM_END : result != Z_OK || stream.avail_in != 0;
    strip.compressedBytes = before + room - stream.avail_out;
    deflateEnd(&stream);
}

void appendBigEndian(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

void appendChunk(std::string& out, const char type[4], const unsigned char* data, std::size_t size)
{
    appendBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.append(type, 4);
    if (size > 0)
        out.append(reinterpret_cast<const char*>(data), size);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + typeAt), static_cast<uInt>(4 + size));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

std::vector<Strip> stripsOf(const Picture& picture)
{
    const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, kStripBytes / picture.rowBytes()));
    std::vector<Strip> strips;
    for (int first = 0; first < picture.height; first += rowsPerStrip) {
        Strip strip;
        strip.firstRow = first;
        strip.lastRow = std::min(picture.height, first + rowsPerStrip);
        strips.push_back(std::move(strip));
    }
    strips.front().first = true;
    strips.back().last = true;
    return strips;
}

void compressAll(const Picture& picture, std::vector<Strip>& strips)
{
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t index; (index = next.fetch_add(1)) < strips.size();)
            compressStrip(picture, strips[index]);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>({strips.size(), cores, kMostWorkers}) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the strips left are this thread's
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace

std::optional<std::string> SurfacePNGEncoder::encode(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data || width <= 0 || height <= 0)
        return std::nullopt;
    const Picture picture{data, width, height, stride, isOpaque(data, width, height, stride)};

    std::vector<Strip> strips = stripsOf(picture);
    compressAll(picture, strips);

    uLong adler = adler32(0, nullptr, 0);
    std::size_t compressedBytes = 0;
    for (const Strip& strip : strips) {
        if (strip.failed)
            return std::nullopt;
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.rawBytes));
        compressedBytes += strip.compressedBytes;
    }

    std::string bytes(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    bytes.reserve(compressedBytes + 128 + 12 * strips.size());
    unsigned char header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(height) >> (24 - 8 * i));
    }
    header[8] = 8;  // bits a sample
    header[9] = picture.opaque ? kColourTypeRGB : kColourTypeRGBA;
    appendChunk(bytes, "IHDR", header, sizeof header);
    // The file says its colours are sRGB, which is what cairo's writer leaves
    // readers to assume.
    appendChunk(bytes, "sRGB", &kRenderingIntentPerceptual, 1);

    // The zlib stream: its header, the strips, and the checksum of every row.
    Strip& last = strips.back();
    for (int shift = 24; shift >= 0; shift -= 8)
        last.compressed[last.compressedBytes++] = static_cast<unsigned char>(adler >> shift);
    for (const Strip& strip : strips)
        appendChunk(bytes, "IDAT", strip.compressed.get(), strip.compressedBytes);
    appendChunk(bytes, "IEND", nullptr, 0);
    return bytes;
}
