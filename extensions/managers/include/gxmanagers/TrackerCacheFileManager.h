#pragma once
// The analytics trackers' cache between runs: one property tree, kept by a
// TrackerCacheFileManager. TrackerCacheFileManagerVFS keeps it as JSON in a
// file of the writable folder ("TrackerCache.json"), through the engine's
// file streams over the virtual files.
//
// Contract:
// - setFilePath stores the path and restores at once.
// - restore: a missing file changes nothing and logs nothing; an unreadable
//   or malformed one (JSON nested deeper than 100 levels included) is logged
//   ("TrackerCacheFileManagerVFS::restore - unable to load file <path>"),
//   kept aside as "<path>.unreadable" (then "-2", ...) and leaves the cache
//   as it was.
// - flush writes the tree as pretty-printed JSON and then the virtual files
//   to disk (each through a temporary file renamed into place); a failure is
//   logged ("TrackerCacheFileManagerVFS::flush - unable to save file <path>").
// - Neither lets an error escape. Main thread only.
#include <VRN/TrackerCacheFileManager.h>

#include <cstddef>

namespace gx {
namespace extension {

class TrackerCacheFileManagerVFS : public VRN::TrackerCacheFileManager {
public:
    // The lifetime counters, the test group and a line of about 40 bytes per
    // table started from an invitation: about 100,000 of them.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    void restore() override;
    void flush() override;
};

} // namespace extension
} // namespace gx
