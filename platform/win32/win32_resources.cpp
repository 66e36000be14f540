// The executable's own resources: the "SHADER" texts (stored without a terminating NUL; their size
// is the text's length) and the atlas, bitmap resource 259, loaded as a device-independent section
// so its pixels are the stored rows, bottom row first, three bytes each in blue, green, red order.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

// Loaded bitmaps live as long as the process: the production uploads the atlas once.
struct LoadedBitmap {
    int id = 0;
    HBITMAP bitmap = nullptr;
    const void* bits = nullptr;
    uint32_t size = 0;
};
LoadedBitmap bitmaps[4];

const void* load_bitmap(int id, uint32_t* size) {
    for (const LoadedBitmap& loaded : bitmaps)
        if (loaded.bitmap && loaded.id == id) {
            *size = loaded.size;
            return loaded.bits;
        }
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!image) return nullptr;
    HBITMAP bitmap = static_cast<HBITMAP>(image);
    DIBSECTION section;
    if (GetObjectA(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) {
        DeleteObject(bitmap);
        return nullptr;
    }
    const BITMAP& bm = section.dsBm;
    const uint32_t bytes = static_cast<uint32_t>(bm.bmWidthBytes) * static_cast<uint32_t>(bm.bmHeight);
    for (LoadedBitmap& slot : bitmaps)
        if (!slot.bitmap) {
            slot = LoadedBitmap{id, bitmap, bm.bmBits, bytes};
            *size = bytes;
            return bm.bmBits;
        }
    DeleteObject(bitmap);
    return nullptr;
}

}  // namespace

const void* load_resource(const char* type, int id, uint32_t* size) {
    uint32_t ignored = 0;
    if (!size) size = &ignored;
    *size = 0;
    if (!type) return nullptr;
    if (std::strcmp(type, "BITMAP") == 0) return load_bitmap(id, size);
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return nullptr;
    *size = static_cast<uint32_t>(SizeofResource(module, found));
    return data;
}

}  // namespace platform
