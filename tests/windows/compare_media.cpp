// windows_compare_media: compares what the Windows build produced under Wine with the Linux build.
//   compare_media image A.png B.png MAX_MEAN MAX_FAR_FRACTION
//       Same size required. Prints the mean absolute channel difference and the fraction of pixels
//       where some channel differs by more than 48; fails when either is above its limit.
//   compare_media audio RECORDED.raw REFERENCE.wav SKIP_SECONDS SECONDS MIN_CORRELATION
//       RECORDED is 16-bit little-endian stereo at 44,100 Hz (what parec writes). The stretch of
//       the reference from SKIP_SECONDS on, SECONDS long, is looked for in the recording; prints the
//       lag found and the correlation there, then realigns each quarter second within 5.8 ms of
//       the one before (listing the slips and the pieces below 0.999) and fails when that correlation is below MIN_CORRELATION.
//   compare_media sums FOLDER FRAMES
//       The checksums of a folder capture's frame_000000.png ... (decoded pixels, FRAMES of them)
//       and of its audio.wav's samples, in the lines of the encoder stand-in's record.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame_sum.h"

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool read_png(const char* path, Image* image) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        png_read_update_info(png, info);
        image->width = static_cast<int>(png_get_image_width(png, info));
        image->height = static_cast<int>(png_get_image_height(png, info));
        image->rgb.assign(static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 3, 0);
        std::vector<png_bytep> rows(static_cast<size_t>(image->height));
        for (int y = 0; y < image->height; ++y) rows[static_cast<size_t>(y)] = &image->rgb[static_cast<size_t>(y) * static_cast<size_t>(image->width) * 3];
        png_read_image(png, rows.data());
    } else {
        ok = false;
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return ok;
}

int compare_images(const char* a_path, const char* b_path, double max_mean, double max_far) {
    Image a, b;
    if (!read_png(a_path, &a) || !read_png(b_path, &b)) {
        std::fprintf(stderr, "cannot read %s or %s\n", a_path, b_path);
        return 1;
    }
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    double sum = 0;
    size_t far = 0;
    const size_t pixels = static_cast<size_t>(a.width) * static_cast<size_t>(a.height);
    for (size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int{a.rgb[i * 3 + c]} - int{b.rgb[i * 3 + c]});
            sum += d;
            if (d > worst) worst = d;
        }
        if (worst > 48) ++far;
    }
    const double mean = sum / static_cast<double>(pixels * 3);
    const double far_fraction = static_cast<double>(far) / static_cast<double>(pixels);
    std::printf("%dx%d: mean difference %.3f, pixels far apart %.5f\n", a.width, a.height, mean, far_fraction);
    return mean <= max_mean && far_fraction <= max_far ? 0 : 1;
}

// Mono samples (left + right) as floats.
bool read_raw(const char* path, std::vector<float>* out) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    int16_t frame[2];
    while (std::fread(frame, sizeof frame, 1, file) == 1) out->push_back(float(frame[0]) + float(frame[1]));
    std::fclose(file);
    return true;
}

bool read_wav(const char* path, std::vector<float>* out) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char riff[12];
    bool ok = std::fread(riff, 1, 12, file) == 12 && std::memcmp(riff, "RIFF", 4) == 0 && std::memcmp(riff + 8, "WAVE", 4) == 0;
    while (ok) {
        char id[4];
        uint32_t size = 0;
        if (std::fread(id, 1, 4, file) != 4 || std::fread(&size, 4, 1, file) != 1) {
            ok = false;
            break;
        }
        if (std::memcmp(id, "data", 4) == 0) {
            std::vector<int16_t> data(size / 2);
            ok = std::fread(data.data(), 2, data.size(), file) == data.size();
            for (size_t i = 0; i + 1 < data.size(); i += 2) out->push_back(float(data[i]) + float(data[i + 1]));
            break;
        }
        std::fseek(file, static_cast<long>(size + (size & 1)), SEEK_CUR);
    }
    std::fclose(file);
    return ok;
}

double correlation(const float* a, const float* b, size_t n) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < n; ++i) {
        sa += a[i], sb += b[i], saa += double(a[i]) * a[i], sbb += double(b[i]) * b[i], sab += double(a[i]) * b[i];
    }
    const double dn = static_cast<double>(n);
    const double cov = sab - sa * sb / dn, va = saa - sa * sa / dn, vb = sbb - sb * sb / dn;
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0.0;
}

// Envelope: mean absolute value over blocks of `block` samples.
std::vector<float> envelope(const std::vector<float>& x, size_t block) {
    std::vector<float> e(x.size() / block);
    for (size_t i = 0; i < e.size(); ++i) {
        double s = 0;
        for (size_t k = 0; k < block; ++k) s += std::fabs(x[i * block + k]);
        e[i] = static_cast<float>(s / static_cast<double>(block));
    }
    return e;
}

