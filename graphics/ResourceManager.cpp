// Contents:
//   start-up and shutdown     the process-wide manager
//   texture table             creation, lookup, references, eviction and restoration
//   renderer                  quads, viewport, frame operations, device loss

#include "graphics/ResourceManager.h"

#include "graphics/ImageDecoder.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

// Null until Startup succeeds and again after Shutdown; the same object is also the paint device
// and the frame device.
IMResourceManager* resourceManager = nullptr;

namespace {

// A texture side is the image side rounded up to a power of two.
int PowerOfTwoAtLeast(int value)
{
    // Doubles from 1 until the value is reached: 300 gives 512 and 256 gives 256, while values of
    // 1 or less give 1. StoredSide(300) is then min(512, 304) = 304, and StoredSide(5) is min(8,
    // 16) = 8.
    int size = 1;
    while (size < value)
        size *= 2;
    return size;
}

// Texels actually stored for an image side: the image side, widened to a multiple of 16 (the
// video converter writes whole blocks of 16) but never past the power of two. The power-of-two
// size stays what the slot reports; only its drawn part takes memory.
int StoredSide(int value) { return std::min(PowerOfTwoAtLeast(value), (value + 15) / 16 * 16); }

// Every texture path checks this before anything is created, so later products such as width * 4
// cannot overflow an int.
bool IsUsableSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

// The whole name as an unsigned 32-bit decimal number (leading zeros allowed, nothing else).
std::optional<uint32_t> ParseResourceNumber(const std::wstring& name)
{
    // An empty name is not a number. Checking after each digit keeps the running value at most
    // 0xFFFFFFFF before the next * 10 + 9, so the 64-bit value never overflows: "00042" gives 42,
    // and "4294967296" is refused at its last digit.
    if (name.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : name) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + uint64_t(c - L'0');
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return uint32_t(value);
}

// Largest picture file read from disk.
constexpr std::streamoff kMaxPictureFileBytes = 256ll * 1024 * 1024;

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::wstring& path)
{
    // Opening at the end makes tellg the file size. A failed tellg (-1) or an oversized file is
    // refused, and an empty file yields an empty vector without a read.
    std::ifstream in(WideToUtf8(path), std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxPictureFileBytes)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

} // namespace

const uint8_t* TextureSlot::Resident(int& pitch) const
{
    // The pitch is zeroed first, so callers see 0 whenever there is no texture object.
    pitch = 0;
    return textureObject ? textureObject->Resident(pitch) : nullptr;
}

bool TextureSlot::HasPixels() const
{
    int pitch = 0;
    return !copy.empty() || Resident(pitch) != nullptr;
}

// Returns the copy when one exists. Otherwise it frames the resident texels in a power-of-two
// block: for a 300 by 200 image (slot 512 by 256) with a 304 by 200 texture object, each of the
// 512 * 4 byte rows gets 304 * 4 bytes for rows 0 to 199, and the rest stays zero.
std::vector<uint8_t> TextureSlot::Texels() const
{
    if (!copy.empty())
        return copy;
    std::vector<uint8_t> texels;
    int pitch = 0;
    const uint8_t* resident = Resident(pitch);
    if (!resident)
        return texels;
    // Texels beyond the stored part of the texture are transparent black.
    const size_t rowBytes = size_t(textureWidth) * 4;
    texels.resize(rowBytes * size_t(textureHeight));
    const size_t storedBytes = std::min(rowBytes, size_t(textureObject->Width()) * 4);
    const int storedRows = std::min(textureHeight, textureObject->Height());
    for (int y = 0; y < storedRows; ++y)
        std::memcpy(texels.data() + rowBytes * size_t(y), resident + size_t(pitch) * size_t(y), storedBytes);
    return texels;
}

