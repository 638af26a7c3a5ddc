/*
 * Wraps GLSL programs, hands out the built-in ones by key, and shadows part of the GL state so
 * that repeated settings cost no GL call. A program is made in a fixed order: compile and attach,
 * bind attributes, link, look up uniforms; after that use() must come before any uniform is set.
 * The shader cache follows this order when a built-in key is first requested and keeps the result.
 * The shadowed state is right only while changes go through the gxGL functions, and it has to be
 * invalidated when the GL context is replaced. Without a context, program objects can still exist,
 * with program name 0.
 */
#include "gx/GXGLProgram.h"
#include "gx/GXDictionary.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXString.h"
#include "gx/kazmath.h"

#include "drawing/GXShaders.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gx {

// The cache compares the text of these keys, not their addresses, so an equal string built
// elsewhere finds the same program.
const char* const kGXShader_PositionTextureColor = "ShaderPositionTextureColor";
const char* const kGXShader_PositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
const char* const kGXShader_PositionColor = "ShaderPositionColor";
const char* const kGXShader_PositionTexture = "ShaderPositionTexture";
const char* const kGXShader_PositionTexture_uColor = "ShaderPositionTexture_uColor";
const char* const kGXShader_PositionTextureA8Color = "ShaderPositionTextureA8Color";
const char* const kGXShader_Position_uColor = "ShaderPosition_uColor";
const char* const kGXShader_PositionLengthTexureColor = "ShaderPositionLengthTextureColor";
const char* const kGXShader_TwoColorTint = "ShaderTwoColorTint";
const char* const kGXShader_Sphere = "ShaderSphere";

namespace {
// Indexed by the kGXUniform constants: updateUniforms() stores the location of entry i in
// m_uUniforms[i], so the order here must match theirs.
const char* kUniformNames[kGXUniform_MAX] = {"GX_PMatrix",  "GX_MVMatrix", "GX_MVPMatrix", "GX_Time",
                                             "GX_SinTime", "GX_CosTime",  "GX_Random01",  "GX_Texture0"};
// compileShader() puts this in front of every source, so shaders can use these uniforms without
// declaring them. The sampler GX_Texture0 is not among them; a shader that samples it declares it
// itself.
const char* kHeader =
    "uniform mat4 GX_PMatrix;\nuniform mat4 GX_MVMatrix;\nuniform mat4 GX_MVPMatrix;\nuniform vec4 GX_Time;\n"
    "uniform vec4 GX_SinTime;\nuniform vec4 GX_CosTime;\nuniform vec4 GX_Random01;\n//GX INCLUDES END\n\n";

// GL state cache.
constexpr int kMaxTextureUnits = 16;
// In the shadow values -1 means unknown. It is kept apart from 0, which is a real setting: no
// program or no texture. That is why signed longs hold unsigned GL names.
long s_uCurrentProgram = -1;
long s_uCurrentBoundTexture[kMaxTextureUnits] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
long s_eBlendingSource = -1;
long s_eBlendingDest = -1;
// One flag per attribute index; gxGLEnableVertexAttribs() manages these four indices and no
// others.
bool s_attribEnabled[4] = {false, false, false, false};
int s_eGLServerState = 0;

GXShaderCache* s_pSharedShaderCache = nullptr;

// Shader entry points exist only once GLEW has loaded them for a context;
// without one (headless tests, a failed window) programs stay empty.
bool glReady() { return glCreateProgram != nullptr; }

std::string infoLog(unsigned int object, bool program) {
    if (!glCreateProgram) return std::string();
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) return std::string();
    // The length reported by GL includes the terminating null, which the resize below cuts off
    // again.
    std::string text(static_cast<std::size_t>(length), '\0');
    if (program) glGetProgramInfoLog(object, length, nullptr, &text[0]);
    else glGetShaderInfoLog(object, length, nullptr, &text[0]);
    text.resize(std::strlen(text.c_str()));
    return text;
}
} // namespace

GXGLProgram::GXGLProgram() {
    // -1 is GL's own value for a missing uniform, so built-in uniforms are skipped until
    // updateUniforms() has run.
    for (int& u : m_uUniforms) u = -1;
}

