/*
 * Holds a property tree in memory and keeps it in a JSON file. setFilePath has to come first: it
 * names the file and loads it at once, replacing the tree. flush writes the tree back and only
 * logs a failure.
 */
#include "analytics/TrackerCacheFileManager.h"

#include "VRN/DurableFiles.h"

#include <boost/log/trivial.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <fstream>
#include <sstream>

namespace VRN {

TrackerCacheFileManager::~TrackerCacheFileManager() = default;

void TrackerCacheFileManager::setFilePath(const std::string& path)
{
    _path = path;
    restore();
}

void TrackerCacheFileManager::restore()
{
    _tree.clear();
    std::ifstream in(_path);
    try {
        // A missing file goes the same way as a broken one: a warning and an empty tree.
        if (!in)
            throw std::runtime_error("cannot open");
        boost::property_tree::read_json(in, _tree);
    } catch (const std::exception&) {
        _tree.clear();
        BOOST_LOG_TRIVIAL(warning) << "TrackerCacheFileManager::restore - unable to load file " << _path;
    }
}

void TrackerCacheFileManager::flush()
{
    // Built in memory first, so a tree that cannot be turned into JSON leaves the file untouched.
    std::ostringstream text;
    std::string error;
    try {
        boost::property_tree::write_json(text, _tree);
    } catch (const std::exception& e) {
        error = e.what();
    }
    const std::string bytes = text.str();
    if (error.empty() && writeFileDurably(_path, bytes.data(), bytes.size(), &error))
        return;
    BOOST_LOG_TRIVIAL(error) << "TrackerCacheFileManager::flush - unable to save file " << _path << ": " << error;
}

} // namespace VRN
