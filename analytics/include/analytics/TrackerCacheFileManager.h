#pragma once
// The stats tracker's cache file ("TrackerCache.json"): a property tree
// ("." paths, every value stored as text) read from and written to a JSON
// file. The application may supply a subclass that stores it elsewhere.
//
// Contract:
// - setFilePath() keeps the path and restores at once. A missing or
//   unreadable file leaves an empty tree (logged), never an exception.
// - flush() replaces the file whole (temporary file, then rename); a failed
//   write is logged and leaves the old file.
// - Used on the main thread only.
#include <boost/property_tree/ptree.hpp>

#include <string>

namespace VRN {

class TrackerCacheFileManager {
public:
    virtual ~TrackerCacheFileManager();
    virtual void restore();
    virtual void flush();

    void setFilePath(const std::string& path);
    const std::string& getFilePath() const { return _path; }
    boost::property_tree::ptree& tree() { return _tree; }
    const boost::property_tree::ptree& tree() const { return _tree; }

protected:
    std::string _path;
    boost::property_tree::ptree _tree;
};

} // namespace VRN
