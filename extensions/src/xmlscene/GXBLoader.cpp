/*
 * Builds a tree of nodes from an XML scene document. Loading has two stages: the document is
 * parsed, or taken from a cache, and copied into a tree of GXBNodeElement records; then a table of
 * creation functions, looked up by class name, turns the records into nodes from the root down.
 * Properties are sorted into kinds by name tables, and values are read with the ids in force at
 * their place in the tree. A bad number or an unknown class costs only its property or its
 * subtree. The list of documents in progress is shared by nested loads and stops a document from
 * including itself.
 */
#include "gxext/xmlscene/GXBLoader.h"

#include "gxext/layout/GXBInterfaces.h"
#include "gxext/xmlscene/GXBLoaderKeys.h"
#include "gxext/xmlscene/GXBLoaderNames.h"

#include "VRN/StringUtils.h"

#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXNode.h"

#include <tinyxml2.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

using namespace gx::extension;
using namespace gx::extension::Properties;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace gx {
namespace extension {
namespace NodeFactory {
GXBLoadingCache::GXBLoadingCache() = default;
// Defined where tinyxml2 is included, because destroying the documents the cache owns needs the
// complete XMLDocument type.
GXBLoadingCache::~GXBLoadingCache() = default;
} // namespace NodeFactory
} // namespace extension
} // namespace gx

