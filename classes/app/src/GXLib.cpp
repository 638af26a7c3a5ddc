/*
 * Registers the layout strategies and node controllers with the dynamic class system, so that they
 * can be created by name, after making sure that the foundation library, on which they depend, is
 * loaded.
 */
#include "kvapp/GXLib.h"

#include "groundfloor/GXLayoutStrategy.h"
#include "groundfloor/NodeController.h"
#include "groundfloor/NodeLoadingFacilities.h"
#include "onlineui/players/TimerIndicatorController.h"

namespace gx {

GXLib::GXLib() : VRN::Library<GXLib>("") {}

void GXLib::loadDependencies() { VRN::VRNFoundationLib::getInstance(); }

void GXLib::registerClasses()
{
    GXBoxLayoutStrategy::dynClass().registerClass();
    GXGridLayoutStrategy::dynClass().registerClass();
    GXStackLayoutStrategy::dynClass().registerClass();
    extension::NodeLoadingFacilities::dynClass().registerClass();
    extension::NodeController::dynClass().registerClass();
    extension::TimerIndicatorController::dynClass().registerClass();
}

} // namespace gx
