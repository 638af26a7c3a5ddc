/*
 * Gives the application one settings object, made on the first call to settings() and deleted with
 * the application. Display mode and the iPhone X layout flag are not held in that object: each
 * getter and setter goes straight to GXUserDefault, and a getter falls back to a default when
 * there is no store.
 */
#include "gxplatform/GXEnhancedApplication.h"
#include "gx/GXScene.h"
#include "gx/GXUserDefault.h"

namespace gx {

namespace {
GXUserDefault* defaults() { return GXUserDefault::sharedUserDefault(); }
} // namespace

GXEnhancedApplicationSettings::GXEnhancedApplicationSettings() {
    GXUserDefault* ud = defaults();
    GXScene::enableAdaptativeFPS(ud ? ud->getBoolForKey("AdaptativeFPSEnabled", true) : true);
}

int GXEnhancedApplicationSettings::getDisplayMode() {
    GXUserDefault* ud = defaults();
    return ud ? ud->getIntegerForKey("displayMode", getDefaultDisplayMode()) : getDefaultDisplayMode();
}

void GXEnhancedApplicationSettings::setDisplayMode(int mode) {
    if (GXUserDefault* ud = defaults()) ud->setIntegerForKey("displayMode", mode);
}

bool GXEnhancedApplicationSettings::isLayoutIphoneX() {
    GXUserDefault* ud = defaults();
    return ud && ud->getBoolForKey("LayoutIphoneX", false);
}

void GXEnhancedApplicationSettings::setLayoutIphoneX(bool enabled) {
    if (GXUserDefault* ud = defaults()) ud->setBoolForKey("LayoutIphoneX", enabled);
}

GXEnhancedApplication::~GXEnhancedApplication() { delete _settings; }

GXEnhancedApplication* GXEnhancedApplication::sharedApplication() {
    // Null when the shared application is of another type; sharedSettings() passes that null on,
    // so callers must check it.
    return dynamic_cast<GXEnhancedApplication*>(GXApplication::sharedApplication());
}

GXEnhancedApplicationSettings* GXEnhancedApplication::settings() {
    if (!_settings) {
        _settings = createSettings();
        // Creating the object clears the flag, so a value saved by an earlier run is not seen
        // through settings().
        if (GXUserDefault* ud = defaults()) ud->setBoolForKey("LayoutIphoneX", false);
    }
    return _settings;
}

GXEnhancedApplicationSettings* GXEnhancedApplication::sharedSettings() {
    GXEnhancedApplication* app = sharedApplication();
    return app ? app->settings() : nullptr;
}

void GXEnhancedApplication::resetSettings() {
    settings();
    GXUserDefault::deleteSettingsFile();
    // Created after the file is deleted, because the settings constructor reads the store.
    GXEnhancedApplicationSettings* fresh = createSettings();
    delete _settings;
    _settings = fresh;
}

} // namespace gx
