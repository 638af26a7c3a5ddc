#pragma once
// Files that survive a crash or a power cut. A file is replaced by writing
// "<path>.tmp<pid>" beside it, flushing that file and the folder to disk,
// renaming it over the old one and flushing the folder again: at any moment
// the path holds either the old content or the new, whole. What a writer
// killed half-way leaves behind is removed by the next write of that path,
// and by readers that look (only names of that exact pattern whose process
// no longer runs). Damaged files are kept aside rather than lost. Files of
// the save folder are read only when they are regular files of a bounded
// size: whatever else takes their name (a link, a FIFO, a device, a folder)
// is never followed, waited on or read without end.
#include <cstddef>
#include <string>

namespace VRN {

// Replaces path with size bytes of data, first removing its stale
// temporaries. The temporary is always a new file (never a leftover or a link
// of that name). On failure the old file is left as it was, no temporary
// stays behind, and error (when given) says why.
bool writeFileDurably(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
// The same for a file only its owner may read or write (mode 0600): stored
// credentials. The mode holds from the first byte written.
bool writePrivateFileDurably(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
// The same with the permission bits given (before the umask).
bool writeFileDurablyWithMode(const std::string& path, const void* data, std::size_t size, unsigned mode,
                              std::string* error = nullptr);

// Whether fileName (no folder) is "<name>.tmp<pid>", name not empty, pid
// digits only, and no process of that pid runs (this one counts as running).
bool isStaleTemporary(const std::string& fileName);

// Removes the stale temporaries of path ("<path>.tmp<pid>" in its folder);
// the number removed.
std::size_t removeStaleTemporariesOf(const std::string& path);

// Keeps a damaged file for whoever wants to look at it or mend it: renames
// path to "<path>.unreadable" (or "<path>.unreadable-2", "-3", ... when taken;
// nothing is replaced). The name it now has; empty, with error when given,
// when it could not be moved.
std::string keepUnreadableAside(const std::string& path, std::string* error = nullptr);

// The file name a copy kept aside by keepUnreadableAside was kept from: "X"
// for "X.unreadable" and for "X.unreadable-N" (N from 2, as it numbers
// them); empty for any other name. A name, not a path.
std::string keptAsideFrom(const std::string& fileName);

// What readOwnFile found at a path.
enum class OwnFileRead { Read, Missing, NotRegular, TooLarge, NotOwnerOnly, Failed };

// Reads path whole into bytes when it is a regular file of at most maxBytes
// (and, when ownerOnly, one of this user that nobody else may read or write).
// It is opened without following a link and without waiting (O_NOFOLLOW |
// O_NONBLOCK), then checked on the open descriptor: a link, whatever it
// leads to, a FIFO, a device, a socket or a folder is NotRegular, and is
// never read. A file of this user that others may read is made owner-only
// at once (it holds a secret that must not stay open to them). bytes is
// empty unless the result is Read; why (when given) tells what was found.
OwnFileRead readOwnFile(const std::string& path, std::size_t maxBytes, bool ownerOnly, std::string& bytes,
                        std::string* why = nullptr);

// readOwnFile for a reader that takes anything else for no file: what is
// there instead is kept aside (keepUnreadableAside) and a warning naming the
// reader logged. True when bytes holds the file.
bool readOwnFileOrKeepAside(const std::string& path, std::size_t maxBytes, bool ownerOnly, std::string& bytes,
                            const std::string& reader);

} // namespace VRN