GXGLProgram::~GXGLProgram() {
    // Goes through the state cache so that the deleted name is not remembered as the current
    // program.
    if (m_uProgram && glReady()) gxGLDeleteProgram(m_uProgram);
}

// Compiles the common header and the source as one shader. A null source returns false before
// *shader is written; after a failed compile *shader still holds the shader object, and the caller
// attaches it.
bool GXGLProgram::compileShader(unsigned int* shader, unsigned int type, const char* source) {
    if (!source) return false;
    const GLchar* sources[] = {kHeader, source};
    *shader = glCreateShader(type);
    glShaderSource(*shader, 2, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (!status) {
        // Keep going with the failed program; the log says what went wrong.
        log(LogSeverity::error, "", std::string("GXGLProgram: shader failed to compile: ") + infoLog(*shader, false) +
                                        "\n" + source);
    }
    return status == GL_TRUE;
}

// Creates the program and attaches the stages that were given; a null source leaves its stage out.
// The result says whether a program was created, while compile errors show up in m_bCompiled and
// the log.
bool GXGLProgram::initWithVertexShaderByteArray(const char* vShaderByteArray, const char* fShaderByteArray) {
    if (!glReady()) {
        log(LogSeverity::error, "", "GXGLProgram: no OpenGL context, the program stays empty");
        m_bCompiled = false;
        return false;
    }
    m_uProgram = glCreateProgram();
    m_uVertShader = m_uFragShader = 0;
    m_bCompiled = true;
    if (vShaderByteArray) {
        m_bCompiled = compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray) && m_bCompiled;
        glAttachShader(m_uProgram, m_uVertShader);
    }
    if (fShaderByteArray) {
        // compileShader() stands first in the condition so that it runs even when the vertex stage
        // has failed; the other way round, && would skip it and the fragment errors would not be
        // logged.
        m_bCompiled = compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray) && m_bCompiled;
        glAttachShader(m_uProgram, m_uFragShader);
    }
    // Uniform locations belong to one program, so values remembered for an earlier one mean
    // nothing here.
    m_uniformCache.clear();
    return true;
}

bool GXGLProgram::initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename) {
    GXFileUtils* fu = GXFileUtils::sharedFileUtils();
    GXString* v = GXString::createWithContentsOfFile(fu->fullPathForFilename(vShaderFilename).c_str());
    GXString* f = GXString::createWithContentsOfFile(fu->fullPathForFilename(fShaderFilename).c_str());
    // If no string was created for a file, null is passed on and that stage is left out.
    return initWithVertexShaderByteArray(v ? v->getCString() : nullptr, f ? f->getCString() : nullptr);
}

bool GXGLProgram::initWithVertexShaderPrecompiled(const void*, int, const void*, int) {
    if (!glReady()) return false;
    m_uProgram = glCreateProgram();
    m_uVertShader = m_uFragShader = 0;
    m_uniformCache.clear();
    return true;
}

// Must be called before link(): GL applies attribute bindings at the next link, not to a program
// already linked.
void GXGLProgram::addAttribute(const char* attributeName, unsigned int index) {
    if (!m_uProgram || !glReady()) return;
    glBindAttribLocation(m_uProgram, index, attributeName);
}

// Returns true once a link has been attempted; whether it succeeded goes to the log.
bool GXGLProgram::link() {
    if (!m_uProgram || !glReady()) return false;
    glLinkProgram(m_uProgram);
    // Deleting an attached shader only marks it, and GL keeps it as long as the program needs it.
    // With the names set to 0, the shader log methods return empty strings from here on.
    if (m_uVertShader) glDeleteShader(m_uVertShader);
    if (m_uFragShader) glDeleteShader(m_uFragShader);
    m_uVertShader = m_uFragShader = 0;
    GLint status = 0;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (!status) log(LogSeverity::error, "", "GXGLProgram: link failed: " + infoLog(m_uProgram, true));
    return true;
}

void GXGLProgram::use() { gxGLUseProgram(m_uProgram); }

