#pragma once
// Reads one binary layout file (".gxbi") into a tree of engine nodes through
// the loaders a node-loader lookup names: binds named nodes to members of
// the owner, resolves callback names, hands custom and extra properties to
// nodes, replaces sub-layout placeholders by the layouts they name and
// collects the timelines into an animation manager attached to each layout's
// root.
//
// Contract:
// - readNodeGraphFromFile / readNodeGraphFromData answer the root node
//   (autoreleased) or null. Null means nothing of the file reached the
//   caller: wrong magic, wrong version, data that ends early, a string ref
//   past the table, a count larger than the bytes left, an integer code that
//   overflows 64 bits, a class without loader, an unknown property type, or a
//   sub-layout that embeds itself (directly or through a cycle).
// - Every read is bounded by the end of the data. Nesting deeper than
//   kMaxNodeDepth nodes (sub-layouts included) or kMaxSubLayoutDepth
//   sub-layouts is refused.
// - A reader is used for one load, on the main thread.
#include "gxext/layout/GXBAnimationManager.h"
#include "gxext/layout/GXBInterfaces.h"
#include "gxext/layout/GXNodeLoader.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace gx {
namespace extension {

// A copy of a byte block.
class GXData : public GXObject {
public:
    GXData(const unsigned char* bytes, std::size_t size) : _bytes(bytes, bytes + size) {}
    static GXData* create(const unsigned char* bytes, std::size_t size);
    const unsigned char* getBytes() const { return _bytes.data(); }
    std::size_t getSize() const { return _bytes.size(); }

private:
    std::vector<unsigned char> _bytes;
};

// Thrown inside a read when the data cannot be read in step; the reader
// turns it into a null result.
class GXBReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GXBReader : public GXObject {
public:
    static constexpr int kVersion = 5;
    static constexpr int kMaxNodeDepth = 256;
    static constexpr int kMaxSubLayoutDepth = 32;

    GXBReader(GXNodeLoaderLookup* library, GXBMemberVariableAssigner* assigner = nullptr,
              GXBSelectorResolver* resolver = nullptr, GXNodeLoaderListener* listener = nullptr);
    explicit GXBReader(GXBReader* parent);
    ~GXBReader() override;
    bool init();

    GXNode* readNodeGraphFromFile(const char* fileName, GXObject* owner, const GXSize& parentSize);
    GXNode* readNodeGraphFromData(GXData* data, GXObject* owner, const GXSize& parentSize);

    void setAsyncTextureHandler(std::shared_ptr<GXBAsyncTextureHandler> handler) { _asyncHandler = handler; }
    std::shared_ptr<GXBAsyncTextureHandler> getAsyncTextureHandler() const { return _asyncHandler; }

    // Used by the loaders.
    GXBAnimationManager* getAnimationManager() const { return _animationManager; }
    using ManagerList = std::vector<std::pair<GXNode*, GXObjectPtr<GXBAnimationManager>>>;
    // Root node of each layout read so far (this reader's and its sub-readers') to its manager.
    const ManagerList& getAnimationManagers() const { return *_managersByRoot; }
    GXObject* getOwner() const { return _owner; }
    bool isJSControlled() const { return _jsControlled; }
    const std::set<std::string>* getAnimatedProperties() const { return _animatedProperties; }
    std::set<std::string>& getLoadedSpriteSheets() { return _loadedSpriteSheets; }
    int getTextureLoadPolicy() const { return _textureLoadPolicy; }
    void setTextureLoadPolicy(int policy) { _textureLoadPolicy = policy; }
    GXNodeLoaderLookup* getNodeLoaderLookup() const { return _library; }
    GXBMemberVariableAssigner* getMemberVariableAssigner() const { return _assigner; }
    GXBSelectorResolver* getSelectorResolver() const { return _resolver; }
    GXNodeLoaderListener* getNodeLoaderListener() const { return _listener; }
    const std::string& getRootPath() const { return _rootPath; }
    float getResolutionScale() const { return 1.0f; }
    void addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(name); }
    void addOwnerCallbackNode(GXNode* node) { _ownerCallbackNodes->addObject(node); }
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(GXNode* node);
    const std::vector<std::string>& getOwnerCallbackNames() const { return _ownerCallbackNames; }
    GXArray* getOwnerCallbackNodes() const { return _ownerCallbackNodes; }
    const std::vector<std::string>& getOwnerOutletNames() const { return _ownerOutletNames; }
    GXArray* getOwnerOutletNodes() const { return _ownerOutletNodes; }

