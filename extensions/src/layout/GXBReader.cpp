/*
 * Reads a binary layout file and builds its node tree. Data runs strictly forward through one
 * cursor: header, string table, sequences, then node records, which recurse into their children.
 * For each record a loader found by class name makes the node and parses its properties, while
 * keyframes go to the animation manager. An embedded layout gets a reader of its own that shares
 * the library, the owner arrays and the manager list with its parent. Broken data raises
 * GXBReadError, which readNodeGraphFromData turns into a null result. picturesNamedBy lists
 * pictures from string tables without building nodes.
 */
#include "gxext/layout/GXBReader.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXString.h"

#include <dirent.h>

#include <cctype>
#include <cstring>

namespace gx {
namespace extension {

namespace {
constexpr unsigned char kMagic[4] = {0x69, 0x62, 0x67, 0x78};

// Holds a file's bytes as the file utilities hand them over.
struct FileBytes {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // Runs on early returns and exceptions too; deleting a null pointer, as after a failed read,
    // does nothing.
    ~FileBytes() { delete[] bytes; }
};

// The set of animated property names of one node record; gone when the record ends.
struct AnimatedScope {
    std::set<std::string>*& slot;
    std::set<std::string>* previous;
    std::set<std::string> names;
    // The slot is the reader's own pointer, taken by reference. It is aimed at this object's set,
    // so the scope must stay where it was built and may not be copied or moved. Keeping the
    // previous pointer makes nested records work: after a child, the parent's set is current
    // again.
    explicit AnimatedScope(std::set<std::string>*& s) : slot(s), previous(s) { slot = &names; }
    ~AnimatedScope() { slot = previous; }
};

// Restores the reader's texture policy when a node's subtree ends.
struct PolicyScope {
    // The policy is saved when the scope is built, before the loader runs, so a change made while
    // loading a node reaches its children but not its siblings.
    GXBReader* reader;
    int policy;
    ~PolicyScope() { reader->setTextureLoadPolicy(policy); }
};
} // namespace

GXData* GXData::create(const unsigned char* bytes, std::size_t size)
{
    auto* data = new GXData(bytes, size);
    data->autorelease();
    return data;
}

// Builds an outermost reader. The library is retained; listener, assigner and resolver are plain
// pointers and have to stay alive as long as the reader uses them.
GXBReader::GXBReader(GXNodeLoaderLookup* library, GXBMemberVariableAssigner* assigner, GXBSelectorResolver* resolver,
                     GXNodeLoaderListener* listener)
    : _library(library), _listener(listener), _assigner(assigner), _resolver(resolver)
{
    if (_library)
        _library->retain();
    _ownerOutletNodes = new GXArray();
    _ownerCallbackNodes = new GXArray();
    _managersByRoot = std::make_shared<ManagerList>();
    init();
}

// Builds the reader for an embedded layout. The owner node arrays are the parent's own objects, so
// nodes added here show up there, while the owner name lists are handed back by readSubLayout. The
// node depth continues from the parent's, and the parent must outlive this reader because
// _isInOpenFiles walks up through it.
GXBReader::GXBReader(GXBReader* parent)
    : _loadedSpriteSheets(parent->_loadedSpriteSheets), _managersByRoot(parent->_managersByRoot),
      _library(parent->_library), _listener(parent->_listener), _assigner(parent->_assigner),
      _resolver(parent->_resolver), _ownerOutletNames(parent->_ownerOutletNames),
      _ownerOutletNodes(parent->_ownerOutletNodes), _ownerCallbackNames(parent->_ownerCallbackNames),
      _ownerCallbackNodes(parent->_ownerCallbackNodes), _parent(parent), _subLayoutDepth(parent->_subLayoutDepth + 1),
      _nodeDepth(parent->_nodeDepth), _qualifiers(parent->_qualifiers)
{
    if (_library)
        _library->retain();
    _ownerOutletNodes->retain();
    _ownerCallbackNodes->retain();
    init();
}

// Each pointer listed here carries one reference of this reader, including the library and the two
// owner arrays that a sub-reader retained on its own account.
GXBReader::~GXBReader()
{
    for (GXObject* o : {static_cast<GXObject*>(_owner), static_cast<GXObject*>(_data), static_cast<GXObject*>(_library),
                        static_cast<GXObject*>(_ownerOutletNodes), static_cast<GXObject*>(_ownerCallbackNodes),
                        static_cast<GXObject*>(_nodesWithAnimationManagers),
                        static_cast<GXObject*>(_animationManagersForNodes), static_cast<GXObject*>(_animationManager)})
        if (o)
            o->release();
}

// Gives the reader a fresh animation manager. Its root container size is the window's until a load
// sets another; without a shared director it is left alone.
bool GXBReader::init()
{
    if (_animationManager)
        _animationManager->release();
    _animationManager = new GXBAnimationManager();
    if (GXDirector::hasSharedInstance())
        _animationManager->setRootContainerSize(GXDirector::sharedDirector()->getWinSize());
    return true;
}

void GXBReader::addDocumentCallbackName(const std::string& name)
{
    _animationManager->getDocumentCallbackNames()->addObject(GXString::create(name));
}

void GXBReader::addDocumentCallbackNode(GXNode* node) { _animationManager->addDocumentCallbackNode(node); }

bool GXBReader::endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string GXBReader::lastPathComponent(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot: "menu.gxbi" gives "menu". A path without a dot comes back unchanged.
std::string GXBReader::deletePathExtension(const std::string& path)
{
    auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

namespace {
// Goes by the ending alone and ignores case, so "Icon.PNG" counts; no file is opened.
bool namesPicture(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* ending : {".png", ".jpg", ".jpeg", ".webp"})
        if (GXBReader::endsWith(lower, ending))
            return true;
    return false;
}
} // namespace

// Reads just the header and the string table of a layout. An unreadable file, a wrong header or a
// damaged table gives an empty list, so a caller cannot tell these from a layout without strings.
std::vector<std::string> GXBReader::_stringTableOf(const std::string& path)
{
    FileBytes file;
    file.bytes = GXFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &file.size);
    if (!file.bytes)
        return {};
    GXObjectPtr<GXData> data = GXObjectPtr<GXData>::adopt(new GXData(file.bytes, file.size));
    // The cast picks the constructor that takes a library; a bare nullptr would fit the one for a
    // parent reader just as well. No loader is needed, as no node is made. adopt takes over the
    // reference that came with new.
    GXObjectPtr<GXBReader> reader =
        GXObjectPtr<GXBReader>::adopt(new GXBReader(static_cast<GXNodeLoaderLookup*>(nullptr)));
    reader->initWithData(data.get(), nullptr);
    try {
        // The order is fixed, since the table begins where the header ends.
        reader->_readHeader();
        reader->_readStringCache();
    } catch (const GXBReadError&) {
        return {};
    }
    return std::move(reader->_stringCache);
}

std::vector<std::string> GXBReader::picturesNamedBy(const std::string& fileName)
{
    return picturesNamedBy(std::vector<std::string>{fileName});
}

namespace {
// The names of the files in every folder a file is looked for in (each search
// path with each resolution folder), each folder read once.
std::set<std::string> namesInSearchFolders(GXFileUtils* files)
{
    std::set<std::string> names;
    for (const std::string& searchPath : files->getSearchPaths())
        for (const std::string& resolution : files->getSearchResolutionsOrder()) {
            std::string folder = searchPath + resolution;
            // Relative folders are resolved against the resource root, so that they can be opened
            // from the current directory.
            if (!files->isAbsolutePath(folder))
                folder = files->getDefaultResRootPath() + folder;
            // An empty path stands for the current directory. A folder that cannot be opened is
            // skipped without a message.
            if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
                while (const dirent* entry = ::readdir(dir))
                    names.insert(entry->d_name);
                ::closedir(dir);
            }
        }
    return names;
}
} // namespace

std::vector<std::string> GXBReader::picturesNamedBy(const std::vector<std::string>& fileNames)
{
    // Most texts of a string table are property and class names; each is looked
    // up as a file once for all the layouts, and only when a search folder holds
    // a file of that name: every miss would try every search path. (Layouts are
    // resources, never among the files the program writes.)
    std::map<std::string, bool> layoutNamed;
    const std::set<std::string> folderFiles = namesInSearchFolders(GXFileUtils::sharedFileUtils());
    // Duplicates are removed within each file's result but not between them: a picture named by
    // two of the given layouts appears twice.
    std::vector<std::string> pictures;
    for (const std::string& fileName : fileNames) {
        const std::vector<std::string> more = _picturesNamedBy(fileName, layoutNamed, folderFiles);
        pictures.insert(pictures.end(), more.begin(), more.end());
    }
    return pictures;
}

// Walks from one layout through its sub-layouts and collects picture names in the order found,
// each once. layoutNamed is the caller's cache and carries the answers over from one layout to the
// next.
std::vector<std::string> GXBReader::_picturesNamedBy(const std::string& fileName,
                                                     std::map<std::string, bool>& layoutNamed,
                                                     const std::set<std::string>& folderFiles)
{
    std::vector<std::string> pictures;
    std::set<std::string> seen, layouts;
    std::vector<std::string> toRead{fileName};
    auto* files = GXFileUtils::sharedFileUtils();
    // Tells whether a name belongs to an existing layout file. The cheap look into the folder
    // listing comes first, and the search through the file utilities runs just for names that pass
    // it. Both answers are remembered.
    auto isLayout = [&](const std::string& name) {
        auto known = layoutNamed.find(name);
        if (known == layoutNamed.end())
            known = layoutNamed
                        .emplace(name, folderFiles.count(files->getNewFilename(name.c_str())) &&
                                           files->isFileExist(files->fullPathForFilename(name.c_str())))
                        .first;
        return known->second;
    };
    // Works through a stack instead of recursing. The limit counts the distinct paths tried, found
    // or not, so the walk ends even for a very large set of layouts.
    while (!toRead.empty() && layouts.size() < static_cast<std::size_t>(kMaxSubLayoutDepth) * 8) {
        std::string name = toRead.back();
        toRead.pop_back();
        if (!endsWith(name, ".gxbi"))
            name += ".gxbi";
        const std::string path = files->fullPathForFilename(name.c_str());
        // Comparing full paths means two spellings of one file are read once, and layouts that
        // name each other do not loop.
        if (!layouts.insert(path).second || !files->isFileExist(path))
            continue;
        for (const std::string& text : _stringTableOf(path)) {
            if (namesPicture(text)) {
                if (seen.insert(text).second)
                    pictures.push_back(text);
            } else if (!text.empty() && text.find_first_of("/ ") == std::string::npos) {
                // A sub-layout is named by its stem; other texts find no such file.
                const std::string sub = deletePathExtension(text) + ".gxbi";
                // The text "popup" leads to "popup.gxbi", and so does "popup.gxbi" itself.
                if (isLayout(sub))
                    toRead.push_back(sub);
            }
        }
    }
    return pictures;
}

// --- reading a file ---

GXNode* GXBReader::readNodeGraphFromFile(const char* fileName, GXObject* owner, const GXSize& parentSize)
{
    // Without a name nothing happens at all: the async handler is neither told nor used up.
    if (!fileName || !*fileName)
        return nullptr;
    // The local copy keeps the handler alive until the end, whatever happens to the member while
    // it is being called.
    std::shared_ptr<GXBAsyncTextureHandler> handler = _asyncHandler;
    if (handler) {
        handler->isLoading = true;
        handler->onLoadingStarted();
    }
    // "menu" and "menu.gxbi" both load "menu.gxbi".
    std::string name = fileName;
    if (!endsWith(name, ".gxbi"))
        name += ".gxbi";
    auto* files = GXFileUtils::sharedFileUtils();
    // Kept as the full path because _isInOpenFiles compares it with the paths of embedded layouts.
    _filePath = files->fullPathForFilename(name.c_str());
    FileBytes file;
    file.bytes = files->getFileData(_filePath.c_str(), "rb", &file.size);
    GXNode* root = nullptr;
    if (file.bytes) {
        auto* data = new GXData(file.bytes, file.size);
        root = readNodeGraphFromData(data, owner, parentSize);
        data->release();
    }
    if (handler) {
        // Reached for missing and broken files too, since read errors are caught in
        // readNodeGraphFromData. The handler then hears of the end even when the result is null.
        handler->onLoadingFinished();
        handler->isLoading = false;
        // A handler serves one load; the next load needs a new one.
        _asyncHandler.reset();
    }
    return root;
}

// Points the cursor at the start of new data and sets the owner. Both objects are retained before
// the old ones are released, so passing the current ones again is fine. Null data leaves a size of
// 0, and the first read then fails with an error.
void GXBReader::initWithData(GXData* data, GXObject* owner)
{
    if (data)
        data->retain();
    if (_data)
        _data->release();
    _data = data;
    _bytes = data ? data->getBytes() : nullptr;
    _size = data ? data->getSize() : 0;
    _currentByte = 0;
    _currentBit = 0;
    if (owner)
        owner->retain();
    if (_owner)
        _owner->release();
    _owner = owner;
    _animationManager->setOwner(owner);
}

// The entry point for an outermost layout. Reads the tree, starts the auto-play sequence, then
// attaches each manager to the root it belongs to. Null comes back for null data and for broken
// data, the latter with a log line.
GXNode* GXBReader::readNodeGraphFromData(GXData* data, GXObject* owner, const GXSize& parentSize)
{
    if (!data)
        return nullptr;
    initWithData(data, owner);
    // Replaces the window size put in by init. The position of a node without a parent is worked
    // out against it, so it has to be set before anything plays.
    _animationManager->setRootContainerSize(parentSize);
    if (_library)
        _qualifiers = _library->getQualifierState();
    // The arrays and the list may still hold results of an earlier load with this reader.
    _ownerOutletNodes->removeAllObjects();
    _ownerCallbackNodes->removeAllObjects();
    _managersByRoot->clear();
    GXNode* root = nullptr;
    try {
        root = _readFileWithCleanUp(true, _managersByRoot);
        // -1 means that no sequence starts by itself. A script-controlled layout is not started
        // here.
        if (root && _animationManager->getAutoPlaySequenceId() != -1 && !_jsControlled)
            _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(), 0,
                                                                       1.0f);
    } catch (const GXBReadError& e) {
        GXLog("GXBReader: the layout cannot be read (%s)", e.what());
        root = nullptr;
    }
    if (!root) {
        // Sub-layouts finished before the error have already put their roots into the list; these
        // entries must not outlive the failed tree.
        _managersByRoot->clear();
        return nullptr;
    }
    if (_jsControlled) {
        _nodesWithAnimationManagers = new GXArray();
        _animationManagersForNodes = new GXArray();
    }
    for (auto& [node, manager] : *_managersByRoot) {
        // Comes after the clean-up in _readFileWithCleanUp, which sets the user object of all
        // nodes to null and would otherwise remove the managers again. The two arrays match by
        // index.
        node->setUserObject(manager.get());
        if (_jsControlled) {
            _nodesWithAnimationManagers->addObject(node);
            _animationManagersForNodes->addObject(manager.get());
        }
    }
    _managersByRoot->clear();
    return root;
}

