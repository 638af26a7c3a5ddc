#pragma once
// The analytics trackers' cache between runs: one property tree ("." paths,
// string values) and the path of the file that keeps it. Where and how the
// file is stored is the subclass's (the engine keeps it in the virtual files).
//
// Contract:
// - setFilePath stores the path, then restores at once.
// - restore and flush never let an error escape; a subclass logs what failed.
// - Main thread only.
#include <boost/property_tree/ptree.hpp>

#include <string>

namespace VRN {

class TrackerCacheFileManager {
public:
    virtual ~TrackerCacheFileManager() = default;
    virtual void restore() = 0;
    virtual void flush() = 0;

    void setFilePath(const std::string& path);
    const std::string& getFilePath() const { return _filePath; }
    boost::property_tree::ptree& getCache() { return _cache; }
    const boost::property_tree::ptree& getCache() const { return _cache; }

protected:
    std::string _filePath;
    boost::property_tree::ptree _cache;
};

} // namespace VRN
