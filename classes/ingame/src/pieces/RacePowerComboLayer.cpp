/*
 * Draws a race and its power as two overlapping pictures with shadows and makes them one touch
 * control. The pictures are built from the combo's state at init and built anew when
 * refreshDeclineLook sees the look change, which also swaps their sides. A press starts a hold
 * timer and, if asked for, a zoom; release, cancel or leaving the scene stops the timer, and the
 * tap callback learns whether the hold had fired. The sprites are held by raw pointers with a
 * reference of their own, so they must be dropped through _removePictures. Static helpers give
 * names, paths and sprites without a layer.
 */
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvapp/ApplicationBase.h"

#include "kvdm/ComboComponent.h"
#include "kvdm/RacePowerCombo.h"

#include "gx/GXActionInterval.h"
#include "gx/GXFileUtils.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"
#include "gx/GXString.h"
#include "gx/GXStringPool.h"
#include "gx/GXTouchDispatcher.h"

#include <VRN/StringUtils.h>
#include <VRN/VRNObject.h>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include <algorithm>
#include <mutex>
#include <set>

using namespace gx;

namespace kvapp {

// Read whenever pictures are built. A change does not touch pictures already shown, and a rebuild
// returns to these values even after setShadowColor or setShadowOffset.
gxColor4B kComboShadowColor = {0, 0, 0, 200};
GXPoint kComboShadowOffset = GXPoint(2.5f, -2.5f);

namespace {

// How far the right picture slides over the left one, in the layer's own units.
constexpr float kOverlap = 27.0f;
// Serves as the hold time and as the length of both zooms, so a press is reported as held about
// when the enlarging ends.
constexpr float kHoldDelay = 0.15f;
// Lets a new zoom find and stop the one still running, so that two do not work on the scale at
// once.
constexpr int kZoomActionTag = 0x5a;

std::string localized(const std::string& key)
{
    // A missing pool or key gives an empty text, which formatComboName takes as the sign to use
    // its own format.
    GXStringPool* pool = GXStringPool::sharedInstance();
    const std::string* text = pool ? pool->findStringForKey(key) : nullptr;
    return text ? *text : std::string();
}

// A missing picture is reported once per file, however many combos show it.
void logMissingPicture(const std::string& path)
{
    // The set is shared by all layers, hence the lock around it.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.insert(path).second)
        BOOST_LOG_TRIVIAL(warning) << "RacePowerComboLayer - no picture " << path << "; the combo is drawn without it";
}

bool useMipMaps()
{
    VRN::ApplicationBase* app = VRN::ApplicationBase::sharedApplication();
    // Mipmaps are used for anti-aliasing setting 1; without an application or settings the plain
    // sprite is made.
    return app && app->getSettings() && app->getSettings()->getAntiAliasing() == 1;
}

float width(GXNode* node) { return node ? node->getContentSize().width : 0.0f; }
float height(GXNode* node) { return node ? node->getContentSize().height : 0.0f; }

} // namespace

GXObjectPtr<RacePowerComboLayer> RacePowerComboLayer::create(const kvdm::RacePowerCombo* combo)
{
    if (!combo)
        return {};
    // A failed init, such as for a declined combo, frees the layer here and gives the caller an
    // empty pointer.
    auto layer = GXObjectPtr<RacePowerComboLayer>::adopt(new RacePowerComboLayer(combo));
    if (!layer->init())
        return {};
    return layer;
}

RacePowerComboLayer::~RacePowerComboLayer()
{
    // Dropped before the pictures are taken down, so that nothing in the teardown can call back to
    // the owner.
    _tapCallback = nullptr;
    _removePictures();
}

bool RacePowerComboLayer::init()
{
    // A declined combo has no display, so the layer refuses it. A declining one is accepted and
    // starts with the decline pictures.
    if (!GXControl::init() || _combo->state() == kvdm::RacePowerCombo::Declined)
        return false;
    _inDecline = _combo->state() == kvdm::RacePowerCombo::Declining;
    _buildPictures();
    return true;
}

void RacePowerComboLayer::onExit()
{
    GXControl::onExit();
    // A press may still be waiting when the layer leaves the scene, and its hold must not be
    // reported afterwards.
    unschedule(gxschedule_selector(RacePowerComboLayer::_onHoldTimer));
}

std::string RacePowerComboLayer::getName() const { return getComboName(*_combo); }

bool RacePowerComboLayer::isPowerThenRace(bool inDecline)
{
    const bool powerFirst = VRN::StringUtils::toInt(localized("ComboDisplayIsPowerThenRace")) != 0;
    // Decline mirrors the order. If the text says 1, an active combo has its power on the left and
    // a declining one has it on the right.
    return powerFirst != inDecline;
}

std::string RacePowerComboLayer::getComponentImagePath(const kvdm::ComboComponent& component, bool inDecline)
{
    const std::string key = VRN::StringUtils::classNameToKey(component.getDynClass().name());
    const std::string name = key + (inDecline ? "InDecline.png" : ".png");
    GXFileUtils* files = GXFileUtils::sharedFileUtils();
    const std::string full = files->fullPathForFilename(name.c_str());
    // A path equal to the bare name is taken to mean that the file was not found. Powers then
    // share a neutral decline picture; a race keeps the unresolved name, and loading it decides.
    if (inDecline && full == name && dynamic_cast<const kvdm::Power*>(&component))
        return files->fullPathForFilename("NeutralPowerInDecline.png");
    return full;
}

GXObjectPtr<GXSprite> RacePowerComboLayer::createComponentSprite(const kvdm::ComboComponent& component, bool inDecline)
{
    const std::string path = getComponentImagePath(component, inDecline);
    GXObjectPtr<GXSprite> sprite =
        useMipMaps() ? GXSprite::mipMappedSpriteWithName(path) : GXSprite::create(path.c_str());
    // Without its picture the component gets no sprite at all, whereas a missing shadow further
    // down is logged and the sprite is still returned.
    if (!sprite) {
        logMissingPicture(path);
        return {};
    }
    const bool order = isPowerThenRace(inDecline);
    const bool isRace = dynamic_cast<const kvdm::Race*>(&component) != nullptr;
    // The shadow picture depends on the side the component will stand on, so this must use the
    // same order as _buildPictures. With the power first, the race takes its right-hand shadow and
    // the power its left-hand one.
    const char* shadowName = isRace ? (order ? "kvdm_ShadowRace-right.png" : "kvdm_ShadowRace-left.png")
                                    : (order ? "kvdm_ShadowPowerLeft.png" : "kvdm_ShadowPowerRight.png");
    const std::string shadowPath = GXFileUtils::sharedFileUtils()->fullPathForFilename(shadowName);
    if (GXSprite* shadow = GXSprite::create(shadowPath.c_str())) {
        shadow->setTag(kComboShadowTag);
        // Positions then mean the lower left corner, which the arithmetic in setSpriteShadowOffset
        // expects.
        shadow->ignoreAnchorPointForPosition(true);
        sprite->addChild(shadow, -1);
    } else {
        logMissingPicture(shadowPath);
    }
    return sprite;
}

std::string RacePowerComboLayer::getComponentName(const kvdm::ComboComponent& component)
{
    return localized(component.getDynClass().name() + "_Name");
}

namespace {
std::string formatComboName(const std::string& power, const std::string& race)
{
    const std::string format = localized("RacePowerCombo_NameFormat");
    try {
        boost::format f(format.empty() ? std::string("%1% %2%") : format);
        // A translation may leave out a name or take fewer arguments without an exception. Other
        // format errors still throw and end in the plain "power race" text below.
        f.exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
        // The power is argument 1 and the race argument 2, so a translation can turn them round:
        // "%2% %1%" with Flying and Elves gives "Elves Flying".
        return (f % power % race).str();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "RacePowerComboLayer - bad RacePowerCombo_NameFormat: " << e.what();
        return power + " " + race;
    }
}
} // namespace

std::string RacePowerComboLayer::getComboName(const kvdm::RacePowerCombo& combo)
{
    const std::string power = combo.power() ? getComponentName(*combo.power()) : std::string();
    const std::string race = combo.race() ? getComponentName(*combo.race()) : std::string();
    return formatComboName(power, race);
}

std::string RacePowerComboLayer::getComboIdName(const kvdm::RacePowerComboID& id)
{
    const VRN::DynObjectClass* race = id.getRaceClass();
    const VRN::DynObjectClass* power = id.getPowerClass();
    // The name needs both classes; with one missing the result is empty, not half a name.
    if (!race || !power)
        return "";
    return formatComboName(localized(power->name() + "_Name"), localized(race->name() + "_Name"));
}

void RacePowerComboLayer::setSpriteShadowColor(GXNode* picture, const gxColor4B& color)
{
    auto* shadow = picture ? dynamic_cast<GXSprite*>(picture->getChildByTag(kComboShadowTag)) : nullptr;
    if (!shadow)
        return;
    shadow->setColor(gxColor3B{color.r, color.g, color.b});
    // The colour setter takes no alpha, so alpha is passed on as opacity.
    shadow->setOpacity(color.a);
}

void RacePowerComboLayer::setSpriteShadowOffset(GXNode* picture, const GXPoint& offset)
{
    GXNode* shadow = picture ? picture->getChildByTag(kComboShadowTag) : nullptr;
    if (!shadow)
        return;
    const GXSize p = picture->getContentSize();
    const GXSize s = shadow->getContentSize();
    // Centres the shadow on the picture, then shifts it. A 110 by 90 shadow on a 100 by 80 picture
    // with offset (2.5, -2.5) lands at (-2.5, -7.5).
    shadow->setPosition(GXPoint((p.width - s.width) * 0.5f + offset.x, (p.height - s.height) * 0.5f + offset.y));
}

void RacePowerComboLayer::_removePictures()
{
    // Goes through the addresses of the members so that they are nulled too; a second call then
    // finds nothing to do. The release matches the retain in _buildPictures.
    for (GXSprite** sprite : {&_raceSprite, &_powerSprite}) {
        if (!*sprite)
            continue;
        (*sprite)->removeFromParentAndCleanup(true);
        (*sprite)->release();
        *sprite = nullptr;
    }
}

void RacePowerComboLayer::_buildPictures()
{
    const bool order = isPowerThenRace(_inDecline);
    // The old sprites must go before the members are overwritten, or their references would be
    // lost.
    _removePictures();
    auto take = [this](const kvdm::ComboComponent* component) -> GXSprite* {
        if (!component)
            return nullptr;
        GXObjectPtr<GXSprite> sprite = createComponentSprite(*component, _inDecline);
        if (!sprite)
            return nullptr;
        // The local pointer gives up its reference when the lambda ends. This one belongs to the
        // member and keeps the sprite valid apart from the parent's own hold on it.
        sprite->retain();
        addChild(sprite.get());
        setSpriteShadowColor(sprite.get(), kComboShadowColor);
        setSpriteShadowOffset(sprite.get(), kComboShadowOffset);
        sprite->ignoreAnchorPointForPosition(true);
        return sprite.get();
    };
    _raceSprite = take(_combo->race());
    _powerSprite = take(_combo->power());
    GXSprite* left = order ? _powerSprite : _raceSprite;
    GXSprite* right = order ? _raceSprite : _powerSprite;
    if (!left) { // a missing picture: the other one stands alone
        std::swap(left, right);
    }
    if (left)
        left->setPosition(GXPoint(0, 0));
    // With a left picture 100 wide and a right one 90 wide, the right one starts at 73 and the
    // layer is 163 wide.
    const float rightX = right ? width(left) - kOverlap : 0.0f;
    if (right)
        right->setPosition(GXPoint(rightX, 0));
    const float w = right ? rightX + width(right) : width(left);
    // Two pictures narrower than the overlap could give a negative width, so it stops at 0. With
    // no pictures the size is 0 by 0.
    setContentSize(GXSize(std::max(0.0f, w), std::max(height(left), height(right))));
    setTouchEnabled(true);
}

void RacePowerComboLayer::refreshDeclineLook()
{
    const int32_t state = _combo->state();
    const bool wanted = state == kvdm::RacePowerCombo::Declining || state == kvdm::RacePowerCombo::Declined;
    // A combo that has become declined keeps the pictures it last had; a rebuild happens only on a
    // change between the active and the declining look.
    if (wanted == _inDecline || state == kvdm::RacePowerCombo::Declined)
        return;
    _inDecline = wanted;
    _buildPictures();
}

void RacePowerComboLayer::setShadowColor(const gxColor4B& color)
{
    setSpriteShadowColor(_raceSprite, color);
    setSpriteShadowColor(_powerSprite, color);
}

void RacePowerComboLayer::setShadowOffset(const GXPoint& offset)
{
    setSpriteShadowOffset(_raceSprite, offset);
    setSpriteShadowOffset(_powerSprite, offset);
}

GXPoint RacePowerComboLayer::getComponentCenter(const kvdm::ComboComponent* component) const
{
    GXSprite* picture = nullptr;
    // Components are told apart by address. Any other component that is not null is answered with
    // the power's picture, so callers should pass one of this combo's own.
    if (component && component == static_cast<const kvdm::ComboComponent*>(_combo->race()))
        picture = _raceSprite;
    else if (component)
        picture = _powerSprite;
    if (!picture)
        return GXPoint(0, 0);
    // The box is in the layer's coordinates. Without a picture the answer above is the layer's
    // origin.
    const GXRect box = picture->boundingBox();
    return GXPoint(box.getMidX(), box.getMidY());
}

void RacePowerComboLayer::setColor(const gxColor3B& color)
{
    GXControl::setColor(color);
    if (_raceSprite)
        _raceSprite->setColor(color);
    if (_powerSprite)
        _powerSprite->setColor(color);
}

void RacePowerComboLayer::addTouchArea(GXNode* node)
{
    if (node)
        _touchAreas.emplace_back(node);
}

bool RacePowerComboLayer::isTouchInside(GXTouch* touch)
{
    if (GXControl::isTouchInside(touch))
        return true;
    // An area's box is given in its parent's space, so the touch is converted there first. Areas
    // that are hidden or have no parent do not count.
    for (const auto& area : _touchAreas)
        if (GXNode* parent = area->getParent();
            parent && area->isVisible() &&
            area->boundingBox().containsPoint(parent->convertToNodeSpace(touch->getLocation())))
            return true;
    return false;
}

bool RacePowerComboLayer::gxTouchBegan(GXTouch* touch, GXEvent*)
{
    if (!isTouchInside(touch) || !isVisible() || !isEnabled())
        return false;
    // The timer serves the callback alone; without one, a long press is just a normal press.
    if (_tapCallback)
        scheduleOnce(gxschedule_selector(RacePowerComboLayer::_onHoldTimer), kHoldDelay);
    sendActions(extension::GXControlEvent::TouchDown);
    if (_touchFlags & kZoomOnTouch) {
        stopActionByTag(kZoomActionTag);
        // Kept because the zoom multiplies the current scale: from 0.8 it grows to 0.88, and
        // _scaleBack needs the 0.8 to return to.
        _savedScale = getScale();
        GXAction* zoom = GXScaleBy::create(kHoldDelay, 1.1f);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
    return true;
}

void RacePowerComboLayer::_onHoldTimer(float)
{
    unschedule(gxschedule_selector(RacePowerComboLayer::_onHoldTimer));
    // Set before the callback so that the release can report that this press was a hold. A held
    // press released inside thus calls back with (true, true) and then (true, false), a quick tap
    // just with (false, false).
    _touchFlags |= kHoldFired;
    if (_tapCallback)
        _tapCallback(this, true, true);
}

void RacePowerComboLayer::_scaleBack()
{
    if (!(_touchFlags & kZoomOnTouch))
        return;
    stopActionByTag(kZoomActionTag);
    // Goes to the remembered scale as an absolute value, so a zoom stopped halfway still ends at
    // the right size.
    GXAction* back = GXScaleTo::create(kHoldDelay, _savedScale);
    back->setTag(kZoomActionTag);
    runAction(back);
}

void RacePowerComboLayer::gxTouchEnded(GXTouch* touch, GXEvent*)
{
    GXObjectPtr<RacePowerComboLayer> keep(this); // the callback may drop the owner's reference
    // A release before the delay must not be followed by a late hold call.
    unschedule(gxschedule_selector(RacePowerComboLayer::_onHoldTimer));
    if (isTouchInside(touch)) {
        sendActions(extension::GXControlEvent::TouchUpInside);
        if (_tapCallback)
            _tapCallback(this, (_touchFlags & kHoldFired) != 0, false);
    } else {
        sendActions(extension::GXControlEvent::TouchUpOutside);
    }
    // Cleared only after the callback has read it, and also on a release outside, so the next
    // press starts fresh.
    _touchFlags &= ~kHoldFired;
    _scaleBack();
}

void RacePowerComboLayer::activate()
{
    if (!isEnabled())
        return;
    // Holds the layer through the callbacks, as in gxTouchEnded.
    GXObjectPtr<RacePowerComboLayer> keep(this);
    // A whole tap: the press, then the release.
    sendActions(extension::GXControlEvent::TouchDown);
    GXControl::activate();
    // Reported like a quick tap, with no hold and no finger down.
    if (_tapCallback)
        _tapCallback(this, false, false);
}

void RacePowerComboLayer::gxTouchCancelled(GXTouch*, GXEvent*)
{
    // A cancelled touch ends without a control event or a callback; just the timer, the hold flag
    // and the zoom are put back.
    unschedule(gxschedule_selector(RacePowerComboLayer::_onHoldTimer));
    _touchFlags &= ~kHoldFired;
    _scaleBack();
}

} // namespace kvapp