// Reads one whole file in the order of its sections. Later parts depend on earlier ones: sequences
// and nodes refer to the string table, and the script flag in the header decides whether a node
// record contains a controller name.
GXNode* GXBReader::_readFileWithCleanUp(bool cleanUp, std::shared_ptr<ManagerList> animationManagers)
{
    _readHeader();
    _readStringCache();
    _readSequences();
    _managersByRoot = std::move(animationManagers);
    GXNode* root = _readNodeGraph(nullptr);
    // Added after the tree is complete, so sub-layouts read on the way stand in front of the file
    // that embeds them.
    _managersByRoot->emplace_back(root, GXObjectPtr<GXBAnimationManager>(_animationManager));
    // Requested by the outermost file alone; its tree already contains the nodes of the
    // sub-layouts.
    if (cleanUp)
        _cleanUpNodeGraph(root);
    return root;
}

void GXBReader::_readHeader()
{
    // The size is tested first, so the comparison stays within the data.
    if (_size < 4 || std::memcmp(_bytes, kMagic, 4) != 0)
        throw GXBReadError("not a layout file");
    _currentByte = 4;
    int version = readInt(false);
    // The version must match exactly, older files included. The format has no means of skipping
    // unknown content, so the load ends here.
    if (version != kVersion) {
        GXLog("WARNING! Incompatible gxbi file version (file: %d reader: %d)", version, kVersion);
        throw GXBReadError("incompatible version");
    }
    _jsControlled = readBool();
    _animationManager->setJSControlled(_jsControlled);
}