// Call after link(), since locations do not exist earlier. Uniforms that the program lacks or does
// not use get -1, which the setters ignore.
void GXGLProgram::updateUniforms() {
    if (!m_uProgram || !glReady()) return;
    for (int i = 0; i < kGXUniform_MAX; ++i) m_uUniforms[i] = glGetUniformLocation(m_uProgram, kUniformNames[i]);
    // Lets setUniformsForBuiltins() skip the time calculation for programs that read none of the
    // three.
    m_bUsesTime = m_uUniforms[kGXUniformTime] != -1 || m_uUniforms[kGXUniformSinTime] != -1 ||
                  m_uUniforms[kGXUniformCosTime] != -1;
    // The sampler is set to texture unit 0. glUniform writes to the current program, so this one
    // has to be in use first and stays in use afterwards.
    use();
    setUniformLocationWith1i(m_uUniforms[kGXUniformSampler], 0);
}

int GXGLProgram::getUniformLocationForName(const char* name) const {
    return name && m_uProgram && glReady() ? glGetUniformLocation(m_uProgram, name) : -1;
}

// Tells a setter whether it has to call GL. The last bytes sent to each location are kept: setting
// 1.0 twice returns true, then false. The value is recorded before GL is called, so the program
// must already be in use; otherwise the value would go to another program and later repeats would
// be skipped here.
bool GXGLProgram::updateUniformLocation(int location, const void* data, unsigned int bytes) {
    if (location < 0 || !glReady()) return false;
    auto it = m_uniformCache.find(location);
    const auto* p = static_cast<const unsigned char*>(data);
    if (it == m_uniformCache.end()) {
        m_uniformCache.emplace(location, std::vector<unsigned char>(p, p + bytes));
        return true;
    }
    // The size is compared first, because memcmp over arrays of different lengths would read past
    // the shorter one.
    if (it->second.size() == bytes && std::memcmp(it->second.data(), p, bytes) == 0) return false;
    it->second.assign(p, p + bytes);
    return true;
}

void GXGLProgram::setUniformLocationWith1i(int location, int i1) {
    if (updateUniformLocation(location, &i1, sizeof i1)) glUniform1i(location, i1);
}
void GXGLProgram::setUniformLocationWith2i(int location, int i1, int i2) {
    int v[2] = {i1, i2};
    if (updateUniformLocation(location, v, sizeof v)) glUniform2i(location, i1, i2);
}
void GXGLProgram::setUniformLocationWith3i(int location, int i1, int i2, int i3) {
    int v[3] = {i1, i2, i3};
    if (updateUniformLocation(location, v, sizeof v)) glUniform3i(location, i1, i2, i3);
}
void GXGLProgram::setUniformLocationWith4i(int location, int i1, int i2, int i3, int i4) {
    int v[4] = {i1, i2, i3, i4};
    if (updateUniformLocation(location, v, sizeof v)) glUniform4i(location, i1, i2, i3, i4);
}
// In the array setters n counts vectors, not numbers: three 2-component vectors compare and store
// 6 ints. The array must hold that many.
void GXGLProgram::setUniformLocationWith2iv(int location, int* ints, unsigned int n) {
    if (updateUniformLocation(location, ints, sizeof(int) * 2 * n)) glUniform2iv(location, static_cast<GLsizei>(n), ints);
}
void GXGLProgram::setUniformLocationWith3iv(int location, int* ints, unsigned int n) {
    if (updateUniformLocation(location, ints, sizeof(int) * 3 * n)) glUniform3iv(location, static_cast<GLsizei>(n), ints);
}
void GXGLProgram::setUniformLocationWith4iv(int location, int* ints, unsigned int n) {
    if (updateUniformLocation(location, ints, sizeof(int) * 4 * n)) glUniform4iv(location, static_cast<GLsizei>(n), ints);
}
void GXGLProgram::setUniformLocationWith1f(int location, float f1) {
    if (updateUniformLocation(location, &f1, sizeof f1)) glUniform1f(location, f1);
}
void GXGLProgram::setUniformLocationWith2f(int location, float f1, float f2) {
    float v[2] = {f1, f2};
    if (updateUniformLocation(location, v, sizeof v)) glUniform2f(location, f1, f2);
}
void GXGLProgram::setUniformLocationWith3f(int location, float f1, float f2, float f3) {
    float v[3] = {f1, f2, f3};
    if (updateUniformLocation(location, v, sizeof v)) glUniform3f(location, f1, f2, f3);
}
void GXGLProgram::setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4) {
    float v[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, v, sizeof v)) glUniform4f(location, f1, f2, f3, f4);
}
void GXGLProgram::setUniformLocationWith2fv(int location, float* f, unsigned int n) {
    if (updateUniformLocation(location, f, sizeof(float) * 2 * n)) glUniform2fv(location, static_cast<GLsizei>(n), f);
}
void GXGLProgram::setUniformLocationWith3fv(int location, float* f, unsigned int n) {
    if (updateUniformLocation(location, f, sizeof(float) * 3 * n)) glUniform3fv(location, static_cast<GLsizei>(n), f);
}
void GXGLProgram::setUniformLocationWith4fv(int location, float* f, unsigned int n) {
    if (updateUniformLocation(location, f, sizeof(float) * 4 * n)) glUniform4fv(location, static_cast<GLsizei>(n), f);
}
// Each matrix is 16 floats in column-major order, as GL_FALSE asks GL not to transpose.
void GXGLProgram::setUniformLocationWithMatrix4fv(int location, float* m, unsigned int n) {
    if (updateUniformLocation(location, m, sizeof(float) * 16 * n))
        glUniformMatrix4fv(location, static_cast<GLsizei>(n), GL_FALSE, m);
}

