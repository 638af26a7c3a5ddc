// One pass of the smart layer's separable Gaussian blur: u_direction is one
// texel along the pass's axis; the loop bound is a constant (32 samples each
// side at most) so drivers unroll it, and u_max_pixel_delta stops it early.
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform sampler2D GX_Texture0;
uniform vec2 u_direction;
uniform int u_max_pixel_delta;
uniform float u_pd_inv_2x_sigma2;
uniform float u_pd_norm;
void main() {
    vec4 sum = texture2D(GX_Texture0, v_texCoord) * u_pd_norm;
    for (int i = 1; i <= 32; ++i) {
        if (i > u_max_pixel_delta)
            break;
        float d = float(i);
        float w = exp(-d * d * u_pd_inv_2x_sigma2) * u_pd_norm;
        sum += texture2D(GX_Texture0, v_texCoord + u_direction * d) * w;
        sum += texture2D(GX_Texture0, v_texCoord - u_direction * d) * w;
    }
    gl_FragColor = sum;
}