// Byte 3 of each texel is alpha in the B, G, R, A order. Points outside the power-of-two texture,
// or outside the stored part of a resident texture, read as transparent.
uint8_t TextureSlot::TexelAlpha(int x, int y) const
{
    if (x < 0 || y < 0 || x >= textureWidth || y >= textureHeight)
        return 0;
    if (!copy.empty())
        return copy[(size_t(textureWidth) * size_t(y) + size_t(x)) * 4 + 3];
    int pitch = 0;
    const uint8_t* resident = Resident(pitch);
    if (!resident || x >= textureObject->Width() || y >= textureObject->Height())
        return 0;
    return resident[size_t(pitch) * size_t(y) + size_t(x) * 4 + 3];
}

uint8_t TextureSlot::AlphaAt(int x, int y) const
{
    // Limits hit tests to the image part of the texture, so the padding up to the power of two
    // never counts as opaque.
    if (x < imageRect.left || y < imageRect.top || x >= imageRect.right || y >= imageRect.bottom)
        return 0;
    return TexelAlpha(x, y);
}

// ---- Start-up and shutdown -----------------------------------------------------------------

void IMResourceManager::Startup(IMDisplay* window, bool windowed)
{
    if (resourceManager) {
        DebugOutput(std::string_view("resource manager started twice; keeping the first"));
        return;
    }
    // If the constructor throws, resourceManager stays null and the paint device is left
    // unchanged.
    resourceManager = new IMResourceManager(window, windowed);
    SetPaintDevice(resourceManager);
}

void IMResourceManager::Shutdown()
{
    if (!resourceManager)
        return;
    // The frame-rate line is logged while the manager still exists.
    DebugOutput(resourceManager->FrameRateLine());
    // Another device set in the meantime is left in place.
    if (GetPaintDevice() == resourceManager)
        SetPaintDevice(nullptr);
    delete resourceManager;
    resourceManager = nullptr;
}

IMFrameDevice* StartFrameDevice(IMDisplay* display, bool windowed)
{
    // After a second start this returns the first manager, since Startup keeps it.
    IMResourceManager::Startup(display, windowed);
    return resourceManager;
}

void StopFrameDevice() { IMResourceManager::Shutdown(); }

IMResourceManager::IMResourceManager(IMDisplay* display, bool isWindowed)
    : window(display)
    , windowed(isWindowed)
{
    // A manager is never built without a display; Startup lets the exception through.
    if (!window)
        throw std::runtime_error("Не могу создать устройство Direct3D");
    startTime = GetClock().Milliseconds();
    backBufferWidth = window->CanvasWidth();
    backBufferHeight = window->CanvasHeight();
}

IMResourceManager::~IMResourceManager() = default;

std::wstring IMResourceManager::FrameRateLine() const
{
    // Less than a millisecond since start-up counts as one, so the rate is always defined.
    uint64_t elapsed = uint32_t(GetClock().Milliseconds() - startTime);
    if (elapsed == 0)
        elapsed = 1;
    // The 32-bit difference keeps the elapsed time right across one wrap of the clock; 600 frames
    // over 10000 ms give a rate of 60.
    uint64_t rate = uint64_t(frameCount) * 1000 / elapsed;
    return L"FPS: " + std::to_wstring(rate) + L"\n";
}

// ---- Texture table -------------------------------------------------------------------------

TextureSlot* IMResourceManager::LiveSlot(int index)
{
    // Null for indices out of range and for released slots, whose pointers were reset; slotCount
    // itself is the 'no texture' index every creator returns.
    if (index < 0 || index >= slotCount)
        return nullptr;
    return slots[size_t(index)].get();
}

const TextureSlot* IMResourceManager::Slot(int index) const
{
    if (index < 0 || index >= slotCount)
        return nullptr;
    return slots[size_t(index)].get();
}

// The 'not found' answer is slotCount, which LiveSlot and Slot reject, so it can be passed on
// unchecked.
int IMResourceManager::FindTexture(const std::wstring& name) const
{
    auto found = slotIndex.find(name);
    return found == slotIndex.end() ? slotCount : found->second;
}