// Picks the setter by the number of values; an empty vector or one with more than four values sets
// nothing.
void GXGLProgram::setUniformLocationWithNf(int location, const std::vector<float>& f) {
    switch (f.size()) {
        case 1: setUniformLocationWith1f(location, f[0]); break;
        case 2: setUniformLocationWith2f(location, f[0], f[1]); break;
        case 3: setUniformLocationWith3f(location, f[0], f[1], f[2]); break;
        case 4: setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]); break;
        default: break;
    }
}

// Sends the current matrices and, where the program uses them, time and random values. Call it
// after use() and once the matrix stacks hold the transform for this draw, since they are read at
// this moment.
void GXGLProgram::setUniformsForBuiltins() {
    kmMat4 P, MV, MVP;
    kmGLGetMatrix(KM_GL_PROJECTION, &P);
    kmGLGetMatrix(KM_GL_MODELVIEW, &MV);
    // The product is P * MV, so a vertex is first moved by model-view and then projected.
    kmMat4Multiply(&MVP, &P, &MV);
    setUniformLocationWithMatrix4fv(m_uUniforms[kGXUniformPMatrix], P.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kGXUniformMVMatrix], MV.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kGXUniformMVPMatrix], MVP.mat, 1);
    if (m_bUsesTime && GXDirector::hasSharedInstance()) {
        GXDirector* d = GXDirector::sharedDirector();
        // Time is counted in frames, not read from a clock: 120 frames at an interval of 1/60 give
        // t = 2, and GX_Time receives 0.2, 2, 4 and 8.
        float t = static_cast<float>(d->getTotalFrames() * d->getAnimationInterval());
        setUniformLocationWith4f(m_uUniforms[kGXUniformTime], t / 10.0f, t, t * 2, t * 4);
        setUniformLocationWith4f(m_uUniforms[kGXUniformSinTime], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformLocationWith4f(m_uUniforms[kGXUniformCosTime], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }
    // Checked here, although the setter would ignore -1 anyway, so that programs without this
    // uniform do not advance the rand() sequence. Masking to 15 bits and dividing by 32767 gives
    // values from 0 to 1 inclusive.
    if (m_uUniforms[kGXUniformRandom01] != -1)
        setUniformLocationWith4f(m_uUniforms[kGXUniformRandom01], (std::rand() & 0x7FFF) / 32767.0f,
                                 (std::rand() & 0x7FFF) / 32767.0f, (std::rand() & 0x7FFF) / 32767.0f,
                                 (std::rand() & 0x7FFF) / 32767.0f);
}

// Useful between compiling and linking only, because link() clears the shader names.
std::string GXGLProgram::vertexShaderLog() { return m_uVertShader ? infoLog(m_uVertShader, false) : std::string(); }
std::string GXGLProgram::fragmentShaderLog() { return m_uFragShader ? infoLog(m_uFragShader, false) : std::string(); }
std::string GXGLProgram::programLog() { return m_uProgram ? infoLog(m_uProgram, true) : std::string(); }

// Forgets the GL names without deleting them. Meant for names that died with their context;
// deleting them in a new context could hit objects that now carry the same numbers.
void GXGLProgram::reset() {
    m_uProgram = m_uVertShader = m_uFragShader = 0;
    for (int& u : m_uUniforms) u = 0;
    m_uniformCache.clear();
}

std::string GXGLProgram::description() const {
    return format("<GXGLProgram = %08zX | Program = %X, VertexShader = %X, FragmentShader = %X>",
                  reinterpret_cast<std::size_t>(this), m_uProgram, m_uVertShader, m_uFragShader);
}

// --- shader cache ---

GXShaderCache::GXShaderCache() : m_pPrograms(new GXDictionary()) {}
GXShaderCache::~GXShaderCache() { m_pPrograms->release(); }

// Creates the cache on first use; hasSharedShaderCache() asks without creating it.
GXShaderCache* GXShaderCache::sharedShaderCache() {
    if (!s_pSharedShaderCache) s_pSharedShaderCache = new GXShaderCache();
    return s_pSharedShaderCache;
}

bool GXShaderCache::hasSharedShaderCache() { return s_pSharedShaderCache != nullptr; }

// Programs that others have retained outlive the cache. The next sharedShaderCache() call starts a
// new, empty one, which builds new program objects.
void GXShaderCache::purgeSharedShaderCache() {
    if (s_pSharedShaderCache) s_pSharedShaderCache->release();
    s_pSharedShaderCache = nullptr;
}

namespace {
// The position in this table is the type number used by loadDefaultShader(): entry 6 is the
// uniform-colour key and case 6 builds that program. Both have to be changed together, along with
// the loops that count to 10.
const char* const kKeys[] = {kGXShader_PositionTextureColor,   kGXShader_PositionTextureColorAlphaTest,
                             kGXShader_PositionColor,          kGXShader_PositionTexture,
                             kGXShader_PositionTexture_uColor, kGXShader_PositionTextureA8Color,
                             kGXShader_Position_uColor,        kGXShader_PositionLengthTexureColor,
                             kGXShader_TwoColorTint,           kGXShader_Sphere};
} // namespace

GXGLProgram* GXShaderCache::buildDefault(int type) {
    // Building uses the new program: a draw may be asking, so the one in use is put back.
    const long inUse = s_uCurrentProgram;
    auto* p = new GXGLProgram();
    loadDefaultShader(p, type);
    // A negative value means that the current program was unknown, so there is nothing to put
    // back.
    if (inUse >= 0) gxGLUseProgram(static_cast<unsigned int>(inUse));
    m_pPrograms->setObject(p, kKeys[type]);
    // Gives up the reference from new. The dictionary's entry then keeps the program alive, so a
    // caller that holds on to the returned pointer should retain it.
    p->release();
    return p;
}

// Builds all of them at once and stores new objects under the built-in keys, in place of any
// already there.
void GXShaderCache::loadDefaultShaders() {
    for (int type = 0; type < 10; ++type) buildDefault(type);
}

// Refills the existing objects instead of replacing them, so pointers held elsewhere stay good.
// The state cache must be invalidated first: a new context may give out a program name equal to
// the remembered one, and gxGLUseProgram() would then skip the switch.
void GXShaderCache::reloadDefaultShaders() {
    for (int type = 0; type < 10; ++type) {
        GXGLProgram* p = programForKey(kKeys[type]);
        if (!p) continue;
        p->reset();
        loadDefaultShader(p, type);
    }
}

// Each case compiles its sources and ties attribute names to the fixed indices that drawing code
// uses for its vertex pointers. Linking comes after the switch because the bindings only take
// effect there.
void GXShaderCache::loadDefaultShader(GXGLProgram* p, int type) {
    using namespace shaders;
    switch (type) {
        case 0:
            p->initWithVertexShaderByteArray(positionTextureColorVert, positionTextureColorFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_color", kGXVertexAttrib_Color);
            p->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
            break;
        // Same vertex stage and attributes as case 0; only the fragment stage differs.
        case 1:
            p->initWithVertexShaderByteArray(positionTextureColorVert, positionTextureColorAlphaTestFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_color", kGXVertexAttrib_Color);
            p->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
            break;
        case 2:
            p->initWithVertexShaderByteArray(positionColorVert, positionColorFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_color", kGXVertexAttrib_Color);
            break;
        case 3:
            p->initWithVertexShaderByteArray(positionTextureVert, positionTextureFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
            break;
        case 4:
            p->initWithVertexShaderByteArray(positionTextureVert, positionTextureUColorFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
            break;
        case 5:
            p->initWithVertexShaderByteArray(positionTextureColorVert, positionTextureA8ColorFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_color", kGXVertexAttrib_Color);
            p->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
            break;
        // The position attribute is named aVertex here, unlike the a_position of the other cases,
        // and the binding must match the shader's spelling.
        case 6:
            p->initWithVertexShaderByteArray(positionUColorVert, positionUColorFrag);
            p->addAttribute("aVertex", kGXVertexAttrib_Position);
            break;
        case 7:
            p->initWithVertexShaderByteArray(positionLengthTextureColorVert, positionLengthTextureColorFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
            p->addAttribute("a_color", kGXVertexAttrib_Color);
            break;
        case 8:
            p->initWithVertexShaderByteArray(twoColorTintVert, twoColorTintFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_color", kGXVertexAttrib_Color);
            p->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
            // The one case that binds a fourth attribute, for the second colour.
            p->addAttribute("a_color2", kGXVertexAttrib_Color2);
            break;
        case 9:
            p->initWithVertexShaderByteArray(positionTextureColorVert, sphereFrag);
            p->addAttribute("a_position", kGXVertexAttrib_Position);
            p->addAttribute("a_color", kGXVertexAttrib_Color);
            p->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
            break;
        default:
            return;
    }
    if (!p->getProgram()) return;  // no GL context: nothing to link
    p->link();
    // Needs the linked program, as it looks up uniform locations. It also leaves this program in
    // use, which buildDefault() undoes.
    p->updateUniforms();
}

// A program stored under a built-in key takes its place, because programForKey() looks in the
// dictionary before it builds anything.
void GXShaderCache::addProgram(GXGLProgram* program, const char* key) {
    if (program && key) m_pPrograms->setObject(program, key);
}

// A built-in program is compiled when first asked for: a screen draws with
// few of them, and each costs a compile and a link.
GXGLProgram* GXShaderCache::programForKey(const char* key) {
    if (!key) return nullptr;
    // Without GL an entry may still be found or built, so a non-null result does not mean that the
    // program can draw.
    if (auto* found = static_cast<GXGLProgram*>(m_pPrograms->objectForKey(key))) return found;
    for (int type = 0; type < 10; ++type) {
        if (std::strcmp(kKeys[type], key) == 0) return buildDefault(type);
    }
    return nullptr;
}

// Removing a built-in key is not final: the next request for it compiles the program again.
void GXShaderCache::removeProgram(const char* key) {
    if (key) m_pPrograms->removeObjectForKey(key);
}

std::string GXShaderCache::keyForProgram(GXGLProgram* program) { return m_pPrograms->keyForObject(program); }

// --- GL state cache ---

void gxGLInvalidateStateCache() {
    kmGLFreeAll();
    // Nothing is changed in GL itself. Forgetting the values makes the next program, texture and
    // blend calls go through even if they ask for the same setting as before.
    s_uCurrentProgram = -1;
    for (long& t : s_uCurrentBoundTexture) t = -1;
    s_eBlendingSource = s_eBlendingDest = -1;
    // False here is the actual state of a new context, where all attribute arrays start disabled,
    // and not a mark for unknown.
    for (bool& b : s_attribEnabled) b = false;
    s_eGLServerState = 0;
}

void gxGLUseProgram(unsigned int program) {
    if (!glReady()) return;
    if (static_cast<long>(program) != s_uCurrentProgram) {
        s_uCurrentProgram = program;
        glUseProgram(program);
    }
}

void gxGLDeleteProgram(unsigned int program) {
    if (!glReady()) return;
    // GL may hand out the deleted name again. If it were still remembered as current,
    // gxGLUseProgram() would skip binding the new program.
    if (static_cast<long>(program) == s_uCurrentProgram) s_uCurrentProgram = -1;
    glDeleteProgram(program);
}

static bool s_blendingIntoTexture = false;

// Applies the factors to GL without touching the shadow values, which lets callers reapply a pair
// that is already cached.
static void setBlending(unsigned int sfactor, unsigned int dfactor) {
    // Source times one plus destination times zero just overwrites, so blending can be switched
    // off.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        if (s_blendingIntoTexture)
            glBlendFuncSeparate(sfactor, dfactor, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(sfactor, dfactor);
    }
}

// The mode changes what the cached factors mean, so they are applied again at once;
// gxGLBlendFunc() would see an unchanged pair and do nothing. If no pair is known yet, the next
// gxGLBlendFunc() call uses the new mode.
void gxGLSetBlendingIntoTexture(bool on) {
    if (on == s_blendingIntoTexture) return;
    s_blendingIntoTexture = on;
    if (glReady() && s_eBlendingSource >= 0 && s_eBlendingDest >= 0)
        setBlending(static_cast<unsigned int>(s_eBlendingSource), static_cast<unsigned int>(s_eBlendingDest));
}

void gxGLBlendFunc(unsigned int sfactor, unsigned int dfactor) {
    if (static_cast<long>(sfactor) != s_eBlendingSource || static_cast<long>(dfactor) != s_eBlendingDest) {
        s_eBlendingSource = sfactor;
        s_eBlendingDest = dfactor;
        setBlending(sfactor, dfactor);
    }
}

// Restores blending after code that has changed it directly in GL. Expects a pair set earlier
// through gxGLBlendFunc(), since the unknown mark -1 is no blend factor.
void gxGLBlendResetToCache() {
    if (!glReady()) return;
    glBlendEquation(GL_FUNC_ADD);
    setBlending(static_cast<unsigned int>(s_eBlendingSource), static_cast<unsigned int>(s_eBlendingDest));
}

void gxSetProjectionMatrixDirty() {}

// The flags are the complete set wanted, not an addition: bit i stands for attribute i, and those
// without a bit are switched off. Flags of 5 enable 0 and 2 and disable 1 and 3. A leftover
// enabled array could make GL read through an old pointer.
void gxGLEnableVertexAttribs(unsigned int flags) {
    if (!glReady()) return;
    for (unsigned int i = 0; i < 4; ++i) {
        bool enabled = (flags & (1u << i)) != 0;
        if (enabled != s_attribEnabled[i]) {
            if (enabled) glEnableVertexAttribArray(i);
            else glDisableVertexAttribArray(i);
            s_attribEnabled[i] = enabled;
        }
    }
}

void gxGLBindTexture2D(unsigned int textureId) { gxGLBindTexture2DN(0, textureId); }

// If the texture is already bound to the unit, glActiveTexture is skipped as well, so callers
// cannot rely on this to make the unit active.
void gxGLBindTexture2DN(unsigned int unit, unsigned int textureId) {
    if (unit >= kMaxTextureUnits || !glReady()) return;
    if (s_uCurrentBoundTexture[unit] != static_cast<long>(textureId)) {
        s_uCurrentBoundTexture[unit] = textureId;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textureId);
    }
}

void gxGLDeleteTexture(unsigned int textureId) { gxGLDeleteTextureN(0, textureId); }

// Pass the unit on which the texture was bound, as only that entry is forgotten. GL unbinds a
// deleted texture and may reuse its name; a remembered entry would make the next bind of that name
// look redundant.
void gxGLDeleteTextureN(unsigned int unit, unsigned int textureId) {
    if (unit < kMaxTextureUnits && s_uCurrentBoundTexture[unit] == static_cast<long>(textureId))
        s_uCurrentBoundTexture[unit] = -1;
    glDeleteTextures(1, &textureId);
}

void gxGLBindVAO(unsigned int) {}
void gxGLEnable(int) {}

} // namespace gx
