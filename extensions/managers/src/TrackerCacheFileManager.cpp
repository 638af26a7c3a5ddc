#include "gxmanagers/TrackerCacheFileManager.h"

#include "gx/GXFileUtils.h"
#include "gx/GXStream.h"

#include <boost/log/trivial.hpp>
#include <boost/property_tree/json_parser.hpp>

namespace gx {
namespace extension {

void TrackerCacheFileManagerVFS::restore()
{
    try {
        gx::ifstream in(_filePath);
        if (!in.is_open())
            return;
        boost::property_tree::ptree tree;
        boost::property_tree::read_json(in, tree);
        _cache = std::move(tree);
    } catch (const std::exception&) {
        BOOST_LOG_TRIVIAL(error) << "TrackerCacheFileManagerVFS::restore - unable to load file " << _filePath;
    }
}

void TrackerCacheFileManagerVFS::flush()
{
    try {
        {
            gx::ofstream out(_filePath, std::ios_base::out | std::ios_base::trunc);
            if (!out.is_open())
                throw std::runtime_error("cannot open");
            boost::property_tree::write_json(out, _cache, true);
            out.close();
        }
        if (!GXFileUtils::sharedFileUtils()->flushVFS())
            throw std::runtime_error("cannot write");
    } catch (const std::exception&) {
        BOOST_LOG_TRIVIAL(error) << "TrackerCacheFileManagerVFS::flush - unable to save file " << _filePath;
    }
}

} // namespace extension
} // namespace gx
