#pragma once
// The one object through which the program reaches its pictures and its drawing device:
// the renderer half (frame operations, DrawQuad, device loss, frame statistics) and the
// texture table (named, reference-counted textures with a CPU copy of their texels).
//
// Index contract: an index names a slot of the table; it stays fixed while the slot lives.
// Every operation that fails to produce a texture answers SlotCount() (the "missing" index)
// and leaves the table as it was. Operations that find a live slot by name add a reference
// for the caller, who gives it back with ReleaseTexture.
//
// Texel layout: 32 bits per texel, bytes in memory B, G, R, A. The image sits in the top-left
// corner of a power-of-two texture; texel (x, y) of Texels() is at byte
// (textureWidth * y + x) * 4.
//
// Every texture can be read back on the processor (hit tests, restoration after device
// loss). A texture that lives in ordinary memory (the software renderer) is read where it
// lies; only a texture of a graphics card, or one whose texture object was given up, keeps a
// copy of its texels.
//
// Everything here runs on the user-interface thread.

#include "graphics/FrameDevice.h"
#include "platform/Geometry.h"
#include "platform/Display.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct DecodedImage;

// Raised by CreateTextureObject when the device has no texture memory left. The creating
// operations catch it, evict another texture and retry; it reaches a caller only when
// nothing is left to evict.
class TextureOutOfMemory : public std::runtime_error {
public:
    TextureOutOfMemory() : std::runtime_error("out of texture memory") { }
};

struct TextureSlot {
    // Null while evicted (device loss or memory pressure); rebuilt from `pixels` on next use.
    std::unique_ptr<IMTexture> textureObject;
    // (0, 0, image width, image height): the default source rectangle and natural size.
    RECT imageRect {};
    // Size of the texture: the image size rounded up to powers of two.
    int32_t textureWidth { 0 };
    int32_t textureHeight { 0 };
    TextureFormat format { TextureFormat::ARGB };
    std::wstring name;
    int32_t refCount { 0 };
    // Copy of the texels, textureHeight rows of 4 * textureWidth bytes, kept only while the
    // texture object cannot be read in place (a graphics card's, or given up). Empty when no
    // copy is needed, or none could be taken.
    std::vector<uint8_t> copy;
    // The program's compressed picture the texels can be decoded from again (see
    // KeepCompressedWhileUnheld); empty for any other texture.
    std::span<const uint8_t> compressed;

    // Whether the texels can be read (in place or from the copy); a slot that cannot answers
    // no hit tests and cannot be restored.
    bool HasPixels() const;
    // The texels, textureHeight rows of 4 * textureWidth bytes; empty when they cannot be read.
    std::vector<uint8_t> Texels() const;
    // Alpha of image texel (x, y); 0 outside the image or without readable texels.
    uint8_t AlphaAt(int x, int y) const;
    // Alpha of texel (x, y) of the whole texture; 0 outside it or without readable texels.
    uint8_t TexelAlpha(int x, int y) const;

private:
    // The texels in place: the first row and the pitch; null when not resident.
    const uint8_t* Resident(int& pitch) const;
};

class IMResourceManager final : public IMFrameDevice {
public:
    // Window size the manager asks of the display, and the full-screen refresh rate it notes.
    static constexpr int kBackBufferWidth = 800;
    static constexpr int kBackBufferHeight = 600;
    static constexpr uint32_t kRefreshRate = 75;

    // Creates the process-wide manager on `window` (not owned; must outlive the manager) and
    // sets `resourceManager` and the paint device; the table starts empty. Throws
    // std::runtime_error("Не могу создать устройство Direct3D") when there is no display.
    static void Startup(IMDisplay* window, bool windowed);
    // Writes the "FPS: " line, destroys the manager; afterwards `resourceManager` and the
    // paint device are null. Does nothing when not started.
    static void Shutdown();

    // A manager without the process-wide side effects (no global pointers); tests use it
    // directly. `window` must not be null and must outlive the manager.
    IMResourceManager(IMDisplay* window, bool windowed);
    ~IMResourceManager() override;
    IMResourceManager(const IMResourceManager&) = delete;
    IMResourceManager& operator=(const IMResourceManager&) = delete;

    // ---- Texture table -------------------------------------------------------------------

    // Texture from an image in memory: PNG, else JPEG. Only the bytes of `data` are read; a
    // PNG stream is read up to its end, whatever follows it.
    int RegisterTexture(const std::wstring& name, std::span<const uint8_t> data);
    // Texture from a numbered resource (a name of decimal digits; leading zeros make a
    // separate name for the same resource) or else from the file the name is a path of.
    int AcquireTexture(const std::wstring& name);
    // Zero-filled texture of width x height (image rectangle), power-of-two sized.
    int CreateBlankTexture(const std::wstring& name, int width, int height,
        TextureFormat format = TextureFormat::ARGB);
    // Texture of a picture decoded beforehand (DecodeImage).
    int RegisterDecodedTexture(const std::wstring& name, const DecodedImage& image);
    // Texture holding a copy of width x height B, G, R, A texels (`pitch` bytes per row).
    int CreateTextureFromPixels(const std::wstring& name, int width, int height,
        const uint8_t* bgra, int pitch, TextureFormat format = TextureFormat::ARGB);

