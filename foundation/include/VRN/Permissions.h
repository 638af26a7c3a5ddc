#pragma once
// Services only some platforms offer, with this desktop's fixed answers:
// permissions count as granted, trophies and in-app support do nothing.
// Another implementation of the permissions (a platform's, or a test's) is
// installed in the manager; init keeps one installed before it.
#include <functional>
#include <memory>
#include <string>

namespace VRN {

class PermissionImplGeneric {
public:
    virtual ~PermissionImplGeneric() = default;
    // Calls the completion at once with true; an empty one throws std::bad_function_call.
    virtual void requestPermission(const std::function<void(bool)>& completion, int permission);
    virtual void onPermissionResult(int /*permission*/, bool /*granted*/) {}
    virtual bool isPermissionGranted(int /*permission*/) { return true; }
    virtual bool shouldShowPermissionRationale(int /*permission*/) { return false; }
    virtual void openPermissionSettings(int /*permission*/) {}
    virtual void refresh() {}
};

class PermissionManager {
public:
    virtual ~PermissionManager();

    // Creates the manager and its generic implementation once.
    static void init();
    static PermissionManager* getInstance(); // null before init
    static void destroy();
    // Creates the manager when there is none and gives it this
    // implementation in place of its own; without one (null) every
    // permission counts as refused and needs no rationale.
    static void install(std::unique_ptr<PermissionImplGeneric> impl);

    bool isPermissionGranted(int permission) const;
    bool shouldShowPermissionRationale(int permission) const;
    PermissionImplGeneric* getImpl() const { return _impl.get(); }

private:
    PermissionManager() = default;
    std::unique_ptr<PermissionImplGeneric> _impl;
};

class TrophyHelpers {
public:
    virtual ~TrophyHelpers() = default;
    virtual void unlockTrophy(const std::string& /*trophy*/) {}
    static TrophyHelpers& getInstance();
};

class SupportService; // in-app support; none on this platform

std::string getAppleAppId();         // "non apple app id"
SupportService* getSupportService(); // always null here

} // namespace VRN
