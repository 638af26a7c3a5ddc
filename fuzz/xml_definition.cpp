// Definition files (game boxes, boards, packs) as the XML definition reader
// turns them into protobuf messages of the data-model library. Inheritance
// stays inside the library's bundle, so this target reads no other file
// than those the bundle holds.
#include "FuzzTarget.h"

#include "kvdm/DataModelLib.h"

#include <VRN/Data.h>
#include <VRN/Exception.h>
#include <VRN/XmlMessageReader.h>

#include <boost/log/core.hpp>
#include <google/protobuf/message.h>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static kvdm::KVDataModelLib& library = []() -> kvdm::KVDataModelLib& {
        boost::log::core::get()->set_logging_enabled(false);
        return kvdm::KVDataModelLib::getInstance();
    }();
    for (bool allowPartial : {false, true}) {
        VRN::ProtobufXMLParser reader(library, allowPartial);
        try {
            auto messages = reader.parse(std::make_shared<VRN::Data>(data, size));
            for (const google::protobuf::Message* m : *messages)
                if (m)
                    (void)m->ByteSizeLong();
        } catch (const VRN::Exception&) {
        } catch (const std::exception&) {
            // Both are the reader's documented refusals.
        }
    }
    return 0;
}