int IMResourceManager::AddTextureRef(int index)
{
    TextureSlot* slot = LiveSlot(index);
    // The reference is counted even if the restore fails; DrawQuad tries to restore again.
    if (!slot)
        return slotCount;
    // A picture kept compressed is decoded again for its new holder.
    if (!slot->textureObject)
        RestoreTexture(index);
    ++slot->refCount;
    return index;
}

void IMResourceManager::KeepCompressedWhileUnheld(int index, std::span<const uint8_t> picture)
{
    TextureSlot* slot = LiveSlot(index);
    // A bad index or an empty picture leaves the slot as it was.
    if (!slot || picture.empty())
        return;
    slot->compressed = picture;
}

void IMResourceManager::DropUnheldPictures()
{
    // A count of 1 marks a slot with no holder besides its first reference; such slots give up
    // their texels, and AddTextureRef, RestoreTexture or DrawQuad decode them again later.
    for (const std::unique_ptr<TextureSlot>& slot : slots)
        if (slot && slot->refCount == 1 && !slot->compressed.empty())
            DropTexels(*slot);
}

void IMResourceManager::DropTexels(TextureSlot& slot)
{
    slot.textureObject.reset();
    // Swapping with an empty vector frees the copy's storage, which clear would keep.
    std::vector<uint8_t>().swap(slot.copy);
}

void IMResourceManager::ReleaseTexture(int index)
{
    TextureSlot* slot = LiveSlot(index);
    if (!slot)
        return;
    // Down to one holder, a slot that can be decoded again gives up its texels at once. At zero
    // the slot is destroyed, its name becomes free, and its index is queued for AddSlot; the table
    // never shrinks.
    if (--slot->refCount > 0) {
        if (slot->refCount == 1 && !slot->compressed.empty())
            DropTexels(*slot);
        return;
    }
    slotIndex.erase(slot->name);
    slots[size_t(index)].reset();
    freeSlots.push_back(index);
}

void IMResourceManager::ReleaseTexture(const std::wstring& name) { ReleaseTexture(FindTexture(name)); }

std::unique_ptr<IMTexture> IMResourceManager::CreateTextureObject(
    int width, int height, TextureFormat format)
{
    bool outOfMemory = false;
    // Only the width is widened by StoredSide. A null texture caused by anything other than memory
    // is returned as it is; running out of memory becomes an exception for CreateTextureEvicting.
    auto texture = window->CreateTexture(StoredSide(width), height, format, outOfMemory);
    if (!texture && outOfMemory)
        throw TextureOutOfMemory();
    return texture;
}

bool IMResourceManager::EvictOneExcept(const std::wstring& name)
{
    // Evicts the first slot in index order that still has a texture object and is not `name`. Each
    // call removes one texture object, so the loop in CreateTextureEvicting ends.
    for (int index = 0; index < slotCount; ++index) {
        TextureSlot* slot = slots[size_t(index)].get();
        if (slot && slot->textureObject && slot->name != name) {
            EvictTexture(index);
            return true;
        }
    }
    return false;
}

std::unique_ptr<IMTexture> IMResourceManager::CreateTextureEvicting(
    int width, int height, TextureFormat format, const std::wstring& name)
{
    // Memory pressure: give up other textures one at a time (they come back from their pixel
    // copies when next drawn) until the new one fits or nothing is left to give up.
    for (;;) {
        try {
            return CreateTextureObject(width, height, format);
        } catch (const TextureOutOfMemory&) {
            if (!EvictOneExcept(name)) {
                DebugOutput(L"out of texture memory for \"" + name + L"\"");
                return nullptr;
            }
        }
    }
}

