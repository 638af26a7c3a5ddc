/*
 * Downloads the news feed for the player's language, parses it into items and tracks which have
 * been read. init builds the address and starts the download; its answer goes through parseFeed,
 * whose parser calls startElement, textHandler and endElement to fill the items. Notifications
 * then tell that items are loaded and whether one is new. The read state is a single date in the
 * user defaults, shared by readDate, rememberAsRead and getItem.
 */
#include "gxmanagers/RssFeedManager.h"

#include "VRN/NotificationCenter.h"
#include "VRN/SystemUtils.h"
#include "gx/GXFileUtils.h"
#include "gx/GXStringPool.h"
#include "gx/GXUserDefault.h"

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace gx {

namespace {

const char* const kReadDateKey = "mostRecentItemReadDate";

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969: era 4, year of era 369, day of year 306, day of era
    // 135080. 4 × 146097 + 135080 is 719468, so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Returns 1 to 12, or 0 for an unknown name; the match is case-sensitive.
int monthIndex(const std::string& name)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (name == months[i])
            return i + 1;
    return 0;
}

bool zoneOffset(const std::string& zone, int& seconds)
{
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
        for (std::size_t i = 1; i < 5; ++i)
            if (!std::isdigit(static_cast<unsigned char>(zone[i])))
                return false;
        const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
        const int minutes = (zone[3] - '0') * 10 + (zone[4] - '0');
        if (minutes > 59)
            return false;
        // "+0200" gives 7200 and "-0530" gives −19800. The sign applies to hours and minutes
        // together.
        seconds = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
        return true;
    }
    static const struct {
        const char* name;
        int hours;
    } named[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                 {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& z : named) {
        if (zone == z.name) {
            seconds = z.hours * 3600;
            return true;
        }
    }
    return false;
}

bool readNumber(const std::string& text, int low, int high, int& out)
{
    // At most four digits reach atoi, so it cannot overflow; the digit test refuses signs and
    // spaces.
    if (text.empty() || text.size() > 4)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    out = std::atoi(text.c_str());
    return out >= low && out <= high;
}

void postNotification(const char* name) { VRN::NotificationCenter::getInstance().postNotification(name); }

} // namespace

const char* const RssFeedManager::kDefaultFeedAddress = "https://feeds.vornhale.com/kestrevale/news-";

// Returns false without touching seconds unless the whole text fits: five words after the optional
// day name, a four-digit year and a known zone. Seconds may be left out, and 60 is accepted for a
// leap second.
bool RssFeedManager::parseRfc822Date(const std::string& text, std::int64_t& seconds)
{
    std::istringstream in(text);
    std::string word;
    std::vector<std::string> words;
    while (in >> word)
        words.push_back(word);
    // The day name is optional: "Tue, 10 Jun 2003 09:41:01 +0200".
    if (!words.empty() && words[0].size() == 4 && words[0][3] == ',')
        words.erase(words.begin());
    if (words.size() != 5)
        return false;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, offset = 0;
    const int month = monthIndex(words[1]);
    if (!month || !readNumber(words[0], 1, 31, day) || !readNumber(words[2], 1900, 9999, year) ||
        !zoneOffset(words[4], offset))
        return false;
    const std::string& time = words[3];
    if (!(time.size() == 5 || time.size() == 8) || time[2] != ':' || (time.size() == 8 && time[5] != ':'))
        return false;
    if (!readNumber(time.substr(0, 2), 0, 23, hour) || !readNumber(time.substr(3, 2), 0, 59, minute) ||
        (time.size() == 8 && !readNumber(time.substr(6, 2), 0, 60, second)))
        return false;
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is subtracted to get UTC: "10 Jun 2003 09:41:01 +0200" is day 12213, which gives
    // 1055238061 − 7200 = 1055230861.
    seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset;
    return true;
}