void GXBReader::_readStringCache()
{
    // Each entry takes at least its two length bytes.
    unsigned int count = readCount(2);
    _stringCache.clear();
    _stringCache.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        std::size_t length = (static_cast<std::size_t>(readByte()) << 8) | readByte();
        // Checked before the string is built, which would otherwise copy from beyond the buffer.
        if (length > _bytesLeft())
            throw GXBReadError("string past the end of the data");
        // Built with an explicit length, so a string may be empty or contain zero bytes.
        _stringCache.emplace_back(reinterpret_cast<const char*>(_bytes + _currentByte), length);
        _currentByte += static_cast<long>(length);
    }
}

void GXBReader::_readSequences()
{
    // Six is the least a sequence can take: one byte each for duration, name, id, chained id and
    // the two channel counts.
    unsigned int count = readCount(6);
    GXArray* sequences = _animationManager->getSequences();
    for (unsigned int i = 0; i < count; ++i) {
        auto* seq = GXBSequence::create();
        seq->setDuration(readFloat());
        seq->setName(readCachedString());
        seq->setSequenceId(readInt(false));
        // Signed, because -1 is stored for "no chained sequence"; the auto-play id below works the
        // same way.
        seq->setChainedSequenceId(readInt(true));
        seq->setCallbackChannel(_readCallbackChannel());
        seq->setSoundChannel(_readSoundChannel());
        sequences->addObject(seq);
    }
    _animationManager->setAutoPlaySequenceId(readInt(true));
}

