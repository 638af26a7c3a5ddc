#include "gx/GXMenuItem.h"

#include "gx/GXAction.h"
#include "gx/GXArray.h"
#include "gx/GXLabelAtlas.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXNotificationCenter.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"

namespace gx {

namespace {

std::string s_fontName = "Marker Felt";
unsigned int s_fontSize = 32;

template <class T>
T* finish(T* item, bool ok)
{
    if (ok)
        return static_cast<T*>(item->autorelease());
    item->release();
    return nullptr;
}

GXRGBAProtocol* rgbaOf(GXNode* node) { return dynamic_cast<GXRGBAProtocol*>(node); }

} // namespace

// ---- base item

GXMenuItem::~GXMenuItem() { unregisterScriptTapHandler(); }

GXMenuItem* GXMenuItem::create() { return create(nullptr, nullptr); }

GXMenuItem* GXMenuItem::create(GXObject* target, SEL_MenuHandler selector)
{
    auto* item = new GXMenuItem();
    return finish(item, item->initWithTarget(target, selector));
}

bool GXMenuItem::initWithTarget(GXObject* target, SEL_MenuHandler selector)
{
    GXNodeRGBA::init();
    setAnchorPoint(GXPoint(0.5f, 0.5f));
    m_pListener = target;
    m_pfnSelector = selector;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

void GXMenuItem::setTarget(GXObject* target, SEL_MenuHandler selector)
{
    m_pListener = target;
    m_pfnSelector = selector;
}

GXRect GXMenuItem::rect()
{
    return GXRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                  m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
                  m_obContentSize.height);
}

void GXMenuItem::activate()
{
    if (!m_bEnabled)
        return;
    if (m_pListener && m_pfnSelector)
        (m_pListener->*m_pfnSelector)(this);
}

void GXMenuItem::registerScriptTapHandler(int handler)
{
    unregisterScriptTapHandler();
    m_nScriptTapHandler = handler;
}

void GXMenuItem::unregisterScriptTapHandler()
{
    if (!m_nScriptTapHandler)
        return;
    if (GXScriptEngineProtocol* engine = GXScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(m_nScriptTapHandler);
    m_nScriptTapHandler = 0;
}

// ---- label item

GXMenuItemLabel* GXMenuItemLabel::create(GXNode* label) { return create(label, nullptr, nullptr); }

GXMenuItemLabel* GXMenuItemLabel::create(GXNode* label, GXObject* target, SEL_MenuHandler selector)
{
    auto* item = new GXMenuItemLabel();
    return finish(item, item->initWithLabel(label, target, selector));
}

bool GXMenuItemLabel::initWithLabel(GXNode* label, GXObject* target, SEL_MenuHandler selector)
{
    initWithTarget(target, selector);
    m_tColorBackup = {255, 255, 255};
    m_tDisabledColor = {126, 126, 126};
    m_fOriginalScale = 1;
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void GXMenuItemLabel::setLabel(GXNode* label)
{
    if (label == m_pLabel)
        return; // re-installing would detach the label it keeps
    if (label) {
        addChild(label);
        label->setAnchorPoint(GXPoint(0, 0));
        setContentSize(label->getContentSize());
    }
    if (m_pLabel)
        removeChild(m_pLabel, true);
    m_pLabel = label;
}

void GXMenuItemLabel::setString(const char* text)
{
    auto* label = dynamic_cast<GXLabelProtocol*>(m_pLabel);
    if (!label)
        return;
    label->setString(text);
    setContentSize(m_pLabel->getContentSize());
}

void GXMenuItemLabel::activate()
{
    if (!m_bEnabled)
        return;
    stopAllActions();
    setScale(m_fOriginalScale);
    GXMenuItem::activate();
}

void GXMenuItemLabel::selected()
{
    if (!m_bEnabled)
        return;
    GXMenuItem::selected();
    if (GXAction* zoom = getActionByTag(kGXZoomActionTag))
        stopAction(zoom);
    else
        m_fOriginalScale = getScale();
    GXAction* zoomIn = GXScaleTo::create(0.1f, m_fOriginalScale * 1.2f);
    zoomIn->setTag(kGXZoomActionTag);
    runAction(zoomIn);
}

void GXMenuItemLabel::unselected()
{
    if (!m_bEnabled)
        return;
    GXMenuItem::unselected();
    stopActionByTag(kGXZoomActionTag);
    GXAction* zoomOut = GXScaleTo::create(0.1f, m_fOriginalScale);
    zoomOut->setTag(kGXZoomActionTag);
    runAction(zoomOut);
}

void GXMenuItemLabel::setEnabled(bool enabled)
{
    if (m_bEnabled != enabled) {
        if (GXRGBAProtocol* label = rgbaOf(m_pLabel)) {
            if (enabled) {
                label->setColor(m_tColorBackup);
            } else {
                m_tColorBackup = label->getColor();
                label->setColor(m_tDisabledColor);
            }
        }
    }
    GXMenuItem::setEnabled(enabled);
}

// ---- atlas font and font items

GXMenuItemAtlasFont* GXMenuItemAtlasFont::create(const char* value, const char* charMapFile, int w, int h, char start)
{
    return create(value, charMapFile, w, h, start, nullptr, nullptr);
}

GXMenuItemAtlasFont* GXMenuItemAtlasFont::create(const char* value, const char* charMapFile, int w, int h, char start,
                                                 GXObject* target, SEL_MenuHandler selector)
{
    auto* item = new GXMenuItemAtlasFont();
    return finish(item, item->initWithString(value, charMapFile, w, h, start, target, selector));
}

bool GXMenuItemAtlasFont::initWithString(const char* value, const char* charMapFile, int w, int h, char start,
                                         GXObject* target, SEL_MenuHandler selector)
{
    auto* label = new GXLabelAtlas();
    label->initWithString(value, charMapFile, static_cast<unsigned int>(w), static_cast<unsigned int>(h),
                          static_cast<unsigned char>(start));
    label->autorelease();
    return initWithLabel(label, target, selector);
}

void GXMenuItemFont::setFontSize(unsigned int size) { s_fontSize = size; }
unsigned int GXMenuItemFont::fontSize() { return s_fontSize; }
void GXMenuItemFont::setFontName(const char* name) { s_fontName = name ? name : ""; }
const char* GXMenuItemFont::fontName() { return s_fontName.c_str(); }

GXMenuItemFont* GXMenuItemFont::create(const char* value) { return create(value, nullptr, nullptr); }

GXMenuItemFont* GXMenuItemFont::create(const char* value, GXObject* target, SEL_MenuHandler selector)
{
    auto* item = new GXMenuItemFont();
    return finish(item, item->initWithString(value, target, selector));
}

bool GXMenuItemFont::initWithString(const char* value, GXObject* target, SEL_MenuHandler selector)
{
    m_strFontName = s_fontName;
    m_uFontSize = s_fontSize;
    GXLabelTTF* label = GXLabelTTF::create(value ? value : "", m_strFontName.c_str(), static_cast<float>(m_uFontSize),
                                           GXSizeZero, kGXTextAlignmentCenter, kGXVerticalTextAlignmentTop);
    return initWithLabel(label, target, selector);
}

void GXMenuItemFont::recreateLabel()
{
    auto* current = dynamic_cast<GXLabelProtocol*>(m_pLabel);
    std::string text = current ? current->getString() : "";
    setLabel(GXLabelTTF::create(text.c_str(), m_strFontName.c_str(), static_cast<float>(m_uFontSize), GXSizeZero,
                                kGXTextAlignmentCenter, kGXVerticalTextAlignmentTop));
}

void GXMenuItemFont::setFontSizeObj(unsigned int size)
{
    m_uFontSize = size;
    recreateLabel();
}

void GXMenuItemFont::setFontNameObj(const char* name)
{
    m_strFontName = name ? name : "";
    recreateLabel();
}

// ---- sprite and image items

GXMenuItemSprite* GXMenuItemSprite::create(GXNode* normal, GXNode* selected, GXNode* disabled)
{
    return create(normal, selected, disabled, nullptr, nullptr);
}

GXMenuItemSprite* GXMenuItemSprite::create(GXNode* normal, GXNode* selected, GXObject* target, SEL_MenuHandler selector)
{
    return create(normal, selected, nullptr, target, selector);
}

GXMenuItemSprite* GXMenuItemSprite::create(GXNode* normal, GXNode* selected, GXNode* disabled, GXObject* target,
                                           SEL_MenuHandler selector)
{
    auto* item = new GXMenuItemSprite();
    return finish(item, item->initWithNormalSprite(normal, selected, disabled, target, selector));
}

bool GXMenuItemSprite::initWithNormalSprite(GXNode* normal, GXNode* selected, GXNode* disabled, GXObject* target,
                                            SEL_MenuHandler selector)
{
    initWithTarget(target, selector);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (m_pNormalImage)
        setContentSize(m_pNormalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// A node already shown in another role of this item is never detached.
void GXMenuItemSprite::replaceImage(GXNode*& slot, GXNode* image, int tag)
{
    if (image == slot)
        return;
    bool heldElsewhere = slot && (slot == m_pNormalImage) + (slot == m_pSelectedImage) + (slot == m_pDisabledImage) > 1;
    if (image && image->getParent() != this) {
        addChild(image, 0, tag);
        image->setAnchorPoint(GXPoint(0, 0));
    }
    if (slot && !heldElsewhere)
        removeChild(slot, true);
    slot = image;
}

void GXMenuItemSprite::setNormalImage(GXNode* image)
{
    if (image == m_pNormalImage)
        return;
    replaceImage(m_pNormalImage, image, kGXNormalTag);
    if (m_pNormalImage)
        setContentSize(m_pNormalImage->getContentSize());
    updateImagesVisibility();
}

void GXMenuItemSprite::setSelectedImage(GXNode* image)
{
    if (image && image == m_pNormalImage)
        return;
    replaceImage(m_pSelectedImage, image, kGXSelectedTag);
    updateImagesVisibility();
}

void GXMenuItemSprite::setDisabledImage(GXNode* image)
{
    if (image && image == m_pNormalImage)
        return;
    replaceImage(m_pDisabledImage, image, kGXDisableTag);
    updateImagesVisibility();
}

void GXMenuItemSprite::updateImagesVisibility()
{
    bool showDisabled = !m_bEnabled && m_pDisabledImage;
    if (m_pNormalImage)
        m_pNormalImage->setVisible(!showDisabled);
    if (m_pSelectedImage)
        m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(showDisabled);
}

void GXMenuItemSprite::selected()
{
    GXMenuItem::selected();
    if (!m_pNormalImage)
        return;
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(false);
    if (m_pSelectedImage) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        m_pNormalImage->setVisible(true);
    }
}

void GXMenuItemSprite::unselected()
{
    GXMenuItem::unselected();
    if (!m_pNormalImage)
        return;
    m_pNormalImage->setVisible(true);
    if (m_pSelectedImage)
        m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(false);
}

void GXMenuItemSprite::setEnabled(bool enabled)
{
    if (m_bEnabled == enabled)
        return;
    GXMenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

GXMenuItemImage* GXMenuItemImage::create()
{
    auto* item = new GXMenuItemImage();
    return finish(item, item->init());
}

GXMenuItemImage* GXMenuItemImage::create(const char* normal, const char* selected)
{
    return create(normal, selected, nullptr, nullptr, nullptr);
}

GXMenuItemImage* GXMenuItemImage::create(const char* normal, const char* selected, const char* disabled)
{
    return create(normal, selected, disabled, nullptr, nullptr);
}

GXMenuItemImage* GXMenuItemImage::create(const char* normal, const char* selected, GXObject* target,
                                         SEL_MenuHandler selector)
{
    return create(normal, selected, nullptr, target, selector);
}

GXMenuItemImage* GXMenuItemImage::create(const char* normal, const char* selected, const char* disabled,
                                         GXObject* target, SEL_MenuHandler selector)
{
    auto* item = new GXMenuItemImage();
    return finish(item, item->initWithNormalImage(normal, selected, disabled, target, selector));
}

bool GXMenuItemImage::init() { return initWithNormalImage(nullptr, nullptr, nullptr, nullptr, nullptr); }

bool GXMenuItemImage::initWithNormalImage(const char* normal, const char* selected, const char* disabled,
                                          GXObject* target, SEL_MenuHandler selector)
{
    auto sprite = [](const char* file) -> GXNode* { return file ? GXSprite::create(file) : nullptr; };
    return initWithNormalSprite(sprite(normal), sprite(selected), sprite(disabled), target, selector);
}

void GXMenuItemImage::setNormalSpriteFrame(GXSpriteFrame* frame)
{
    setNormalImage(GXSprite::createWithSpriteFrame(frame));
}
void GXMenuItemImage::setSelectedSpriteFrame(GXSpriteFrame* frame)
{
    setSelectedImage(GXSprite::createWithSpriteFrame(frame));
}
void GXMenuItemImage::setDisabledSpriteFrame(GXSpriteFrame* frame)
{
    setDisabledImage(GXSprite::createWithSpriteFrame(frame));
}

// ---- toggle item

GXMenuItemToggle::~GXMenuItemToggle()
{
    if (m_pSubItems)
        m_pSubItems->release();
}

GXMenuItemToggle* GXMenuItemToggle::create() { return create(nullptr); }

GXMenuItemToggle* GXMenuItemToggle::create(GXMenuItem* item)
{
    auto* toggle = new GXMenuItemToggle();
    return finish(toggle, toggle->initWithItem(item));
}

GXMenuItemToggle* GXMenuItemToggle::createWithTarget(GXObject* target, SEL_MenuHandler selector, GXMenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    auto* toggle = new GXMenuItemToggle();
    toggle->initWithTarget(target, selector, item, args);
    va_end(args);
    return static_cast<GXMenuItemToggle*>(toggle->autorelease());
}

GXMenuItemToggle* GXMenuItemToggle::createWithTarget(GXObject* target, SEL_MenuHandler selector, GXArray* menuItems)
{
    auto* toggle = new GXMenuItemToggle();
    toggle->GXMenuItem::initWithTarget(target, selector);
    auto* items = GXArray::create();
    if (menuItems)
        for (GXObject* o : *menuItems)
            items->addObject(o);
    toggle->setSubItems(items);
    toggle->m_uSelectedIndex = kGXNoSelectedIndex;
    toggle->setSelectedIndex(0);
    return toggle;
}

bool GXMenuItemToggle::initWithItem(GXMenuItem* item)
{
    GXMenuItem::initWithTarget(nullptr, nullptr);
    setSubItems(GXArray::create());
    if (item)
        m_pSubItems->addObject(item);
    m_uSelectedIndex = kGXNoSelectedIndex;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool GXMenuItemToggle::initWithTarget(GXObject* target, SEL_MenuHandler selector, GXMenuItem* item, va_list args)
{
    GXMenuItem::initWithTarget(target, selector);
    auto* items = GXArray::create();
    for (GXMenuItem* i = item; i; i = va_arg(args, GXMenuItem*))
        items->addObject(i);
    setSubItems(items);
    m_uSelectedIndex = kGXNoSelectedIndex;
    setSelectedIndex(0);
    return true;
}

void GXMenuItemToggle::setSubItems(GXArray* items)
{
    if (items)
        items->retain();
    if (m_pSubItems)
        m_pSubItems->release();
    m_pSubItems = items;
}

void GXMenuItemToggle::addSubItem(GXMenuItem* item)
{
    if (item && m_pSubItems)
        m_pSubItems->addObject(item);
}

GXMenuItem* GXMenuItemToggle::selectedItem()
{
    if (!m_pSubItems || m_uSelectedIndex >= m_pSubItems->count())
        return nullptr;
    return static_cast<GXMenuItem*>(m_pSubItems->objectAtIndex(m_uSelectedIndex));
}

void GXMenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == m_uSelectedIndex || !m_pSubItems || index >= m_pSubItems->count())
        return;
    m_uSelectedIndex = index;
    if (GXNode* shown = getChildByTag(kGXCurrentItemTag))
        removeChild(shown, false);
    GXMenuItem* item = selectedItem();
    addChild(item, 0, kGXCurrentItemTag);
    const GXSize& size = item->getContentSize();
    setContentSize(size);
    item->setPosition(GXPoint(size.width / 2, size.height / 2));
}

void GXMenuItemToggle::activate()
{
    if (m_bEnabled && m_pSubItems && m_pSubItems->count() > 0)
        setSelectedIndex((m_uSelectedIndex + 1) % m_pSubItems->count());
    GXMenuItem::activate();
}

void GXMenuItemToggle::selected()
{
    GXMenuItem::selected();
    if (GXMenuItem* item = selectedItem())
        item->selected();
}

void GXMenuItemToggle::unselected()
{
    GXMenuItem::unselected();
    if (GXMenuItem* item = selectedItem())
        item->unselected();
}

void GXMenuItemToggle::setEnabled(bool enabled)
{
    if (m_bEnabled == enabled)
        return;
    GXMenuItem::setEnabled(enabled);
    if (m_pSubItems)
        for (GXObject* o : *m_pSubItems)
            static_cast<GXMenuItem*>(o)->setEnabled(enabled);
}

} // namespace gx