namespace GXBLoading {

namespace {

const std::string kStrategyPrefix = "strategyProp";

void debug(const std::string& message) { gx::log(gx::LogSeverity::debug, "", message); }

// Counts all child nodes, text and comments included, so the result is an upper bound on the
// elements. That is enough for its use as a reserve size.
int childElementCount(const XMLElement* element)
{
    int n = 0;
    for (const tinyxml2::XMLNode* c = element->FirstChild(); c; c = c->NextSibling())
        ++n;
    return n;
}

// The value element after key "value", or null.
XMLElement* valueElement(XMLElement* property)
{
    XMLElement* key = findKey(property, GXBKeys::kValue, false);
    return key ? key->NextSiblingElement() : nullptr;
}

// The first n children of the value element, or empty when it has fewer.
std::vector<XMLElement*> firstChildren(XMLElement* property, std::size_t n)
{
    // All or nothing: a caller that gets a non-empty list may index up to n - 1 without a test.
    // Children beyond n are ignored, and with fewer than n the caller's record keeps its defaults.
    std::vector<XMLElement*> out;
    XMLElement* value = valueElement(property);
    if (!value || isEmptyElementTag(value))
        return out;
    for (XMLElement* c = value->FirstChildElement(); c && out.size() < n; c = c->NextSiblingElement())
        out.push_back(c);
    if (out.size() < n)
        out.clear();
    return out;
}

bool inTable(int kind, const std::string& name)
{
    const auto& names = PropertyNames::namesOfKind(kind);
    if (std::find(names.begin(), names.end(), name) != names.end())
        return true;
    // Kinds 9 and 1 also accept names by pattern when the table lacks them. The pattern must match
    // the whole name, and it is compiled once, on first use.
    if (kind == 9) {
        static const std::regex extra(GXBKeys::kExtraPattern);
        return std::regex_match(name, extra);
    }
    if (kind == 1) {
        static const std::regex autoScale(GXBKeys::kAutoScaleModePattern);
        return std::regex_match(name, autoScale);
    }
    return false;
}

// Reads the value of one kind into a record; the kinds' shapes.
PropertyVariant readKind(int kind, XMLElement* p, const Ids& ids)
{
    XMLElement* key = findKey(p, GXBKeys::kValue, false);
    XMLElement* value = key ? key->NextSiblingElement() : nullptr;
    // Several kinds may be written either as child elements or as plain text after the key; this
    // tells the two forms apart.
    const bool hasChildren = value && !isEmptyElementTag(value) && value->FirstChildElement();
    switch (kind) {
    // In the cases that use firstChildren, a value with too few children gives a record with its
    // defaults, not an error. A child that is present but does not convert throws, and
    // readPropertyOfKnownKind turns that into a KindParseError.
    case 12: {
        TwoFloatOneIntProperty r;
        auto c = firstChildren(p, 3);
        if (!c.empty())
            r.x = parseFloatValue(c[0], ids), r.y = parseFloatValue(c[1], ids), r.type = parseIntValue(c[2], ids);
        return r;
    }
    case 11: {
        OneFloatProperty r;
        // With children only the first one counts; otherwise the text after the key is the number.
        if (key)
            r.value =
                hasChildren ? parseFloatValue(value->FirstChildElement(), ids) : parseFloatValueAfterKey(key, "", ids);
        return r;
    }
    case 10: {
        OneBoolProperty r;
        if (key)
            r.value = parseBoolValueAfterKey(key, "", ids);
        return r;
    }
    case 9: {
        // A whole number that does not parse keeps its property, at 0.
        OneIntProperty r;
        if (key) {
            // Caught here and not passed on, unlike in the other number kinds, where the same
            // failure drops the property.
            try {
                r.value = parseIntValueAfterKey(key, "", ids);
            } catch (const std::exception& e) {
                gx::log(gx::LogSeverity::info, "", std::string("Couldn't parse OneIntProperty: ") + e.what());
            }
        }
        return r;
    }
    case 8: {
        StringFloatProperty r;
        XMLElement* type = findKey(p, GXBKeys::kType, false);
        // Unit and number are set together or not at all.
        if (type && key)
            r.unit = readValueAfterKey(type, "", ids), r.value = parseFloatValueAfterKey(key, "", ids);
        return r;
    }
    case 7: {
        StringFloatListProperty r;
        XMLElement* type = findKey(p, GXBKeys::kType, false);
        // Without a type the values are not read either; a type with an empty value gives a record
        // with no values.
        if (!type || !key)
            return r;
        r.type = readValueAfterKey(type, "", ids);
        if (value && !isEmptyElementTag(value))
            for (XMLElement* c = value->FirstChildElement(); c; c = c->NextSiblingElement())
                r.values.push_back(parseFloatValue(c, ids));
        return r;
    }
    case 6: {
        TwoIntProperty r;
        auto c = firstChildren(p, 2);
        if (!c.empty())
            r.first = parseIntValue(c[0], ids), r.second = parseIntValue(c[1], ids);
        return r;
    }
    case 5: {
        TwoStringProperty r;
        auto c = firstChildren(p, 2);
        if (!c.empty())
            r.first = readPropertyValue(c[0], ids), r.second = readPropertyValue(c[1], ids);
        return r;
    }
    case 4: {
        TwoFloatProperty r;
        // One number serves for both halves: a single child 3 gives (3, 3), as does the plain text
        // 3, while the children 3 and 5 give (3, 5).
        if (hasChildren) {
            XMLElement* first = value->FirstChildElement();
            r.first = parseFloatValue(first, ids);
            XMLElement* second = first->NextSiblingElement();
            r.second = second ? parseFloatValue(second, ids) : r.first;
        } else if (key) {
            r.second = parseFloatValueAfterKey(key, "", ids);
            r.first = r.second;
        }
        return r;
    }
    case 3: {
        TwoBoolProperty r;
        auto c = firstChildren(p, 2);
        if (!c.empty())
            r.first = parseBoolValue(c[0], ids), r.second = parseBoolValue(c[1], ids);
        return r;
    }
    case 2: {
        ThreeIntProperty r;
        auto c = firstChildren(p, 3);
        if (!c.empty())
            r.red = parseIntValue(c[0], ids), r.green = parseIntValue(c[1], ids), r.blue = parseIntValue(c[2], ids);
        return r;
    }
    case 1: {
        OneStringProperty r;
        if (key)
            r.value = readValueAfterKey(key, "", ids);
        return r;
    }
    // Kind 0, a list of any length; a missing or empty value gives an empty list.
    default: {
        StringListProperty r;
        if (value && !isEmptyElementTag(value))
            for (XMLElement* c = value->FirstChildElement(); c; c = c->NextSiblingElement())
                r.values.push_back(readPropertyValue(c, ids));
        return r;
    }
    }
}

void setName(PropertyVariant& record, const std::string& name)
{
    // The name is set here once for all record types; readKind leaves it unset.
    std::visit([&](auto& r) { r.name = name; }, record);
}

} // namespace

// A number of some kind that does not convert, named after the kind.
struct KindParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void readPropertyOfKnownKind(std::optional<PropertyVariant>& result, const std::string& name, XMLElement* property,
                             const Ids& ids)
{
    // Kinds are tried from 12 down to 0 and the first table that knows the name decides, so a name
    // found in two tables gets the higher kind. A name in no table leaves result empty, which the
    // caller takes as "not known" and not as an error.
    for (int kind = 12; kind >= 0 && !result; --kind) {
        if (!inTable(kind, name))
            continue;
        PropertyVariant record;
        try {
            record = readKind(kind, property, ids);
        } catch (const std::exception& e) {
            throw KindParseError(std::string("Couldn't parse ") + kindName(kind) + ": " + e.what());
        }
        setName(record, name);
        result = std::move(record);
    }
}

void readProperty(std::optional<PropertyVariant>& result, const PropertyValue& name, XMLElement* property,
                  const std::string& prefix, const Ids& ids)
{
    // Cleared first because readPropertyList passes the same variable twice, and the search for a
    // kind runs only while it is empty.
    result.reset();
    std::string effective = name.text;
    if (!prefix.empty()) {
        // The prefix and one separator character go; without both the name is not a strategy name.
        if (name.text.size() <= prefix.size() + 1 || name.text.compare(0, prefix.size(), prefix) != 0)
            return;
        // With the prefix "strategyProp" of 12 characters, "strategyProp_scale" becomes "scale".
        // The separator may be any character; it is cut off without being checked.
        effective = name.text.substr(prefix.size() + 1);
    }
    readPropertyOfKnownKind(result, effective, property, ids);
}

void readPropertyList(GXBNodeElement& element, XMLElement* dict, const std::string& key, const Ids& ids)
{
    XMLElement* k = findKey(dict, key, false);
    XMLElement* list = k ? k->NextSiblingElement() : nullptr;
    if (!list || isEmptyElementTag(list))
        return;
    const int count = childElementCount(list);
    // Each property can end up in either list, so both get room for all of them; the surplus is
    // given back at the end. The current sizes are added because the constructor calls this twice
    // for one element.
    element.properties.reserve(element.properties.size() + count);
    element.strategyProperties.reserve(element.strategyProperties.size() + count);
    for (XMLElement* p = list->FirstChildElement(); p; p = p->NextSiblingElement()) {
        XMLElement* nameKey = findKey(p, GXBKeys::kName, false);
        if (!nameKey) {
            debug("Could not find an xml tag  " + GXBKeys::kName + " while reading a property.\n");
            continue;
        }
        PropertyValue name = readValueAfterKey(nameKey, "", ids);
        std::optional<PropertyVariant> result;
        try {
            // The name is tried as it stands first, and only an unknown name is tried again as a
            // strategy name. A name that is known but has a bad value throws and skips the second
            // attempt.
            readProperty(result, name, p, "", ids);
            if (result) {
                element.properties.push_back(std::move(*result));
                continue;
            }
            readProperty(result, name, p, kStrategyPrefix, ids);
        } catch (const KindParseError& e) {
            // One bad number drops its own property, never the load.
            gx::log(gx::LogSeverity::info, "",
                    std::string(e.what()) + " (property " + name.text + ", line " + std::to_string(name.line) + ")");
            continue;
        }
        if (result)
            element.strategyProperties.push_back(std::move(*result));
        else
            debug("Property " + name.text + " is unhandled in GXBLoader " + std::to_string(244) + "(line " +
                  std::to_string(name.line) + ")\n");
    }
    element.properties.shrink_to_fit();
    element.strategyProperties.shrink_to_fit();
}

// Reads one pair of neighbouring elements, a name and its value, and returns the element after
// them, where the next pair begins. A last name without a value returns null, which ends the
// caller's loop.
XMLElement* readIdDefinition(XMLElement* key, Ids& ids)
{
    const std::string name = readRawValue(key, ids).text;
    XMLElement* valueElement = key->NextSiblingElement();
    if (!valueElement)
        return nullptr;
    // Read before the pair is stored, so ids holds only what was inherited or defined earlier.
    PropertyValue value = readRawValue(valueElement, ids);
    auto it = ids.find(name);
    if (it == ids.end()) {
        ids.emplace(name, value);
    } else {
        debug(" [GXBLoading::Ids] Replacing already existing key " + name + ", new value :  " + value.text +
              " replace old value : " + it->second.text + "(line " + std::to_string(it->second.line) + ")");
        // The later definition wins, which lets a node override an id it inherited.
        it->second = value;
    }
    return valueElement->NextSiblingElement();
}

void readChildren(GXBNodeElement& element, XMLElement* dict, const Ids& ids)
{
    XMLElement* k = findKey(dict, GXBKeys::kChildren, false);
    XMLElement* list = k ? k->NextSiblingElement() : nullptr;
    if (!list || isEmptyElementTag(list))
        return;
    element.children.reserve(childElementCount(list));
    // Each child constructor takes its own copy of ids and reads its children in turn, so what a
    // child defines reaches its descendants but not its siblings or its parent.
    for (XMLElement* c = list->FirstChildElement(); c; c = c->NextSiblingElement())
        element.children.emplace_back(GXBNodeElement(c, ids, element.fileName));
}

} // namespace GXBLoading

