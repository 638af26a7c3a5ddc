/*
 * Finds the picture of a player and hands it to callbacks as a sprite frame. A profile with an
 * inline picture decodes it on the spot; otherwise the request goes to the shared manager, which
 * keeps one Entry per user id with its frame, name, address and waiting listeners. An entry
 * without an address asks the account service for one, then downloads and decodes the picture, and
 * at the end runs its listeners with or without a frame. A user whose frame or failure is already
 * known is answered at once. Going to the background or a memory warning drops the entries.
 */
#include "gxmanagers/AvatarManager.h"

#include "VRN/NotificationCenter.h"
#include "VRN/StringUtils.h"
#include "gx/GXImage.h"
#include "gx/GXLog.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTexture2D.h"

#include <boost/log/trivial.hpp>

#include <cctype>
#include <limits>

namespace gx {
namespace extension {

namespace {

// Returns a reference, so that setInstance and the destructor can write the pointer as well as
// read it.
AvatarManager*& sharedManager()
{
    static AvatarManager* manager = nullptr;
    return manager;
}

// Bounds the buffer that an inline picture's stated size can ask for: 4096 × 4096 × 4 is 64 MiB,
// which also fits a 32-bit size_t.
const std::size_t kMaxInlineSide = 4096;

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, hence the cast through
    // unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Width × height × 4 without overflow, within the bound; 0 when out of range.
std::size_t inlineCapacity(int width, int height)
{
    // 64 × 32 gives 8192 bytes, while 0 × 32 and 5000 × 10 both give 0.
    if (width <= 0 || height <= 0 || static_cast<std::size_t>(width) > kMaxInlineSide ||
        static_cast<std::size_t>(height) > kMaxInlineSide)
        return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
}

// Width and height are passed on for raw pixels, which carry no size of their own; encoded formats
// leave them at 0. The length is checked against int because initWithImageData takes one.
GXSpriteFrame* frameFromBytes(const void* bytes, std::size_t length, int format, int width = 0, int height = 0)
{
    if (format == AvatarManager::kNoKnownFormat || length == 0 ||
        length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    // The smart pointer holds a reference of its own, so the one that came with new is given up on
    // the next line; without that the image would leak. The texture in spriteFrameFromImage is
    // handled the same way.
    GXObjectPtr<GXImage> image(new GXImage());
    image->release();
    if (!image->initWithImageData(bytes, static_cast<int>(length), static_cast<GXImage::EImageFormat>(format), width,
                                  height))
        return nullptr;
    return spriteFrameFromImage(image.get());
}

} // namespace

GXSpriteFrame* spriteFrameFromImage(GXImage* image)
{
    if (!image || !image->getData())
        return nullptr;
    GXObjectPtr<GXTexture2D> texture(new GXTexture2D());
    texture->release();
    if (!texture->initWithImage(image))
        return nullptr;
    return GXSpriteFrame::createWithTexture(texture.get());
}

// --- AvatarProfile ---------------------------------------------------------

std::shared_ptr<AvatarProfile> AvatarProfile::create(int32_t userId, const VRN::PlayerColor* color, bool human,
                                                     const std::string& name)
{
    return create(nullptr, userId, color, human, name);
}

// The color pointer is stored, not the colour, so it must outlive the profile. A profile made with
// a user object starts no transfer: AvatarManager::requestAvatar answers it at once.
std::shared_ptr<AvatarProfile> AvatarProfile::create(std::shared_ptr<void> user, int32_t userId,
                                                     const VRN::PlayerColor* color, bool human, const std::string& name)
{
    auto profile = std::make_shared<AvatarProfile>();
    profile->user = std::move(user);
    profile->userId = userId;
    profile->color = color;
    profile->human = human;
    profile->name = name;
    return profile;
}

// Undoes base64, then inflates into a buffer of width × height × 4 bytes, which is also the limit
// for a compressed format. RAW must fill the buffer exactly (16 bytes for 2 × 2), or the decoder
// would be given pixels that never arrived. A format name other than RAW is taken for JPEG.
GXSpriteFrame* AvatarProfile::decodeInlinePicture() const
{
    if (!picture)
        return nullptr;
    const std::size_t capacity = inlineCapacity(picture->width, picture->height);
    if (capacity == 0)
        return nullptr;
    const std::string compressed = VRN::StringUtils::base64Decode(picture->base64);
    std::vector<unsigned char> pixels(capacity);
    const std::int64_t inflated =
        VRN::StringUtils::inflateBuffer(compressed.data(), compressed.size(), pixels.data(), pixels.size());
    if (inflated <= 0)
        return nullptr;
    if (picture->format == "RAW") {
        if (static_cast<std::size_t>(inflated) != capacity)
            return nullptr;
        return frameFromBytes(pixels.data(), capacity, GXImage::kFmtRawData, picture->width, picture->height);
    }
    return frameFromBytes(pixels.data(), static_cast<std::size_t>(inflated), GXImage::kFmtJpg);
}

// An inline picture is answered before this returns, so the handle is empty. If it cannot be
// decoded the callback gets a null frame even with useDefault, and the manager is not asked.
AvatarRequestHandle AvatarProfile::requestAvatar(Callback callback, GXSpriteFrame*, bool useDefault)
{
    if (picture) {
        GXSpriteFrame* frame = decodeInlinePicture();
        if (callback)
            callback(shared_from_this(), frame, name);
        return {};
    }
    AvatarManager* manager = AvatarManager::getInstance();
    if (!manager) {
        if (callback)
            callback(shared_from_this(), nullptr, name);
        return {};
    }
    return manager->requestAvatar(shared_from_this(), std::move(callback), useDefault);
}

AvatarRequestHandle AvatarProfile::requestAvatar(Callback callback, const std::string&, bool useDefault)
{
    return requestAvatar(std::move(callback), static_cast<GXSpriteFrame*>(nullptr), useDefault);
}

// --- Entry -----------------------------------------------------------------

AvatarManager::Entry::~Entry()
{
    cancelTransfers();
    setFrame(nullptr);
}

void AvatarManager::Entry::setFrame(GXSpriteFrame* value)
{
    // Retained before the old frame is released, so that setting the same frame again cannot
    // destroy it in between.
    if (value)
        value->retain();
    if (frame)
        frame->release();
    frame = value;
}

void AvatarManager::Entry::cancelTransfers()
{
    if (lookup)
        lookup->cancel();
    if (download)
        download->cancel();
    lookup.reset();
    download.reset();
}

void AvatarManager::Entry::setImageUrl(const VRN::URL& url, const std::string& mediaType, bool forceSecureScheme)
{
    VRN::URL address(url);
    if (forceSecureScheme && address.isValid())
        address.setScheme("https");
    // The comparison uses the address after the scheme change, so an http address already stored
    // as https counts as unchanged and keeps its frame. Otherwise the frame and the running
    // transfers belong to the old address and are dropped.
    if (address == imageUrl && mediaType == contentType)
        return;
    setFrame(nullptr);
    cancelTransfers();
    imageUrl = address;
    contentType = mediaType;
}

// --- AvatarManager ---------------------------------------------------------

AvatarManager::AvatarManager()
{
    auto& center = VRN::NotificationCenter::getInstance();
    center.addObserver(this, "ApplicationDidEnterBackground", &AvatarManager::_onEmpty);
    center.addObserver(this, "MemoryWarning", &AvatarManager::_onEmpty);
}

AvatarManager::~AvatarManager()
{
    VRN::NotificationCenter::getInstance().removeObserver(this);
    // When setInstance replaces the manager, the slot already holds the successor and must not be
    // cleared.
    if (sharedManager() == this)
        sharedManager() = nullptr;
    _entries.clear();
}

// Takes ownership of the manager and deletes the one before it; null just removes the current one.
// The new pointer is stored before the delete, because the old destructor looks at the slot.
void AvatarManager::setInstance(AvatarManager* manager)
{
    AvatarManager* previous = sharedManager();
    sharedManager() = manager;
    if (previous && previous != manager)
        delete previous;
}

AvatarManager* AvatarManager::getInstance() { return sharedManager(); }

void AvatarManager::_onEmpty(const VRN::Notification&) { _entries.clear(); }

std::shared_ptr<AvatarManager::Entry> AvatarManager::getEntry(int32_t userId) const
{
    auto it = _entries.find(userId);
    return it == _entries.end() ? nullptr : it->second;
}

AvatarRequestHandle AvatarManager::requestAvatar(const std::shared_ptr<const AvatarProfile>& profile, Callback callback,
                                                 bool useDefault)
{
    if (!profile)
        return {};
    // No entry is made for these profiles, and their callback runs before the call returns.
    if (profile->userId == 0 || !profile->human || profile->user) {
        if (callback)
            callback(profile, useDefault ? getDefaultAvatarFrame(profile) : nullptr, profile->name);
        return {};
    }
    std::shared_ptr<Entry>& slot = _entries[profile->userId];
    if (!slot)
        slot = std::make_shared<Entry>(profile->userId);
    Entry::Listener listener;
    // Without a callback the listener stays empty, but the look-up or download still starts, so
    // the call can serve to load a picture ahead of time.
    if (callback) {
        listener = [this, profile, callback, useDefault](Entry& entry) {
            // The frame is read when the answer is given, not when the request is made. With
            // useDefault the order is the user's picture, the default for the profile, then the
            // neutral avatar.
            GXSpriteFrame* frame = entry.frame;
            if (!frame && useDefault)
                frame = getDefaultAvatarFrame(profile);
            if (!frame && useDefault)
                frame = GXSpriteFrame::spriteFrameWithName("avatars-neutral.png");
            callback(profile, frame, entry.userName);
        };
    }
    return _addListener(slot, std::move(listener));
}

AvatarRequestHandle AvatarManager::_addListener(const std::shared_ptr<Entry>& entry, Entry::Listener listener)
{
    AvatarRequestHandle handle;
    // The listener is queued before the state is examined, since a transfer may answer inside the
    // call that starts it. An available value of 0 marks a finished attempt that found no picture,
    // which is not repeated.
    if (listener) {
        const int id = entry->listenerIds.nextId();
        entry->listeners.emplace_back(std::move(listener), id);
        handle = {entry->userId, id};
    }
    if (entry->frame || entry->available == 0)
        _runListeners(*entry);
    else if (entry->imageUrl.isValid())
        _startDownload(entry);
    else
        _startLookup(entry);
    // An answer given at once leaves nothing to cancel.
    for (const auto& waiting : entry->listeners)
        if (waiting.second == handle.listenerId)
            return handle;
    return {};
}

// Removes the listener only; a running transfer goes on, so its picture is there for the next
// request. The handle is emptied even when nothing matched.
void AvatarManager::cancelSharedRequest(AvatarRequestHandle& handle)
{
    AvatarManager* manager = getInstance();
    if (manager && handle.isValid()) {
        if (auto entry = manager->getEntry(handle.userId)) {
            auto& list = entry->listeners;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->second == handle.listenerId) {
                    list.erase(it);
                    break;
                }
            }
        }
    }
    handle = {};
}

void AvatarManager::_runListeners(Entry& entry)
{
    // The entry may be dropped by a listener (a memory warning); keep it alive for the pass.
    auto keep = entry.shared_from_this();
    while (!entry.listeners.empty()) {
        // Taken off the list before it is called, so a listener that makes a new request cannot be
        // run twice. One added during the pass is served by the same loop.
        auto first = std::move(entry.listeners.front());
        entry.listeners.erase(entry.listeners.begin());
        if (first.first)
            first.first(entry);
    }
}

void AvatarManager::_startLookup(const std::shared_ptr<Entry>& entry)
{
    if (entry->lookup)
        return;
    auto service = UserDetailsService::get();
    // The callback holds the entry weakly, so a pending request does not keep a dropped entry
    // alive.
    std::weak_ptr<Entry> weak = entry;
    const bool secure = _forceSecureScheme;
    auto done = [weak, secure, this](const UserDetailsResult& result) {
        auto e = weak.lock();
        if (!e)
            return;
        // Cleared before setImageUrl, which cancels transfers and would otherwise cancel the
        // look-up that is just answering.
        e->lookup.reset();
        if (!result.ok) {
            BOOST_LOG_TRIVIAL(error) << "AvatarManager / UserSearchEndpoint - " << result.errorMessage << " ["
                                     << result.errorText << "]";
        } else {
            e->setImageUrl(result.user.picture, std::string(), secure);
            e->userName = result.user.loginName;
            if (e->imageUrl.isValid()) {
                _startDownload(e);
                return;
            }
        }
        e->setFrame(nullptr);
        e->available = 0;
        _runListeners(*e);
    };
    if (!service) {
        UserDetailsResult failure;
        failure.errorMessage = "no account service";
        failure.errorText = "unavailable";
        done(failure);
        return;
    }
    auto request = service->requestUser(entry->userId, {}, done);
    // A service that answered at once has already cleared the look-up.
    if (auto e = weak.lock(); e && !e->frame && e->available != 0 && !e->download && request)
        e->lookup = request;
}

void AvatarManager::_startDownload(const std::shared_ptr<Entry>& entry)
{
    if (entry->download)
        return;
    auto fetcher = RemoteFetcher::get();
    std::weak_ptr<Entry> weak = entry;
    auto done = [weak](const RemoteResponse& response) {
        auto e = weak.lock();
        if (!e)
            return;
        e->download.reset();
        GXSpriteFrame* frame = nullptr;
        if (response.ok && response.body) {
            // The type sent with the response wins over the one stored with the address; the
            // extension counts only when both are empty.
            const std::string type = response.contentType.empty() ? e->contentType : response.contentType;
            frame = frameFromBytes(response.body->data(), response.body->size(), imageFormatFor(type, e->imageUrl));
        }
        e->setFrame(frame);
        if (!frame)
            e->available = 0;
        _runListeners(*e);
    };
    if (!fetcher) {
        RemoteResponse failure;
        failure.error = "no web access";
        done(failure);
        return;
    }
    auto request = fetcher->fetch(entry->imageUrl, kMaxPictureBytes, done);
    // If the fetcher answered within the call, the entry already has a frame or is marked as
    // having none, and a stored request would look like a running download.
    if (auto e = weak.lock(); e && !e->frame && e->available != 0 && request)
        e->download = request;
}

// A content type that is given but unknown is final: "application/octet-stream" for a .png address
// yields no format. Types are compared exactly, extensions without regard to case.
int AvatarManager::imageFormatFor(const std::string& contentType, const VRN::URL& url)
{
    if (!contentType.empty()) {
        if (contentType == "image/jpeg")
            return GXImage::kFmtJpg;
        if (contentType == "image/png")
            return GXImage::kFmtPng;
        if (contentType == "image/tiff")
            return GXImage::kFmtTiff;
        return kNoKnownFormat; // GIF among them: this engine decodes none
    }
    const std::string ext = lower(url.getPathExtension());
    if (ext == "png")
        return GXImage::kFmtPng;
    if (ext == "jpg" || ext == "jpeg")
        return GXImage::kFmtJpg;
    if (ext == "tif" || ext == "tiff")
        return GXImage::kFmtTiff;
    return kNoKnownFormat;
}

} // namespace extension
} // namespace gx
