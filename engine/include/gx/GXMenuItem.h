/*
 * Gives a menu its pressable nodes, all reached through one base type: GXMenu keeps its current
 * item as a GXMenuItem pointer, so selected, unselected, activate and setEnabled dispatch to
 * whichever kind it holds. Three branches grow from that base. Labels wrap one node, sprites keep
 * one node for each look, and toggles keep an array of further menu items. Fields start out null,
 * zero or disabled, and the init methods take the nodes, target and selector, so an item needs its
 * init before use.
 */
#pragma once
// Menu items: the nodes a GXMenu hit-tests, selects and activates. The base
// item holds the callback (target and member function) and the enabled and
// selected flags; label items zoom while pressed and grey out when disabled,
// sprite and image items swap normal, selected and disabled images, toggle
// items cycle through sub-items on each activation. Disabled items never
// call back; re-installing an image or label the item already shows, and
// activating a toggle without sub-items, change nothing.

#include "gx/GXRGBAProtocol.h"

#include <cstdarg>
#include <string>

namespace gx {

class GXArray;
class GXSpriteFrame;

using SEL_MenuHandler = void (GXObject::*)(GXObject*);

// The literal is too large for a 32-bit int and is therefore unsigned; the cast turns it into
// -1061138430, because tags in GXNode are plain ints.
constexpr int kGXZoomActionTag = static_cast<int>(0xC0C05002);
constexpr int kGXCurrentItemTag = static_cast<int>(0xC0C05001);
// These three differ from one another and from -1, the tag a GXNode starts with, so a lookup by
// one of them does not match a child that was never tagged.
constexpr int kGXNormalTag = 0x1;
constexpr int kGXSelectedTag = 0x2;
constexpr int kGXDisableTag = 0x3;
// The largest 32-bit unsigned value, kept apart from index 0, which is a real sub-item.
constexpr unsigned int kGXNoSelectedIndex = 0xFFFFFFFFu;

class GXMenuItem : public GXNodeRGBA {
public:
    GXMenuItem() = default;
    ~GXMenuItem() override;

    static GXMenuItem* create();
    static GXMenuItem* create(GXObject* target, SEL_MenuHandler selector);
    bool initWithTarget(GXObject* target, SEL_MenuHandler selector);

    GXRect rect();
    // The selector is a pointer to a GXObject member, so a handler declared in a derived class has
    // to be cast to SEL_MenuHandler. The target must then really be an object of that class, or
    // the call is undefined.
    void setTarget(GXObject* target, SEL_MenuHandler selector);
    std::string getType() const override { return "GXMenuItem"; }

    virtual void activate();
    // isSelected reads only this flag, so an override has to set it or call this version to keep
    // the two in step.
    virtual void selected() { m_bSelected = true; }
    virtual void unselected() { m_bSelected = false; }
    virtual void registerScriptTapHandler(int handler);
    virtual void unregisterScriptTapHandler();
    virtual bool isEnabled() { return m_bEnabled; }
    // The base version stores the flag and touches no visuals; kinds that change their look
    // override it.
    virtual void setEnabled(bool enabled) { m_bEnabled = enabled; }
    virtual bool isSelected() { return m_bSelected; }
    int getScriptTapHandler() const { return m_nScriptTapHandler; }

protected:
    bool m_bSelected = false;
    bool m_bEnabled = false;
    GXObject* m_pListener = nullptr;
    SEL_MenuHandler m_pfnSelector = nullptr;
    // Stays 0 until a handler is stored, so getScriptTapHandler returns 0 for a new item.
    int m_nScriptTapHandler = 0;
};

class GXMenuItemLabel : public GXMenuItem {
public:
    // Nothing is released through m_pLabel here, since it is a plain pointer.
    ~GXMenuItemLabel() override = default;
    static GXMenuItemLabel* create(GXNode* label);
    static GXMenuItemLabel* create(GXNode* label, GXObject* target, SEL_MenuHandler selector);
    bool initWithLabel(GXNode* label, GXObject* target, SEL_MenuHandler selector);
    void setString(const char* text);
    std::string getType() const override { return "GXMenuItemLabel"; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    virtual const gxColor3B& getDisabledColor() { return m_tDisabledColor; }
    // Only stores the colour. A label that is already showing the disabled colour is not repainted
    // by this call.
    virtual void setDisabledColor(const gxColor3B& color) { m_tDisabledColor = color; }
    virtual GXNode* getLabel() { return m_pLabel; }
    virtual void setLabel(GXNode* label);
    float getOriginalScale() const { return m_fOriginalScale; }

protected:
    gxColor3B m_tDisabledColor{126, 126, 126};
    GXNode* m_pLabel = nullptr;
    gxColor3B m_tColorBackup{255, 255, 255};
    // Starts at 1, the same as a GXNode's initial scale.
    float m_fOriginalScale = 1;
};

// Adds no fields and no press handling: activate, selected, unselected and setEnabled run as
// GXMenuItemLabel defines them.
class GXMenuItemAtlasFont : public GXMenuItemLabel {
public:
    static GXMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                       char startCharMap);
    static GXMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                       char startCharMap, GXObject* target, SEL_MenuHandler selector);
    bool initWithString(const char* value, const char* charMapFile, int itemWidth, int itemHeight, char startCharMap,
                        GXObject* target, SEL_MenuHandler selector);
    std::string getType() const override { return "GXMenuItemAtlasFont"; }
};