GXBSequenceProperty* GXBReader::_readCallbackChannel()
{
    // A key needs a byte each for time, name and target type.
    unsigned int count = readCount(3);
    // A null channel makes the animation manager skip it when a sequence runs.
    if (count == 0)
        return nullptr;
    auto* channel = GXBSequenceProperty::create();
    for (unsigned int i = 0; i < count; ++i) {
        auto* keyframe = GXBKeyframe::create();
        keyframe->setTime(readFloat());
        std::string name = readCachedString();
        int targetType = readInt(false);
        auto* value = GXArray::create();
        // Name first, then the target type as text: actionForCallbackChannel relies on this order.
        value->addObject(GXString::create(name));
        value->addObject(GXString::create(std::to_string(targetType)));
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);
        // Lists the needed callbacks as "type:name", the key under which the animation manager
        // later looks for a prepared action.
        if (_jsControlled)
            _animationManager->getKeyframeCallbacks()->addObject(
                GXString::createWithFormat("%d:%s", targetType, name.c_str()));
    }
    return channel;
}

GXBSequenceProperty* GXBReader::_readSoundChannel()
{
    // Time, sound name and three numbers take at least one byte each.
    unsigned int count = readCount(5);
    if (count == 0)
        return nullptr;
    auto* channel = GXBSequenceProperty::create();
    for (unsigned int i = 0; i < count; ++i) {
        auto* keyframe = GXBKeyframe::create();
        keyframe->setTime(readFloat());
        auto* value = GXArray::create();
        value->addObject(GXString::create(readCachedString()));
        // Stored as text with six decimals, so 0.5 becomes "0.500000"; actionForSoundChannel
        // parses them back in the same order. The cast to double suits the "%f" format.
        for (int k = 0; k < 3; ++k)
            value->addObject(GXString::createWithFormat("%f", static_cast<double>(readFloat())));
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);
    }
    return channel;
}

