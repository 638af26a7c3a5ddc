#pragma once
// Node loaders: the base that creates a node of one class and applies the
// property records of a layout file to it, the lookup through which a reader
// finds the loader of a class name, the sub-layout placeholder with its
// loader, and the rules that turn stored positions and sizes into absolute
// values.
//
// Contract:
// - parseProperties reads every property record of one node completely,
//   whatever its platform byte and qualifier say, and hands applicable ones
//   to the per-type handler; names a handler does not know are logged as
//   "Unexpected property: '%s'!\n" by the base. An unknown type code is
//   logged ("Unexpected property type: '%d'!\n") and ends the load: the
//   reader cannot stay in step.
// - Handlers of derived loaders pass every name they do not handle to their
//   base class's handler of the same type.
// - Custom properties (a later one of a name replaces the earlier) are taken
//   and emptied by the reader after each node.
#include "gxext/layout/GXBInterfaces.h"
#include "gxext/layout/GXBRecords.h"
#include "gxext/layout/GXBSizeRules.h"

#include "gx/GXDictionary.h"
#include "gx/GXNode.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTypes.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gx {
class GXAnimation;
class GXTexture2D;
namespace extension {

class GXBReader;

struct GXBFloatPair {
    float first = 0, second = 0;
};
struct GXBColor4FVar {
    gxColor4F color{0, 0, 0, 0};
    gxColor4F variance{0, 0, 0, 0};
};
struct GXBFlip {
    bool x = false, y = false;
};
struct GXBBlendFunc {
    unsigned int source = 0, destination = 0;
};

class GXNodeLoader : public GXObject {
public:
    GXNodeLoader();
    ~GXNodeLoader() override;
    static GXNodeLoader* create();

