/*
 * Answers which value types a property name may have on a node class, and picks one of them when
 * the source names no type. The class tree and its property names sit in one constant table. A
 * lookup strips a platform qualifier from the name, then walks from the class up through its bases
 * and collects the matching types without duplicates. The resulting list keeps table order,
 * nearest class first, and the pickers rely on that order: among equally good candidates the
 * earlier one wins. An empty list means the name is not declared.
 */
#include "gxbtool/TypeTable.h"

#include "gxbtool/Format.h"

#include <algorithm>
#include <map>

namespace gxbtool {

namespace {

// One value type and the names that may carry it within a class. A name may stand under several
// types, as "scale" does under ScaleLock and Float in GXNode; the shape of the value then decides
// between them.
struct Names {
    int type;
    std::vector<const char*> names;
};

// A class with the properties it adds to its base. Inherited names need no repeating, but
// repeating one puts its type ahead of the inherited ones: "scale" gives ScaleLock, Float on
// GXNode but Float, ScaleLock on GXScrollView.
struct ClassEntry {
    const char* name;
    // Must match the name of another entry exactly. The walk in propertyTypes stops without an
    // error at a base it cannot find, which would drop all inherited properties, and a cycle would
    // keep it running forever.
    const char* base; // nullptr for the root of the tree
    std::vector<Names> names;
    bool registered = true; // abstract loaders are bases only
};

// The table is built on the first call and is constant afterwards, so the pointers findClass
// returns into it stay valid. The order of rows shows in knownClasses and propertyTypesOfAnyClass,
// and the order of types within a row sets their priority as candidates.
const std::vector<ClassEntry>& classTable()
{
    static const std::vector<ClassEntry> table = {
        {"GXNode",
         nullptr,
         {{Position, {"position"}},
          {Point, {"anchorPoint"}},
          {Size, {"contentSize"}},
          {ScaleLock, {"scale"}},
          {Float, {"scale"}},
          {Degrees, {"rotation", "rotationX", "rotationY"}},
          {Integer, {"tag", "zOrder"}},
          {FloatXY, {"skew"}},
          {Check, {"visible", "ignoreAnchorPointForPosition"}},
          {String, {"textureLoadPolicy", "canMask"}}}},
        {"GXLayer",
         "GXNode",
         {{Check,
           {"isTouchEnabled", "touchEnabled", "isAccelerometerEnabled", "isMouseEnabled", "isKeyboardEnabled"}}}},
        {"GXLayerColor", "GXLayer", {{Color3, {"color"}}, {Byte, {"opacity"}}, {BlendFunc, {"blendFunc"}}}},
        {"GXLayerGradient",
         "GXLayer",
         {{Color3, {"startColor", "endColor"}},
          {Byte, {"startOpacity", "endOpacity"}},
          {Point, {"vector"}},
          {BlendFunc, {"blendFunc"}}}},
        {"GXMenu", "GXLayer", {}},
        {"GXSprite",
         "GXNode",
         {{SpriteFrame, {"displayFrame"}},
          {Flip, {"flip"}},
          {Color3, {"color"}},
          {Byte, {"opacity"}},
          {BlendFunc, {"blendFunc"}},
          {Check, {"ignoreSpriteFrame", "isRenderable"}},
          {String, {"spriteFrameLoadPolicy", "defaultContentSize"}}}},
        {"GXLabelBMFont",
         "GXNode",
         {{Color3, {"color"}},
          {Byte, {"opacity"}},
          {BlendFunc, {"blendFunc"}},
          {FntFile, {"fntFile"}},
          {Text, {"string"}}}},
        {"GXLabelTTF",
         "GXNode",
         {{Color3, {"color"}},
          {Byte, {"opacity"}},
          {BlendFunc, {"blendFunc"}},
          {FontTTF, {"fontName"}},
          {Text, {"string"}},
          {FloatScale, {"fontSize"}},
          {Float, {"minimumFontSize", "fontSize"}},
          {IntegerLabeled, {"horizontalAlignment", "verticalAlignment"}},
          {Size, {"dimensions"}},
          {Check, {"ignoreString"}},
          {String, {"renderingMethod"}}}},
        {"GXEnhancedLabelTTF",
         "GXLabelTTF",
         {{Float, {"outlineThickness"}},
          {Check, {"allowLineBreaks"}},
          {String, {"shadowOffset", "shadowColor", "outlineColor", "localizedStringKey"}}}},
        {"GXScale9Sprite",
         "GXNode",
         {{SpriteFrame, {"spriteFrame"}},
          {Color3, {"color"}},
          {Byte, {"opacity"}},
          {BlendFunc, {"blendFunc"}},
          {Size, {"contentSize", "preferedSize"}},
          {Float, {"insetLeft", "insetTop", "insetRight", "insetBottom"}},
          {Check, {"ignoreSpriteFrame"}},
          {String, {"spriteFrameLoadPolicy"}}}},
        {"GXScrollView",
         "GXNode",
         {{Size, {"contentSize"}},
          {Float, {"scale", "horizontalScrollBarMargin", "verticalScrollBarMargin", "wheelSpeedFactor"}},
          {Integer, {"firstFocusOrder"}},
          {IntegerLabeled, {"direction"}},
          {Check, {"clipsToBounds", "bounces", "delaysContentTouches"}},
          {String, {"scrollBarsFlags", "focusType"}},
          {GXBFile, {"container"}}}},
        {"GXTableView", "GXScrollView", {}},
        {"GXEnhancedTableView", "GXTableView", {}},
        {"GXBFile", "GXNode", {{GXBFile, {"gxbFile"}}}},
        {"GXMenuItemImage",
         "GXNode",
         {{SpriteFrame, {"normalSpriteFrame", "selectedSpriteFrame", "disabledSpriteFrame"}},
          {Block, {"block"}},
          {Check, {"isEnabled"}}}},
        {"GXControl",
         "GXNode",
         {{Check, {"enabled", "selected"}},
          {Integer, {"firstFocusOrder"}},
          {String, {"tooltipText", "tooltipLocalizedStringKey", "focusType"}},
          {BlockGXControl, {"gxControl"}}},
         false},
        {"GXControlButton",
         "GXControl",
         {{Check, {"zoomOnTouchDown"}},
          {Point, {"labelAnchorPoint"}},
          {Size, {"preferedSize"}},
          {FloatScale, {"titleTTFSize|1", "titleTTFSize|2", "titleTTFSize|3"}},
          {FontTTF, {"titleTTF|1", "titleTTF|2", "titleTTF|3"}},
          {Color3, {"titleColor|1", "titleColor|2", "titleColor|3"}},
          {SpriteFrame, {"backgroundSpriteFrame|1", "backgroundSpriteFrame|2", "backgroundSpriteFrame|3"}},
          {String, {"title|1", "title|2", "title|3"}}}},
        {"GXControlSlider",
         "GXControl",
         {{Check, {"isVertical", "adjustSlideInsetsToFitThumbInsideBounds"}},
          {Float, {"minimumValue", "maximumValue"}}}},
        {"GXParticleSystemQuad",
         "GXNode",
         {{Point, {"posVar", "gravity"}},
          {Float, {"emissionRate", "duration"}},
          {Integer, {"totalParticles"}},
          {IntegerLabeled, {"emitterMode"}},
          {FloatVar,
           {"life", "startSize", "endSize", "startSpin", "endSpin", "angle", "speed", "tangentialAccel", "radialAccel",
            "startRadius", "endRadius", "rotatePerSecond"}},
          {Texture, {"texture"}},
          {Color4FVar, {"startColor", "endColor"}},
          {BlendFunc, {"blendFunc"}}}},
        {"GXGenericButton",
         "GXControl",
         {{Check, {"isZoomedOnTouch", "isHighlightedOnRollover", "animateStateTransition"}},
          {Integer, {"duplicateState:*"}},
          {String, {"selectorOnClick", "selectorOnDown"}}}},
        {"GXEnhancedControlButton",
         "GXControlButton",
         {{Check, {"titleWrappingEnabled", "alphaHitTestEnabled", "isHighlightedOnRollover"}},
          {Float, {"titleOutlineThickness", "titleMinimumFontSize"}},
          {Integer, {"titleHorizontalAlignment", "titleVerticalAlignment"}},
          {String,
           {"titleShadowOffset", "titleShadowColor", "titleOutlineColor", "titleLocalizedStringKey", "titleInsets"}}}},
        {"GXSmartLayer",
         "GXLayer",
         {{Check,
           {"clipToBounds", "useRenderTexture", "discardSelfInRenderTexture", "shouldRenderOnlyOnceInTextureWithMask",
            "saveOpacitiesAfterLoad", "shouldDiscardNonDescendantNativeNodes", "isEnabled", "isClickThrough",
            "isMouseOverEnabled", "fullyDiscardInRenderingToTexture"}},
          {Float, {"renderTextureDensity"}},
          {Integer, {"maskSpriteTag", "firstFocusOrder"}},
          {String, {"tooltipText", "tooltipLocalizedStringKey", "focusType"}}}},
        {"GXLayout",
         "GXSmartLayer",
         {{Check,
           {"resizeToFitParentBounds", "ignorePosition", "ignoreSize", "resizeWidthToFitParentBounds",
            "resizeHeightToFitParentBounds", "debugged", "strategyProp:*"}},
          {Float,
           {"minAutoScale*", "maxAutoScale*", "extraWidthWhenFittingParentWidth", "extraHeightWhenFittingParentHeight",
            "strategyProp:*"}},
          {Integer, {"siblingTagToFitScale", "strategyProp:*"}},
          {String, {"autoScaleMode*", "strategy", "minimumContentSize", "contentSize", "strategyProp:*"}}}},
        {"GXDoubleSidedLayer", "GXSmartLayer", {{Integer, {"frontNodeTag", "backNodeTag"}}}},
        {"GXAutoScrollableEditBoxContainer", "GXSmartLayer", {{Float, {"distanceFromKeyboard"}}}},
        {"GXLoadableSpriteBatchNode", "GXNode", {}},
        {"GXMultiPassSprite", "GXSprite", {{Integer, {"nbRenderingPasses"}}}},
        {"GXRadioButtonGroup", "GXLayout", {}},
        {"GXPopupRadioButtonGroup", "GXRadioButtonGroup", {}},
        {"GXSpinner", "GXSmartLayer", {{Check, {"autoAnimatesWhenVisible"}}}},
        {"GXMultilineTextBox", "GXSmartLayer", {{String, {"text", "font", "backgroundColor", "textColor"}}}},
        {"GXWebView", "GXSmartLayer", {{String, {"backgroundColor"}}}},
        {"GXYoutubeView", "GXSmartLayer", {}},
    };
    return table;
}

// Finds abstract entries too, because the walk through the bases has to pass them. Callers that
// need a class usable in a layout go through isKnownClass instead.
const ClassEntry* findClass(const std::string& name)
{
    for (const ClassEntry& c : classTable()) {
        if (name == c.name)
            return &c;
    }
    return nullptr;
}

// A pattern ending in * matches by prefix, and the prefix alone is enough: "minAutoScale*" accepts
// both "minAutoScale" and "minAutoScaleX". A name shorter than the prefix compares unequal, so no
// length check is needed. Other patterns must match the whole name.
bool nameMatches(const char* pattern, const std::string& name)
{
    std::string p(pattern);
    if (!p.empty() && p.back() == '*')
        return name.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0;
    return p == name;
}

// Appends to what is already in the list and skips types found there, so repeated calls from the
// nearest class to the root keep the first, nearest position of each type.
void addTypes(const ClassEntry& c, const std::string& name, std::vector<int>& out)
{
    for (const Names& n : c.names) {
        for (const char* pattern : n.names) {
            if (nameMatches(pattern, name) && std::find(out.begin(), out.end(), n.type) == out.end())
                out.push_back(n.type);
        }
    }
}

// Counts the fields a value of this type cannot leave out. Together with the full field count it
// gives the range of list lengths that pickType accepts.
size_t requiredFields(int type)
{
    size_t n = 0;
    for (const Field& f : valueFields(type))
        n += f.optional ? 0 : 1;
    return n;
}

} // namespace

// False for an abstract class such as GXControl, although its properties still reach
// GXControlButton and the other classes derived from it.
bool isKnownClass(const std::string& className)
{
    const ClassEntry* c = findClass(className);
    return c && c->registered;
}

std::vector<std::string> knownClasses()
{
    std::vector<std::string> out;
    for (const ClassEntry& c : classTable()) {
        if (c.registered)
            out.push_back(c.name);
    }
    return out;
}

// Removes one leading qualifier, and only if it is in the word list: "ipad:scale" becomes "scale".
// Names with a colon of their own, such as "strategyProp:gap", have to come back whole, or they
// would no longer match their "strategyProp:*" pattern. A second qualifier stays in place.
std::string withoutQualifier(const std::string& name)
{
    static const char* const words[] = {"big",     "regular", "small", "desktop", "ipad",   "iphone",
                                        "android", "windows", "macos", "linux",   "switch", "tv"};
    size_t colon = name.find(':');
    if (colon == std::string::npos)
        return name;
    std::string qualifier = name.substr(0, colon);
    for (const char* w : words) {
        if (qualifier == w)
            return name.substr(colon + 1);
    }
    return name;
}

// Candidate types from the class itself first, then from each base up to the root. An unknown
// class gives an empty list, just like an undeclared name, so callers check the class beforehand.
std::vector<int> propertyTypes(const std::string& className, const std::string& name)
{
    std::vector<int> out;
    std::string plain = withoutQualifier(name);
    for (const ClassEntry* c = findClass(className); c; c = c->base ? findClass(c->base) : nullptr)
        addTypes(*c, plain, out);
    return out;
}

// Union over the whole table, abstract classes included, for when the class that will receive the
// property is not known. "contentSize" gives Size, String: Size comes from GXNode, String from
// GXLayout, and the repeated Size entries are skipped.
std::vector<int> propertyTypesOfAnyClass(const std::string& name)
{
    std::vector<int> out;
    std::string plain = withoutQualifier(name);
    for (const ClassEntry& c : classTable())
        addTypes(c, plain, out);
    return out;
}

// Custom properties may have names the table does not list, so for these four types
// propertyTypeProblem accepts any name.
bool isCustomPropertyType(int type) { return type == Float || type == Integer || type == Check || type == String; }

std::string typeNames(const std::vector<int>& types)
{
    std::string out;
    for (int t : types)
        out += (out.empty() ? "" : " or ") + propertyTypeNames().text(t);
    return out;
}

// Returns an empty string when the type is acceptable. A custom type passes even for a name
// declared with other types, so writing String explicitly on "position" is accepted.
std::string propertyTypeProblem(const std::vector<int>& types, int type, const std::string& name,
                                const std::string& owner)
{
    if (std::find(types.begin(), types.end(), type) != types.end() || isCustomPropertyType(type))
        return "";
    if (types.empty())
        return "unknown property \"" + name + "\" of " + owner;
    return "property \"" + name + "\" of " + owner + " is " + typeNames(types) + ", not " +
           propertyTypeNames().text(type);
}

// Returns the candidate that fits the value's shape, or -1 if none does. An exact fit wins at
// once, even over an earlier candidate that fits only by leaving out optional fields. With
// candidates of 2 required plus 1 optional field and of exactly 2 fields, a list of 2 picks the
// second, a list of 3 the first.
int pickType(const std::vector<int>& candidates, bool scalar, size_t count)
{
    int fallback = -1;
    for (int t : candidates) {
        size_t total = valueFields(t).size(), required = requiredFields(t);
        // A list needs a type of at least two fields, because a single-field value is written
        // without brackets.
        if (scalar ? total == 1 : (total >= 2 && count == total))
            return t;
        bool fits = scalar ? required == 1 : (total >= 2 && count >= required && count <= total);
        // Remember just the first partial fit and go on, since a later candidate may still fit
        // exactly.
        if (fits && fallback < 0)
            fallback = t;
    }
    return fallback;
}

// Picks a type for keyframes from the number of value items in one of them; a negative count means
// it is not known. Returns -1 when the choice stays open, and the caller then has to ask for an
// explicit type.
int pickAnimatedType(const std::vector<int>& candidates, long valueCount)
{
    std::vector<int> animatable;
    for (int t : candidates) {
        if (!keyframeFields(t).empty())
            animatable.push_back(t);
    }
    // A sole candidate is taken whatever the count, so a property without keyframes still gets its
    // type. A wrong number of items is reported later, when the keyframe itself is read.
    if (animatable.size() == 1)
        return animatable[0];
    for (int t : animatable) {
        // The sign test has to come first: -1 converted to size_t would become a huge number.
        if (valueCount >= 0 && keyframeFields(t).size() == size_t(valueCount))
            return t;
    }
    return -1;
}

} // namespace gxbtool
