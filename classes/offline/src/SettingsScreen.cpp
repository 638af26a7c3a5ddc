/*
 * Lets the player choose a colour, sign in or out, and adjust the sound volume through an embedded
 * controller. Colour changes are written to the shared settings first and the whole look is then
 * read back from there, ending with a new portrait request. The login button follows _loginState,
 * which is worked out afresh from the connection and the token gate. Portrait answers and login
 * news reach the screen through a sentinel, while the account panel's callbacks hold a counted
 * reference to it.
 */
#include "kvoffline/SettingsScreen.h"

#include "kvoffline/MainScreen.h"

#include "kvapp/ApplicationBase.h"

#include "webservices/Authentication.h"

#include "gx/GXFileUtils.h"
#include "gx/GXOperationPool.h"
#include "gx/GXSprite.h"
#include "gx/GXString.h"
#include "gx/GXSpriteFrame.h"
#include "gxext/controls/GXControlButton.h"

#include <VRN/PlayerColor.h>
#include <VRN/SystemUtils.h>

#include <memory>

namespace kvapp {
namespace {

// Caps the palette at kMaxColors, which keeps the loops over _lights and the arrow arrays within
// that bound. Without a palette it gives 0 and those loops do nothing.
unsigned colorCount()
{
    VRN::PlayerColors* colors = VRN::PlayerColors::getInstance();
    return colors ? std::min<unsigned>(colors->getCount(), SettingsScreen::kMaxColors) : 0;
}

// Does nothing when the node is not a button or the frame is missing, so the button keeps the
// picture it has.
void showFrame(gx::GXNode* node, gx::GXSpriteFrame* frame)
{
    if (auto* button = dynamic_cast<gx::extension::GXControlButton*>(node); button && frame)
        button->setBackgroundSpriteFrameForAllStates(frame);
}

} // namespace

SettingsScreen::SettingsScreen() : OfflineScreenBase("SettingsScreen") {}

SettingsScreen::~SettingsScreen()
{
    // A request still in flight is withdrawn before the screen's members go.
    if (_avatarRequest.isValid())
        gx::extension::AvatarManager::cancelSharedRequest(_avatarRequest);
    for (gx::GXNode* node : {loginButton, deviceTokenLabel, avatarPortrait, avatarBanner, previousColorButton,
                             nextColorButton, content, activatedConsoleButton})
        if (node)
            node->release();
    for (gx::GXNode* light : _lights)
        if (light)
            light->release();
}

gx::GXObjectPtr<SettingsScreen> SettingsScreen::create(const std::string& layoutName)
{
    auto screen = gx::GXObjectPtr<SettingsScreen>::adopt(new SettingsScreen());
    screen->load(layoutName, false);
    return screen;
}

void SettingsScreen::_onWillLoad()
{
    OfflineScreenBase::_onWillLoad();
    // Has to exist before the bindings are filled, because _fillBindings uses it without a null
    // check.
    _soundVolumeController = SoundVolumeController::create();
}

void SettingsScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OfflineScreenBase::_fillBindings(bindings);
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onLoginButtonClicked", gxcontrol_selector(SettingsScreen::_onLoginButtonClicked));
    selectors->addSelector("_onActivatedConsoleButtonClicked",
                           gxcontrol_selector(SettingsScreen::_onActivatedConsoleButtonClicked));
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("loginButton", &loginButton);
    members->addMember("deviceTokenLabel", &deviceTokenLabel);
    members->addMember("avatarPortrait", &avatarPortrait);
    members->addMember("avatarBanner", &avatarBanner);
    members->addMember("previousColorButton", &previousColorButton);
    members->addMember("nextColorButton", &nextColorButton);
    members->addMember("content", &content);
    members->addMember("activatedConsoleButton", &activatedConsoleButton);
    // Each light is bound by its colour's name, not its position: a colour named Green at index 2
    // binds "light-Green" to _lights[2].
    for (unsigned i = 0; i < colorCount(); ++i)
        members->addMember("light-" + VRN::PlayerColors::getInstance()->getColorAt(i)->getName(), &_lights[i]);
    _soundVolumeController->prepareEmbeddedLoading(bindings);
}

void SettingsScreen::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    using gx::extension::GXControl;
    using gx::extension::GXControlEvent;
    if (auto* previous = dynamic_cast<GXControl*>(previousColorButton))
        previous->addTarget(this, gxcontrol_selector(SettingsScreen::_onPreviousColor), GXControlEvent::TouchUpInside);
    // The banner acts as a second "next" button, so a click on the avatar also moves on one
    // colour.
    for (gx::GXNode* node : {nextColorButton, avatarBanner})
        if (auto* next = dynamic_cast<GXControl*>(node))
            next->addTarget(this, gxcontrol_selector(SettingsScreen::_onNextColor), GXControlEvent::TouchUpInside);
    // The arrow frames are fetched before updateColor below, which picks from both arrays.
    for (unsigned i = 0; i < colorCount(); ++i) {
        const std::string name = VRN::PlayerColors::getInstance()->getColorAt(i)->getName();
        _leftArrows[i] = gx::GXSpriteFrame::spriteFrameWithName("Settings-arrow-left-" + name + ".png");
        _rightArrows[i] = gx::GXSpriteFrame::spriteFrameWithName("Settings-arrow-right-" + name + ".png");
    }
    updateColor();
    updateLoginButton();
    _soundVolumeController->completeEmbeddedLoadingWithNode(nullptr);
    if (deviceTokenLabel)
        deviceTokenLabel->setVisible(false);
    if (auto* console = dynamic_cast<GXControl*>(activatedConsoleButton))
        console->setTouchDownSound("");
}

