#include "kvapp/GXLib.h"

#include "groundfloor/NodeController.h"
#include "groundfloor/NodeLoadingFacilities.h"

namespace gx {

GXLib::GXLib() : VRN::Library<GXLib>("") {}

void GXLib::loadDependencies() { VRN::VRNFoundationLib::getInstance(); }

void GXLib::registerClasses()
{
    // The layout strategies and the online timer indicator join this list
    // when their classes exist.
    extension::NodeLoadingFacilities::dynClass().registerClass();
    extension::NodeController::dynClass().registerClass();
}

} // namespace gx
