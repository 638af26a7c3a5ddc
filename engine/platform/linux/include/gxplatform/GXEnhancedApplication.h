#pragma once
// The application base with its settings object: display mode, adaptive frame
// rate and the notch-layout preview switch. The program supplies the settings
// store (createSettings); it is made on first use, kept by the application and
// replaced whole by resetSettings, which also deletes the settings file.

#include "gxplatform/GXApplication.h"

#include <string>

namespace gx {

class GXEnhancedApplicationSettings {
public:
    // Applies the stored "AdaptativeFPSEnabled" (true when missing) to the scenes.
    GXEnhancedApplicationSettings();
    virtual ~GXEnhancedApplicationSettings() = default;

    virtual bool flush() = 0;
    virtual bool forceFlush() = 0;
    virtual bool hasKey(const std::string& key) = 0;
    virtual void removeKey(const std::string& key) = 0;
    virtual bool getBoolForKey(const std::string& key, bool defaultValue) = 0;
    virtual void setBoolForKey(const std::string& key, bool value) = 0;
    virtual std::string getCheckedStringForKey(const std::string& key, const std::string& defaultValue) = 0;
    virtual void setCheckedStringForKey(const std::string& key, const std::string& value) = 0;
    virtual int getIntegerForKey(const std::string& key, int defaultValue) = 0;
    virtual void setIntegerForKey(const std::string& key, int value) = 0;
    virtual long getLongForKey(const std::string& key, long defaultValue) = 0;
    virtual void setLongForKey(const std::string& key, long value) = 0;
    virtual long long getLongLongForKey(const std::string& key, long long defaultValue) = 0;
    virtual void setLongLongForKey(const std::string& key, long long value) = 0;
    virtual float getFloatForKey(const std::string& key, float defaultValue) = 0;
    virtual void setFloatForKey(const std::string& key, float value) = 0;
    virtual double getDoubleForKey(const std::string& key, double defaultValue) = 0;
    virtual void setDoubleForKey(const std::string& key, double value) = 0;
    virtual std::string getStringForKey(const std::string& key, const std::string& defaultValue) = 0;
    virtual void setStringForKey(const std::string& key, const std::string& value) = 0;

    virtual int getDisplayMode();
    virtual void setDisplayMode(int mode);
    virtual int getDefaultDisplayMode() { return 2; }
    virtual bool isSettingsQuery() { return false; }

    bool isLayoutIphoneX();
    void setLayoutIphoneX(bool enabled);
};

class GXEnhancedApplication : public GXApplication {
public:
    ~GXEnhancedApplication() override;
    static GXEnhancedApplication* sharedApplication();
    // Made on first use by createSettings; every run starts with the notch preview off.
    GXEnhancedApplicationSettings* settings();
    static GXEnhancedApplicationSettings* sharedSettings();
    // Deletes the settings file and starts again with fresh settings.
    void resetSettings();

protected:
    virtual GXEnhancedApplicationSettings* createSettings() = 0;

private:
    GXEnhancedApplicationSettings* _settings = nullptr;
};

} // namespace gx