namespace gx {
namespace extension {

GXBNodeElement::GXBNodeElement(XMLElement* dict, GXBLoading::Ids inherited, const std::string& file)
{
    using namespace GXBLoading;
    // The node's own fields and properties are read with the inherited ids. Its own definitions
    // are read further down and apply to its children only.
    baseClass = readValueAfterKey(dict, GXBKeys::kBaseClass, inherited);
    customClass = readValueAfterKey(dict, GXBKeys::kCustomClass, inherited);
    displayName = readValueAfterKey(dict, GXBKeys::kDisplayName, inherited);
    memberVarAssignmentName = readValueAfterKey(dict, GXBKeys::kMemberVarAssignmentName, inherited);
    // A type that does not convert must not stop the load: it is logged and replaced by an empty
    // value that keeps the id and line of the raw text.
    try {
        memberVarAssignmentType = parseOptionalIntValue(dict, GXBKeys::kMemberVarAssignmentType, inherited);
    } catch (const std::exception& e) {
        PropertyValue raw = readValueAfterKey(dict, GXBKeys::kMemberVarAssignmentType, inherited);
        gx::log(gx::LogSeverity::info, "",
                "Couldn't parse " + GXBKeys::kMemberVarAssignmentType + ": " + e.what() + "(line " +
                    std::to_string(raw.line) + ")");
        memberVarAssignmentType = TypedValue<std::optional<int>>();
        memberVarAssignmentType.id = raw.id;
        memberVarAssignmentType.line = raw.line;
    }
    // Has to be set before readChildren, which passes it on to the children.
    fileName = file;
    line = dict->GetLineNum();
    readPropertyList(*this, dict, GXBKeys::kCustomProperties, inherited);
    readPropertyList(*this, dict, GXBKeys::kProperties, inherited);
    // With the blocking attribute set, ids starts without the inherited entries, so the children
    // see only what this node defines. The node itself has still used the inherited ones above.
    if (!dict->BoolAttribute(GXBKeys::kBlockIdInheritance.c_str(), false))
        ids = inherited;
    XMLElement* k = findKey(dict, GXBKeys::kIdDefinitions, false);
    XMLElement* block = k ? k->NextSiblingElement() : nullptr;
    // There is no step in the loop header because readIdDefinition consumes two elements and
    // returns the next start.
    if (block && !isEmptyElementTag(block))
        for (XMLElement* pair = block->FirstChildElement(); pair;)
            pair = readIdDefinition(pair, ids);
    readChildren(*this, dict, ids);
}

} // namespace extension
} // namespace gx

