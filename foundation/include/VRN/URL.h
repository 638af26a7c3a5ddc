#pragma once
// Value type of web and file addresses. The parameter map is not part of the
// address text: it carries the HTTP request headers that go with it.
#include <map>
#include <string>
#include <vector>

namespace VRN {

class URL {
public:
    static const std::string SCHEME_FILE;  // "file"
    static const std::string SCHEME_HTTP;  // "http"
    static const std::string SCHEME_HTTPS; // "https"

    URL() = default;
    URL(const URL& other);
    URL& operator=(const URL& other) = default;
    ~URL() = default;
    // Equal when the full texts are equal; parameters do not count.
    bool operator==(const URL& other) const;
    bool operator!=(const URL& other) const { return !(*this == other); }

    // True when the text holds "://". Nothing is percent-decoded.
    bool parse(const std::string& text);
    bool initWithFilePath(const std::string& path);
    // Base scheme, base path followed directly by the text.
    void initWithBaseURL(const URL& base, const std::string& text);
    void clear();
    void setScheme(const std::string& scheme);
    void addQueryItem(const std::string& item, bool escapeItem);
    void addQueryParameter(const std::string& name, const std::string& value, bool escapeParts);
    void setFragment(const std::string& fragment);
    void setParameter(const std::string& name, const std::string& value);
    static void setAllowQueryOnFileURLs(bool allow);

    const std::string& toString() const;
    std::string getQuery() const;
    bool isValid() const { return !_scheme.empty() && !_path.empty(); }
    bool isFileURL() const { return _scheme == SCHEME_FILE; }
    bool isAbsoluteFileURL() const { return isFileURL() && !_path.empty() && _path[0] == '/'; }
    std::string toLocalPath() const;
    std::string getLastPathComponent() const;
    std::string getPathExtension() const;

    const std::string& getScheme() const { return _scheme; }
    const std::string& getPath() const { return _path; }
    const std::vector<std::string>& getQueryItems() const { return _queryItems; }
    const std::string& getFragment() const { return _fragment; }
    const std::map<std::string, std::string>& getParameters() const { return _parameters; }

    // Percent-encodes every byte but letters, digits, '-', '.' and '_';
    // malformed UTF-8 sequences are dropped, well-formed ones kept.
    static std::string escape(const std::string& text);

private:
    bool _queryAllowed() const;

    std::string _scheme;
    std::string _path;
    std::vector<std::string> _queryItems;
    std::string _fragment;
    std::map<std::string, std::string> _parameters;
    mutable std::string _cached;
};

// Local absolute path <-> "file" URL text; empty when the conversion fails.
std::string pathToFileURL(const std::string& path);
std::string fileURLToPath(const std::string& url);

} // namespace VRN
