#pragma once
// Shader programs with a uniform value cache, the built-in program cache and
// the GL state cache. All of it needs a current GL context (main thread).

#include "gx/GXObject.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class GXDictionary;

enum {
    kGXVertexAttrib_Position = 0,
    kGXVertexAttrib_Color = 1,
    kGXVertexAttrib_TexCoords = 2,
    kGXVertexAttrib_Color2 = 3,
};

enum {
    kGXVertexAttribFlag_None = 0,
    kGXVertexAttribFlag_Position = 1 << 0,
    kGXVertexAttribFlag_Color = 1 << 1,
    kGXVertexAttribFlag_TexCoords = 1 << 2,
    kGXVertexAttribFlag_Color2 = 1 << 3,
    kGXVertexAttribFlag_PosColorTex =
        kGXVertexAttribFlag_Position | kGXVertexAttribFlag_Color | kGXVertexAttribFlag_TexCoords,
};

enum {
    kGXUniformPMatrix,
    kGXUniformMVMatrix,
    kGXUniformMVPMatrix,
    kGXUniformTime,
    kGXUniformSinTime,
    kGXUniformCosTime,
    kGXUniformRandom01,
    kGXUniformSampler,
    kGXUniform_MAX,
};

extern const char* const kGXShader_PositionTextureColor;
extern const char* const kGXShader_PositionTextureColorAlphaTest;
extern const char* const kGXShader_PositionColor;
extern const char* const kGXShader_PositionTexture;
extern const char* const kGXShader_PositionTexture_uColor;
extern const char* const kGXShader_PositionTextureA8Color;
extern const char* const kGXShader_Position_uColor;
extern const char* const kGXShader_PositionLengthTexureColor;
extern const char* const kGXShader_TwoColorTint;
extern const char* const kGXShader_Sphere;

class GXGLProgram : public GXObject {
public:
    GXGLProgram();
    ~GXGLProgram() override;

    bool initWithVertexShaderByteArray(const char* vShaderByteArray, const char* fShaderByteArray);
    bool initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename);
    bool initWithVertexShaderPrecompiled(const void*, int, const void*, int);
    void addAttribute(const char* attributeName, unsigned int index);
    bool link();
    void use();
    void updateUniforms();
    int getUniformLocationForName(const char* name) const;
    int getUniformLocation(int builtin) const { return m_uUniforms[builtin]; }

    void setUniformLocationWith1i(int location, int i1);
    void setUniformLocationWith2i(int location, int i1, int i2);
    void setUniformLocationWith3i(int location, int i1, int i2, int i3);
    void setUniformLocationWith4i(int location, int i1, int i2, int i3, int i4);
    void setUniformLocationWith2iv(int location, int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(int location, int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(int location, int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(int location, float f1);
    void setUniformLocationWith2f(int location, float f1, float f2);
    void setUniformLocationWith3f(int location, float f1, float f2, float f3);
    void setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4);
    void setUniformLocationWith2fv(int location, float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(int location, float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(int location, float* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(int location, float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithNf(int location, const std::vector<float>& floats);
    void setUniformsForBuiltins();

    std::string vertexShaderLog();
    std::string fragmentShaderLog();
    std::string programLog();
    void reset();
    std::string description() const;

    unsigned int getProgram() const { return m_uProgram; }
    bool usesTime() const { return m_bUsesTime; }
    // True when the value differs from what the location last received (and stores it).
    bool updateUniformLocation(int location, const void* data, unsigned int bytes);
    bool lastCompileSucceeded() const { return m_bCompiled; }

private:
    bool compileShader(unsigned int* shader, unsigned int type, const char* source);
    unsigned int m_uProgram = 0;
    unsigned int m_uVertShader = 0;
    unsigned int m_uFragShader = 0;
    int m_uUniforms[kGXUniform_MAX];
    std::unordered_map<int, std::vector<unsigned char>> m_uniformCache;
    bool m_bUsesTime = false;
    bool m_bCompiled = true;
};

// The built-in programs by key: each is compiled the first time
// programForKey asks for it (loadDefaultShaders compiles them all at once).
class GXShaderCache : public GXObject {
public:
    static GXShaderCache* sharedShaderCache();
    static void purgeSharedShaderCache();
    static bool hasSharedShaderCache();
    ~GXShaderCache() override;

    void loadDefaultShaders();
    void reloadDefaultShaders();
    void loadDefaultShader(GXGLProgram* program, int type);
    void addProgram(GXGLProgram* program, const char* key);
    GXGLProgram* programForKey(const char* key);
    void removeProgram(const char* key);
    std::string keyForProgram(GXGLProgram* program);

private:
    GXShaderCache();
    // Compiles built-in program `type` into the cache, leaving the program in use as it was.
    GXGLProgram* buildDefault(int type);
    GXDictionary* m_pPrograms;
};

// GL state cache.
void gxGLInvalidateStateCache();
void gxGLUseProgram(unsigned int program);
void gxGLDeleteProgram(unsigned int program);
void gxGLBlendFunc(unsigned int sfactor, unsigned int dfactor);
void gxGLBlendResetToCache();
// While on, blending accumulates coverage in the target's alpha as well
// (premultiplied "over"), so a picture drawn into a transparent texture and
// then drawn with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) shows what drawing the
// same nodes directly shows. For pictures cached from a subtree.
void gxGLSetBlendingIntoTexture(bool on);
void gxSetProjectionMatrixDirty();
void gxGLEnableVertexAttribs(unsigned int flags);
void gxGLBindTexture2D(unsigned int textureId);
void gxGLBindTexture2DN(unsigned int textureUnit, unsigned int textureId);
void gxGLDeleteTexture(unsigned int textureId);
void gxGLDeleteTextureN(unsigned int textureUnit, unsigned int textureId);
void gxGLBindVAO(unsigned int vaoId);
void gxGLEnable(int flags);

} // namespace gx
