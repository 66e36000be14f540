/*
 * Reads rendered frames back from OpenGL as RGB rows, top row first. Where pixel buffers are
 * available, two of them take turns, so that a frame can be started while the one before is still
 * being copied; otherwise each read goes straight into plain memory. The order is begin, then
 * starts and collects, then end, with all state in one static object. Frames are collected in the
 * order they were started.
 */
#include "app/capture/frame_readback.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr GLenum pixel_pack_buffer = 0x88EB;  // GL_PIXEL_PACK_BUFFER
constexpr GLenum stream_read = 0x88E1;        // GL_STREAM_READ
constexpr GLenum read_only = 0x88B8;          // GL_READ_ONLY

struct BufferCalls {
    void (*gen_buffers)(GLsizei, GLuint*) = nullptr;
    void (*delete_buffers)(GLsizei, const GLuint*) = nullptr;
    void (*bind_buffer)(GLenum, GLuint) = nullptr;
    void (*buffer_data)(GLenum, std::ptrdiff_t, const void*, GLenum) = nullptr;
    void* (*map_buffer)(GLenum, GLenum) = nullptr;
    GLboolean (*unmap_buffer)(GLenum) = nullptr;
};

// Also the number of frames that may be under way at once.
constexpr int buffer_count = 2;

struct Readback {
    BufferCalls gl;
    bool use_buffers = false;
    int width = 0, height = 0;
    size_t row = 0;
    GLuint buffers[buffer_count] = {};
    // Both counters only go up, and their remainder by buffer_count picks the buffer: frames 0, 1
    // and 2 use buffers 0, 1 and 0.
    int next_start = 0;  // frames started, in order
    int next_collect = 0;
    std::vector<uint8_t> plain;  // the plain read's memory
};
Readback rb;

template <typename F>
void fetch(F& to, const char* name) {
    to = reinterpret_cast<F>(platform::backend().get_proc_address(name));
}

// Pixel-buffer objects are core from GL 2.1 and the ARB extension before it; the entry-point query
// answers for names that do not exist, so the version or the extension decides.
bool has_pixel_buffers() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    int major = 0, minor = 0;
    // Reads one digit on each side of the point: "2.1" gives 2 and 1. Without a version string
    // both stay 0, and only the extension can decide.
    if (version) {
        major = version[0] - '0';
        minor = version[1] == '.' ? version[2] - '0' : 0;
    }
    const bool core = major > 2 || (major == 2 && minor >= 1);
    const bool extension = extensions && std::string_view(extensions).find("GL_ARB_pixel_buffer_object") != std::string_view::npos;
    return core || extension;
}

// The bottom-up rows of a read, turned top row first.
void copy_flipped(const uint8_t* bottom_up, uint8_t* rgb) {
    // OpenGL delivers the bottom row first: with 3 rows, output row 0 comes from input row 2.
    for (int y = 0; y < rb.height; ++y)
        std::copy_n(bottom_up + rb.row * static_cast<size_t>(rb.height - 1 - y), rb.row, rgb + rb.row * static_cast<size_t>(y));
}

}  // namespace

bool frame_readback_begin(int width, int height) {
    // Clears everything, buffer names included, so an earlier begin needs its frame_readback_end
    // first.
    rb = Readback{};
    rb.width = width;
    rb.height = height;
    rb.row = static_cast<size_t>(width) * 3;
    const size_t bytes = rb.row * static_cast<size_t>(height);
    if (has_pixel_buffers()) {
        fetch(rb.gl.gen_buffers, "glGenBuffers");
        fetch(rb.gl.delete_buffers, "glDeleteBuffers");
        fetch(rb.gl.bind_buffer, "glBindBuffer");
        fetch(rb.gl.buffer_data, "glBufferData");
        fetch(rb.gl.map_buffer, "glMapBuffer");
        fetch(rb.gl.unmap_buffer, "glUnmapBuffer");
        // All six calls are needed; if one was not found, the plain read is used.
        rb.use_buffers = rb.gl.gen_buffers && rb.gl.delete_buffers && rb.gl.bind_buffer && rb.gl.buffer_data &&
                         rb.gl.map_buffer && rb.gl.unmap_buffer;
    }
    if (rb.use_buffers) {
        rb.gl.gen_buffers(buffer_count, rb.buffers);
        for (GLuint buffer : rb.buffers) {
            rb.gl.bind_buffer(pixel_pack_buffer, buffer);
            // Null data reserves the memory without filling it.
            rb.gl.buffer_data(pixel_pack_buffer, static_cast<std::ptrdiff_t>(bytes), nullptr, stream_read);
        }
        // Unbound so that other reads go to ordinary memory again and not into this buffer.
        rb.gl.bind_buffer(pixel_pack_buffer, 0);
        // If the buffers could not be set up they are given back, and the plain path below takes
        // over.
        if (glGetError() != GL_NO_ERROR) {
            rb.gl.delete_buffers(buffer_count, rb.buffers);
            rb.use_buffers = false;
        }
    }
    if (!rb.use_buffers) rb.plain.resize(bytes);
    return true;
}

void frame_readback_start() {
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, as rb.row assumes: a width of 5 takes 15 bytes, where the
    // default alignment of 4 would make it 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (rb.use_buffers) {
        rb.gl.bind_buffer(pixel_pack_buffer, rb.buffers[rb.next_start % buffer_count]);
        // With a pack buffer bound, the last argument is an offset into it, so null means its
        // start; the call need not wait for the pixels.
        glReadPixels(0, 0, rb.width, rb.height, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        rb.gl.bind_buffer(pixel_pack_buffer, 0);
    } else {
        glReadPixels(0, 0, rb.width, rb.height, GL_RGB, GL_UNSIGNED_BYTE, rb.plain.data());
    }
    ++rb.next_start;
}

int frame_readback_pending() { return rb.next_start - rb.next_collect; }

// The caller has to keep the pending count within this depth. A start does not check it, and one
// too many would overwrite the oldest frame not yet collected.
int frame_readback_depth() { return rb.use_buffers ? buffer_count : 1; }

bool frame_readback_collect(uint8_t* rgb) {
    if (frame_readback_pending() <= 0) return false;
    if (rb.use_buffers) {
        rb.gl.bind_buffer(pixel_pack_buffer, rb.buffers[rb.next_collect % buffer_count]);
        // Mapping waits until the read into this buffer is done, so the wait falls here rather
        // than in the start.
        const void* mapped = rb.gl.map_buffer(pixel_pack_buffer, read_only);
        if (mapped) copy_flipped(static_cast<const uint8_t*>(mapped), rgb);
        rb.gl.unmap_buffer(pixel_pack_buffer);
        rb.gl.bind_buffer(pixel_pack_buffer, 0);
        // Advanced even when mapping failed, so that the next collect moves on to the following
        // frame.
        ++rb.next_collect;
        return mapped != nullptr;
    }
    copy_flipped(rb.plain.data(), rgb);
    ++rb.next_collect;
    return true;
}

void frame_readback_end() {
    // Deleting the buffers needs the GL context they were made in to be still current.
    if (rb.use_buffers) rb.gl.delete_buffers(buffer_count, rb.buffers);
    rb = Readback{};
}
