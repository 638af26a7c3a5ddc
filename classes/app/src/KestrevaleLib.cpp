#include "kvapp/KestrevaleLib.h"

#include "kvdm/DataModelLib.h"

namespace kvapp {

KestrevaleLib::KestrevaleLib() : VRN::Library<KestrevaleLib>("Kestrevale") {}

void KestrevaleLib::loadDependencies() { kvdm::KVDataModelLib::getInstance(); }

} // namespace kvapp
