// Glyph textures hold coverage in alpha only; the run colour tints it.
#ifdef GL_ES
precision lowp float;
#endif
varying vec2 v_texCoord;
varying vec4 v_fragmentColor;
uniform sampler2D GX_Texture0;
uniform vec3 u_textColor;
void main() {
    float coverage = texture2D(GX_Texture0, v_texCoord).a;
    gl_FragColor = vec4(u_textColor, 1.0) * v_fragmentColor * vec4(1.0, 1.0, 1.0, coverage);
}
