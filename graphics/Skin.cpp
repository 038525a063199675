/*
 * Registers the skin pictures in the texture table, optionally from pictures decoded ahead of time
 * on a worker thread. PrepareSkin starts a decode of every table entry into a future kept in a
 * function-local static. RegisterSkin takes that result once, since get() leaves the future
 * invalid, and decodes from the blob any entry that has no decoded picture. Each registered slot
 * is then marked to keep only its compressed picture while nothing else holds it. The
 * parameterless forms act on the process-wide manager.
 */
#include "graphics/Skin.h"

#include "graphics/ImageDecoder.h"
#include "graphics/ResourceManager.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <future>
#include <optional>
#include <vector>

namespace {

using DecodedSkin = std::vector<std::optional<DecodedImage>>;

// The skin decoded by PrepareSkin, until RegisterSkin takes it.
std::future<DecodedSkin>& PreparedSkin()
{
    static std::future<DecodedSkin> prepared;
    return prepared;
}

} // namespace

void PrepareSkin()
{
    // A second call before RegisterSkin takes the result does nothing; after it has been taken, a
    // new decode starts.
    if (PreparedSkin().valid())
        return;
    PreparedSkin() = std::async(std::launch::async, [] {
        DecodedSkin pictures;
        for (const SkinEntry& entry : kSkinTable)
            pictures.push_back(DecodeImage(FindNamedBlob(WideToUtf8(std::wstring(entry.name)))));
        return pictures;
    });
}

size_t RegisterSkin(IMResourceManager& manager)
{
    DecodedSkin decoded;
    if (PreparedSkin().valid())
        decoded = PreparedSkin().get();
    size_t registered = 0;
    for (size_t i = 0; i < kSkinTable.size(); ++i) {
        std::wstring name(kSkinTable[i].name);
        // Looked up even when a decoded picture is ready, because KeepCompressedWhileUnheld needs
        // the compressed bytes.
        std::span<const uint8_t> blob = FindNamedBlob(WideToUtf8(name));
        if (blob.empty()) {
            DebugOutput(L"skin picture \"" + name + L"\" is missing");
            continue;
        }
        // The decoded vector is in table order, so entry i matches picture i; without PrepareSkin
        // it is empty and every entry decodes here.
        const bool ready = i < decoded.size() && decoded[i].has_value();
        const int index = ready ? manager.RegisterDecodedTexture(name, *decoded[i]) : manager.RegisterTexture(name, blob);
        if (ready)
            decoded[i].reset(); // the texture holds the texels now
        // SlotCount() is the table's "missing" index.
        if (index == manager.SlotCount()) {
            DebugOutput(L"skin picture \"" + name + L"\" cannot be registered");
            continue;
        }
        // Only the pictures some screen shows stay decoded.
        manager.KeepCompressedWhileUnheld(index, blob);
        ++registered;
    }
    return registered;
}

void ReleaseSkin(IMResourceManager& manager)
{
    for (const SkinEntry& entry : kSkinTable)
        manager.ReleaseTexture(std::wstring(entry.name));
}

size_t RegisterSkin() { return resourceManager ? RegisterSkin(*resourceManager) : 0; }

void ReleaseSkin()
{
    if (resourceManager)
        ReleaseSkin(*resourceManager);
}