std::string RssFeedManager::escapeHTML(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersand of an entity just written is not escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::int64_t RssFeedManager::readDate()
{
    // Older versions kept a 32-bit integer under the same key; both read as decimal text.
    const std::string text = GXUserDefault::sharedUserDefault()->getStringForKey(kReadDateKey, "");
    if (text.empty())
        return 0;
    char* end = nullptr;
    // strtoll reports overflow only through errno and leaves it alone on success, so it is reset
    // first. Trailing characters as in "12x" also give 0, which stands for nothing read yet.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return (errno != 0 || *end != '\0') ? 0 : value;
}

void RssFeedItem::rememberAsRead() const
{
    const std::int64_t stored = RssFeedManager::readDate();
    // The date only moves forward: with 200 stored, reading an item dated 100 changes nothing. As
    // there is one date for the whole feed, reading the newest item marks the older ones as read
    // too.
    if (stored == 0 || pubDate > stored)
        GXUserDefault::sharedUserDefault()->setStringForKey(kReadDateKey, std::to_string(pubDate));
}

std::string RssFeedItem::makeHTML() const
{
    const std::string path = GXFileUtils::sharedFileUtils()->fullPathForFilename("WebViewRssFeedItemTemplate.html");
    unsigned long size = 0;
    unsigned char* bytes =
        path.empty() ? nullptr : GXFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (!bytes)
        return "";
    std::string templ(reinterpret_cast<const char*>(bytes), size);
    delete[] bytes;
    // Drops a UTF-8 byte order mark, which would otherwise end up in the page.
    if (templ.compare(0, 3, "\xEF\xBB\xBF") == 0)
        templ.erase(0, 3);
    try {
        // The template takes the title first and the content second, and a literal percent sign in
        // it must be doubled. A wrong number of placeholders makes boost::format throw, which ends
        // in an empty page.
        return (boost::format(templ) % RssFeedManager::escapeHTML(title) % RssFeedManager::escapeHTML(content)).str();
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        return "";
    }
}

RssFeedManager::~RssFeedManager()
{
    *_alive = false;
    if (_download)
        _download->cancel();
}

void RssFeedManager::init()
{
    BOOST_LOG_TRIVIAL(info) << "RssFeedManager::init";
    // A missing text comes back marked as the key; anything but a language code would change the address.
    std::string language = localizedTextOrKey("RulesLanguage");
    const bool code =
        !language.empty() && language.size() <= 8 &&
        language.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") == std::string::npos;
    // "pt-BR" passes; "zh_CN" fails on the underscore and becomes "en".
    if (!code)
        language = "en";
    GXUserDefault* defaults = GXUserDefault::sharedUserDefault();
    // An entry stored as empty text is not replaced by the default; it turns the news off.
    const std::string prefix = defaults->hasEntry("newsFeedAddress") ? defaults->getStringForKey("newsFeedAddress", "")
                                                                     : std::string(kDefaultFeedAddress);
    VRN::URL url;
    _loaded = false;
    if (prefix.empty()) {
        BOOST_LOG_TRIVIAL(info) << "RssFeedManager::init - no news feed address: no news";
        return;
    }
    auto fetcher = extension::RemoteFetcher::get();
    if (!url.parse(prefix + language) || !fetcher) {
        BOOST_LOG_TRIVIAL(error) << "RssFeedManager::init - cannot fetch " << prefix << language;
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _download = fetcher->fetch(url, kMaxFeedBytes, [this, alive](const extension::RemoteResponse& response) {
        if (!alive.expired())
            _onDownloaded(response);
    });
}

void RssFeedManager::_onDownloaded(const extension::RemoteResponse& response)
{
    if (!_download)
        return;
    // The member is emptied first, so another answer for this request stops at the test above.
    auto keep = std::move(_download);
    if (!response.ok || !response.body) {
        BOOST_LOG_TRIVIAL(error) << "RssFeedManager - download failed: " << response.error;
        return;
    }
    if (!parseFeed(response.body->data(), response.body->size()))
        return;
    postNotification("RSSFeedItemsLoaded");
    const std::int64_t read = readDate();
    for (const auto& item : _items) {
        // Posted once at most, however many items are new. Until something has been read, the
        // first item already counts.
        if (read == 0 || item->pubDate > read) {
            postNotification("NewRSSFeedItemFound");
            break;
        }
    }
}

bool RssFeedManager::parseFeed(const char* data, std::size_t length)
{
    _currentItem.reset();
    _items.clear();
    _elementText.clear();
    GXSAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    // The parser takes an unsigned int, so a longer feed is refused rather than cut by the cast.
    // The delegate methods run inside parse.
    _loaded = length <= 0xFFFFFFFFu && parser.parse(data, static_cast<unsigned int>(length));
    _currentItem.reset();
    // A feed that breaks off midway leaves no items, not the first few. Item pointers from before
    // this call are invalid in either case.
    if (!_loaded)
        _items.clear();
    return _loaded;
}

void RssFeedManager::startElement(void*, const char* name, const char**)
{
    // Cleared at both start and end tags, so text from a parent or a sibling does not mix into an
    // element's own.
    _elementText.clear();
    if (!_currentItem && std::strcmp(name, "item") == 0)
        _currentItem = std::make_unique<RssFeedItem>();
}

void RssFeedManager::textHandler(void*, const char* text, int length)
{
    // A SAX parser may deliver one element's text in several pieces, so they are appended.
    if (text && length > 0)
        _elementText.append(text, static_cast<std::size_t>(length));
}

void RssFeedManager::endElement(void*, const char* name)
{
    // Outside an item nothing is stored, which keeps the channel's own title out of the items.
    if (_currentItem) {
        if (std::strcmp(name, "item") == 0) {
            _items.push_back(std::move(_currentItem));
        } else if (std::strcmp(name, "title") == 0) {
            _currentItem->title = _elementText;
        } else if (std::strcmp(name, "pubDate") == 0) {
            std::int64_t seconds = 0;
            // An item with an unreadable date gets 0 and so never counts as newer than a stored
            // positive date.
            _currentItem->pubDate = parseRfc822Date(_elementText, seconds) ? seconds : 0;
        } else if (std::strcmp(name, "content:encoded") == 0) {
            _currentItem->content = _elementText;
        }
    }
    _elementText.clear();
}

const RssFeedItem* RssFeedManager::getItem(bool onlyUnread) const
{
    const std::int64_t read = readDate();
    // "First" means feed order, not the latest date. With 200 stored and items dated 100, 250 and
    // 300, the unread one returned is 250. The manager keeps ownership of the item.
    if (!onlyUnread || read == 0)
        return _items.empty() ? nullptr : _items.front().get();
    for (const auto& item : _items)
        if (item->pubDate > read)
            return item.get();
    return nullptr;
}

bool RssFeedManager::followLink(const VRN::URL& url)
{
    const std::string& scheme = url.getScheme();
    // Other schemes, such as mailto, open nothing, and false tells the caller that the link was
    // not handled.
    if (scheme != "http" && scheme != "https")
        return false;
    VRN::openURL(url);
    return true;
}

} // namespace gx
