#include "gxext/layout/GXNodeLoader.h"

#include "gxext/layout/GXBPropertySetters.h"
#include "gxext/layout/GXBReader.h"

#include "gx/GXAnimationCache.h"
#include "gx/GXLog.h"
#include "gx/GXString.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureCache.h"

namespace gx {
namespace extension {

namespace {
// The qualifier word of a property name, or the name unchanged.
bool qualifierApplies(const std::string& word, const GXBQualifierState& q, bool* known)
{
    static const std::pair<const char*, int> platforms[] = {{"ipad", 5},  {"iphone", 4}, {"android", 3}, {"windows", 0},
                                                            {"macos", 2}, {"linux", 1},  {"switch", 10}};
    *known = true;
    if (word == "big")
        return q.displayMode == 2;
    if (word == "regular")
        return q.displayMode == 1;
    if (word == "small")
        return q.displayMode == 0;
    if (word == "desktop")
        return true;
    for (auto& [name, code] : platforms)
        if (word == name)
            return q.targetPlatform == code;
    if (word == "tv")
        return q.focusActive;
    *known = false;
    return true;
}

// Removes a known qualifier; empties the name when its condition fails.
bool applyQualifier(std::string& name, const GXBQualifierState& q)
{
    auto colon = name.find(':');
    if (colon == std::string::npos)
        return true;
    bool known = false;
    bool applies = qualifierApplies(name.substr(0, colon), q, &known);
    if (!known)
        return true;
    name = applies ? name.substr(colon + 1) : std::string();
    return applies;
}

bool declaresExtraName(GXNode* fileNode, const std::string& name)
{
    auto* names = dynamic_cast<GXArray*>(fileNode->getUserObject());
    if (!names)
        return false;
    for (GXObject* o : *names) {
        auto* s = dynamic_cast<GXString*>(o);
        if (s && s->getString() == name)
            return true;
    }
    return false;
}
} // namespace

GXNodeLoader::GXNodeLoader() : _customProperties(new GXDictionary()) {}

GXNodeLoader::~GXNodeLoader() { _customProperties->release(); }

GXNodeLoader* GXNodeLoader::create() { return gxKeepIfInitialised(new GXNodeLoader(), true); }

GXNode* GXNodeLoader::loadGXNode(GXNode* parent, GXBReader* reader) { return createGXNode(parent, reader); }

GXNode* GXNodeLoader::createGXNode(GXNode*, GXBReader*) { return GXNode::create(); }

int GXNodeLoader::parseLoadPolicy(const std::string& text)
{
    if (text == "ignore")
        return kGXBLoadPolicyIgnore;
    if (text == "loadNow")
        return kGXBLoadPolicyLoadNow;
    if (text == "loadAsync")
        return kGXBLoadPolicyLoadAsync;
    return kGXBLoadPolicyUnset;
}

void GXNodeLoader::unexpectedProperty(const std::string& name) { GXLog("Unexpected property: '%s'!\n", name.c_str()); }

GXSize GXNodeLoader::containerFor(GXNode* parent, GXBReader* reader)
{
    return parent ? parent->getContentSize() : reader->getAnimationManager()->getRootContainerSize();
}

bool GXNodeLoader::isAnimated(GXBReader* reader, const std::string& name)
{
    const auto* animated = reader->getAnimatedProperties();
    return animated && animated->count(name) != 0;
}

void GXNodeLoader::parseProperties(GXNode* node, GXNode* parent, GXBReader* reader)
{
    unsigned int regular = reader->readCount(3);
    unsigned int extra = reader->readCount(3);
    if (static_cast<unsigned long long>(regular) + extra > 0xFFFFFFFFull)
        throw GXBReadError("property count out of range");
    GXBAnimationManager* manager = reader->getAnimationManager();
    bool embedded = false; // the placeholder's embedded root took the node's place
    for (unsigned int i = 0; i < regular + extra; ++i) {
        const bool isExtra = i >= regular;
        int type = reader->readInt(false);
        std::string name = reader->readCachedString();
        unsigned char platform = reader->readByte();
        bool apply = platform <= 1 && applyQualifier(name, reader->getQualifierState());
        auto* placeholder = embedded ? nullptr : dynamic_cast<GXBFile*>(node);
        if (isExtra && placeholder && placeholder->getGXBFileNode()) {
            node = placeholder->getGXBFileNode();
            embedded = true;
        }
        if (isExtra && embedded) {
            // Every extra property of a placeholder is tested against the
            // names the embedded layout declared.
            apply = apply && declaresExtraName(node, name);
        } else if (isExtra && node == manager->getRootNode()) {
            auto* names = dynamic_cast<GXArray*>(node->getUserObject());
            if (!names) {
                names = GXArray::create();
                node->setUserObject(names);
            }
            names->addObject(GXString::create(name));
        }
        _parseOneProperty(node, parent, reader, type, name, apply);
    }
}

void GXNodeLoader::_parseOneProperty(GXNode* node, GXNode* parent, GXBReader* reader, int type, const std::string& name,
                                     bool apply)
{
    // Every value is parsed, so the reader stays in step; only applied ones reach their handler.
    auto deliver = [&](auto handler, auto value) {
        if (apply)
            (this->*handler)(node, parent, name, value, reader);
    };
    switch (type) {
    case kGXBPropTypePosition:
        deliver(&GXNodeLoader::onHandlePropTypePosition, parsePropTypePosition(node, parent, reader, name));
        break;
    case kGXBPropTypeSize:
        deliver(&GXNodeLoader::onHandlePropTypeSize, parsePropTypeSize(node, parent, reader));
        break;
    case kGXBPropTypePoint:
        deliver(&GXNodeLoader::onHandlePropTypePoint, parsePropTypePoint(node, parent, reader));
        break;
    case kGXBPropTypePointLock:
        deliver(&GXNodeLoader::onHandlePropTypePointLock, parsePropTypePointLock(node, parent, reader));
        break;
    case kGXBPropTypeScaleLock:
        deliver(&GXNodeLoader::onHandlePropTypeScaleLock, parsePropTypeScaleLock(node, parent, reader, name));
        break;
    case kGXBPropTypeDegrees:
        deliver(&GXNodeLoader::onHandlePropTypeDegrees, parsePropTypeDegrees(node, parent, reader, name));
        break;
    case kGXBPropTypeInteger:
        deliver(&GXNodeLoader::onHandlePropTypeInteger, parsePropTypeInteger(node, parent, reader));
        break;
    case kGXBPropTypeFloat:
        deliver(&GXNodeLoader::onHandlePropTypeFloat, parsePropTypeFloat(node, parent, reader));
        break;
    case kGXBPropTypeFloatVar:
        deliver(&GXNodeLoader::onHandlePropTypeFloatVar, parsePropTypeFloatVar(node, parent, reader));
        break;
    case kGXBPropTypeCheck:
        deliver(&GXNodeLoader::onHandlePropTypeCheck, parsePropTypeCheck(node, parent, reader, name));
        break;
    case kGXBPropTypeSpriteFrame:
        deliver(&GXNodeLoader::onHandlePropTypeSpriteFrame, parsePropTypeSpriteFrame(node, parent, reader, name));
        break;
    case kGXBPropTypeTexture:
        deliver(&GXNodeLoader::onHandlePropTypeTexture, parsePropTypeTexture(node, parent, reader));
        break;
    case kGXBPropTypeByte:
        deliver(&GXNodeLoader::onHandlePropTypeByte, parsePropTypeByte(node, parent, reader, name));
        break;
    case kGXBPropTypeColor3:
        deliver(&GXNodeLoader::onHandlePropTypeColor3, parsePropTypeColor3(node, parent, reader, name));
        break;
    case kGXBPropTypeColor4FVar:
        deliver(&GXNodeLoader::onHandlePropTypeColor4FVar, parsePropTypeColor4FVar(node, parent, reader));
        break;
    case kGXBPropTypeFlip:
        deliver(&GXNodeLoader::onHandlePropTypeFlip, parsePropTypeFlip(node, parent, reader));
        break;
    case kGXBPropTypeBlendmode:
        deliver(&GXNodeLoader::onHandlePropTypeBlendFunc, parsePropTypeBlendFunc(node, parent, reader));
        break;
    case kGXBPropTypeFntFile:
        deliver(&GXNodeLoader::onHandlePropTypeFntFile,
                reader->getRootPath() + parsePropTypeFntFile(node, parent, reader));
        break;
    case kGXBPropTypeFontTTF:
        deliver(&GXNodeLoader::onHandlePropTypeFontTTF, parsePropTypeFontTTF(node, parent, reader));
        break;
    case kGXBPropTypeString:
        deliver(&GXNodeLoader::onHandlePropTypeString, parsePropTypeString(node, parent, reader));
        break;
    case kGXBPropTypeText:
        deliver(&GXNodeLoader::onHandlePropTypeText, parsePropTypeText(node, parent, reader));
        break;
    case kGXBPropTypeIntegerLabeled:
        deliver(&GXNodeLoader::onHandlePropTypeIntegerLabeled, parsePropTypeIntegerLabeled(node, parent, reader));
        break;
    case kGXBPropTypeBlock: {
        GXBMenuItemCallback storage;
        GXBMenuItemCallback* v = parsePropTypeBlock(node, parent, reader, &storage);
        if (apply)
            onHandlePropTypeBlock(node, parent, name, v, reader);
        break;
    }
    case kGXBPropTypeBlockGXControl: {
        GXBControlCallback storage;
        GXBControlCallback* v = parsePropTypeBlockGXControl(node, parent, reader, &storage);
        if (apply && v)
            onHandlePropTypeBlockGXControl(node, parent, name, v, reader);
        break;
    }
    case kGXBPropTypeAnimation:
        deliver(&GXNodeLoader::onHandlePropTypeAnimation, parsePropTypeAnimation(node, parent, reader));
        break;
    case kGXBPropTypeGXBFile:
        deliver(&GXNodeLoader::onHandlePropTypeGXBFile, parsePropTypeGXBFile(node, parent, reader));
        break;
    case kGXBPropTypeFloatScale:
        deliver(&GXNodeLoader::onHandlePropTypeFloatScale, parsePropTypeFloatScale(node, parent, reader));
        break;
    case kGXBPropTypeFloatXY:
        deliver(&GXNodeLoader::onHandlePropTypeFloatXY, parsePropTypeFloatXY(node, parent, reader));
        break;
    default:
        // Without the value's layout the cursor cannot stay in step.
        GXLog("Unexpected property type: '%d'!\n", type);
        throw GXBReadError("unknown property type");
    }
}

// --- decoders ---

GXPoint GXNodeLoader::parsePropTypePosition(GXNode* node, GXNode* parent, GXBReader* reader, const std::string& name)
{
    float x = reader->readFloat();
    float y = reader->readFloat();
    int type = reader->readInt(false);
    GXSize container = containerFor(parent, reader);
    GXPoint p = getAbsolutePosition(node, parent, GXPoint(x, y), type, container, name);
    node->setPosition(p);
    if (isAnimated(reader, name)) {
        auto* base = GXArray::create();
        base->addObject(GXBValue::createFloat(x));
        base->addObject(GXBValue::createFloat(y));
        base->addObject(GXBValue::createInt(type));
        reader->getAnimationManager()->setBaseValue(base, node, name);
    }
    return p;
}

GXPoint GXNodeLoader::parsePropTypePoint(GXNode*, GXNode*, GXBReader* reader)
{
    float x = reader->readFloat();
    return GXPoint(x, reader->readFloat());
}

GXPoint GXNodeLoader::parsePropTypePointLock(GXNode* node, GXNode* parent, GXBReader* reader)
{
    return parsePropTypePoint(node, parent, reader);
}

GXSize GXNodeLoader::parsePropTypeSize(GXNode* node, GXNode* parent, GXBReader* reader)
{
    float w = reader->readFloat();
    float h = reader->readFloat();
    int type = reader->readInt(false);
    return getAbsoluteSize(node, parent, GXSize(w, h), type, containerFor(parent, reader));
}

GXBFloatPair GXNodeLoader::parsePropTypeScaleLock(GXNode* node, GXNode*, GXBReader* reader, const std::string& name)
{
    float x = reader->readFloat();
    float y = reader->readFloat();
    int type = reader->readInt(false);
    if (type == kGXBScaleTypeMultiplyResolution) {
        x *= reader->getResolutionScale();
        y *= reader->getResolutionScale();
    }
    node->setScaleX(x);
    node->setScaleY(y);
    if (isAnimated(reader, name)) {
        auto* base = GXArray::create();
        base->addObject(GXBValue::createFloat(x));
        base->addObject(GXBValue::createFloat(y));
        base->addObject(GXBValue::createInt(type));
        reader->getAnimationManager()->setBaseValue(base, node, name);
    }
    return {x, y};
}

float GXNodeLoader::parsePropTypeFloat(GXNode*, GXNode*, GXBReader* reader) { return reader->readFloat(); }

float GXNodeLoader::parsePropTypeDegrees(GXNode* node, GXNode*, GXBReader* reader, const std::string& name)
{
    float v = reader->readFloat();
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(GXBValue::createFloat(v), node, name);
    return v;
}

float GXNodeLoader::parsePropTypeFloatScale(GXNode*, GXNode*, GXBReader* reader)
{
    float v = reader->readFloat();
    int type = reader->readInt(false);
    return type == kGXBScaleTypeMultiplyResolution ? v * reader->getResolutionScale() : v;
}

int GXNodeLoader::parsePropTypeInteger(GXNode*, GXNode*, GXBReader* reader) { return reader->readInt(true); }

int GXNodeLoader::parsePropTypeIntegerLabeled(GXNode*, GXNode*, GXBReader* reader) { return reader->readInt(true); }

GXBFloatPair GXNodeLoader::parsePropTypeFloatVar(GXNode*, GXNode*, GXBReader* reader)
{
    float a = reader->readFloat();
    return {a, reader->readFloat()};
}

GXBFloatPair GXNodeLoader::parsePropTypeFloatXY(GXNode*, GXNode*, GXBReader* reader)
{
    float a = reader->readFloat();
    return {a, reader->readFloat()};
}

bool GXNodeLoader::parsePropTypeCheck(GXNode* node, GXNode*, GXBReader* reader, const std::string& name)
{
    bool v = reader->readBool();
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(GXBValue::createBool(v), node, name);
    return v;
}

GXSpriteFrame* GXNodeLoader::parsePropTypeSpriteFrame(GXNode* node, GXNode*, GXBReader* reader, const std::string& name)
{
    std::string sheet = reader->readCachedString();
    std::string file = reader->readCachedString();
    return createSpriteFrame(node, sheet, file, name, reader);
}

GXSpriteFrame* GXNodeLoader::createSpriteFrame(GXNode* node, const std::string& sheet, const std::string& file,
                                               const std::string& name, GXBReader* reader)
{
    if (file.empty())
        return nullptr;
    GXSpriteFrame* frame = nullptr;
    if (!sheet.empty()) {
        std::string path = reader->getRootPath() + sheet;
        auto* cache = GXSpriteFrameCache::sharedSpriteFrameCache();
        if (reader->getLoadedSpriteSheets().insert(path).second)
            cache->addSpriteFramesWithFile(path.c_str());
        frame = cache->spriteFrameByName(file.c_str());
    } else {
        std::string path = reader->getRootPath() + file;
        if (GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(path.c_str())) {
            GXSize size = texture->getContentSize();
            frame = GXSpriteFrame::createWithTexture(texture, GXRect(0, 0, size.width, size.height));
        }
    }
    if (frame && node && isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(frame, node, name);
    return frame;
}

GXAnimation* GXNodeLoader::parsePropTypeAnimation(GXNode*, GXNode*, GXBReader* reader)
{
    std::string file = GXBReader::lastPathComponent(reader->readCachedString());
    std::string name = GXBReader::lastPathComponent(reader->readCachedString());
    if (name.empty())
        return nullptr;
    auto* cache = GXAnimationCache::sharedAnimationCache();
    cache->addAnimationsWithFile(file.c_str());
    return cache->animationByName(name);
}

GXTexture2D* GXNodeLoader::parsePropTypeTexture(GXNode*, GXNode*, GXBReader* reader)
{
    std::string file = reader->getRootPath() + reader->readCachedString();
    if (file.empty())
        return nullptr;
    return GXTextureCache::sharedTextureCache()->addImage(file.c_str());
}

unsigned char GXNodeLoader::parsePropTypeByte(GXNode* node, GXNode*, GXBReader* reader, const std::string& name)
{
    unsigned char v = reader->readByte();
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(GXBValue::createUnsignedChar(v), node, name);
    return v;
}

gxColor3B GXNodeLoader::parsePropTypeColor3(GXNode* node, GXNode*, GXBReader* reader, const std::string& name)
{
    gxColor3B c;
    c.r = reader->readByte();
    c.g = reader->readByte();
    c.b = reader->readByte();
    if (isAnimated(reader, name))
        reader->getAnimationManager()->setBaseValue(gxColor3BWapper::create(c), node, name);
    return c;
}

GXBColor4FVar GXNodeLoader::parsePropTypeColor4FVar(GXNode*, GXNode*, GXBReader* reader)
{
    GXBColor4FVar v;
    for (gxColor4F* c : {&v.color, &v.variance}) {
        c->r = reader->readFloat();
        c->g = reader->readFloat();
        c->b = reader->readFloat();
        c->a = reader->readFloat();
    }
    return v;
}

GXBFlip GXNodeLoader::parsePropTypeFlip(GXNode*, GXNode*, GXBReader* reader)
{
    GXBFlip v;
    v.x = reader->readBool();
    v.y = reader->readBool();
    return v;
}

GXBBlendFunc GXNodeLoader::parsePropTypeBlendFunc(GXNode*, GXNode*, GXBReader* reader)
{
    GXBBlendFunc v;
    v.source = static_cast<unsigned int>(reader->readInt(false));
    v.destination = static_cast<unsigned int>(reader->readInt(false));
    return v;
}

std::string GXNodeLoader::parsePropTypeFntFile(GXNode*, GXNode*, GXBReader* reader)
{
    return reader->readCachedString();
}

std::string GXNodeLoader::parsePropTypeString(GXNode*, GXNode*, GXBReader* reader)
{
    return reader->readCachedString();
}

std::string GXNodeLoader::parsePropTypeText(GXNode*, GXNode*, GXBReader* reader) { return reader->readCachedString(); }

std::string GXNodeLoader::parsePropTypeFontTTF(GXNode*, GXNode*, GXBReader* reader)
{
    return reader->readCachedString();
}

namespace {
// The target of a callback of the given type, recording script-mode names; null when nothing resolves.
GXObject* callbackTarget(GXNode* node, GXBReader* reader, const std::string& name, int targetType)
{
    if (targetType == kGXBTargetTypeNone)
        return nullptr;
    if (reader->isJSControlled()) {
        if (targetType == kGXBTargetTypeDocumentRoot) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(name);
        } else {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(name);
        }
        return nullptr;
    }
    GXObject* target = targetType == kGXBTargetTypeDocumentRoot ? reader->getAnimationManager()->getRootNode()
                       : targetType == kGXBTargetTypeOwner      ? reader->getOwner()
                                                                : nullptr;
    return name.empty() ? nullptr : target;
}
} // namespace

GXBMenuItemCallback* GXNodeLoader::parsePropTypeBlock(GXNode* node, GXNode*, GXBReader* reader,
                                                      GXBMenuItemCallback* storage)
{
    std::string name = reader->readCachedString();
    int targetType = reader->readInt(false);
    GXObject* target = callbackTarget(node, reader, name, targetType);
    if (!target)
        return nullptr;
    SEL_MenuHandler handler = nullptr;
    if (auto* own = dynamic_cast<GXBSelectorResolver*>(target))
        handler = own->resolveMenuItemSelector(target, name.c_str());
    if (!handler && reader->getSelectorResolver())
        handler = reader->getSelectorResolver()->resolveMenuItemSelector(target, name.c_str());
    if (!handler)
        return nullptr;
    storage->handler = handler;
    storage->target = target;
    return storage;
}

GXBControlCallback* GXNodeLoader::parsePropTypeBlockGXControl(GXNode* node, GXNode*, GXBReader* reader,
                                                              GXBControlCallback* storage)
{
    std::string name = reader->readCachedString();
    int targetType = reader->readInt(false);
    unsigned int events = static_cast<unsigned int>(reader->readInt(false));
    GXObject* target = callbackTarget(node, reader, name, targetType);
    if (!target)
        return nullptr;
    SEL_GXControlHandler handler = nullptr;
    if (auto* own = dynamic_cast<GXBSelectorResolver*>(target))
        handler = own->resolveControlSelector(target, name.c_str());
    if (!handler && reader->getSelectorResolver())
        handler = reader->getSelectorResolver()->resolveControlSelector(target, name.c_str());
    if (!handler)
        return nullptr;
    storage->handler = handler;
    storage->target = target;
    storage->controlEvents = events;
    return storage;
}

GXNode* GXNodeLoader::parsePropTypeGXBFile(GXNode*, GXNode* parent, GXBReader* reader)
{
    std::string file = reader->readCachedString();
    return reader->readSubLayout(file, parent);
}

// --- handlers ---

void GXNodeLoader::onHandlePropTypePosition(GXNode* node, GXNode*, const std::string& name, GXPoint value, GXBReader*)
{
    if (name == "position")
        node->setPosition(value);
    else
        unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypePoint(GXNode* node, GXNode*, const std::string& name, GXPoint value, GXBReader*)
{
    if (name == "anchorPoint")
        node->setAnchorPoint(value);
    else
        unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypePointLock(GXNode*, GXNode*, const std::string& name, GXPoint, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeSize(GXNode* node, GXNode*, const std::string& name, GXSize value, GXBReader*)
{
    if (name == "contentSize")
        node->setContentSize(value);
    else
        unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeScaleLock(GXNode* node, GXNode*, const std::string& name, GXBFloatPair value,
                                             GXBReader*)
{
    if (name == "scale") {
        node->setScaleX(value.first);
        node->setScaleY(value.second);
    } else {
        unexpectedProperty(name);
    }
}

void GXNodeLoader::onHandlePropTypeFloat(GXNode* node, GXNode*, const std::string& name, float value, GXBReader*)
{
    if (name == "scale")
        node->setScale(value);
    else
        _customProperties->setObject(GXBValue::createFloat(value), name);
}

void GXNodeLoader::onHandlePropTypeDegrees(GXNode* node, GXNode*, const std::string& name, float value, GXBReader*)
{
    static const GXBPropertySetters<GXNode, float> setters{
        {"rotation", &GXNode::setRotation}, {"rotationX", &GXNode::setRotationX}, {"rotationY", &GXNode::setRotationY}};
    if (!setters.apply(node, name, value))
        unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeFloatScale(GXNode*, GXNode*, const std::string& name, float, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeInteger(GXNode* node, GXNode*, const std::string& name, int value, GXBReader*)
{
    if (name == "tag")
        node->setTag(value);
    else if (name == "zOrder")
        node->setZOrder(value);
    else
        _customProperties->setObject(GXBValue::createInt(value), name);
}

void GXNodeLoader::onHandlePropTypeIntegerLabeled(GXNode*, GXNode*, const std::string& name, int, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeFloatVar(GXNode*, GXNode*, const std::string& name, GXBFloatPair, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeFloatXY(GXNode* node, GXNode*, const std::string& name, GXBFloatPair value,
                                           GXBReader*)
{
    if (name == "skew") {
        node->setSkewX(value.first);
        node->setSkewY(value.second);
    } else {
        unexpectedProperty(name);
    }
}

void GXNodeLoader::onHandlePropTypeCheck(GXNode* node, GXNode*, const std::string& name, bool value, GXBReader*)
{
    if (name == "visible")
        node->setVisible(value);
    else if (name == "ignoreAnchorPointForPosition")
        node->ignoreAnchorPointForPosition(value);
    else
        _customProperties->setObject(GXBValue::createBool(value), name);
}

void GXNodeLoader::onHandlePropTypeSpriteFrame(GXNode*, GXNode*, const std::string& name, GXSpriteFrame*, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeAnimation(GXNode*, GXNode*, const std::string& name, GXAnimation*, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeTexture(GXNode*, GXNode*, const std::string& name, GXTexture2D*, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeByte(GXNode*, GXNode*, const std::string& name, unsigned char, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeColor3(GXNode*, GXNode*, const std::string& name, gxColor3B, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeColor4FVar(GXNode*, GXNode*, const std::string& name, const GXBColor4FVar&,
                                              GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeFlip(GXNode*, GXNode*, const std::string& name, GXBFlip, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeBlendFunc(GXNode*, GXNode*, const std::string& name, GXBBlendFunc, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeFntFile(GXNode*, GXNode*, const std::string& name, const std::string&, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeString(GXNode* node, GXNode*, const std::string& name, const std::string& value,
                                          GXBReader* reader)
{
    _customProperties->setObject(GXBValue::createString(value), name);
    if (name == "textureLoadPolicy") {
        reader->setTextureLoadPolicy(parseLoadPolicy(value));
    } else if (name == "canMask") {
        if (value == "canAlwaysMask")
            node->setCanMaskProperty(0);
        if (value == "willNeverMask")
            node->setCanMaskProperty(1);
        if (value == "hasToBeDetermined")
            node->setCanMaskProperty(2);
    }
}

void GXNodeLoader::onHandlePropTypeText(GXNode*, GXNode*, const std::string& name, const std::string&, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeFontTTF(GXNode*, GXNode*, const std::string& name, const std::string&, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeBlock(GXNode*, GXNode*, const std::string& name, GXBMenuItemCallback*, GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeBlockGXControl(GXNode*, GXNode*, const std::string& name, GXBControlCallback*,
                                                  GXBReader*)
{
    unexpectedProperty(name);
}

void GXNodeLoader::onHandlePropTypeGXBFile(GXNode*, GXNode*, const std::string& name, GXNode*, GXBReader*)
{
    unexpectedProperty(name);
}

GXPoint GXNodeLoader::getAbsolutePosition(GXNode* node, GXNode* parent, const GXPoint& stored, int type,
                                          const GXSize& container, const std::string& name)
{
    if (auto* listener = dynamic_cast<GXNodeLoaderListener*>(parent))
        listener->onChildPositionLoaded(parent, node, stored, type, container, name);
    return extension::getAbsolutePosition(stored, type, container, 1.0f);
}

GXSize GXNodeLoader::getAbsoluteSize(GXNode* node, GXNode* parent, const GXSize& stored, int type,
                                     const GXSize& container)
{
    if (auto* listener = dynamic_cast<GXNodeLoaderListener*>(parent))
        listener->onChildSizeLoaded(parent, node, stored, type, container);
    return extension::getAbsoluteSize(stored, type, container);
}

// --- sub-layout placeholder ---

GXBFile::~GXBFile()
{
    if (_fileNode)
        _fileNode->release();
}

GXBFile* GXBFile::create()
{
    auto* file = new GXBFile();
    if (!file->init()) {
        file->release();
        return nullptr;
    }
    file->autorelease();
    return file;
}

void GXBFile::setGXBFileNode(GXNode* node)
{
    if (node == _fileNode)
        return;
    if (node)
        node->retain();
    if (_fileNode)
        _fileNode->release();
    _fileNode = node;
}

GXBFileLoader* GXBFileLoader::create() { return gxKeepIfInitialised(new GXBFileLoader(), true); }

GXNode* GXBFileLoader::createGXNode(GXNode*, GXBReader*) { return GXBFile::create(); }

void GXBFileLoader::onHandlePropTypeGXBFile(GXNode* node, GXNode* parent, const std::string& name, GXNode* value,
                                            GXBReader* reader)
{
    auto* placeholder = dynamic_cast<GXBFile*>(node);
    if (name == "gxbFile" && placeholder)
        placeholder->setGXBFileNode(value);
    else
        GXNodeLoader::onHandlePropTypeGXBFile(node, parent, name, value, reader);
}

} // namespace extension
} // namespace gx
