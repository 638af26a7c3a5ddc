/*
 * Keeps a property tree in _cache and mirrors it to one JSON file. restore fills the tree from the
 * file and flush writes the whole tree back, so _cache is the state both share. A standard
 * exception while reading or writing ends in a log line, not at the caller.
 */
#include "gxmanagers/TrackerCacheFileManager.h"

#include "gx/GXFileUtils.h"
#include "gx/GXStream.h"

#include "VRN/BoundedJson.h"

#include <boost/log/trivial.hpp>
#include <boost/property_tree/json_parser.hpp>

namespace gx {
namespace extension {

void TrackerCacheFileManagerVFS::restore()
{
    std::string why;
    try {
        gx::ifstream in(_filePath);
        // A file that cannot be opened is not taken for a damaged one: _cache stays as it was and
        // nothing is logged.
        if (!in.is_open())
            return;
        boost::property_tree::ptree tree;
        VRN::readJsonTree(in, tree);
        // Parsing fills a local tree, so an exception halfway leaves _cache untouched.
        _cache = std::move(tree);
        return;
    } catch (const std::exception& e) {
        why = e.what();
    }
    BOOST_LOG_TRIVIAL(error) << "TrackerCacheFileManagerVFS::restore - unable to load file " << _filePath << " (" << why
                             << ")";
    // Kept for a look, and out of the way of every later start.
    std::string error;
    const std::string aside = GXFileUtils::sharedFileUtils()->keepDamagedFileAside(_filePath, &error);
    BOOST_LOG_TRIVIAL(warning) << "TrackerCacheFileManagerVFS::restore - "
                               << (aside.empty() ? error : "damaged " + _filePath + " kept as " + aside);
}

void TrackerCacheFileManagerVFS::flush()
{
    try {
        {
            gx::ofstream out(_filePath, std::ios_base::out | std::ios_base::trunc);
            if (!out.is_open())
                throw std::runtime_error("cannot open");
            boost::property_tree::write_json(out, _cache, true);
            // Closed before flushVFS runs, so that no text is still waiting in the stream.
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
