#pragma once
// Standard streams over the virtual files manager.

#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

namespace gx {

class VirtualFilesManager;

class streambuffer : public std::streambuf {
public:
    streambuffer();
    ~streambuffer() override;
    const std::string& getFilename() const { return m_filename; }
    bool hasFile() const { return !m_filename.empty(); }

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    int sync() override { return 0; }

    void _setFilename(const std::string& name);
    void _clearFilename() { m_filename.clear(); }
    std::string _resolve(const std::string& path) const;

    VirtualFilesManager* m_pVFS;
    std::string m_filename;

    friend class ifstream;
    friend class ofstream;
};

namespace detail {
struct StreamBufferHolder {
    streambuffer m_buffer;
};
} // namespace detail

class ifstream : private detail::StreamBufferHolder, public std::istream {
public:
    ifstream();
    ifstream(const std::string& path, std::ios_base::openmode mode = std::ios_base::in);
    ~ifstream() override;
    // A missing file or a refused open sets failbit.
    void open(const std::string& path, std::ios_base::openmode mode = std::ios_base::in);
    bool is_open() const;
    void close();
    streambuffer* rdbuf() { return &m_buffer; }
};

class ofstream : private detail::StreamBufferHolder, public std::ostream {
public:
    ofstream();
    ofstream(const std::string& path, std::ios_base::openmode mode = std::ios_base::out);
    ~ofstream() override;
    // A refused open sets failbit; writing with no file open sets badbit.
    void open(const std::string& path, std::ios_base::openmode mode = std::ios_base::out);
    bool is_open() const;
    void close();
    streambuffer* rdbuf() { return &m_buffer; }
};

// Persistence through the virtual files: the reader or writer decides success.
class GXStreamLoader {
public:
    virtual ~GXStreamLoader() = default;
    virtual bool load(const std::string& path, std::function<bool(std::istream&)> reader);
    virtual bool save(const std::string& path, std::function<bool(std::ostream&)> writer);
};

} // namespace gx