    // Index of the live slot of `name`, or SlotCount(); adds no reference.
    int FindTexture(const std::wstring& name) const;
    // One more reference on a live slot: returns `index`, or SlotCount() for a free or
    // out-of-range position.
    int AddTextureRef(int index);
    // Drops one reference; at zero the slot is freed and its index reused (last freed, first
    // reused). Out-of-range indices, free positions and unknown names are ignored.
    void ReleaseTexture(int index);
    void ReleaseTexture(const std::wstring& name);
    // The registered texture `index` was decoded from `picture`, the program's own data (alive
    // all run). Whenever its registration becomes its only reference again (and at
    // DropUnheldPictures), the slot keeps its name, index and size but not its texels: the
    // picture is decoded again when the texture is next acquired or drawn. Pictures that no
    // screen shows then cost no memory. A texture written to (UpdateTexture) stays decoded.
    void KeepCompressedWhileUnheld(int index, std::span<const uint8_t> picture);
    // Lets go of the texels of every picture kept compressed that only its registration holds
    // (done once the first frame is shown).
    void DropUnheldPictures();

    // Rebuilds an evicted texture from its pixel copy.
    void RestoreTexture(int index);
    // Releases the texture object and keeps the slot and its pixel copy.
    void EvictTexture(int index);
    // Refreshes the pixel copy from the texture.
    void SnapshotTexture(int index);
    // Locks the texture and calls writer(texels, pitch in bytes, image height); the pixel
    // copy is not refreshed (call SnapshotTexture for that).
    void UpdateTexture(int index, const std::function<void(uint8_t*, int, int)>& writer);
    // Row pitch of the texture in bytes; 0 when it cannot be locked.
    int TexturePitch(int index);

    // Read access for views: the live slot at `index`, or null.
    const TextureSlot* Slot(int index) const;
    // Number of table positions ever allocated; also the answer for "not found".
    int SlotCount() const { return slotCount; }

    // ---- Renderer ------------------------------------------------------------------------

    // IMPaintDevice: the viewport clips in canvas pixels and never moves the origin.
    RECT GetViewport() const override;
    void SetViewport(const RECT& viewport) override;
    // Draws slot `textureIndex` into `dest` (relative to the origin). Empty dest draws nothing;
    // angle exactly 0 is axis-aligned, any other (NaN too) rotates about the centre of dest.
    void DrawQuad(int textureIndex, const RECT& dest, const RECT* source, uint32_t colour,
        float angle) override;

    // IMFrameDevice: the frame operations of the main window. Clear fills the canvas opaque
    // black and resets the viewport to the whole canvas; Present shows the canvas.
    void Clear() override;
    void BeginScene() override;
    void EndScene() override;
    void Present() override;
    void ClearArea(const RECT& area) override;
    void PresentArea(const RECT& area) override;
    // Stretched pictures the area cut since ClearArea (IMDisplay::CutStretchedQuads).
    RECT CutStretchedQuads() const override { return window->CutStretchedQuads(); }
    // Device loss: true when the display reported a reset that has not been recovered.
    bool IsDeviceLost() override;
    // Evicts every texture and rebuilds the display; true when drawing works again.
    // Textures come back one by one as they are drawn or updated.
    bool RecoverDevice() override;
    // Pictures registered for later screens need not stay decoded while the first one shows.
    void FirstFrameShown() override { DropUnheldPictures(); }

    IMDisplay* Window() const { return window; }
    bool IsWindowed() const { return windowed; }
    int BackBufferWidth() const override { return backBufferWidth; }
    int BackBufferHeight() const override { return backBufferHeight; }
    // The frame-rate line written at shutdown ("FPS: <n>").
    std::wstring FrameRateLine() const;

private:
    int FinishCreation(const std::wstring& name, int width, int height, TextureFormat format,
        const std::vector<uint8_t>& texels);
    std::unique_ptr<IMTexture> CreateTextureObject(int width, int height, TextureFormat format);
    std::unique_ptr<IMTexture> CreateTextureEvicting(int width, int height, TextureFormat format,
        const std::wstring& name);
    bool EvictOneExcept(const std::wstring& name);
    int DecodeAndCreate(const std::wstring& name, std::span<const uint8_t> data);
    // A new texture holding the picture `data` (its size in `width`, `height`); null when it
    // cannot be decoded or has no room.
    std::unique_ptr<IMTexture> DecodeIntoTexture(const std::wstring& name, std::span<const uint8_t> data,
        int& width, int& height);
    // A new slot for `texture`, with one reference.
    int AddSlot(const std::wstring& name, int width, int height, TextureFormat format,
        std::unique_ptr<IMTexture> texture);
    TextureSlot* LiveSlot(int index);
    // Lets go of a slot's texture object and copy (the slot itself stays).
    static void DropTexels(TextureSlot& slot);
    // Decodes a slot's compressed picture into a new texture object.
    void RestoreFromCompressed(TextureSlot& slot);

    std::vector<std::unique_ptr<TextureSlot>> slots;
    std::map<std::wstring, int> slotIndex;
    std::vector<int> freeSlots;
    int slotCount { 0 };

    IMDisplay* window { nullptr };
    int32_t backBufferWidth { 0 };
    int32_t backBufferHeight { 0 };
    bool windowed { true };
    bool deviceLost { false };
    uint32_t refreshRate { kRefreshRate };
    uint32_t startTime { 0 };
};

// The process-wide manager; null before Startup and after Shutdown.
extern IMResourceManager* resourceManager;
