#pragma once
// Event-driven XML reading on top of tinyxml2.

#include <string>

namespace gx {

class GXSAXDelegator {
public:
    virtual ~GXSAXDelegator() = default;
    // atts: attribute names and values alternating, ended by a null entry; never null.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* text, int length) = 0;
    virtual void errorHandler(void* ctx, const std::string& message) = 0;
};

class GXSAXParser {
public:
    bool init(const char* encoding);
    void setDelegator(GXSAXDelegator* delegator) { m_pDelegator = delegator; }
    // Malformed XML gives false and no delegator call at all.
    bool parse(const char* data, unsigned int length);
    bool parse(const char* filename);

    static void startElement(void* ctx, const char* name, const char** atts);
    static void endElement(void* ctx, const char* name);
    static void textHandler(void* ctx, const char* text, int length);
    static void errorHandler(void* ctx, const std::string& message);

private:
    GXSAXDelegator* m_pDelegator = nullptr;
};

} // namespace gx
