#pragma once
// Player pictures. An AvatarProfile says whose picture is wanted; the shared
// AvatarManager finds it: an inline picture is decoded at once, an online
// human's picture is looked up on the account service, downloaded once and
// handed to every request; everyone else gets the default picture of their
// colour, which the application's subclass supplies.
//
// Contract:
// - Main thread only. One shared manager (setInstance deletes the previous).
// - Each request is answered at most once; a cancelled request never is.
//   Waiting requests are answered in the order they were made.
// - An entry's picture is fetched at most once, until the application goes
//   to the background or a memory warning empties the entries; requests
//   pending then are never answered, and completions that arrive later find
//   no entry and touch nothing.
// - A failed look-up, a failed download or an unreadable picture answers
//   with the fallback (when asked) and is not retried; a downloaded picture
//   of more than kMaxPictureBytes fails so.
// - An inline picture must inflate to exactly width × height × 4 bytes
//   (bounded to 4096 × 4096); anything else gives no picture.
#include "gxmanagers/RemoteFetcher.h"

#include "VRN/URL.h"
#include "VRN/Version.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VRN {
class Notification;
class PlayerColor;
} // namespace VRN

namespace gx {
class GXImage;
class GXSpriteFrame;
namespace extension {

class AvatarManager;

struct AvatarRequestHandle {
    int32_t userId = 0;
    int listenerId = 0;
    bool isValid() const { return listenerId != 0; }
};

class AvatarProfile : public std::enable_shared_from_this<AvatarProfile> {
public:
    // A picture carried in the profile: zlib-compressed pixels as Base64.
    struct InlinePicture {
        std::string base64;
        std::size_t dataLength = 0;
        std::string format; // "RAW" for 32-bit pixels, JPEG otherwise
        int width = 0;
        int height = 0;
    };
    using Callback =
        std::function<void(std::shared_ptr<const AvatarProfile>, GXSpriteFrame* frame, const std::string& name)>;

    static std::shared_ptr<AvatarProfile> create(int32_t userId, const VRN::PlayerColor* color, bool human,
                                                 const std::string& name);
    // With a user object (any owner's record; only its presence matters here).
    static std::shared_ptr<AvatarProfile> create(std::shared_ptr<void> user, int32_t userId,
                                                 const VRN::PlayerColor* color, bool human, const std::string& name);

    AvatarRequestHandle requestAvatar(Callback callback, GXSpriteFrame* fallback, bool useDefault);
    AvatarRequestHandle requestAvatar(Callback callback, const std::string& fallbackFrameName, bool useDefault);

    // Algorithm of inline pictures: null when it cannot be decoded.
    GXSpriteFrame* decodeInlinePicture() const;

    int32_t userId = 0;
    std::string name;
    const VRN::PlayerColor* color = nullptr;
    bool human = false;
    std::shared_ptr<void> user;
    std::shared_ptr<InlinePicture> picture;
};

class AvatarManager {
public:
    // A player's picture is a small PNG or JPEG.
    static constexpr std::size_t kMaxPictureBytes = 4u * 1024 * 1024;

    class Entry : public std::enable_shared_from_this<Entry> {
    public:
        using Listener = std::function<void(Entry&)>;
        explicit Entry(int32_t id) : userId(id) {}
        ~Entry();

        int32_t userId;
        std::string userName;
        VRN::URL imageUrl;
        std::string contentType;
        GXSpriteFrame* frame = nullptr; // retained
        int32_t available = 1;
        std::shared_ptr<RemoteRequest> lookup;
        std::shared_ptr<RemoteRequest> download;
        VRN::IdGenerator listenerIds;
        std::vector<std::pair<Listener, int>> listeners;

        void setFrame(GXSpriteFrame* value);
        void setImageUrl(const VRN::URL& url, const std::string& mediaType, bool forceSecureScheme);
        void cancelTransfers();
    };

    using Callback = AvatarProfile::Callback;

    AvatarManager();
    virtual ~AvatarManager();
    AvatarManager(const AvatarManager&) = delete;
    AvatarManager& operator=(const AvatarManager&) = delete;

    // The application's default picture for a profile (not retained for the caller).
    virtual GXSpriteFrame* getDefaultAvatarFrame(const std::shared_ptr<const AvatarProfile>& profile) = 0;

    static void setInstance(AvatarManager* manager);
    static AvatarManager* getInstance();

    std::shared_ptr<Entry> getEntry(int32_t userId) const;
    AvatarRequestHandle requestAvatar(const std::shared_ptr<const AvatarProfile>& profile, Callback callback,
                                      bool useDefault);
    static void cancelSharedRequest(AvatarRequestHandle& handle);

    void setForceSecureScheme(bool force) { _forceSecureScheme = force; }
    bool getForceSecureScheme() const { return _forceSecureScheme; }
    std::size_t entryCount() const { return _entries.size(); }

    // The format of a picture, from its media type or else its address.
    static int imageFormatFor(const std::string& contentType, const VRN::URL& url);
    static const int kNoKnownFormat = -1;

private:
    void _onEmpty(const VRN::Notification&);
    AvatarRequestHandle _addListener(const std::shared_ptr<Entry>& entry, Entry::Listener listener);
    void _startLookup(const std::shared_ptr<Entry>& entry);
    void _startDownload(const std::shared_ptr<Entry>& entry);
    static void _runListeners(Entry& entry);

    std::map<int32_t, std::shared_ptr<Entry>> _entries;
    bool _forceSecureScheme = false;
};

// A texture and sprite frame made from decoded pixels; null when there are none.
GXSpriteFrame* spriteFrameFromImage(GXImage* image);

} // namespace extension
} // namespace gx