int compare_audio(const char* recorded_path, const char* reference_path, double skip, double seconds, double min_corr) {
    std::vector<float> recorded, reference;
    if (!read_raw(recorded_path, &recorded) || !read_wav(reference_path, &reference)) {
        std::fprintf(stderr, "cannot read %s or %s\n", recorded_path, reference_path);
        return 1;
    }
    const size_t rate = 44100, start = static_cast<size_t>(skip * rate), n = static_cast<size_t>(seconds * rate);
    if (reference.size() < start + n || recorded.size() < n) {
        std::fprintf(stderr, "too short: recorded %.2f s, reference %.2f s\n", double(recorded.size()) / rate,
                     double(reference.size()) / rate);
        return 1;
    }
    // Coarse: envelopes in blocks of 100 samples, every lag.
    const size_t block = 100;
    const std::vector<float> er = envelope(recorded, block);
    const std::vector<float> ef = envelope(reference, block);
    const size_t en = n / block, estart = start / block;
    double best = -2;
    size_t best_lag = 0;
    for (size_t lag = 0; lag + en <= er.size(); ++lag) {
        const double c = correlation(&er[lag], &ef[estart], en);
        if (c > best) best = c, best_lag = lag;
    }
    // Fine: every sample lag around the coarse one.
    const size_t centre = best_lag * block;
    const size_t from = centre > 2 * block ? centre - 2 * block : 0;
    double fine_best = -2;
    size_t fine_lag = from;
    for (size_t lag = from; lag <= centre + 2 * block && lag + n <= recorded.size(); ++lag) {
        const double c = correlation(&recorded[lag], &reference[start], n);
        if (c > fine_best) fine_best = c, fine_lag = lag;
    }
    std::printf("reference %.2f-%.2f s found at %.4f s of the recording: correlation %.5f (envelope %.4f)\n", skip,
                skip + seconds, double(fine_lag) / rate, fine_best, best);
    // Quarter second by quarter second: each aligned again within a few milliseconds of the one before,
    // so a playback path that slips a few samples now and then (a sound server catching up with
    // its clock) still shows whether what it played is the soundtrack. The slips are listed.
    const long slack = 256;  // 5.8 ms
    const size_t piece = rate / 4;
    long lag = static_cast<long>(fine_lag);
    double cov = 0, va = 0, vb = 0;
    std::printf("per quarter second:");
    for (size_t at = 0; at + piece <= n; at += piece) {
        long best_block_lag = lag;
        double best_block = -2;
        for (long l = lag - slack; l <= lag + slack; ++l) {
            if (l < 0 || static_cast<size_t>(l) + at + piece > recorded.size()) continue;
            const double c = correlation(&recorded[static_cast<size_t>(l) + at], &reference[start + at], piece);
            if (c > best_block) best_block = c, best_block_lag = l;
        }
        if (best_block_lag != lag) std::printf(" [slip %+ld at %.2f s]", best_block_lag - lag, skip + double(at) / rate);
        lag = best_block_lag;
        const float* a = &recorded[static_cast<size_t>(lag) + at];
        const float* b = &reference[start + at];
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        for (size_t i = 0; i < piece; ++i)
            sa += a[i], sb += b[i], saa += double(a[i]) * a[i], sbb += double(b[i]) * b[i], sab += double(a[i]) * b[i];
        const double dn = static_cast<double>(piece);
        cov += sab - sa * sb / dn, va += saa - sa * sa / dn, vb += sbb - sb * sb / dn;
        if (best_block < 0.999) std::printf(" %.3f at %.2f s", best_block, skip + double(at) / rate);
    }
    const double realigned = va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0.0;
    std::printf("\nre-aligned every quarter second: correlation %.5f\n", realigned);
    return realigned >= min_corr ? 0 : 1;
}

int print_sums(const std::string& folder, int frames) {
    for (int i = 0; i < frames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", i);
        Image image;
        if (!read_png((folder + name).c_str(), &image)) {
            std::fprintf(stderr, "cannot read %s%s\n", folder.c_str(), name);
            return 1;
        }
        std::printf("frame %016llx\n", static_cast<unsigned long long>(frame_sum(image.rgb.data(), image.rgb.size())));
    }
    std::FILE* file = std::fopen((folder + "/audio.wav").c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "cannot read %s/audio.wav\n", folder.c_str());
        return 1;
    }
    std::vector<uint8_t> wav;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) wav.insert(wav.end(), chunk, chunk + n);
    std::fclose(file);
    if (wav.size() < 44) return 1;
    std::printf("audio %zu %016llx\n", wav.size() - 44,
                static_cast<unsigned long long>(frame_sum(wav.data() + 44, wav.size() - 44)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "image") == 0)
        return compare_images(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
    if (argc == 7 && std::strcmp(argv[1], "audio") == 0)
        return compare_audio(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]));
    if (argc == 4 && std::strcmp(argv[1], "sums") == 0) return print_sums(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: compare_media image A.png B.png MAX_MEAN MAX_FAR_FRACTION\n"
                 "       compare_media audio RECORDED.raw REFERENCE.wav SKIP_SECONDS SECONDS MIN_CORRELATION\n"
                 "       compare_media sums FOLDER FRAMES\n");
    return 2;
}
