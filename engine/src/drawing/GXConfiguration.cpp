/*
 * Keeps a dictionary of named settings and GPU facts behind one shared, lazily built object.
 * init() creates the dictionary and its built-in entries, and has to run before the other methods,
 * which use the dictionary unchecked. gatherGPUInfo() adds the GL entries once, through query
 * functions that can be replaced, and loadConfigFile() merges in entries from a file. The typed
 * getters read the same dictionary and fall back to the caller's default.
 */
#include "gx/GXConfiguration.h"
#include "gx/GXDictionary.h"
#include "gx/GXString.h"

#include <GL/glew.h>

#include <cstring>

namespace gx {

namespace {
constexpr unsigned int kGL_VENDOR = 0x1F00;
constexpr unsigned int kGL_RENDERER = 0x1F01;
constexpr unsigned int kGL_VERSION = 0x1F02;
constexpr unsigned int kGL_EXTENSIONS = 0x1F03;
constexpr unsigned int kGL_MAX_TEXTURE_SIZE = 0x0D33;
constexpr unsigned int kGL_MAX_COMBINED_TEXTURE_IMAGE_UNITS = 0x8B4D;

GXConfiguration* s_gSharedConfiguration = nullptr;

GXConfiguration::GLQueries openGLQueries()
{
    return {[](unsigned int name) -> const char* { return reinterpret_cast<const char*>(glGetString(name)); },
            [](unsigned int pname) -> int {
                // glGetIntegerv leaves the variable untouched on an error, so a failed query reads
                // as 0.
                int v = 0;
                glGetIntegerv(pname, &v);
                return v;
            }};
}

// A function-local static is built on first use, so the queries can be set even while other
// sources' globals are being initialised.
GXConfiguration::GLQueries& queries()
{
    static GXConfiguration::GLQueries q = openGLQueries();
    return q;
}

std::function<void()>& configLoadedHook()
{
    static std::function<void()> hook;
    return hook;
}

// GL returns null when a string query fails; the entry is then stored with empty text.
GXString* newString(const char* s) { return GXString::create(s ? s : ""); }
} // namespace

void GXConfiguration::setGLQueries(GLQueries q)
{
    // Both functions are needed: if either is missing, the pair goes back to the real GL calls. A
    // change made after gatherGPUInfo() has run does not alter what that object gathered.
    queries() = q.getString && q.getInteger ? std::move(q) : openGLQueries();
}
void GXConfiguration::setConfigLoadedHook(std::function<void()> hook) { configLoadedHook() = std::move(hook); }

GXConfiguration* GXConfiguration::sharedConfiguration()
{
    if (!s_gSharedConfiguration) {
        s_gSharedConfiguration = new GXConfiguration();
        s_gSharedConfiguration->init();
    }
    return s_gSharedConfiguration;
}

void GXConfiguration::purgeConfiguration()
{
    if (s_gSharedConfiguration)
        s_gSharedConfiguration->release();
    // Clearing the pointer makes the next sharedConfiguration() build a new object, for which GPU
    // info and config files have to be loaded again.
    s_gSharedConfiguration = nullptr;
}

GXConfiguration::~GXConfiguration()
{
    if (m_pValueDict)
        m_pValueDict->release();
}

bool GXConfiguration::init()
{
    m_pValueDict = new GXDictionary();
    m_pValueDict->setObject(GXString::create("2.1.5"), "gx.version");
    m_pValueDict->setObject(GXBool::create(false), "gx.compiled_with_profiler");
    m_pValueDict->setObject(GXBool::create(true), "gx.compiled_with_gl_state_cache");
    return true;
}

void GXConfiguration::gatherGPUInfo()
{
    // Later calls keep the first results. With the default queries, the first call needs a current
    // GL context.
    if (m_bGPUInfoGathered)
        return;
    GLQueries& q = queries();
    m_pValueDict->setObject(newString(q.getString(kGL_VENDOR)), "gl.vendor");
    m_pValueDict->setObject(newString(q.getString(kGL_RENDERER)), "gl.renderer");
    m_pValueDict->setObject(newString(q.getString(kGL_VERSION)), "gl.version");
    // Only the pointer is kept, so a replacement getString must return text that outlives this
    // object's use of it. It is set before the extension checks below, which search it.
    m_pGlExtensions = q.getString(kGL_EXTENSIONS);
    m_nMaxTextureSize = q.getInteger(kGL_MAX_TEXTURE_SIZE);
    m_pValueDict->setObject(GXInteger::create(m_nMaxTextureSize), "gl.max_texture_size");
    m_nMaxTextureUnits = q.getInteger(kGL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    m_pValueDict->setObject(GXInteger::create(m_nMaxTextureUnits), "gl.max_texture_units");
    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_pValueDict->setObject(GXBool::create(m_bSupportsPVRTC), "gl.supports_PVRTC");
    m_bSupportsNPOT = true;
    m_pValueDict->setObject(GXBool::create(m_bSupportsNPOT), "gl.supports_NPOT");
    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    m_pValueDict->setObject(GXBool::create(m_bSupportsBGRA8888), "gl.supports_BGRA8888");
    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_pValueDict->setObject(GXBool::create(m_bSupportsDiscardFramebuffer), "gl.supports_discard_framebuffer");
    // A partial name, so that it matches whichever vendor prefix is present, such as
    // GL_ARB_vertex_array_object or GL_OES_vertex_array_object.
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
    m_pValueDict->setObject(GXBool::create(m_bSupportsShareableVAO), "gl.supports_vertex_array_object");
    m_bGPUInfoGathered = true;
}

// Plain substring search over the extension list, so part of a name matches too. With no list, as
// before gatherGPUInfo() or when GL returns null, the answer is false.
bool GXConfiguration::checkForGLExtension(const std::string& searchName) const
{
    return m_pGlExtensions && std::strstr(m_pGlExtensions, searchName.c_str()) != nullptr;
}

GXObject* GXConfiguration::getObject(const char* key) const { return key ? m_pValueDict->objectForKey(key) : nullptr; }

void GXConfiguration::setObject(const char* key, GXObject* value)
{
    // A null key or value is ignored, so an entry cannot be removed this way.
    if (key && value)
        m_pValueDict->setObject(value, key);
}

const char* GXConfiguration::getCString(const char* key, const char* defaultValue) const
{
    // dynamic_cast gives null both for a missing entry and for one of another type. Asking for
    // gl.max_texture_size here returns the default, as it is stored as a GXInteger.
    if (auto* s = dynamic_cast<GXString*>(getObject(key)))
        return s->getCString();
    return defaultValue;
}

bool GXConfiguration::getBool(const char* key, bool defaultValue) const
{
    GXObject* o = getObject(key);
    if (auto* b = dynamic_cast<GXBool*>(o))
        return b->getValue();
    // Strings are converted, but numbers are not: an integer entry yields the default.
    if (auto* s = dynamic_cast<GXString*>(o))
        return s->boolValue();
    return defaultValue;
}

// Tries double, then integer, then text converted to a number. Boolean entries yield the default.
double GXConfiguration::getNumber(const char* key, double defaultValue) const
{
    GXObject* o = getObject(key);
    if (auto* d = dynamic_cast<GXDouble*>(o))
        return d->getValue();
    if (auto* i = dynamic_cast<GXInteger*>(o))
        return i->getValue();
    if (auto* s = dynamic_cast<GXString*>(o))
        return s->doubleValue();
    return defaultValue;
}

std::string GXConfiguration::getInfo() const
{
    GXPrettyPrinter visitor(0);
    m_pValueDict->acceptVisitor(visitor);
    return visitor.getResult();
}

// Expects a metadata dictionary whose format is 1 and a data dictionary beside it. If the file or
// one of these is missing or of the wrong type, nothing is merged and the hook is not called.
void GXConfiguration::loadConfigFile(const char* filename)
{
    GXDictionary* dict = GXDictionary::createWithContentsOfFile(filename);
    if (!dict)
        return;
    auto* metadata = dynamic_cast<GXDictionary*>(dict->objectForKey("metadata"));
    if (!metadata)
        return;
    auto* format = dynamic_cast<GXString*>(metadata->objectForKey("format"));
    if (!format || format->intValue() != 1)
        return;
    auto* data = dynamic_cast<GXDictionary*>(dict->objectForKey("data"));
    if (!data)
        return;
    for (GXDictElement* e : data->elements()) {
        // Existing keys win: a file cannot replace gx.version, and of two files setting the same
        // key the first loaded counts.
        if (!m_pValueDict->objectForKey(e->getStrKey()))
            m_pValueDict->setObject(e->getObject(), e->getStrKey());
    }
    // Runs after the merge, so the hook already sees the new entries.
    if (configLoadedHook())
        configLoadedHook()();
}

} // namespace gx