// --- one node record ---

GXNode* GXBReader::_readNodeGraph(GXNode* parent)
{
    // Counted across sub-layouts too, so that nesting stays within the stack.
    struct DepthScope {
        int& depth;
        explicit DepthScope(int& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
    } scope(_nodeDepth);
    // The counter has been raised already, so kMaxNodeDepth itself is still allowed. The scope
    // lowers it again on an exception as well.
    if (_nodeDepth > kMaxNodeDepth)
        throw GXBReadError("nodes nested too deeply");
    std::string className = readCachedString();
    if (_jsControlled) {
        // Read for each node to keep the cursor in step, but used for the root of the file alone.
        std::string controller = readCachedString();
        if (!parent)
            _animationManager->setDocumentControllerName(controller);
    }
    int memberTarget = readInt(false);
    // The name is present just for a non-zero target type; reading it regardless would shift
    // everything after it.
    std::string memberName = memberTarget != 0 ? readCachedString() : std::string();
    GXNodeLoader* loader = _library ? _library->getGXNodeLoader(className) : nullptr;
    // The loader is what parses the node's properties. Without one the start of the children
    // cannot be found, so the whole load fails rather than this node alone.
    if (!loader) {
        GXLog("no corresponding node loader for %s", className.c_str());
        throw GXBReadError("class without loader");
    }
    PolicyScope policy{this, _textureLoadPolicy};
    GXObjectPtr<GXNode> node = loader->loadGXNode(parent, this);
    if (!node)
        throw GXBReadError("the loader made no node");
    // Done before properties, members and children are read: document members are bound to the
    // root, and the outlet lists treat it differently from other nodes.
    if (!_animationManager->getRootNode())
        _animationManager->setRootNode(node.get());
    AnimatedScope animated(_animatedProperties);
    // Precedes the property parsing, so the set of animated names is complete while the loader
    // runs.
    _readAnimatedProperties(node.get());
    loader->parseProperties(node.get(), parent, this);
    bool fromPlaceholder = false;
    // From here on the embedded root stands in for the placeholder: member name, custom properties
    // and children of this record go to it.
    if (GXNode* embedded = _embedSubLayout(node.get())) {
        node = embedded;
        fromPlaceholder = true;
    }
    if (memberTarget != 0)
        _bindMember(node.get(), memberTarget, memberName);
    // Comes before the children because a child of the same class may get the same loader, whose
    // custom properties have to be empty by then.
    _applyCustomProperties(node.get(), loader);
    unsigned int children = readCount(5);
    for (unsigned int i = 0; i < children; ++i) {
        GXNode* child = _readNodeGraph(node.get());
        node->addChild(child, child->getZOrder(), child->getTag());
    }
    // A node that is a listener itself is told instead of the reader's listener, not in addition.
    // An embedded root is not announced under the placeholder's record.
    if (!fromPlaceholder) {
        if (auto* own = dynamic_cast<GXNodeLoaderListener*>(node.get()))
            own->onNodeLoaded(node.get(), loader);
        else if (_listener)
            _listener->onNodeLoaded(node.get(), loader);
    }
    loader->finishLoadingNode(node.get());
    // The node lives on through its parent or the caller's autorelease pool.
    node->retain();
    node->autorelease();
    return node.get();
}

// Collects the node's timelines by sequence id, fills the set of animated names and hands
// everything to the animation manager. A node without sequences is not registered, so runs leave
// it untouched.
void GXBReader::_readAnimatedProperties(GXNode* node)
{
    GXBAnimationManager::NodeSequences sequences;
    unsigned int sequenceCount = readCount(2);
    for (unsigned int s = 0; s < sequenceCount; ++s) {
        int sequenceId = readInt(false);
        // Creates the list on first use; an id that occurs twice adds to the same list.
        GXBAnimationManager::PropertyList& properties = sequences[sequenceId];
        // Name, type and keyframe count take at least a byte each. A keyframe below needs two, for
        // time and easing, because a value of unknown type takes none.
        unsigned int propertyCount = readCount(3);
        for (unsigned int p = 0; p < propertyCount; ++p) {
            auto* property = GXBSequenceProperty::create();
            property->setName(readCachedString());
            property->setType(readInt(false));
            _animatedProperties->insert(property->getName());
            unsigned int keyframes = readCount(2);
            for (unsigned int k = 0; k < keyframes; ++k)
                property->getKeyframes()->addObject(_readKeyframe(property->getType()));
            properties.emplace_back(property->getName(), GXObjectPtr<GXBSequenceProperty>(property));
        }
    }
    if (!sequences.empty())
        _animationManager->addNodeSequences(node, std::move(sequences));
}

GXBKeyframe* GXBReader::_readKeyframe(int type)
{
    auto* keyframe = GXBKeyframe::create();
    keyframe->setTime(readFloat());
    int easing = readInt(false);
    keyframe->setEasingType(easing);
    // The file holds an option for the cubic and elastic types alone. The test relies on their
    // enum values lying between these two; a changed enum order would put the cursor out of step.
    if (easing >= kGXBEasingTypeCubicIn && easing <= kGXBEasingTypeElasticInOut)
        keyframe->setEasingOpt(readFloat());
    keyframe->setValue(_readKeyframeValue(type));
    return keyframe;
}

// The property type decides both the class of the value and how many bytes are consumed. The
// classes match what setAnimatedProperty and getAction cast to.
GXObject* GXBReader::_readKeyframeValue(int type)
{
    switch (type) {
    case kGXBPropTypePosition:
    case kGXBPropTypeScaleLock:
    case kGXBPropTypeFloatXY: {
        auto* pair = GXArray::create();
        pair->addObject(GXBValue::createFloat(readFloat()));
        pair->addObject(GXBValue::createFloat(readFloat()));
        return pair;
    }
    case kGXBPropTypeDegrees:
        return GXBValue::createFloat(readFloat());
    case kGXBPropTypeCheck:
        return GXBValue::createBool(readBool());
    case kGXBPropTypeByte:
        return GXBValue::createUnsignedChar(readByte());
    case kGXBPropTypeColor3: {
        gxColor3B c;
        c.r = readByte();
        c.g = readByte();
        c.b = readByte();
        return gxColor3BWapper::create(c);
    }
    case kGXBPropTypeSpriteFrame: {
        std::string sheet = readCachedString();
        std::string file = readCachedString();
        return GXNodeLoader::createSpriteFrame(nullptr, sheet, file, std::string(), this);
    }
    default:
        // An unknown type consumes nothing and gives null, which the animation code treats as 0,
        // hidden or no frame.
        return nullptr;
    }
}

// Returns the root of an embedded layout in place of its placeholder, or null if the node is no
// placeholder or has nothing to embed. Position, rotation, scale and tag come from the
// placeholder, so the embedding file decides where the layout stands.
GXNode* GXBReader::_embedSubLayout(GXNode* node)
{
    auto* placeholder = dynamic_cast<GXBFile*>(node);
    if (!placeholder || !placeholder->getGXBFileNode())
        return nullptr;
    GXObjectPtr<GXNode> embedded = placeholder->getGXBFileNode();
    embedded->setPosition(placeholder->getPosition());
    embedded->setRotation(placeholder->getRotation());
    embedded->setScaleX(placeholder->getScaleX());
    embedded->setScaleY(placeholder->getScaleY());
    embedded->setTag(placeholder->getTag());
    embedded->setVisible(true);
    // The placeholder's timelines were registered under its own address and would otherwise run on
    // a node that is thrown away. The embedded layout's own timelines belong to the manager of its
    // file and are not touched.
    _animationManager->moveAnimationsFromNode(placeholder, embedded.get());
    // The local pointer still holds the embedded node when the placeholder lets go of it. The
    // retain and autorelease below carry it past the end of this method.
    placeholder->setGXBFileNode(nullptr);
    embedded->retain();
    embedded->autorelease();
    return embedded.get();
}

// Publishes a node under its member name. Script-controlled layouts just record name and node at
// the same index of two lists; otherwise the target object is asked to store the node.
void GXBReader::_bindMember(GXNode* node, int targetType, const std::string& memberName)
{
    if (_jsControlled) {
        if (targetType == kGXBTargetTypeDocumentRoot) {
            _animationManager->getDocumentOutletNames()->addObject(GXString::create(memberName));
            _animationManager->addDocumentOutletNode(node);
        } else {
            _ownerOutletNames.push_back(memberName);
            _ownerOutletNodes->addObject(node);
        }
        return;
    }
    GXObject* target = targetType == kGXBTargetTypeDocumentRoot ? _animationManager->getRootNode()
                       : targetType == kGXBTargetTypeOwner      ? _owner
                                                                : nullptr;
    if (!target)
        return;
    bool bound = false;
    if (auto* own = dynamic_cast<GXBMemberVariableAssigner*>(target))
        bound = own->assignMemberVariable(target, memberName.c_str(), node);
    // The reader's assigner is the fallback for a target that is no assigner or does not know the
    // name.
    if (!bound && _assigner)
        _assigner->assignMemberVariable(target, memberName.c_str(), node);
    node->setAssignedName(memberName);
}

// Hands the custom properties collected by the loader to the node. They are cleared in
// script-controlled layouts too, although they are not applied there, since the loader may serve
// another node next.
void GXBReader::_applyCustomProperties(GXNode* node, GXNodeLoader* loader)
{
    GXDictionary* properties = loader->getCustomProperties();
    if (!properties || properties->count() == 0)
        return;
    if (!_jsControlled) {
        auto* own = dynamic_cast<GXBMemberVariableAssigner*>(node);
        for (GXDictElement* e : properties->elements()) {
            std::string name = e->getStrKey();
            auto* value = dynamic_cast<GXBValue*>(e->getObject());
            if (name.rfind("EXTRA_", 0) == 0) {
                std::string shortName = name;
                // Removes each occurrence, not just the prefix: "EXTRA_a_EXTRA_b" becomes "a_b".
                for (auto at = shortName.find("EXTRA_"); at != std::string::npos; at = shortName.find("EXTRA_"))
                    shortName.erase(at, 6);
                node->addExtraProperties(e->getObject(), shortName);
            } else if (name == "position" && value && value->getType() == GXBValue::kStringValue) {
                try {
                    node->setPosition(GXPoint::decode(value->getStringValue()));
                } catch (const std::exception&) {
                    // A malformed text costs a log line; the node keeps the position it had.
                    GXLog("GXBReader: \"position\" is not a point: %s", value->getStringValue().c_str());
                }
            }
            // Asked for prefixed names and "position" as well. The reader's assigner gets its turn
            // just when the node is an assigner and declines.
            if (own && value && !own->assignCustomProperty(node, name.c_str(), value) && _assigner)
                _assigner->assignCustomProperty(node, name.c_str(), value);
        }
    }
    properties->removeAllObjects();
}

// Walks the whole tree, embedded layouts included, so that the managers can be attached to nodes
// with an empty user object.
void GXBReader::_cleanUpNodeGraph(GXNode* node)
{
    node->setUserObject(nullptr);
    if (GXArray* children = node->getChildren())
        for (GXObject* child : *children)
            _cleanUpNodeGraph(static_cast<GXNode*>(child));
}

// --- sub-layouts ---

bool GXBReader::_isInOpenFiles(const std::string& path) const
{
    // Checks the chain from this reader up to the outermost one. The same layout may therefore
    // appear twice side by side, but not inside itself. Layouts read from memory have no path and
    // match nothing.
    for (const GXBReader* r = this; r; r = r->_parent)
        if (!r->_filePath.empty() && r->_filePath == path)
            return true;
    return false;
}

// Loads a layout to be embedded under "parent". A missing file or empty name gives null and
// loading can go on, while self-embedding, too much nesting or broken data throws and ends the
// outermost load.
GXNode* GXBReader::readSubLayout(const std::string& fileName, GXNode* parent)
{
    std::string stem = deletePathExtension(fileName);
    if (stem.empty())
        return nullptr;
    if (_subLayoutDepth >= kMaxSubLayoutDepth)
        throw GXBReadError("sub-layouts nested too deeply");
    auto* files = GXFileUtils::sharedFileUtils();
    std::string path = files->fullPathForFilename((stem + ".gxbi").c_str());
    if (_isInOpenFiles(path)) {
        GXLog("GXBReader: the layout %s embeds itself", path.c_str());
        throw GXBReadError("a sub-layout embeds itself");
    }
    FileBytes file;
    file.bytes = files->getFileData(path.c_str(), "rb", &file.size);
    if (!file.bytes) {
        GXLog("GXBReader: sub-layout %s not found", path.c_str());
        return nullptr;
    }
    GXObjectPtr<GXBReader> sub = GXObjectPtr<GXBReader>::adopt(new GXBReader(this));
    // Set before reading, so that layouts nested further down are compared with this file as well.
    sub->_filePath = path;
    // Nodes at the top of the sub-layout are placed relative to the parent they will be added to,
    // or to this layout's own container if there is none.
    sub->_animationManager->setRootContainerSize(parent ? parent->getContentSize()
                                                        : _animationManager->getRootContainerSize());
    GXObjectPtr<GXData> data = GXObjectPtr<GXData>::adopt(new GXData(file.bytes, file.size));
    sub->initWithData(data.get(), _owner);
    // Passing the shared list lets the outermost reader attach the sub-layout's manager. The root
    // is autoreleased, so it survives the end of the sub-reader.
    GXNode* root = sub->_readFileWithCleanUp(false, _managersByRoot);
    if (root && sub->_animationManager->getAutoPlaySequenceId() != -1)
        sub->_animationManager->runAnimationsForSequenceIdTweenDuration(sub->_animationManager->getAutoPlaySequenceId(),
                                                                        0, 1.0f);
    // The sub-reader began with a copy of the name lists and appended to it, while the node arrays
    // are shared. Taking the longer lists back keeps names and nodes matched by index.
    if (_jsControlled && sub->_jsControlled && _owner) {
        if (!sub->_ownerCallbackNames.empty() && sub->_ownerCallbackNodes->count() > 0)
            _ownerCallbackNames = sub->_ownerCallbackNames;
        if (!sub->_ownerOutletNames.empty() && sub->_ownerOutletNodes->count() > 0)
            _ownerOutletNames = sub->_ownerOutletNames;
    }
    return root;
}

// --- primitives ---

std::size_t GXBReader::_bytesLeft() const
{
    // A cursor at or beyond the end gives 0, so the unsigned subtraction cannot wrap around.
    return _currentByte < 0 || static_cast<std::size_t>(_currentByte) >= _size ? 0 : _size - _currentByte;
}

void GXBReader::_alignToByte()
{
    // When the last bit read filled its byte, the cursor has already moved on and nothing is
    // skipped.
    if (_currentBit != 0) {
        _currentBit = 0;
        ++_currentByte;
    }
}

// Reads an Elias gamma code, lowest bit of each byte first: n zero bits, a one, then n more bits
// that follow the leading one. The byte 0x14 gives the bits 0, 0, 1, 0, 1, hence two zeros and the
// value 5. The smallest value is 1.
unsigned long long GXBReader::_readGamma()
{
    auto bit = [this]() {
        if (_bytesLeft() == 0)
            throw GXBReadError("integer past the end of the data");
        bool one = (_bytes[_currentByte] >> _currentBit) & 1;
        if (++_currentBit == 8) {
            _currentBit = 0;
            ++_currentByte;
        }
        return one;
    };
    int zeros = 0;
    // At most 63 zeros are accepted, so the value fits 64 bits. A run of zero bytes ends here or
    // at the end of the data.
    while (!bit())
        if (++zeros >= 64)
            throw GXBReadError("integer code overflows 64 bits");
    unsigned long long value = 1;
    for (int i = 0; i < zeros; ++i)
        value = (value << 1) | (bit() ? 1u : 0u);
    // Each integer fills whole bytes, which lets readByte and the other readers ignore the bit
    // position.
    _alignToByte();
    return value;
}

// Maps the gamma value, which starts at 1, to an integer. Unsigned: 1 is 0 and 5 is 4. Signed: odd
// values are zero or positive and even ones negative, so 1, 2, 3, 4, 5 mean 0, -1, 1, -2, 2.
int GXBReader::readInt(bool isSigned)
{
    // Accumulated in 64 bits, used as a 32-bit integer.
    unsigned long long v = _readGamma();
    if (!isSigned)
        return static_cast<int>(static_cast<unsigned int>(v - 1));
    if (v & 1)
        return static_cast<int>(static_cast<unsigned int>((v - 1) / 2));
    // Negated in unsigned arithmetic: the code for INT_MIN has no positive twin.
    return static_cast<int>(0u - static_cast<unsigned int>(v / 2));
}

// Reads a count and rejects it if the remaining data cannot hold that many items of the given
// least size. With 10 bytes left and 6 per item, 1 passes and 2 throws. A least size of 0 turns
// the check off.
unsigned int GXBReader::readCount(unsigned int minItemBytes)
{
    auto count = static_cast<unsigned int>(readInt(false));
    // Checked before anything is allocated for the items.
    if (minItemBytes && count > _bytesLeft() / minItemBytes)
        throw GXBReadError("count larger than the data left");
    return count;
}

// Relies on the cursor being at a byte boundary, which _readGamma ensures after each integer.
unsigned char GXBReader::readByte()
{
    if (_bytesLeft() < 1)
        throw GXBReadError("byte past the end of the data");
    return _bytes[_currentByte++];
}

bool GXBReader::readBool() { return readByte() != 0; }

// A tag byte selects a short form for common values, so 0, 1, -1 and 0.5 take one byte. Tag 4 is
// followed by a signed integer, and any other tag by the four bytes of a float.
float GXBReader::readFloat()
{
    unsigned char tag = readByte();
    switch (tag) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return static_cast<float>(readInt(true));
    default: {
        if (_bytesLeft() < 4)
            throw GXBReadError("float past the end of the data");
        // Put together byte by byte, lowest first, so the result does not depend on the machine's
        // byte order: 00 00 20 41 gives 0x41200000, which is 10.
        std::uint32_t bits = static_cast<std::uint32_t>(_bytes[_currentByte]) |
                             static_cast<std::uint32_t>(_bytes[_currentByte + 1]) << 8 |
                             static_cast<std::uint32_t>(_bytes[_currentByte + 2]) << 16 |
                             static_cast<std::uint32_t>(_bytes[_currentByte + 3]) << 24;
        _currentByte += 4;
        float f;
        // Copying the bits avoids reading an integer through a float pointer, which the language
        // does not allow.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    }
}

std::string GXBReader::readCachedString()
{
    auto index = static_cast<unsigned int>(readInt(false));
    // Unsigned, so an index that came out negative is huge and fails this test too.
    if (index >= _stringCache.size())
        throw GXBReadError("string ref past the string table");
    return _stringCache[index];
}

} // namespace extension
} // namespace gx