namespace GXBLoading {

namespace {

bool s_moduleEnabled = true;

// Base names of the documents whose trees are being built, innermost last.
std::vector<std::string>& documentsInProgress()
{
    // One list for all loads, so that a load started from inside another sees the outer documents.
    static std::vector<std::string> names;
    return names;
}

XMLDocument& noCacheDocument()
{
    // One document reused by each load without a cache; parsing the next file discards its
    // elements. Pointers into it must therefore not be kept once another load may start, which is
    // why the tree is copied into records before any node is built.
    static XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    return document;
}

} // namespace

bool isModuleEnabled() { return s_moduleEnabled; }
void setModuleEnabled(bool enabled) { s_moduleEnabled = enabled; }

bool parseDocument(XMLDocument& document, const char* data, std::size_t size)
{
    // Parse copies the text into the document's own buffer, so the caller may free data
    // afterwards. Elements live only as long as the document does.
    if (document.Parse(data, size) == tinyxml2::XML_SUCCESS)
        return true;
    debug(std::string("Error in XML parsing of GXBLoader : ") + XMLDocument::ErrorIDToName(document.ErrorID()) +
          " on line " + std::to_string(document.ErrorLineNum()));
    return false;
}

bool readDocumentFile(DocumentLoad& context, XMLDocument& document, const std::string& fileName)
{
    gx::GXFileUtils* files = context.parameters.fileLoader;
    if (!files) {
        debug("Error in GXBLoading : if you want to load a file from disk, then you should give a GXFileUtils to "
              "the GXBLoader");
        return false;
    }
    // Through the search paths: a relative name alone would only be looked for in the resource root.
    const std::string fullPath = files->fullPathForFilename(fileName.c_str());
    if (!files->isFileExist(fullPath)) {
        debug("Error in GXBLoading : the file " + fileName + " does not exist");
        return false;
    }
    // Stored before reading; the records take their file name from here, and it appears in the
    // message for an unknown class.
    context.fileName = fullPath;
    unsigned long size = 0;
    unsigned char* data = files->getFileData(fileName.c_str(), "rb", &size);
    if (!data) {
        debug("Error in GXBLoading : Failed to load content of the file : " + fileName);
        return false;
    }
    // An empty file still parses from a valid (empty) buffer.
    const bool ok = parseDocument(document, reinterpret_cast<const char*>(data), size);
    delete[] data;
    return ok;
}

XMLDocument* fetchDocument(DocumentLoad& context, const std::string& fileName)
{
    if (!context.cache)
        return readDocumentFile(context, noCacheDocument(), fileName) ? &noCacheDocument() : nullptr;
    // An entry counts only if it holds a document. On a hit the file is not read again, so a
    // change on disk is not noticed while the cache lives.
    auto& entries = context.cache->documents;
    for (auto& entry : entries)
        if (entry.fileName == fileName && entry.document) {
            context.fileName = fileName;
            return entry.document.get();
        }
    auto document = std::make_unique<XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!readDocumentFile(context, *document, fileName))
        return nullptr; // a failed read is not cached: the next load tries the file again
    entries.push_back({fileName, std::move(document)});
    // The document is held through its own pointer, so the address returned stays valid when
    // further entries are added.
    return entries.back().document.get();
}

