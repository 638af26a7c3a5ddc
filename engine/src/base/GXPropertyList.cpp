/*
 * Reads XML property lists into dictionaries and arrays, and writes dictionaries back as XML. For
 * reading, tinyxml2 parses the file bytes into a document, and a walk over it is replayed as
 * start, text and end events through the parser's static handlers to its delegator. The delegator
 * builds the container tree with stacks and stores leaf values as strings. The caller then takes
 * the root with one reference, or gets null. For writing, two mutually recursive functions build
 * nodes in one document, which is printed and written to disk.
 */
#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXSAXParser.h"
#include "gx/GXString.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>
#include <stack>
#include <vector>

namespace gx {

namespace {

// Turns the walk over a parsed tinyxml2 tree into SAX events for one parser, which it borrows and
// does not own.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(GXSAXParser* parser) : m_parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override {
        std::vector<const char*> atts;
        for (const tinyxml2::XMLAttribute* a = attribute; a; a = a->Next()) {
            atts.push_back(a->Name());
            atts.push_back(a->Value());
        }
        // The list runs name, value, name, value and ends with a null, so one attribute gives
        // three pointers. It is freed when this call returns, so a delegator must not keep the
        // array.
        atts.push_back(nullptr);
        GXSAXParser::startElement(m_parser, element.Value(), atts.data());
        return true;
    }
    bool VisitExit(const tinyxml2::XMLElement& element) override {
        GXSAXParser::endElement(m_parser, element.Value());
        return true;
    }
    bool Visit(const tinyxml2::XMLText& text) override {
        const char* t = text.Value();
        GXSAXParser::textHandler(m_parser, t, static_cast<int>(std::strlen(t)));
        return true;
    }
    bool VisitExit(const tinyxml2::XMLDocument& doc) override {
        if (doc.ErrorID() != tinyxml2::XML_SUCCESS) {
            std::string msg = format("XMLDocument error id=%d", static_cast<int>(doc.ErrorID()));
            if (doc.ErrorStr()) msg += format(" str1=%s on line :%d", doc.ErrorStr(), doc.ErrorLineNum());
            GXSAXParser::errorHandler(m_parser, msg);
        }
        return true;
    }

private:
    GXSAXParser* m_parser;
};

// Serves two purposes: m_tState says which element the current text belongs to, while the entries
// of m_tStateStack are only ever dict or array and say which container is open.
enum class SAXState { none = 0, key, dict, integer, real, string, array };
enum class ResultKind { none = 0, dictionary, array };

// Builds the object tree from SAX events. Each open container sits on the state stack and on the
// stack of its own kind, so the top of the state stack tells where the next child goes. The wanted
// root gets an extra reference, which either passes to the caller through a take method or is
// released by the destructor.
class GXDictMaker : public GXSAXDelegator {
public:
    explicit GXDictMaker(ResultKind kind) : m_eResultType(kind) {}
    ~GXDictMaker() override {
        for (; !m_tDictStack.empty(); m_tDictStack.pop()) m_tDictStack.top()->release();
        for (; !m_tArrayStack.empty(); m_tArrayStack.pop()) m_tArrayStack.top()->release();
        if (m_pRootDict) m_pRootDict->release();
        if (m_pArray) m_pArray->release();
    }

    // Hands the root over to the caller (one reference), or null.
    GXDictionary* takeDictionary() {
        // The outermost container decides. In a file that starts with an array, m_pRootDict may
        // hold a dictionary nested in it; null is returned then, and the destructor releases that
        // reference.
        if (m_firstContainer != SAXState::dict) return nullptr;
        GXDictionary* d = m_pRootDict;
        // Clearing the member keeps the destructor from releasing the reference that the caller
        // now owns.
        m_pRootDict = nullptr;
        return d;
    }
    GXArray* takeArray() {
        if (m_firstContainer != SAXState::array) return nullptr;
        GXArray* a = m_pArray;
        m_pArray = nullptr;
        return a;
    }