void SettingsScreen::_playEnterAnimation()
{
    OfflineScreenBase::_playEnterAnimation();
    playUISound("oooiiiik");
}

// Redraws everything that depends on the chosen colour from the stored setting. It changes no
// setting itself, so it can be called at any time after loading.
void SettingsScreen::updateColor()
{
    const VRN::PlayerColor* color = VRN::ApplicationBaseSettings::sharedSettings()->getPlayerColor();
    if (!color)
        return;
    showFrame(avatarBanner, gx::GXSpriteFrame::spriteFrameWithName("avatar-banner" + color->getName() + "-iddle.png"));
    // The banner names the colour it shows.
    if (auto* banner = dynamic_cast<gx::extension::GXControlButton*>(avatarBanner))
        banner->setTitleForState(gx::GXString::create(localized("ColorName_" + color->getName())),
                                 gx::extension::GXControlState::Normal);
    const int index = color->getIndex();
    // At most one light stays on, the one whose position equals the colour's index. An index
    // outside the palette turns them all off.
    for (unsigned i = 0; i < colorCount(); ++i)
        if (_lights[i])
            _lights[i]->setVisible(static_cast<int>(i) == index);
    // Each arrow wears the colour that a click on it would select, found with the same calls as
    // the click handlers. The index is checked against colorCount before it is used in the arrays.
    const VRN::PlayerColor* previous = VRN::PlayerColor::getPreviousColorOrFirst(color, true);
    const VRN::PlayerColor* next = VRN::PlayerColor::getNextColorOrFirst(color, true);
    if (previous && previous->getIndex() >= 0 && previous->getIndex() < static_cast<int>(colorCount()))
        showFrame(previousColorButton, _leftArrows[previous->getIndex()].get());
    if (next && next->getIndex() >= 0 && next->getIndex() < static_cast<int>(colorCount()))
        showFrame(nextColorButton, _rightArrows[next->getIndex()].get());
    updateAvatar();
}

void SettingsScreen::updateAvatar()
{
    // Without a connection nothing is touched, so a portrait already on show stays there.
    if (!VRN::hasInternetConnection())
        return;
    // The former request is cancelled and its handle cleared before a new one starts, so a quick
    // run of colour clicks does not pile up requests.
    if (_avatarRequest.isValid())
        gx::extension::AvatarManager::cancelSharedRequest(_avatarRequest);
    _avatarRequest = gx::extension::AvatarRequestHandle();
    // Hidden until the new picture arrives. If no frame comes, the portrait stays hidden.
    if (avatarPortrait)
        avatarPortrait->setVisible(false);
    VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings();
    if (!settings || !gx::extension::AvatarManager::getInstance())
        return;
    auto profile = gx::extension::AvatarProfile::create(settings->getVrnId(), settings->getPlayerColor(), true, "");
    // The callback holds the sentinel and not the screen, so a slow request does not keep a closed
    // screen alive.
    auto alive = sharedSentinel();
    _avatarRequest = profile->requestAvatar(
        [alive](std::shared_ptr<const gx::extension::AvatarProfile>, gx::GXSpriteFrame* frame, const std::string&) {
            // The object is null once the screen can no longer be reached, and the answer is then
            // dropped.
            auto* screen = static_cast<SettingsScreen*>(alive->object);
            if (!screen)
                return;
            // This request is finished, so its handle is cleared and nothing later tries to cancel
            // it.
            screen->_avatarRequest = gx::extension::AvatarRequestHandle();
            if (auto* portrait = dynamic_cast<gx::GXSprite*>(screen->avatarPortrait); portrait && frame) {
                portrait->setDisplayFrame(frame);
                portrait->setVisible(true);
            }
        },
        "avatars-round-mask.png", true);
}

// Sets _loginState to 0 without a connection, 3 with a private token in hand, 2 while one is being
// fetched, and 1 when the player can sign in. The order matters: a token already held wins over a
// fetch in progress, and being offline wins over both.
void SettingsScreen::refreshLoginState()
{
    std::shared_ptr<VRN::OAuthGate> gate = authentication::AuthenticationManager::getOAuthGate();
    if (!VRN::hasInternetConnection())
        _loginState = 0;
    else if (gate && gate->hasTokenForScope(VRN::OAuthToken::Private))
        _loginState = 3;
    else if (gate && gate->isRetrievingTokenForScope(VRN::OAuthToken::Private))
        _loginState = 2;
    else
        _loginState = 1;
    updateLoginButton();
    updateAvatar();
}