bool readRootElement(DocumentLoad& context, XMLDocument* document, const Ids& inheritedIds)
{
    XMLElement* first = document->FirstChildElement();
    XMLElement* key = first ? findKey(first, GXBKeys::kNodeGraph, true) : nullptr;
    // The value is expected right after its key and must be a "dict" element; anything else is
    // reported as failure without a log entry.
    XMLElement* dict = key ? key->NextSiblingElement() : nullptr;
    if (!dict || std::string(dict->Name()) != "dict")
        return false;
    // Copies the whole graph into records, with inheritedIds as the ids of the root. From here on
    // the XML document is no longer needed.
    context.root.emplace(dict, inheritedIds, context.fileName);
    return true;
}

gx::GXNode* createNode(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                       std::shared_ptr<GXBLoadingCache>& cache, std::function<void(gx::GXNode&)>& onChildrenBuilt,
                       NodeCallback nodeCallback, NodeCallback& childNodeCallback)
{
    const std::string& className = element.className();
    const auto* table = parameters.creationTable;
    // Without a table the iterator is only a placeholder. The condition below tests table first,
    // so the placeholder is never compared or dereferenced. A row with an empty function is
    // treated like a missing row.
    auto row = table ? table->find(className) : decltype(table->end())();
    if (!table || row == table->end() || !row->second) {
        debug("Class " + className + " is unhandled in GXBLoaderNodeFactory " + std::to_string(596) + " found in " +
              element.fileName + " (line " + std::to_string(element.line) + ")");
        return nullptr;
    }
    return row->second(element, parameters, cache, onChildrenBuilt, nodeCallback, childNodeCallback);
}