    virtual GXNode* loadGXNode(GXNode* parent, GXBReader* reader);
    virtual void parseProperties(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXDictionary* getCustomProperties() { return _customProperties; }
    virtual void finishLoadingNode(GXNode*) {}

    static int parseLoadPolicy(const std::string& text);
    static GXSpriteFrame* createSpriteFrame(GXNode* node, const std::string& sheet, const std::string& file,
                                            const std::string& propertyName, GXBReader* reader);

protected:
    virtual GXNode* createGXNode(GXNode* parent, GXBReader* reader);

    // Decoders: read one value of the type (always in full).
    virtual GXPoint parsePropTypePosition(GXNode* node, GXNode* parent, GXBReader* reader, const std::string& name);
    virtual GXPoint parsePropTypePoint(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXPoint parsePropTypePointLock(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXSize parsePropTypeSize(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXBFloatPair parsePropTypeScaleLock(GXNode* node, GXNode* parent, GXBReader* reader,
                                                const std::string& name);
    virtual float parsePropTypeFloat(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual float parsePropTypeDegrees(GXNode* node, GXNode* parent, GXBReader* reader, const std::string& name);
    virtual float parsePropTypeFloatScale(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual int parsePropTypeInteger(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual int parsePropTypeIntegerLabeled(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXBFloatPair parsePropTypeFloatVar(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual bool parsePropTypeCheck(GXNode* node, GXNode* parent, GXBReader* reader, const std::string& name);
    virtual GXSpriteFrame* parsePropTypeSpriteFrame(GXNode* node, GXNode* parent, GXBReader* reader,
                                                    const std::string& name);
    virtual GXAnimation* parsePropTypeAnimation(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXTexture2D* parsePropTypeTexture(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual unsigned char parsePropTypeByte(GXNode* node, GXNode* parent, GXBReader* reader, const std::string& name);
    virtual gxColor3B parsePropTypeColor3(GXNode* node, GXNode* parent, GXBReader* reader, const std::string& name);
    virtual GXBColor4FVar parsePropTypeColor4FVar(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXBFlip parsePropTypeFlip(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXBBlendFunc parsePropTypeBlendFunc(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual std::string parsePropTypeFntFile(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual std::string parsePropTypeString(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual std::string parsePropTypeText(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual std::string parsePropTypeFontTTF(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXBMenuItemCallback* parsePropTypeBlock(GXNode* node, GXNode* parent, GXBReader* reader,
                                                    GXBMenuItemCallback* storage);
    virtual GXBControlCallback* parsePropTypeBlockGXControl(GXNode* node, GXNode* parent, GXBReader* reader,
                                                            GXBControlCallback* storage);
    virtual GXNode* parsePropTypeGXBFile(GXNode* node, GXNode* parent, GXBReader* reader);
    virtual GXBFloatPair parsePropTypeFloatXY(GXNode* node, GXNode* parent, GXBReader* reader);

    // Handlers: apply a decoded value by property name.
    virtual void onHandlePropTypePosition(GXNode* node, GXNode* parent, const std::string& name, GXPoint value,
                                          GXBReader* reader);
    virtual void onHandlePropTypePoint(GXNode* node, GXNode* parent, const std::string& name, GXPoint value,
                                       GXBReader* reader);
    virtual void onHandlePropTypePointLock(GXNode* node, GXNode* parent, const std::string& name, GXPoint value,
                                           GXBReader* reader);
    virtual void onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                                      GXBReader* reader);
    virtual void onHandlePropTypeScaleLock(GXNode* node, GXNode* parent, const std::string& name, GXBFloatPair value,
                                           GXBReader* reader);
    virtual void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                       GXBReader* reader);
    virtual void onHandlePropTypeDegrees(GXNode* node, GXNode* parent, const std::string& name, float value,
                                         GXBReader* reader);
    virtual void onHandlePropTypeFloatScale(GXNode* node, GXNode* parent, const std::string& name, float value,
                                            GXBReader* reader);
    virtual void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                         GXBReader* reader);
    virtual void onHandlePropTypeIntegerLabeled(GXNode* node, GXNode* parent, const std::string& name, int value,
                                                GXBReader* reader);
    virtual void onHandlePropTypeFloatVar(GXNode* node, GXNode* parent, const std::string& name, GXBFloatPair value,
                                          GXBReader* reader);
    virtual void onHandlePropTypeFloatXY(GXNode* node, GXNode* parent, const std::string& name, GXBFloatPair value,
                                         GXBReader* reader);
    virtual void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                       GXBReader* reader);
    virtual void onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name,
                                             GXSpriteFrame* value, GXBReader* reader);
    virtual void onHandlePropTypeAnimation(GXNode* node, GXNode* parent, const std::string& name, GXAnimation* value,
                                           GXBReader* reader);
    virtual void onHandlePropTypeTexture(GXNode* node, GXNode* parent, const std::string& name, GXTexture2D* value,
                                         GXBReader* reader);
    virtual void onHandlePropTypeByte(GXNode* node, GXNode* parent, const std::string& name, unsigned char value,
                                      GXBReader* reader);
    virtual void onHandlePropTypeColor3(GXNode* node, GXNode* parent, const std::string& name, gxColor3B value,
                                        GXBReader* reader);
    virtual void onHandlePropTypeColor4FVar(GXNode* node, GXNode* parent, const std::string& name,
                                            const GXBColor4FVar& value, GXBReader* reader);
    virtual void onHandlePropTypeFlip(GXNode* node, GXNode* parent, const std::string& name, GXBFlip value,
                                      GXBReader* reader);
    virtual void onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name, GXBBlendFunc value,
                                           GXBReader* reader);
    virtual void onHandlePropTypeFntFile(GXNode* node, GXNode* parent, const std::string& name,
                                         const std::string& value, GXBReader* reader);
    virtual void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                        GXBReader* reader);
    virtual void onHandlePropTypeText(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                      GXBReader* reader);
    virtual void onHandlePropTypeFontTTF(GXNode* node, GXNode* parent, const std::string& name,
                                         const std::string& value, GXBReader* reader);
    virtual void onHandlePropTypeBlock(GXNode* node, GXNode* parent, const std::string& name,
                                       GXBMenuItemCallback* value, GXBReader* reader);
    virtual void onHandlePropTypeBlockGXControl(GXNode* node, GXNode* parent, const std::string& name,
                                                GXBControlCallback* value, GXBReader* reader);
    virtual void onHandlePropTypeGXBFile(GXNode* node, GXNode* parent, const std::string& name, GXNode* value,
                                         GXBReader* reader);

    virtual GXPoint getAbsolutePosition(GXNode* node, GXNode* parent, const GXPoint& stored, int type,
                                        const GXSize& container, const std::string& name);
    virtual GXSize getAbsoluteSize(GXNode* node, GXNode* parent, const GXSize& stored, int type,
                                   const GXSize& container);

    // Logs the property as one nobody handles.
    static void unexpectedProperty(const std::string& name);
    static GXSize containerFor(GXNode* parent, GXBReader* reader);
    static bool isAnimated(GXBReader* reader, const std::string& name);

    GXDictionary* _customProperties = nullptr;

private:
    void _parseOneProperty(GXNode* node, GXNode* parent, GXBReader* reader, int type, const std::string& name,
                           bool apply);
};

// Stands for another layout file; the reader puts the embedded root in its place.
class GXBFile : public GXNode {
public:
    ~GXBFile() override;
    static GXBFile* create();
    GXNode* getGXBFileNode() const { return _fileNode; }
    void setGXBFileNode(GXNode* node);

private:
    GXNode* _fileNode = nullptr;
};

class GXBFileLoader : public GXNodeLoader {
public:
    static GXBFileLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeGXBFile(GXNode* node, GXNode* parent, const std::string& name, GXNode* value,
                                 GXBReader* reader) override;
};

// What the qualifier words of property names test.
struct GXBQualifierState {
    int displayMode = 1;    // 0 small, 1 regular, 2 big
    int targetPlatform = 0; // 0 windows, 1 linux, 2 macos, 3 android, 4 iphone, 5 ipad, 10 switch
    bool focusActive = false;
};

// Where a reader finds the loader of a class name and what the qualifier
// words of a load test; the loader library (loaders room) is the usual one.
class GXNodeLoaderLookup : public GXObject {
public:
    // The loader registered under the class name, or null.
    virtual GXNodeLoader* getGXNodeLoader(const std::string& className) const = 0;
    virtual GXBQualifierState getQualifierState() const = 0;
};

} // namespace extension
} // namespace gx