    void startElement(void*, const char* name, const char**) override {
        std::string n(name);
        if (n == "dict") {
            auto* dict = new GXDictionary();
            m_pCurDict = dict;
            if (m_firstContainer == SAXState::none) m_firstContainer = SAXState::dict;
            if (m_eResultType == ResultKind::dictionary && !m_pRootDict) {
                m_pRootDict = dict;
                dict->retain();
            }
            m_tState = SAXState::dict;
            // The new dictionary is not pushed yet, so the tops of the stacks still describe its
            // parent. Pushing first would add the dictionary to itself.
            if (!m_tStateStack.empty()) {
                if (m_tStateStack.top() == SAXState::array) m_tArrayStack.top()->addObject(dict);
                else if (!m_tDictStack.empty()) m_tDictStack.top()->setObject(dict, m_sCurKey);
            }
            // The stack keeps its own reference: a container with no parent
            // (a root of the other kind) must stay alive while it is filled.
            m_tStateStack.push(SAXState::dict);
            m_tDictStack.push(dict);
        } else if (n == "key") {
            m_tState = SAXState::key;
            m_sCurKey.clear();  // an empty key element must not reuse the previous key
        } else if (n == "integer") {
            m_tState = SAXState::integer;
        } else if (n == "real") {
            m_tState = SAXState::real;
        } else if (n == "string") {
            m_tState = SAXState::string;
        } else if (n == "array") {
            m_tState = SAXState::array;
            auto* array = new GXArray();
            if (m_firstContainer == SAXState::none) m_firstContainer = SAXState::array;
            if (m_eResultType == ResultKind::array && !m_pArray) {
                m_pArray = array;
                array->retain();
            }
            if (!m_tStateStack.empty()) {
                if (m_tStateStack.top() == SAXState::dict && m_pCurDict) m_pCurDict->setObject(array, m_sCurKey);
                else if (m_tStateStack.top() == SAXState::array) m_tArrayStack.top()->addObject(array);
            }
            m_tStateStack.push(SAXState::array);
            m_tArrayStack.push(array);
        } else {
            // Elements such as plist, true and false come here. Their text is ignored, and the two
            // booleans are stored when they end.
            m_tState = SAXState::none;
        }
    }

    void endElement(void*, const char* name) override {
        // Leaf elements never push, so at their end the top is their parent. With nothing open
        // this falls back to dict, and storeLeaf then drops the value because no dictionary is on
        // the stack.
        SAXState container = m_tStateStack.empty() ? SAXState::dict : m_tStateStack.top();
        std::string n(name);
        if (n == "dict") {
            if (!m_tStateStack.empty()) m_tStateStack.pop();
            if (!m_tDictStack.empty()) {
                // Gives up the reference held by the stack; a parent or the root member keeps the
                // dictionary alive if it was attached.
                m_tDictStack.top()->release();
                m_tDictStack.pop();
            }
            // Values that follow a nested dictionary must go to the enclosing one again, so the
            // current dictionary moves back to the new top.
            m_pCurDict = m_tDictStack.empty() ? nullptr : m_tDictStack.top();
        } else if (n == "array") {
            if (!m_tStateStack.empty()) m_tStateStack.pop();
            if (!m_tArrayStack.empty()) {
                m_tArrayStack.top()->release();
                m_tArrayStack.pop();
            }
        } else if (n == "true" || n == "false") {
            // Booleans become the strings "1" and "0", which GXString::boolValue reads back as
            // true and false.
            storeLeaf(container, n == "true" ? "1" : "0");
        } else if (n == "string" || n == "integer" || n == "real") {
            // Storing at the end tag rather than in the text handler lets an empty string element,
            // which sends no text event, still produce an empty value.
            storeLeaf(container, m_sCurValue);
            // Text is appended piece by piece, so without this reset the next value would begin
            // with this one.
            m_sCurValue.clear();
        }
        m_tState = SAXState::none;
    }