int IMResourceManager::FinishCreation(const std::wstring& name, int width, int height,
    TextureFormat format, const std::vector<uint8_t>& texels)
{
    // The texels are read as tightly packed rows of width * 4 bytes and copied row by row into the
    // texture's pitch. Empty texels leave the new texture unwritten, and a failed lock discards
    // it.
    if (!IsUsableSize(width, height))
        return slotCount;
    std::unique_ptr<IMTexture> texture = CreateTextureEvicting(width, height, format, name);
    if (!texture)
        return slotCount;
    if (!texels.empty()) {
        int pitch = 0;
        uint8_t* target = texture->Lock(pitch);
        if (!target)
            return slotCount;
        for (int y = 0; y < height; ++y)
            std::memcpy(target + size_t(y) * size_t(pitch), texels.data() + size_t(y) * size_t(width) * 4,
                size_t(width) * 4);
        texture->Unlock();
    }
    return AddSlot(name, width, height, format, std::move(texture));
}

int IMResourceManager::AddSlot(const std::wstring& name, int width, int height, TextureFormat format,
    std::unique_ptr<IMTexture> texture)
{
    int index = 0;
    // The most recently freed index is reused first; otherwise the table grows by one.
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = slotCount++;
        slots.emplace_back();
    }
    auto slot = std::make_unique<TextureSlot>();
    // A 300 by 200 image gets imageRect (0, 0, 300, 200) and reports a 512 by 256 texture.
    slot->imageRect = RECT { 0, 0, width, height };
    slot->textureWidth = PowerOfTwoAtLeast(width);
    slot->textureHeight = PowerOfTwoAtLeast(height);
    slot->format = format;
    slot->name = name;
    slot->refCount = 1;
    slot->textureObject = std::move(texture);
    slots[size_t(index)] = std::move(slot);
    // Each caller checks FindTexture first, so one name maps to one slot.
    slotIndex[name] = index;
    // Textures not in ordinary memory get their pixel copy here, which eviction and hit tests
    // depend on.
    SnapshotTexture(index);
    return index;
}

std::unique_ptr<IMTexture> IMResourceManager::DecodeIntoTexture(
    const std::wstring& name, std::span<const uint8_t> data, int& width, int& height)
{
    // The picture is decoded straight into the texture's texels: no second copy of it.
    std::unique_ptr<IMTexture> texture;
    bool locked = false;
    // The target may be asked again when a damaged PNG is retried as JPEG. Any earlier lock is
    // released first. The texture is kept only if the size is unchanged, and width and height
    // change only once a new texture exists, so the caller's sizes always describe the returned
    // texture.
    const bool decoded = DecodeImageInto(data, [&](int w, int h, size_t& pitch) -> uint8_t* {
        if (locked) {
            texture->Unlock();
            locked = false;
        }
        if (!IsUsableSize(w, h))
            return nullptr;
        if (!texture || w != width || h != height) {
            texture.reset();
            texture = CreateTextureEvicting(w, h, TextureFormat::ARGB, name);
            if (!texture)
                return nullptr;
            width = w;
            height = h;
        }
        int rowBytes = 0;
        uint8_t* first = texture->Lock(rowBytes);
        locked = first != nullptr;
        // A failed lock returns null, which refuses the picture; a negative pitch is reported as
        // 0.
        pitch = size_t(std::max(rowBytes, 0));
        return first;
    });
    if (locked)
        texture->Unlock();
    // A failed decode may have written part of the texture, so the texture is dropped.
    if (!decoded)
        texture.reset();
    return texture;
}

int IMResourceManager::DecodeAndCreate(const std::wstring& name, std::span<const uint8_t> data)
{
    int width = 0;
    int height = 0;
    std::unique_ptr<IMTexture> texture = DecodeIntoTexture(name, data, width, height);
    if (!texture) {
        DebugOutput(L"picture \"" + name + L"\" cannot be decoded");
        return slotCount;
    }
    return AddSlot(name, width, height, TextureFormat::ARGB, std::move(texture));
}

int IMResourceManager::RegisterDecodedTexture(const std::wstring& name, const DecodedImage& image)
{
    // An existing name only gains a reference; the image passed in is ignored.
    int existing = FindTexture(name);
    if (existing != slotCount)
        return AddTextureRef(existing);
    return FinishCreation(name, image.width, image.height, TextureFormat::ARGB, image.bgra);
}