void SettingsScreen::updateLoginButton()
{
    if (!loginButton)
        return;
    // The button shows in state 1 as an invitation and in state 3 with the account name. It is
    // hidden while offline and while a token is on its way.
    loginButton->setVisible(_loginState == 1 || _loginState == 3);
    std::string title = localized("LoginButton");
    // If the identity is missing even though a token is held, the title stays the plain login
    // text.
    if (_loginState == 3)
        if (auto identity = authentication::AuthenticationManager::getIdentity())
            title = identity->loginName;
    if (auto* button = dynamic_cast<gx::extension::GXControlButton*>(loginButton))
        button->setTitleForState(gx::GXString::create(title), gx::extension::GXControlState::Normal);
}

void SettingsScreen::_didAuthenticateOnline()
{
    OfflineScreenBase::_didAuthenticateOnline();
    auto alive = sharedSentinel();
    // The refresh is queued to run later on the main thread, by which time the screen may have
    // gone, hence the sentinel check inside.
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThreadLater([alive] {
            if (auto* screen = static_cast<SettingsScreen*>(alive->object))
                screen->refreshLoginState();
        });
}

void SettingsScreen::_onAccountPanelDone(bool signedOut)
{
    // Cleared first, so that Back and the login button stop treating the panel as open.
    _accountPanel = nullptr;
    if (!signedOut) {
        refreshLoginState();
        return;
    }
    // The counted reference keeps the screen alive until the sign-out has ended and its callback
    // has been released.
    gx::GXObjectPtr<SettingsScreen> self(this);
    kvapp::AccountSettingsEntry::signOutAccount([self] { self->refreshLoginState(); });
}

// With the account panel open, Back closes the panel and the screen stays. Otherwise the base
// class handles it.
bool SettingsScreen::onBack()
{
    if (!_accountPanel)
        return OfflineScreenBase::onBack();
    // The function is moved to a local before it runs, because cancelling may call back into
    // _onAccountPanelDone, which clears the member. The local keeps the running function intact.
    AccountSettingsEntry::Cancel cancel = std::move(_accountPanel);
    _accountPanel = nullptr;
    cancel();
    return true;
}

void SettingsScreen::_onPreviousColor(gx::GXObject*, unsigned int)
{
    VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings();
    // The setting is stored first, since updateColor takes the colour from there and not from a
    // parameter.
    settings->setPlayerColor(VRN::PlayerColor::getPreviousColorOrFirst(settings->getPlayerColor(), true));
    updateColor();
}

void SettingsScreen::_onNextColor(gx::GXObject*, unsigned int)
{
    VRN::ApplicationBaseSettings* settings = VRN::ApplicationBaseSettings::sharedSettings();
    settings->setPlayerColor(VRN::PlayerColor::getNextColorOrFirst(settings->getPlayerColor(), true));
    updateColor();
}

// In states 0 and 1 a click starts authentication. In state 3 it opens the account panel, unless
// one is open already, and in state 2 it does nothing.
void SettingsScreen::_onLoginButtonClicked(gx::GXObject*, unsigned int)
{
    if (_loginState == 0 || _loginState == 1) {
        _authenticateOnline(false, false);
        return;
    }
    if (_loginState != 3 || _accountPanel)
        return;
    gx::GXObjectPtr<SettingsScreen> self(this);
    // The panel may report its end before open returns. The shared flag records that, because
    // storing a cancel function afterwards would leave _accountPanel set with no panel behind it,
    // and Back would be swallowed once.
    auto finished = std::make_shared<bool>(false);
    AccountSettingsEntry::Cancel cancel = AccountSettingsEntry::open([self, finished](bool signedOut) {
        *finished = true;
        self->_onAccountPanelDone(signedOut);
    });
    // An empty cancel function is replaced by one that does nothing, so _accountPanel still tests
    // as true while the panel is open.
    if (!*finished)
        _accountPanel = cancel ? cancel : [] {};
}

void SettingsScreen::_onActivatedConsoleButtonClicked(gx::GXObject*, unsigned int)
{
    // Stops counting at 255 rather than growing without end, so kConsoleClicks must not exceed 255
    // or it would never be reached. The count is not reset: past the threshold, each further click
    // tries again while the console is inactive.
    if (_consoleClickCount < 255)
        ++_consoleClickCount;
    VRN::ApplicationBase* application = VRN::ApplicationBase::sharedApplication();
    // Once only: a second console would fight the first for its port.
    if (_consoleClickCount >= kConsoleClicks && application && !application->isConsoleActive())
        application->activateConsole();
}

void SettingsScreen::_performBack(const std::error_code&)
{
    auto screen = MainScreen::create();
    presentScene(screen.get(), SceneTransition::FromLeftSlow);
    gx::GXFileUtils::sharedFileUtils()->flushVFS();
}

} // namespace kvapp
