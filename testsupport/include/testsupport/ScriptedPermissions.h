#pragma once
// A platform's permission answers as a test sets them, to install in the
// permission manager: one permission (by default the one the sign-in
// panels ask about) is granted or not and wants a rationale or not; every
// other permission is refused without a rationale.
#include "VRN/Permissions.h"

namespace testsupport {

class ScriptedPermissions : public VRN::PermissionImplGeneric {
public:
    ScriptedPermissions(bool granted, bool rationale, int permission = 1001)
        : _granted(granted), _rationale(rationale), _permission(permission)
    {}
    bool isPermissionGranted(int permission) override { return permission == _permission && _granted; }
    bool shouldShowPermissionRationale(int permission) override { return permission == _permission && _rationale; }

private:
    bool _granted, _rationale;
    int _permission;
};

} // namespace testsupport