int IMResourceManager::RegisterTexture(const std::wstring& name, std::span<const uint8_t> data)
{
    int existing = FindTexture(name);
    if (existing != slotCount)
        return AddTextureRef(existing);
    return DecodeAndCreate(name, data);
}

int IMResourceManager::AcquireTexture(const std::wstring& name)
{
    int existing = FindTexture(name);
    if (existing != slotCount)
        return AddTextureRef(existing);

    // A name made only of digits is a numbered resource, and only its low 16 bits are used:
    // "65537" looks up resource 1. Any other name is read as a file path.
    if (std::optional<uint32_t> number = ParseResourceNumber(name)) {
        auto id = uint16_t(*number & 0xFFFF);
        std::span<const uint8_t> data = FindNumberedResource(id);
        if (data.empty()) {
            DebugOutput(L"no picture resource " + std::to_wstring(id));
            return slotCount;
        }
        return DecodeAndCreate(name, data);
    }
    std::optional<std::vector<uint8_t>> file = ReadWholeFile(name);
    if (!file) {
        DebugOutput(L"picture file \"" + name + L"\" cannot be read");
        return slotCount;
    }
    return DecodeAndCreate(name, *file);
}

int IMResourceManager::CreateBlankTexture(
    const std::wstring& name, int width, int height, TextureFormat format)
{
    int existing = FindTexture(name);
    if (existing != slotCount)
        return AddTextureRef(existing);
    return FinishCreation(name, width, height, format, {});
}

// An existing name only gains a reference, whatever pixels are given.
int IMResourceManager::CreateTextureFromPixels(const std::wstring& name, int width, int height,
    const uint8_t* bgra, int pitch, TextureFormat format)
{
    int existing = FindTexture(name);
    if (existing != slotCount)
        return AddTextureRef(existing);
    // Short-circuiting means width * 4 is computed only for a usable width. A pitch below one row
    // of texels is refused, and the rows are packed tightly for FinishCreation.
    if (!bgra || !IsUsableSize(width, height) || pitch < width * 4)
        return slotCount;
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(texels.data() + size_t(y) * size_t(width) * 4, bgra + size_t(y) * size_t(pitch),
            size_t(width) * 4);
    return FinishCreation(name, width, height, format, texels);
}

void IMResourceManager::EvictTexture(int index)
{
    TextureSlot* slot = LiveSlot(index);
    if (!slot || !slot->textureObject)
        return;
    // The copy is all that will be left of the texture: take it now if it was read in place
    // (a picture kept compressed is decoded again instead).
    if (slot->copy.empty() && slot->compressed.empty())
        slot->copy = slot->Texels();
    slot->textureObject.reset();
}

void IMResourceManager::SnapshotTexture(int index)
{
    TextureSlot* slot = LiveSlot(index);
    // An evicted texture keeps its copy: the copy is all that is left of it.
    if (!slot || !slot->textureObject)
        return;
    // A resident texture ends with no copy, because it is read in place.
    std::vector<uint8_t>().swap(slot->copy);
    // A texture in ordinary memory is read where it lies: no copy.
    int residentPitch = 0;
    if (slot->textureObject->Resident(residentPitch))
        return;
    int pitch = 0;
    // Otherwise the texels are locked and copied into a power-of-two block, with the padding left
    // zero as in Texels.
    uint8_t* texels = slot->textureObject->Lock(pitch);
    if (!texels)
        return;
    // Texels beyond the stored part of the texture are transparent black.
    size_t rowBytes = size_t(slot->textureWidth) * 4;
    slot->copy.resize(rowBytes * size_t(slot->textureHeight));
    const size_t storedBytes = std::min(rowBytes, size_t(slot->textureObject->Width()) * 4);
    const int storedRows = std::min(slot->textureHeight, slot->textureObject->Height());
    for (int y = 0; y < storedRows; ++y)
        std::memcpy(slot->copy.data() + rowBytes * size_t(y), texels + size_t(pitch) * size_t(y), storedBytes);
    slot->textureObject->Unlock();
}