    // Puts the cursor at the start of the data and keeps the owner (the reads below then work on it).
    void initWithData(GXData* data, GXObject* owner);
    // Primitive reads of the format; each throws GXBReadError at the end of the data.
    int readInt(bool isSigned);
    // The unsigned count of items that follow, each at least minItemBytes long.
    unsigned int readCount(unsigned int minItemBytes = 1);
    float readFloat();
    unsigned char readByte();
    bool readBool();
    std::string readCachedString();

    // Reads the sub-layout a placeholder names (called by the GXBFile decoder).
    GXNode* readSubLayout(const std::string& fileName, GXNode* parent);

    // The pictures a layout file and the sub-layouts it names may show, in
    // file order without repeats, read from the string tables alone (no node
    // is made, no picture loaded); empty when the file cannot be read.
    static std::vector<std::string> picturesNamedBy(const std::string& fileName);
    // The same for several files, one after the other (a picture two files
    // name is listed for each).
    static std::vector<std::string> picturesNamedBy(const std::vector<std::string>& fileNames);

    static bool endsWith(const std::string& text, const std::string& ending);
    static std::string lastPathComponent(const std::string& path);
    static std::string deletePathExtension(const std::string& path);

private:
    // The string table of a layout file; empty when it cannot be read.
    static std::vector<std::string> _stringTableOf(const std::string& path);
    // layoutNamed keeps, by name, whether a text names a layout file;
    // folderFiles holds the names of the files in the search folders.
    static std::vector<std::string> _picturesNamedBy(const std::string& fileName,
                                                     std::map<std::string, bool>& layoutNamed,
                                                     const std::set<std::string>& folderFiles);
    GXNode* _readFileWithCleanUp(bool cleanUp, std::shared_ptr<ManagerList> animationManagers);
    void _readHeader();
    void _readStringCache();
    void _readSequences();
    GXBSequenceProperty* _readCallbackChannel();
    GXBSequenceProperty* _readSoundChannel();
    GXNode* _readNodeGraph(GXNode* parent);
    void _readAnimatedProperties(GXNode* node);
    GXBKeyframe* _readKeyframe(int type);
    GXObject* _readKeyframeValue(int type);
    GXNode* _embedSubLayout(GXNode* node);
    void _bindMember(GXNode* node, int targetType, const std::string& memberName);
    void _applyCustomProperties(GXNode* node, GXNodeLoader* loader);
    void _cleanUpNodeGraph(GXNode* node);
    bool _isInOpenFiles(const std::string& path) const;
    unsigned long long _readGamma();
    std::size_t _bytesLeft() const;
    void _alignToByte();

    GXData* _data = nullptr;
    const unsigned char* _bytes = nullptr;
    std::size_t _size = 0;
    long _currentByte = -1;
    int _currentBit = -1;
    std::vector<std::string> _stringCache;
    std::set<std::string> _loadedSpriteSheets;
    GXObject* _owner = nullptr;
    GXBAnimationManager* _animationManager = nullptr;
    std::shared_ptr<ManagerList> _managersByRoot;
    std::set<std::string>* _animatedProperties = nullptr;
    GXNodeLoaderLookup* _library = nullptr;
    GXNodeLoaderListener* _listener = nullptr;
    GXBMemberVariableAssigner* _assigner = nullptr;
    GXBSelectorResolver* _resolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    GXArray* _ownerOutletNodes = nullptr;
    GXArray* _nodesWithAnimationManagers = nullptr;
    GXArray* _animationManagersForNodes = nullptr;
    std::vector<std::string> _ownerCallbackNames;
    GXArray* _ownerCallbackNodes = nullptr;
    std::string _rootPath;
    int _textureLoadPolicy = kGXBLoadPolicyLoadNow;
    std::shared_ptr<GXBAsyncTextureHandler> _asyncHandler;
    bool _jsControlled = false;
    // The files being read by this reader and its parents, for the cycle test.
    GXBReader* _parent = nullptr;
    std::string _filePath;
    int _subLayoutDepth = 0;
    int _nodeDepth = 0;
    GXBQualifierState _qualifiers;

    friend class GXNodeLoader;

public:
    // The qualifier state in force for this read (taken from the library when a read starts).
    const GXBQualifierState& getQualifierState() const { return _qualifiers; }
};

} // namespace extension
} // namespace gx
