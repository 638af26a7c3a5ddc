#pragma once
// The maker's news: an RSS 2.0 feed fetched once per run, its items kept in
// memory, and the date of the newest item the player has read kept in the
// user defaults ("mostRecentItemReadDate"). Screens learn through the
// notifications "RSSFeedItemsLoaded" and "NewRSSFeedItemFound" (no sender).
//
// Contract:
// - Main thread only. init() starts the one download, from the user default
//   "newsFeedAddress" (a fixed HTTPS prefix when absent) followed by the rules
//   language code; an empty "newsFeedAddress" fetches nothing.
// - A failed download or malformed XML leaves loaded() false and posts nothing;
//   so does a feed of more than kMaxFeedBytes, which is not read further.
// - Dates are seconds since 1970 in 64 bits, read from RFC 822 text with the
//   zone offset applied; a date that does not read leaves the item at 0.
// - makeHTML escapes the item's title and content for HTML before they enter
//   the template "WebViewRssFeedItemTemplate.html" ("%1%" title, "%2%" content);
//   a missing or malformed template gives "".
// - followLink opens only http and https addresses in the user's browser,
//   started without a shell.
#include "gxmanagers/RemoteFetcher.h"

#include "gx/GXSAXParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gx {

class RssFeedItem {
public:
    std::string title;
    std::int64_t pubDate = 0;
    std::string content;

    void rememberAsRead() const;
    std::string makeHTML() const;
};

class RssFeedManager : public GXSAXDelegator {
public:
    // A news feed is a few dozen short items.
    static constexpr std::size_t kMaxFeedBytes = 2u * 1024 * 1024;

    RssFeedManager() = default;
    ~RssFeedManager() override;
    RssFeedManager(const RssFeedManager&) = delete;
    RssFeedManager& operator=(const RssFeedManager&) = delete;

    void init();
    bool loaded() const { return _loaded; }
    const RssFeedItem* getItem(bool onlyUnread) const;
    const std::vector<std::unique_ptr<RssFeedItem>>& items() const { return _items; }
    // Parses a whole feed as the download's completion does; false when the XML is malformed.
    bool parseFeed(const char* data, std::size_t length);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int length) override;
    void errorHandler(void*, const std::string&) override {}

    static bool followLink(const VRN::URL& url);
    // RFC 822 date text to seconds since 1970 (UTC); false when it does not read.
    static bool parseRfc822Date(const std::string& text, std::int64_t& seconds);
    static std::string escapeHTML(const std::string& text);
    // The stored read date, 0 when nothing was read.
    static std::int64_t readDate();
    static const char* const kDefaultFeedAddress;

private:
    void _onDownloaded(const extension::RemoteResponse& response);

    std::vector<std::unique_ptr<RssFeedItem>> _items;
    std::shared_ptr<extension::RemoteRequest> _download;
    std::string _elementText;
    std::unique_ptr<RssFeedItem> _currentItem;
    bool _loaded = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace gx
