#pragma once
// Eleven ready-made quad particle systems (fire, fireworks, sun, galaxy,
// flower, meteor, spiral, explosion, smoke, snow, rain) that differ only in
// their numbers, sharing one built-in soft white spot texture cached under
// "__firePngData". Positions come from the window size at creation. When the
// built-in image cannot be read the presets still work, without a texture.

#include "gx/GXParticleSystemQuad.h"

namespace gx {

// The shared built-in texture, decoded once; null when the image cannot be read.
GXTexture2D* getDefaultParticleTexture();

#define GX_PARTICLE_PRESET(Name)                                                                                       \
    class Name : public GXParticleSystemQuad {                                                                         \
    public:                                                                                                            \
        Name() = default;                                                                                              \
        ~Name() override = default;                                                                                    \
        static Name* create();                                                                                         \
        static Name* createWithTotalParticles(unsigned int numberOfParticles);                                         \
        bool init() override;                                                                                          \
        bool initWithTotalParticles(unsigned int numberOfParticles) override;                                          \
    };

GX_PARTICLE_PRESET(GXParticleFire)
GX_PARTICLE_PRESET(GXParticleFireworks)
GX_PARTICLE_PRESET(GXParticleSun)
GX_PARTICLE_PRESET(GXParticleGalaxy)
GX_PARTICLE_PRESET(GXParticleFlower)
GX_PARTICLE_PRESET(GXParticleMeteor)
GX_PARTICLE_PRESET(GXParticleSpiral)
GX_PARTICLE_PRESET(GXParticleExplosion)
GX_PARTICLE_PRESET(GXParticleSmoke)
GX_PARTICLE_PRESET(GXParticleSnow)
GX_PARTICLE_PRESET(GXParticleRain)

#undef GX_PARTICLE_PRESET

} // namespace gx
