#include "VRN/Permissions.h"

namespace VRN {

namespace {
std::unique_ptr<PermissionManager>& managerSlot()
{
    static std::unique_ptr<PermissionManager> manager;
    return manager;
}
} // namespace

void PermissionImplGeneric::requestPermission(const std::function<void(bool)>& completion, int)
{
    completion(true);
}

PermissionManager::~PermissionManager() = default;

void PermissionManager::init()
{
    auto& slot = managerSlot();
    if (!slot)
        slot.reset(new PermissionManager());
    if (!slot->_impl)
        slot->_impl = std::make_unique<PermissionImplGeneric>();
}

PermissionManager* PermissionManager::getInstance() { return managerSlot().get(); }

void PermissionManager::destroy() { managerSlot().reset(); }

void PermissionManager::install(std::unique_ptr<PermissionImplGeneric> impl)
{
    auto& slot = managerSlot();
    if (!slot)
        slot.reset(new PermissionManager());
    slot->_impl = std::move(impl);
}

bool PermissionManager::isPermissionGranted(int permission) const
{
    return _impl ? _impl->isPermissionGranted(permission) : false;
}

bool PermissionManager::shouldShowPermissionRationale(int permission) const
{
    return _impl ? _impl->shouldShowPermissionRationale(permission) : false;
}

TrophyHelpers& TrophyHelpers::getInstance()
{
    static TrophyHelpers instance;
    return instance;
}

std::string getAppleAppId() { return "non apple app id"; }

SupportService* getSupportService() { return nullptr; }

} // namespace VRN
