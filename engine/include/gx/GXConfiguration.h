#pragma once
// The engine's table of settings and GPU capabilities.

#include "gx/GXObject.h"

#include <functional>
#include <string>

namespace gx {

class GXDictionary;

class GXConfiguration : public GXObject {
public:
    // How the GPU facts are read; tests replace it, the default asks OpenGL.
    // Queries with a function missing put the default back.
    struct GLQueries {
        std::function<const char*(unsigned int name)> getString;
        std::function<int(unsigned int pname)> getInteger;
    };
    static void setGLQueries(GLQueries queries);

    static GXConfiguration* sharedConfiguration();
    static void purgeConfiguration();
    ~GXConfiguration() override;

    bool init();
    void gatherGPUInfo();
    bool checkForGLExtension(const std::string& searchName) const;

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    int getMaxModelviewStackDepth() const { return m_nMaxModelviewStackDepth; }
    int getMaxTextureUnits() const { return m_nMaxTextureUnits; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_bSupportsShareableVAO; }

    GXObject* getObject(const char* key) const;
    void setObject(const char* key, GXObject* value);
    const char* getCString(const char* key, const char* defaultValue = nullptr) const;
    bool getBool(const char* key, bool defaultValue = false) const;
    double getNumber(const char* key, double defaultValue = 0.0) const;
    std::string getInfo() const;
    void dumpInfo() const {}
    void loadConfigFile(const char* filename);

    // Called after a configuration file was loaded (the director re-reads its defaults).
    static void setConfigLoadedHook(std::function<void()> hook);

private:
    GXConfiguration() = default;
    bool m_bGPUInfoGathered = false;
    int m_nMaxTextureSize = 0;
    int m_nMaxModelviewStackDepth = 0;
    bool m_bSupportsPVRTC = false;
    bool m_bSupportsNPOT = false;
    bool m_bSupportsBGRA8888 = false;
    bool m_bSupportsDiscardFramebuffer = false;
    bool m_bSupportsShareableVAO = false;
    int m_nMaxTextureUnits = 0;
    const char* m_pGlExtensions = nullptr;
    GXDictionary* m_pValueDict = nullptr;
};

} // namespace gx