gx::GXNode* buildNodeTree(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                          std::shared_ptr<GXBLoadingCache>& cache, NodeCallback nodeCallback)
{
    // The creation function may fill both of these: one runs after the children exist, the other
    // replaces nodeCallback for the descendants.
    std::function<void(gx::GXNode&)> onChildrenBuilt;
    NodeCallback childNodeCallback;
    gx::GXNode* node = createNode(element, parameters, cache, onChildrenBuilt, nodeCallback, childNodeCallback);
    // Without a node the children have no parent to go to, so the whole subtree is left out.
    if (!node)
        return nullptr;
    if (parameters.memberVariableAssigner && !element.memberVarAssignmentName.text.empty())
        parameters.memberVariableAssigner->assignMemberVariable(nullptr, element.memberVarAssignmentName.text.c_str(),
                                                                node);
    // A copy, so that the new parent applies to this node's children only and the caller's
    // siblings keep theirs.
    NodeFactoryParameters childParameters = parameters;
    childParameters.parent = node;
    // The result of a child is not used: one that cannot be built does not stop its siblings.
    // Children are not attached here; the creation function receives the parent through the
    // parameters.
    for (const auto& child : element.children)
        if (child)
            buildNodeTree(*child, childParameters, cache, childNodeCallback ? childNodeCallback : nodeCallback);
    // Runs last, once all descendants have been built, for work that depends on them.
    if (onChildrenBuilt)
        onChildrenBuilt(*node);
    return node;
}

gx::GXNode* loadNodeGraph(const std::string& fileName, const NodeFactoryParameters& parameters,
                          std::shared_ptr<GXBLoadingCache>& cache, const NodeCallback& nodeCallback,
                          const Ids& inheritedIds)
{
    if (!parameters.fileLoader)
        return nullptr;
    DocumentLoad context;
    // The context holds its own reference, so the cache outlives this load even if the caller's
    // pointer changes.
    context.cache = cache;
    context.parameters = parameters;
    // Sizes, scale and parent start from neutral values; only the parent is restored, once the
    // document has been read.
    context.parameters.containerWidth = 0;
    context.parameters.containerHeight = 0;
    context.parameters.scale = 1.0f;
    context.parameters.parent = nullptr;
    // The base name is the key for the cycle check, the file search and the cache, so paths with
    // the same base name count as the same document.
    const std::string base = VRN::StringUtils::baseName(fileName);
    auto& inProgress = documentsInProgress();
    // If a loads b and b loads a again, the list holds a and b, and the third load is refused
    // here. The same document may be used twice side by side, because its name is removed after
    // each build.
    if (std::find(inProgress.begin(), inProgress.end(), base) != inProgress.end()) {
        gx::log(gx::LogSeverity::error, "",
                "Error in GXBLoading : " + base + " includes itself (directly or through other documents); not loaded");
        return nullptr;
    }
    XMLDocument* document = fetchDocument(context, base);
    if (!document || !readRootElement(context, document, inheritedIds))
        return nullptr;
    context.parameters.parent = parameters.parent;
    // Listed only while nodes are being built, since that is when a creation function can start a
    // nested load. Each load removes its own name, so the innermost is always last.
    inProgress.push_back(base);
    gx::GXNode* root = buildNodeTree(*context.root, context.parameters, context.cache, nodeCallback);
    inProgress.pop_back();
    return root;
}

} // namespace GXBLoading