    void textHandler(void*, const char* text, int length) override {
        // Text directly inside a container or an unknown element is not a value, for instance the
        // line breaks between tags.
        if (m_tState == SAXState::none || m_tState == SAXState::dict || m_tState == SAXState::array) return;
        std::string t(text, static_cast<std::size_t>(length));
        if (m_tState == SAXState::key) m_sCurKey = t;
        else m_sCurValue += t;
    }

    void errorHandler(void*, const std::string&) override {}

private:
    void storeLeaf(SAXState container, const std::string& value) {
        auto* str = new GXString(value);
        if (container == SAXState::array) {
            if (!m_tArrayStack.empty()) m_tArrayStack.top()->addObject(str);
        } else if (m_pCurDict && !m_tDictStack.empty()) {
            m_pCurDict->setObject(str, m_sCurKey);
        }
        // The container holds its own reference by now, so the one from new is given up. If no
        // container took the string, this frees it.
        str->release();
    }

    ResultKind m_eResultType;
    GXArray* m_pArray = nullptr;
    GXDictionary* m_pRootDict = nullptr;
    GXDictionary* m_pCurDict = nullptr;
    std::stack<GXDictionary*> m_tDictStack;
    std::string m_sCurKey;
    std::string m_sCurValue;
    SAXState m_tState = SAXState::none;
    std::stack<GXArray*> m_tArrayStack;
    std::stack<SAXState> m_tStateStack;
    SAXState m_firstContainer = SAXState::none;
};

// Declared early because dictionaries and generic objects call each other for nested values.
tinyxml2::XMLElement* generateElementForDict(GXDictionary* dict, tinyxml2::XMLDocument* doc);

// Handles strings, arrays and dictionaries, the kinds the reader creates, and gives null for a
// null object or another type. The nodes belong to doc, so they must be linked into that same
// document and are freed with it.
tinyxml2::XMLElement* generateElementForObject(GXObject* object, tinyxml2::XMLDocument* doc) {
    if (auto* str = dynamic_cast<GXString*>(object)) {
        tinyxml2::XMLElement* node = doc->NewElement("string");
        node->LinkEndChild(doc->NewText(str->getCString()));
        return node;
    }
    if (auto* array = dynamic_cast<GXArray*>(object)) {
        tinyxml2::XMLElement* node = doc->NewElement("array");
        for (GXObject* o : *array) {
            if (!o) break;
            if (tinyxml2::XMLElement* child = generateElementForObject(o, doc)) node->LinkEndChild(child);
        }
        return node;
    }
    if (auto* d = dynamic_cast<GXDictionary*>(object)) return generateElementForDict(d, doc);
    return nullptr;
}

tinyxml2::XMLElement* generateElementForDict(GXDictionary* dict, tinyxml2::XMLDocument* doc) {
    tinyxml2::XMLElement* root = doc->NewElement("dict");
    // A null dictionary is written as an empty dict element, so the result is still a complete
    // property list.
    if (!dict) return root;
    for (GXDictElement* e : dict->elements()) {
        tinyxml2::XMLElement* key = doc->NewElement("key");
        key->LinkEndChild(doc->NewText(e->getStrKey()));
        root->LinkEndChild(key);
        if (tinyxml2::XMLElement* value = generateElementForObject(e->getObject(), doc)) root->LinkEndChild(value);
    }
    return root;
}

} // namespace

bool GXSAXParser::init(const char*) { return true; }

bool GXSAXParser::parse(const char* data, unsigned int length) {
    // Whitespace is preserved so that spaces around a string value survive loading.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(data, length) != tinyxml2::XML_SUCCESS) {
        log(LogSeverity::debug, "",
            std::string("Cannot parse XML data in GXSAXParser line 143 : ") + (doc.ErrorStr() ? doc.ErrorStr() : ""));
        return false;
    }
    // The whole document has been parsed by now, so malformed XML returns above without sending a
    // single event to the delegator.
    XmlSaxHander handler(this);
    return doc.Accept(&handler) || true;
}

