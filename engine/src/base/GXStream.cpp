/*
 * Lets standard C++ streams read and write files held by the virtual files manager. The buffer
 * works directly on the memory range the manager returns: opening sets the get or put area and
 * then records the file name, and closing undoes both. An empty name therefore means that no file
 * is open. The loader functions wrap this in one call that opens a stream, runs a callback and
 * reports success.
 */
#include "gx/GXStream.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

#include <stdexcept>

namespace gx {

namespace {
const char* kChannel = "FileUtils";
} // namespace

streambuffer::streambuffer() : m_pVFS(&GXFileUtils::sharedFileUtils()->getVirtualFilesManager()) {}

streambuffer::~streambuffer() { m_filename.clear(); }

// A buffer serves one file at a time, so _clearFilename has to run before another name is set.
void streambuffer::_setFilename(const std::string& name) {
    if (!m_filename.empty())
        throw std::runtime_error("streambuffer::_setFilename: try to set filename but filename is already set");
    m_filename = name;
}

// Absolute paths pass unchanged; others are placed under the writable path, for reading as well as
// for writing.
std::string streambuffer::_resolve(const std::string& path) const {
    if (m_pVFS->isAbsolutePath(path)) return path;
    return m_pVFS->getWritablePath() + path;
}

streambuffer::int_type streambuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    // No open file: refuse rather than write through an empty buffer.
    if (m_filename.empty()) return traits_type::eof();
    if (pptr() == epptr()) {
        // The offset is saved because growing may return a different range and setp moves the
        // write position back to its start; pbump restores it. If 64 bytes were written, writing
        // resumes at offset 64.
        std::ptrdiff_t written = pptr() - pbase();
        VirtualDataRange r = m_pVFS->_grow(m_filename);
        // Without at least one free byte after growing, the character can't be stored, so the
        // write fails.
        if (!r.begin || r.end - r.begin <= written) return traits_type::eof();
        setp(r.begin, r.end);
        pbump(static_cast<int>(written));
    }
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

streambuffer::int_type streambuffer::underflow() {
    // The get area already spans the whole file, so there is nothing to refill, and its end is the
    // end of the file.
    if (gptr() && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    return traits_type::eof();
}

streambuffer::pos_type streambuffer::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) {
    if (m_filename.empty()) return pos_type(off_type(-1));
    VirtualDataRange r = m_pVFS->_getData(m_filename);
    char* pos;
    if (dir == std::ios_base::cur) pos = gptr() + off;
    else if (dir == std::ios_base::beg) pos = r.begin + off;
    else pos = r.end + off;
    // The end itself is a valid position. In a file of 100 bytes, -10 from the end gives 90, while
    // +1 gives -1 and leaves the read position alone.
    if (pos < r.begin || pos > r.end) return pos_type(off_type(-1));
    setg(r.begin, pos, r.end);
    return pos_type(pos - r.begin);
}

streambuffer::pos_type streambuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// --- ifstream ---

ifstream::ifstream() : std::istream(&m_buffer) {}

ifstream::ifstream(const std::string& path, std::ios_base::openmode mode) : std::istream(&m_buffer) { open(path, mode); }

ifstream::~ifstream() {
    if (is_open()) close();
}

void ifstream::open(const std::string& path, std::ios_base::openmode mode) {
    std::string full = m_buffer._resolve(path);
    try {
        // Checked before _open, so a second open leaves the current file in place. The exception
        // is caught below and becomes a log entry and failbit.
        if (m_buffer.hasFile())
            throw std::runtime_error("streambuffer::_setFilename: try to set filename but filename is already set");
        if (!m_buffer.m_pVFS->exists(full)) {
            log(LogSeverity::info, kChannel, "ifstream::open file " + full + " not exists");
            setstate(std::ios_base::failbit);
            return;
        }
        int vmode = VirtualFilesManager::kRead | ((mode & std::ios_base::out) ? VirtualFilesManager::kWrite : 0);
        VirtualDataRange r = m_buffer.m_pVFS->_open(full, vmode);
        m_buffer.setg(r.begin, r.begin, r.end);
        // Set only after _open has returned: if it throws a runtime_error, the name stays empty
        // and the stream counts as closed.
        m_buffer._setFilename(full);
        // Drops error bits left from an earlier failed open or from reading to the end.
        clear();
    } catch (const std::runtime_error& e) {
        log(LogSeverity::error, kChannel, std::string("ifstream::open runtime_error: ") + e.what());
        setstate(std::ios_base::failbit);
    }
}

bool ifstream::is_open() const {
    return m_buffer.hasFile() && m_buffer.m_pVFS->isOpen(m_buffer.getFilename());
}

void ifstream::close() {
    if (!m_buffer.hasFile()) {
        setstate(std::ios_base::failbit);
        return;
    }
    m_buffer.m_pVFS->_closeRead(m_buffer.getFilename());
    m_buffer.setg(nullptr, nullptr, nullptr);
    m_buffer._clearFilename();
}

// --- ofstream ---

ofstream::ofstream() : std::ostream(&m_buffer) {}

ofstream::ofstream(const std::string& path, std::ios_base::openmode mode) : std::ostream(&m_buffer) { open(path, mode); }

ofstream::~ofstream() {
    if (is_open()) close();
}

void ofstream::open(const std::string& path, std::ios_base::openmode mode) {
    std::string full = m_buffer._resolve(path);
    try {
        if (m_buffer.hasFile())
            throw std::runtime_error("streambuffer::_setFilename: try to set filename but filename is already set");
        int vmode = VirtualFilesManager::kWrite | ((mode & std::ios_base::in) ? VirtualFilesManager::kRead : 0);
        VirtualDataRange r = m_buffer.m_pVFS->_open(full, vmode);
        m_buffer.setp(r.begin, r.end);
        m_buffer._setFilename(full);
        clear();
    } catch (const std::runtime_error& e) {
        log(LogSeverity::error, kChannel, std::string("ofstream::open runtime_error: ") + e.what());
        setstate(std::ios_base::failbit);
    }
}

bool ofstream::is_open() const {
    return m_buffer.hasFile() && m_buffer.m_pVFS->isOpen(m_buffer.getFilename());
}

void ofstream::close() {
    if (!m_buffer.hasFile()) {
        setstate(std::ios_base::failbit);
        return;
    }
    // Must be computed before setp clears the pointers. The put area can extend past the last
    // written byte, so _close needs the real length.
    std::size_t written = static_cast<std::size_t>(m_buffer.pptr() - m_buffer.pbase());
    m_buffer.m_pVFS->_close(m_buffer.getFilename(), written);
    m_buffer.setp(nullptr, nullptr);
    m_buffer._clearFilename();
}

// --- GXStreamLoader ---

bool GXStreamLoader::load(const std::string& path, std::function<bool(std::istream&)> reader) {
    // Checked before the file is touched, so an empty callback throws without opening anything.
    if (!reader) throw std::bad_function_call();
    gx::ifstream in(path, std::ios_base::in | std::ios_base::binary);
    if (!in.is_open()) return false;
    return reader(in);
}

bool GXStreamLoader::save(const std::string& path, std::function<bool(std::ostream&)> writer) {
    if (!writer) throw std::bad_function_call();
    gx::ofstream out(path, std::ios_base::out | std::ios_base::binary);
    if (!out.is_open()) return false;
    // If the writer throws, the destructor of out closes the file. On the normal path close below
    // clears the name, so the destructor does not close it twice.
    bool ok = writer(out);
    out.flush();
    ok = ok && out.good();
    out.close();
    return ok && !out.bad();
}

} // namespace gx