void IMResourceManager::RestoreTexture(int index)
{
    TextureSlot* slot = LiveSlot(index);
    if (!slot || slot->textureObject)
        return;
    if (slot->copy.empty()) {
        // Without a copy, only a picture kept compressed can come back.
        if (!slot->compressed.empty())
            RestoreFromCompressed(*slot);
        return;
    }
    // imageRect always starts at (0, 0), so its right and bottom are the image width and height.
    // If creation or the lock fails, the slot stays evicted with its copy intact.
    std::unique_ptr<IMTexture> texture = CreateTextureEvicting(
        slot->imageRect.right, slot->imageRect.bottom, slot->format, slot->name);
    if (!texture)
        return;
    int pitch = 0;
    uint8_t* texels = texture->Lock(pitch);
    if (!texels)
        return;
    size_t rowBytes = size_t(slot->textureWidth) * 4;
    const size_t storedBytes = std::min(rowBytes, size_t(texture->Width()) * 4);
    const int storedRows = std::min(slot->textureHeight, texture->Height());
    for (int y = 0; y < storedRows; ++y)
        std::memcpy(texels + size_t(pitch) * size_t(y), slot->copy.data() + rowBytes * size_t(y), storedBytes);
    texture->Unlock();
    slot->textureObject = std::move(texture);
    // Back in ordinary memory, the texture is read in place again.
    int residentPitch = 0;
    if (slot->textureObject->Resident(residentPitch))
        std::vector<uint8_t>().swap(slot->copy);
}

void IMResourceManager::RestoreFromCompressed(TextureSlot& slot)
{
    int width = 0;
    int height = 0;
    std::unique_ptr<IMTexture> texture;
    // Only ARGB slots came from decoded pictures. A result whose size differs from the slot's is
    // thrown away, so the slot keeps no texture and later draws try again.
    if (slot.format == TextureFormat::ARGB)
        texture = DecodeIntoTexture(slot.name, slot.compressed, width, height);
    if (!texture || width != slot.imageRect.right || height != slot.imageRect.bottom) {
        DebugOutput(L"picture \"" + slot.name + L"\" cannot be decoded again");
        return;
    }
    slot.textureObject = std::move(texture);
}

void IMResourceManager::UpdateTexture(int index, const std::function<void(uint8_t*, int, int)>& writer)
{
    // An evicted texture is brought back first so that there is something to write into.
    RestoreTexture(index);
    TextureSlot* slot = LiveSlot(index);
    if (!slot || !writer)
        return;
    // Written to, the texels no longer are the compressed picture's: they stay.
    slot->compressed = {};
    // What the slot reads (hit tests, restoration) follows an update only when the texture
    // is snapshotted: a texture read in place keeps its earlier texels in a copy till then.
    if (slot->copy.empty() && slot->textureObject)
        slot->copy = slot->Texels();
    int pitch = 0;
    uint8_t* texels = slot->textureObject ? slot->textureObject->Lock(pitch) : nullptr;
    if (!texels) {
        DebugOutput(L"texture \"" + slot->name + L"\" cannot be locked; update skipped");
        return;
    }
    // The writer gets the first texel, the pitch in bytes and the image height in rows.
    writer(texels, pitch, slot->imageRect.bottom);
    slot->textureObject->Unlock();
}

int IMResourceManager::TexturePitch(int index)
{
    RestoreTexture(index);
    TextureSlot* slot = LiveSlot(index);
    if (!slot || !slot->textureObject)
        return 0;
    int pitch = 0;
    // The lock is taken only to learn the pitch; 0 means the texture cannot be had.
    if (!slot->textureObject->Lock(pitch))
        return 0;
    slot->textureObject->Unlock();
    return pitch;
}

// ---- Renderer ------------------------------------------------------------------------------

RECT IMResourceManager::GetViewport() const { return window->ClipRect(); }

void IMResourceManager::SetViewport(const RECT& viewport) { window->SetClipRect(viewport); }

