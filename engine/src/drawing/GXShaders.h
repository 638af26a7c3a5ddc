/*
 * Holds GLSL vertex and fragment shaders as C strings, joined from adjacent literals and small
 * precision macros. Vertex shaders transform a_position by GX_MVPMatrix and pass colours or
 * texture coordinates on through varyings, from which the fragment shaders compute gl_FragColor. A
 * pair links only when each varying the fragment shader reads has the same name and type in the
 * vertex shader.
 */
#pragma once
// Sources of the built-in shader programs. The uniform header with the
// matrices and time values is prepended when they are compiled.

namespace gx {
namespace shaders {

// Older desktop GLSL rejects precision qualifiers, so lowp appears only under GL_ES. The embedded
// newlines matter, as preprocessor directives must stand on their own lines.
#define GX_LOWP_COLOR "#ifdef GL_ES\nvarying lowp vec4 v_fragmentColor;\n#else\nvarying vec4 v_fragmentColor;\n#endif\n"
#define GX_MEDIUMP_TEX "#ifdef GL_ES\nvarying mediump vec2 v_texCoord;\n#else\nvarying vec2 v_texCoord;\n#endif\n"
// Fragment shaders in OpenGL ES have no default float precision, so this has to come before the
// first float declaration.
#define GX_FRAG_LOWP "#ifdef GL_ES\nprecision lowp float;\n#endif\n"

// Being inline, the pointer is one shared object across all including source files instead of a
// duplicate definition at link time.
inline const char* positionTextureColorVert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n" GX_LOWP_COLOR GX_MEDIUMP_TEX
    "void main() {\n"
    "    gl_Position = GX_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

inline const char* positionTextureColorFrag = GX_FRAG_LOWP
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D GX_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor * texture2D(GX_Texture0, v_texCoord);\n"
    "}\n";

// The test uses the texture's alpha before tinting, and an equal value is discarded too: with
// GX_alpha_value 0, fully transparent texels are dropped.
inline const char* positionTextureColorAlphaTestFrag = GX_FRAG_LOWP
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D GX_Texture0;\n"
    "uniform float GX_alpha_value;\n"
    "void main() {\n"
    "    vec4 texColor = texture2D(GX_Texture0, v_texCoord);\n"
    "    if (texColor.a <= GX_alpha_value) discard;\n"
    "    gl_FragColor = texColor * v_fragmentColor;\n"
    "}\n";

inline const char* positionColorVert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n" GX_LOWP_COLOR
    "void main() {\n"
    "    gl_Position = GX_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "}\n";

inline const char* positionColorFrag = GX_FRAG_LOWP
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor;\n"
    "}\n";

inline const char* positionTextureVert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n" GX_MEDIUMP_TEX
    "void main() {\n"
    "    gl_Position = GX_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

inline const char* positionTextureFrag = GX_FRAG_LOWP
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D GX_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(GX_Texture0, v_texCoord);\n"
    "}\n";

inline const char* positionTextureUColorFrag = GX_FRAG_LOWP
    "uniform vec4 u_color;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D GX_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(GX_Texture0, v_texCoord) * u_color;\n"
    "}\n";

// Only the texture's alpha is read, as coverage for the vertex colour; its rgb is ignored.
inline const char* positionTextureA8ColorFrag = GX_FRAG_LOWP
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D GX_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(GX_Texture0, v_texCoord).a);\n"
    "}\n";

inline const char* positionUColorVert =
    "attribute vec4 a_position;\n"
    "uniform vec4 u_color;\n"
    "uniform float u_pointSize;\n" GX_LOWP_COLOR
    "void main() {\n"
    "    gl_Position = GX_MVPMatrix * a_position;\n"
    "    gl_PointSize = u_pointSize;\n"
    "    v_fragmentColor = u_color;\n"
    "}\n";

inline const char* positionUColorFrag = GX_FRAG_LOWP
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor;\n"
    "}\n";

// Premultiplies the colour: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5). The varying v_texcoord
// differs in case from v_texCoord elsewhere, so this stage pairs with the fragment shader that
// follows.
inline const char* positionLengthTextureColorVert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texcoord;\n"
    "void main() {\n"
    "    v_color = vec4(a_color.rgb * a_color.a, a_color.a);\n"
    "    v_texcoord = a_texCoord;\n"
    "    gl_Position = GX_MVPMatrix * a_position;\n"
    "}\n";

// Cuts out a unit disc: (0.6, 0.8) has length 1, so step(0.0, 0.0) keeps it, while (1, 1) gives 0
// and turns fully transparent.
inline const char* positionLengthTextureColorFrag =
    "varying vec4 v_color;\n"
    "varying vec2 v_texcoord;\n"
    "void main() {\n"
    "    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));\n"
    "}\n";

inline const char* twoColorTintVert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec4 a_color2;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec4 v_light;\n"
    "varying vec4 v_dark;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    v_light = a_color;\n"
    "    v_dark = a_color2;\n"
    "    v_texCoord = a_texCoord;\n"
    "    gl_Position = GX_MVPMatrix * a_position;\n"
    "}\n";

// The value of v_dark.a selects the blend: at 0 the dark part is (1 - rgb) * dark, which fits
// straight alpha; at 1 it is (a - rgb) * dark, which fits premultiplied texels, so a fully
// transparent one adds nothing.
inline const char* twoColorTintFrag = GX_FRAG_LOWP
    "uniform sampler2D GX_Texture0;\n"
    "varying vec4 v_light;\n"
    "varying vec4 v_dark;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    vec4 texColor = texture2D(GX_Texture0, v_texCoord);\n"
    "    float alpha = texColor.a * v_light.a;\n"
    "    gl_FragColor.a = alpha;\n"
    "    gl_FragColor.rgb = ((texColor.a - 1.0) * v_dark.a + 1.0 - texColor.rgb) * v_dark.rgb + texColor.rgb * v_light.rgb;\n"
    "}\n";

// Draws a lit, turning ball on a quad. A v_texCoord of (0.75, 0.5) becomes uv (0.5, 0) with normal
// z 0.866; pixels with r >= 1 return first, which keeps a negative number out of the square root.
// Rotation completes a turn every 20 units of GX_Time.x and can push st.x past 1, so a seamless
// spin needs a texture that repeats horizontally.
inline const char* sphereFrag =
    "#ifdef GL_ES\nprecision highp float;\n#endif\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D GX_Texture0;\n"
    "void main() {\n"
    "    vec3 l = normalize(vec3(-0.5, -0.3, 0.6));\n"
    "    vec4 ambient = vec4(0.02, 0.02, 0.02, 1.0);\n"
    "    vec2 uv = (v_texCoord - 0.5) * 2.0;\n"
    "    float r = length(uv);\n"
    "    if (r >= 1.0) { gl_FragColor = vec4(0.0); return; }\n"
    "    vec3 n = vec3(uv.x, uv.y, sqrt(1.0 - uv.x * uv.x - uv.y * uv.y));\n"
    "    float diffuse = max(0.0, dot(n, l));\n"
    "    float rotation = fract(GX_Time.x * 0.05);\n"
    "    vec2 st = vec2(0.5 + atan(n.x, n.z) / 6.28318530718 + rotation, 0.5 + asin(n.y) / 3.14159265359);\n"
    "    vec4 texel = texture2D(GX_Texture0, st, 0.0);\n"
    "    gl_FragColor = vec4(diffuse * texel.rgb, 1.0) * v_fragmentColor + ambient;\n"
    "}\n";

#undef GX_LOWP_COLOR
#undef GX_MEDIUMP_TEX
#undef GX_FRAG_LOWP

} // namespace shaders
} // namespace gx
