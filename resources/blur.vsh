// One pass of the smart layer's separable Gaussian blur.
attribute vec4 a_position;
attribute vec2 a_texCoord;
#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
void main() {
    gl_Position = GX_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