void IMResourceManager::DrawQuad(
    int textureIndex, const RECT& dest, const RECT* source, uint32_t colour, float angle)
{
    TextureSlot* slot = LiveSlot(textureIndex);
    if (!slot)
        return;
    // An evicted texture is restored on demand; if that fails, or dest is empty, nothing is drawn.
    if (!slot->textureObject)
        RestoreTexture(textureIndex);
    if (IsRectEmpty(dest) || !slot->textureObject)
        return;
    // A null source means the whole image, not the power-of-two texture.
    const RECT& src = source ? *source : slot->imageRect;
    float cx = (float(dest.left) + float(dest.right)) * 0.5f;
    float cy = (float(dest.top) + float(dest.bottom)) * 0.5f;

    // Corners top-left, top-right, bottom-right, bottom-left.
    float xs[4] = { float(dest.left), float(dest.right), float(dest.right), float(dest.left) };
    float ys[4] = { float(dest.top), float(dest.top), float(dest.bottom), float(dest.bottom) };
    // Corners turn about the centre of dest: for dest (0, 0, 100, 50) at a quarter turn, the
    // top-left corner (-50, -25) from the centre (50, 25) goes to (75, -25).
    if (angle != 0.0f) {
        float c = std::cos(angle);
        float s = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            float dx = xs[i] - cx;
            float dy = ys[i] - cy;
            xs[i] = cx + dx * c - dy * s;
            ys[i] = cy + dx * s + dy * c;
        }
    }
    // A quad without a position (a NaN or infinite angle) covers no pixel.
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]))
            return;
    }

    // Texture coordinates address the texels actually stored (the image part of the
    // power-of-two texture).
    float tw = float(slot->textureObject->Width());
    float th = float(slot->textureObject->Height());
    float us[4] = { float(src.left) / tw, float(src.right) / tw, float(src.right) / tw, float(src.left) / tw };
    float vs[4] = { float(src.top) / th, float(src.top) / th, float(src.bottom) / th, float(src.bottom) / th };
    // The box around the turned corners, moved by the origin into back-buffer pixels, is what
    // drawnBounds records.
    float left = xs[0], right = xs[0], top = ys[0], bottom = ys[0];
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, xs[i]);
        right = std::max(right, xs[i]);
        top = std::min(top, ys[i]);
        bottom = std::max(bottom, ys[i]);
    }
    NoteDrawn(float(originX) + left, float(originY) + top, float(originX) + right, float(originY) + bottom);
    std::array<QuadVertex, 4> corners;
    for (int i = 0; i < 4; ++i) {
        // Positions are moved by the drawing origin, so containers need not offset each dest
        // themselves.
        corners[size_t(i)] = QuadVertex { float(originX) + xs[i], float(originY) + ys[i], 0.0f, 1.0f, colour,
            us[i], vs[i] };
    }
    window->DrawQuad(*slot->textureObject, corners);
}

void IMResourceManager::Clear() { window->Clear(); }

// Scene begin and end need no work on this display.
void IMResourceManager::BeginScene() { }

void IMResourceManager::EndScene() { }

void IMResourceManager::Present() { window->Present(); }

void IMResourceManager::ClearArea(const RECT& area) { window->ClearArea(area); }

void IMResourceManager::PresentArea(const RECT& area) { window->PresentArea(area); }

bool IMResourceManager::IsDeviceLost()
{
    // Once seen, loss stays reported until RecoverDevice succeeds, even if the window stops
    // reporting it.
    if (!deviceLost)
        deviceLost = window->IsLost();
    return deviceLost;
}

bool IMResourceManager::RecoverDevice()
{
    // Every texture is evicted first, so each is left only as its copy or compressed picture while
    // the device resets, and comes back when next drawn. The window is asked to recover only when
    // it is lost.
    for (int index = 0; index < slotCount; ++index)
        EvictTexture(index);
    if (deviceLost || window->IsLost())
        deviceLost = !window->Recover();
    return !deviceLost;
}