bool GXSAXParser::parse(const char* filename) {
    unsigned long size = 0;
    unsigned char* data = GXFileUtils::sharedFileUtils()->getFileData(filename, "rt", &size);
    bool ok = false;
    // A missing or empty file leaves ok false. The buffer belongs to this function and is freed
    // below in either case, since delete[] accepts null.
    if (data && size > 0) ok = parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    delete[] data;
    return ok;
}

// The handlers are static and get the parser as an untyped context, so ctx must point to a
// GXSAXParser. Without a delegator the event is dropped.
void GXSAXParser::startElement(void* ctx, const char* name, const char** atts) {
    auto* p = static_cast<GXSAXParser*>(ctx);
    if (p->m_pDelegator) p->m_pDelegator->startElement(ctx, name, atts);
}
void GXSAXParser::endElement(void* ctx, const char* name) {
    auto* p = static_cast<GXSAXParser*>(ctx);
    if (p->m_pDelegator) p->m_pDelegator->endElement(ctx, name);
}
void GXSAXParser::textHandler(void* ctx, const char* text, int length) {
    auto* p = static_cast<GXSAXParser*>(ctx);
    if (p->m_pDelegator) p->m_pDelegator->textHandler(ctx, text, length);
}
void GXSAXParser::errorHandler(void* ctx, const std::string& message) {
    auto* p = static_cast<GXSAXParser*>(ctx);
    if (p->m_pDelegator) p->m_pDelegator->errorHandler(ctx, message);
}

// Reports no failure itself: if the file can't be read or parsed, the maker has seen no container
// and its take method returns null.
static void parseInto(GXFileUtils* fu, const std::string& filename, GXDictMaker& maker) {
    std::string full = fu->fullPathForFilename(filename.c_str());
    unsigned long size = 0;
    unsigned char* data = GXFileUtils::sharedFileUtils()->getFileData(full.c_str(), "rt", &size);
    if (data && size > 0) {
        GXSAXParser parser;
        parser.init("UTF-8");
        // Must come before parse, which sends its events during the call. The maker is borrowed
        // and belongs to the caller.
        parser.setDelegator(&maker);
        parser.parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    }
    delete[] data;
}

GXDictionary* GXFileUtils::createGXDictionaryWithContentsOfFile(const std::string& filename) {
    GXDictMaker maker(ResultKind::dictionary);
    parseInto(this, filename, maker);
    return maker.takeDictionary();
}

GXArray* GXFileUtils::createGXArrayWithContentsOfFile(const std::string& filename) {
    GXDictMaker maker(ResultKind::array);
    parseInto(this, filename, maker);
    return maker.takeArray();
}

bool GXFileUtils::writeToFile(GXDictionary* dict, const std::string& fullPath) {
    auto doc = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLDeclaration* decl = doc->NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    if (!decl) return false;
    // The declaration is linked first because XML allows nothing before it; the document type and
    // the root element follow in that order.
    doc->LinkEndChild(decl);
    // tinyxml2 prints an unknown node as "<!" + text + ">".
    doc->LinkEndChild(doc->NewUnknown(
        "DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\""));
    tinyxml2::XMLElement* plist = doc->NewElement("plist");
    plist->SetAttribute("version", "1.0");
    doc->LinkEndChild(plist);
    tinyxml2::XMLElement* body = generateElementForDict(dict, doc.get());
    if (!body) return false;
    plist->LinkEndChild(body);
    // False asks for the indented layout rather than the compact one.
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc->Print(&printer);
    std::string error;
    // CStrSize counts the terminating zero, so one is subtracted to keep it out of the file.
    if (!writeFileAtomically(fullPath, printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1), &error)) {
        log(LogSeverity::error, "FileUtils", "GXFileUtils::writeToFile cannot write " + fullPath + ": " + error);
        return false;
    }
    return true;
}

} // namespace gx