class GXMenuItemFont : public GXMenuItemLabel {
public:
    static GXMenuItemFont* create(const char* value);
    static GXMenuItemFont* create(const char* value, GXObject* target, SEL_MenuHandler selector);
    bool initWithString(const char* value, GXObject* target, SEL_MenuHandler selector);
    std::string getType() const override { return "GXMenuItemFont"; }

    // The static size and name functions have no item to act on, while the Obj forms work on one
    // item's m_uFontSize and m_strFontName.
    static void setFontSize(unsigned int size);
    static unsigned int fontSize();
    static void setFontName(const char* name);
    static const char* fontName();
    void setFontSizeObj(unsigned int size);
    unsigned int fontSizeObj() const { return m_uFontSize; }
    void setFontNameObj(const char* name);
    // Points into m_strFontName, so the result is good only until the name changes or the item is
    // destroyed; copy it to keep it longer.
    const char* fontNameObj() const { return m_strFontName.c_str(); }

private:
    void recreateLabel();
    unsigned int m_uFontSize = 0;
    std::string m_strFontName;
};

// activate is not overridden, so sprite and image items call back through GXMenuItem's version.
class GXMenuItemSprite : public GXMenuItem {
public:
    // With two arguments the disabled node is null, so code using getDisabledImage must allow for
    // null. A third argument is the disabled node, whereas four arguments mean a target and
    // selector with no disabled node.
    static GXMenuItemSprite* create(GXNode* normal, GXNode* selected, GXNode* disabled = nullptr);
    static GXMenuItemSprite* create(GXNode* normal, GXNode* selected, GXObject* target, SEL_MenuHandler selector);
    static GXMenuItemSprite* create(GXNode* normal, GXNode* selected, GXNode* disabled, GXObject* target,
                                    SEL_MenuHandler selector);
    bool initWithNormalSprite(GXNode* normal, GXNode* selected, GXNode* disabled, GXObject* target,
                              SEL_MenuHandler selector);
    std::string getType() const override { return "GXMenuItemSprite"; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    virtual GXNode* getNormalImage() { return m_pNormalImage; }
    virtual void setNormalImage(GXNode* image);
    virtual GXNode* getSelectedImage() { return m_pSelectedImage; }
    virtual void setSelectedImage(GXNode* image);
    virtual GXNode* getDisabledImage() { return m_pDisabledImage; }
    virtual void setDisabledImage(GXNode* image);
    virtual void updateImagesVisibility();

protected:
    // slot is a reference to the member pointer itself, which lets one helper overwrite the
    // normal, selected or disabled field.
    void replaceImage(GXNode*& slot, GXNode* image, int tag);

    GXNode* m_pNormalImage = nullptr;
    GXNode* m_pSelectedImage = nullptr;
    GXNode* m_pDisabledImage = nullptr;
};

class GXMenuItemImage : public GXMenuItemSprite {
public:
    // Declaring create here hides the GXMenuItemSprite overloads, so an item built from ready-made
    // nodes has to be made through GXMenuItemSprite::create.
    static GXMenuItemImage* create();
    static GXMenuItemImage* create(const char* normal, const char* selected);
    static GXMenuItemImage* create(const char* normal, const char* selected, const char* disabled);
    static GXMenuItemImage* create(const char* normal, const char* selected, GXObject* target,
                                   SEL_MenuHandler selector);
    static GXMenuItemImage* create(const char* normal, const char* selected, const char* disabled, GXObject* target,
                                   SEL_MenuHandler selector);
    bool init() override;
    bool initWithNormalImage(const char* normal, const char* selected, const char* disabled, GXObject* target,
                             SEL_MenuHandler selector);
    void setNormalSpriteFrame(GXSpriteFrame* frame);
    void setSelectedSpriteFrame(GXSpriteFrame* frame);
    void setDisabledSpriteFrame(GXSpriteFrame* frame);
    std::string getType() const override { return "GXMenuItemImage"; }
};

class GXMenuItemToggle : public GXMenuItem {
public:
    ~GXMenuItemToggle() override;
    static GXMenuItemToggle* create();
    static GXMenuItemToggle* create(GXMenuItem* item);
    // Sub-items up to a null.
    static GXMenuItemToggle* createWithTarget(GXObject* target, SEL_MenuHandler selector, GXMenuItem* item, ...);
    // The caller owns the returned item's one reference.
    static GXMenuItemToggle* createWithTarget(GXObject* target, SEL_MenuHandler selector, GXArray* menuItems);
    bool initWithItem(GXMenuItem* item);
    // args holds the sub-items after item. Once passed in, the list must not be read again by the
    // caller, which still has to call va_end.
    bool initWithTarget(GXObject* target, SEL_MenuHandler selector, GXMenuItem* item, va_list args);
    void addSubItem(GXMenuItem* item);
    GXMenuItem* selectedItem();
    std::string getType() const override { return "GXMenuItemToggle"; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // Returns the stored value unchecked: before any choice that is kGXNoSelectedIndex, so compare
    // against it before indexing the sub-items.
    virtual unsigned int getSelectedIndex() { return m_uSelectedIndex; }
    virtual void setSelectedIndex(unsigned int index);
    // Hands out the toggle's own array, not a copy, so edits made through it bypass addSubItem and
    // leave m_uSelectedIndex as it was. It is null while no array has been set.
    virtual GXArray* getSubItems() { return m_pSubItems; }
    virtual void setSubItems(GXArray* items);

private:
    unsigned int m_uSelectedIndex = kGXNoSelectedIndex;
    GXArray* m_pSubItems = nullptr;
};

} // namespace gx
