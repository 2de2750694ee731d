#include "platform/render/gl/shader_sources.h"

namespace engine::render::gl {
namespace {

// A software renderer (Mesa's llvmpipe) generates a triangle set-up routine for each new set of
// fragment-stage inputs as the linker leaves them: how many components are interpolated and how
// many flat, at what precision, whether gl_FragCoord is read, and whether the stage branches. Each
// costs about 4 ms at every launch, whatever the shader cache holds, in the first frame that draws
// the scene. So the menu's eight programs share four sets: the lit solids and the ball; the UI and
// the particles (10 components and 8 flat); the tunnel and unlit surfaces (11 at high precision
// with gl_FragCoord, no branches); the sky and its stars. A stage with fewer inputs of its own reads
// padding inputs scaled by uPad, a uniform never set (so 0), which leaves its colour as it was.
// Every interpolated component costs each pixel, so only small surfaces are padded (the particles
// by three, unlit surfaces by two, which their high precision more than pays back); flat ones cost
// next to nothing. The padding is written from values the vertex stage works out: the linker drops
// an input whose value it knows or that repeats another's (a product of the same two values in the
// other order included).

// Shared by every scene shader: the per-frame block (one uniform buffer, bound once per frame),
// the tunnel's bend, and distance fog.
#define KR_FRAME_BLOCK                                                                   \
  "layout(std140) uniform Frame {\n"                                                    \
  "  mat4 uViewProj;\n"                                                                 \
  "  mat4 uView;\n"                                                                     \
  "  vec4 uCameraPos;\n"     /* xyz; w: time in seconds */                              \
  "  vec4 uFogColour;\n"                                                                \
  "  vec4 uFogGlow;\n"        /* rgb; the glow towards +z */                             \
  "  vec4 uFogParams;\n"     /* start, end, density, mode (0 off, 1 linear, 2 exp, 3 exp2) */ \
  "  vec4 uBendParams;\n"    /* _Bend, _BendFreq, _ZOffset, 0 */                         \
  "  vec4 uCameraOffset;\n"  /* _CameraOffset */                                         \
  "  vec4 uLightDir;\n"      /* towards the key light */                                \
  "  vec4 uLightColour;\n"   /* rgb × intensity */                                      \
  "  vec4 uAmbient;\n"                                                                  \
  "  vec4 uPointLight;\n"    /* xyz; w: range (0: none) */                               \
  "  vec4 uPointColour;\n"   /* rgb; w: 4 / range² (0: none) */                          \
  "  vec4 uScreen;\n"        /* half the viewport in pixels: x, y */                      \
  "};\n"

#define KR_BEND                                                                  \
  "vec3 tunnelBend(float z) {\n"                                                \
  "  float t = uBendParams.y * 0.01 * (uBendParams.z + z);\n"                   \
  "  float s1 = sin(t), s2 = sin(1.77 * t), s3 = sin(0.57 * t), s4 = sin(0.31 * t);\n" \
  "  float x = ((s3 * (s1 * s2) + 1.0) - s1 * s3) + s4;\n"                      \
  "  float y = s2 * s3 - s1 * s4;\n"                                            \
  "  return vec3(uBendParams.x * x, uBendParams.x * y, 0.0) - uCameraOffset.xyz;\n" \
  "}\n"

#define KR_FOG                                                                        \
  "float fogVisibility(float d) {\n"                                                 \
  "  if (uFogParams.w < 0.5) return 1.0;\n"                                          \
  "  if (uFogParams.w < 1.5) return clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);\n" \
  "  if (uFogParams.w < 2.5) return clamp(exp(-uFogParams.z * d), 0.0, 1.0);\n"      \
  "  float e = uFogParams.z * d; return clamp(exp(-e * e), 0.0, 1.0);\n"             \
  "}\n"

// The colour a point fades to: the fog, brightened towards the far end of the tunnel (+z).
#define KR_FOG_TARGET                                                                  \
  "vec3 fogTarget(vec3 world) {\n"                                                    \
  "  vec3 d = normalize(world - uCameraPos.xyz);\n"                                   \
  "  float g = max(d.z, 0.0);\n"                                                      \
  "  g *= g; g *= g; g *= g;\n"                                                       \
  "  return uFogColour.rgb + uFogGlow.rgb * g;\n"                                     \
  "}\n"

#define KR_VS_HEADER                                  \
  "#version 300 es\n"                                 \
  "precision highp float;\n" KR_FRAME_BLOCK KR_BEND   \
  "layout(location = 0) in vec3 aPosition;\n"         \
  "layout(location = 1) in vec3 aNormal;\n"           \
  "layout(location = 2) in vec2 aUv;\n"               \
  "layout(location = 3) in vec4 aColour;\n"           \
  "uniform mat4 uModel;\n"                            \
  "uniform float uBendOn;\n"

#define KR_FS_HEADER                                                      \
  "#version 300 es\n"                                                     \
  "precision highp float;\n"                                              \
  "precision mediump sampler2D;\n" KR_FRAME_BLOCK KR_FOG                  \
  "uniform sampler2D uMainTex;\n"                                         \
  "uniform vec4 uColour;\n"                                               \
  "uniform vec4 uEmission;\n"  /* rgb; w: edge width */                   \
  "uniform vec4 uTexST;\n"                                                \
  "uniform vec4 uSurface;\n"   /* shininess, rim power, fog on, 0 */      \
  "out vec4 fragColour;\n"

// Moves a model-space vertex to the world, bent onto the tunnel where asked.
#define KR_VS_WORLD                                                         \
  "  vec4 world = uModel * vec4(aPosition, 1.0);\n"                         \
  "  if (uBendOn > 0.5) world.xyz += tunnelBend(world.z);\n"                \
  "  vWorld = world.xyz;\n"                                                 \
  "  vNormal = normalize(mat3(uModel) * aNormal);\n"                        \
  "  vUv = aUv;\n"                                                          \
  "  vColour = aColour;\n"                                                  \
  "  vec4 viewPos = uView * world;\n"                                       \
  "  vViewDepth = -viewPos.z;\n"                                            \
  "  gl_Position = uViewProj * world;\n"

#define KR_VARYINGS(q)        \
  q " vec3 vWorld;\n"         \
  q " vec3 vNormal;\n"        \
  q " vec2 vUv;\n"            \
  q " vec4 vColour;\n"        \
  q " float vViewDepth;\n"

constexpr std::string_view kSceneVertex = KR_VS_HEADER KR_VARYINGS("out")
    "void main() {\n" KR_VS_WORLD "}\n";

// The tunnel: lit by the key light and the player's light, its bright lines glowing in the emission
// colour with a shimmer travelling along the tunnel, fading into the fog. The tunnel fills the
// screen, so the light, the glow and the fog are worked out per vertex into a scale and an offset
// of the texel (or of the worked-out grid's colour).
#define KR_TUNNEL_VERTEX                                                                        \
  "uniform vec4 uModelLight;\n"                                                                 \
  "uniform vec4 uColour;\n"                                                                     \
  "uniform vec4 uEmission;\n"                                                                   \
  "uniform vec4 uTexST;\n"                                                                      \
  "uniform vec4 uSurface;\n"                                                                    \
  "vec4 world;\n"                                                                               \
  "vec3 scale, offset;\n"                                                                       \
  "void tunnelVertex() {\n"                                                                     \
  "  world = uModel * vec4(aPosition, 1.0);\n"                                                  \
  "  float along = world.z + uBendParams.z;\n"                                                  \
  "  world.xyz += tunnelBend(world.z);\n"                                                       \
  "  gl_Position = uViewProj * world;\n"                                                        \
  /* The key light arrives in the model's own frame (uModelLight), which spares a rotation. */  \
  "  vec3 light = uAmbient.rgb + uLightColour.rgb * max(dot(aNormal, uModelLight.xyz), 0.0);\n" \
  "  vec3 l = uPointLight.xyz - world.xyz;\n"                                                   \
  "  light += uPointColour.rgb / (1.0 + dot(l, l) * uPointColour.w);\n"                         \
  "  float wave = abs(fract(along * 0.0125 - uCameraPos.w * 0.3) - 0.5) * 2.0;\n"               \
  "  vec3 glow = uEmission.rgb * (0.7 + 0.5 * wave * wave);\n"                                  \
  "  float viewDepth = gl_Position.w;\n"                                                        \
  "  float fog = uSurface.z > 0.5 ? fogVisibility(viewDepth) : 1.0;\n"                          \
  "  scale = (uColour.rgb * aColour.rgb * light + glow) * fog;\n"                               \
  /* Towards +z the fog takes on its glow; (z ahead) / (depth) stands in for the cosine. */     \
  "  float g = clamp((world.z - uCameraPos.z) / max(viewDepth, 1.0), 0.0, 1.0);\n"              \
  "  g *= g; g *= g; g *= g;\n"                                                                 \
  "  offset = (uFogColour.rgb + uFogGlow.rgb * g) * (1.0 - fog);\n"                             \
  "}\n"

constexpr std::string_view kTexturedTunnelVertex = KR_VS_HEADER KR_FOG KR_TUNNEL_VERTEX
    "out vec2 vUv;\n"
    "out vec4 vScale;\n"  // rgb; a: the colour's alpha
    "out vec3 vOffset;\n"
    "out vec2 vPad;\n"
    "void main() {\n"
    "  tunnelVertex();\n"
    "  vUv = aUv * uTexST.xy + uTexST.zw;\n"
    "  vScale = vec4(scale, uColour.a);\n"
    "  vOffset = offset;\n"
    "  vPad = world.xy;\n"
    "}\n";

// The tunnel and unlit vertex stages fold light and fog into a per-vertex scale and offset of the
// texel, so both can end in this one fragment stage (padded to the tunnel's count of inputs).
constexpr std::string_view kScaledTexelFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "precision mediump sampler2D;\n"
    "uniform sampler2D uMainTex;\n"
    "uniform float uPad;\n"
    "in highp vec2 vUv;\n"
    "in highp vec4 vScale;\n"
    "in highp vec3 vOffset;\n"
    "in highp vec2 vPad;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  vec4 tex = texture(uMainTex, vUv);\n"
    "  fragColour = vec4(tex.rgb * vScale.rgb + vOffset, vScale.a * tex.a) + uPad * (vPad.xyxy + gl_FragCoord.w);\n"
    "}\n";

// The tunnel's grid worked out from the UV instead of read from its tile: the tile's distance to
// the nearest line, core and gaussian glow, filtered as its mip chain would be. As a pixel covers
// more of a cell the core's edge widens and the glow spreads, both keeping their light, and from a
// tenth to half a cell the pattern gives way to the tile's mean colour, so far walls neither
// shimmer nor show a ring where a mip level would switch.
//
// The footprint comes from the vertex stage instead of fwidth: the screen steps of the surface's uv
// tangents there set the glow's spread and the fade to the mean, and give the footprint over the
// view depth, which interpolates exactly over a flat triangle (as narrow as the tunnel's facets)
// and which the fragment stage scales back for the core, whose brightness follows it most closely.
#define KR_GRID_UNIFORMS                                                                                     \
  "uniform vec4 uGridShape;\n" /* cells across the tile, the core's half height, its edge, glow scale */  \
  "uniform vec4 uGridLine;\n"  /* rgb: the line beyond the fill */                                        \
  "uniform vec4 uGridGlow;\n"  /* rgb: the glow beyond the fill; w: its spread per cell of footprint */   \
  "uniform vec4 uGridFill;\n"  /* w: half a line, where the glow starts */                                \
  "uniform vec4 uGridMean;\n"  /* rgb; w: a texel of the painted tile, in cells */

// How fast the bend moves the tunnel sideways and up per metre along it (tunnelBend's derivative).
#define KR_BEND_SLOPE                                                                            \
  "vec2 tunnelBendSlope(float z) {\n"                                                           \
  "  float k = uBendParams.y * 0.01, t = k * (uBendParams.z + z);\n"                            \
  "  float s1 = sin(t), s2 = sin(1.77 * t), s3 = sin(0.57 * t), s4 = sin(0.31 * t);\n"          \
  "  float c1 = cos(t), c2 = 1.77 * cos(1.77 * t), c3 = 0.57 * cos(0.57 * t), c4 = 0.31 * cos(0.31 * t);\n" \
  "  float x = c3 * s1 * s2 + s3 * c1 * s2 + s3 * s1 * c2 - c1 * s3 - s1 * c3 + c4;\n"           \
  "  float y = c2 * s3 + s2 * c3 - c1 * s4 - s1 * c4;\n"                                        \
  "  return uBendParams.x * k * vec2(x, y);\n"                                                  \
  "}\n"

constexpr std::string_view kTunnelVertex = KR_VS_HEADER KR_FOG KR_TUNNEL_VERTEX KR_GRID_UNIFORMS KR_BEND_SLOPE
    "layout(location = 4) in vec3 aTangentU;\n"
    "layout(location = 5) in vec3 aTangentV;\n"
    "out vec2 vCell;\n"
    "out vec3 vBase;\n"  // the fill (towards the mean) lit and fogged
    "out vec3 vLit;\n"   // what the line's and the glow's colours add per unit
    "out vec3 vFoot;\n"  // the footprint over the view depth, across u and v; the glow's height
    "void main() {\n"
    "  tunnelVertex();\n"
    "  vCell = (aUv * uTexST.xy + uTexST.zw) * uGridShape.x;\n"
    // The pixel's footprint in cells, as fwidth would find it: the screen steps of a cell along
    // each tangent (the bend tilts whatever runs along z), inverted. Over a flat triangle it is
    // the view depth times a linear function of the position, which the interpolation keeps
    // exact; so the vertex hands on that function, signed with the depth even behind the eye.
    "  vec2 perCell = 1.0 / (uTexST.xy * uGridShape.x);\n"
    "  vec3 tu = mat3(uModel) * aTangentU * perCell.x, tv = mat3(uModel) * aTangentV * perCell.y;\n"
    "  vec2 slope = tunnelBendSlope(world.z);\n"
    "  tu.xy += slope * tu.z;\n"
    "  tv.xy += slope * tv.z;\n"
    "  vec4 du = uViewProj * vec4(tu, 0.0), dv = uViewProj * vec4(tv, 0.0);\n"
    "  float q = gl_Position.w;\n"
    "  vec2 su = (du.xy * q - gl_Position.xy * du.w) * uScreen.xy;\n"
    "  vec2 sv = (dv.xy * q - gl_Position.xy * dv.w) * uScreen.xy;\n"
    "  float det = abs(su.x * sv.y - su.y * sv.x);\n"
    "  vec2 steps = vec2(abs(sv.x) + abs(sv.y), abs(su.x) + abs(su.y));\n"
    "  vec2 perDepth = clamp(0.75 * q * steps / max(det, 1e-30), -1e4, 1e4);\n"
    "  float w = max(max(perDepth.x, perDepth.y) * q, uGridMean.w);\n"
    // The glow's gaussian widened by the footprint keeps its light.
    "  float s = w * uGridGlow.w;\n"
    "  vFoot = vec3(perDepth, inversesqrt(1.0 + s * s));\n"
    "  float mean = smoothstep(0.12, 0.45, w);\n"
    "  vBase = mix(uGridFill.rgb, uGridMean.rgb, mean) * scale + offset;\n"
    "  vLit = (1.0 - mean) * scale;\n"
    "}\n";

constexpr std::string_view kTunnelFragment =
    "#version 300 es\n"
    "precision highp float;\n" KR_GRID_UNIFORMS
    "uniform vec4 uColour;\n"
    "in vec2 vCell;\n"
    "in vec3 vBase;\n"
    "in vec3 vLit;\n"
    "in vec3 vFoot;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  vec2 a = abs(fract(vCell) - 0.5);\n"
    "  float d = 0.5 - max(a.x, a.y);\n"  // to the nearest line, in cells
    // The footprint w is the depth (1 / gl_FragCoord.w) times the interpolated share, at least a
    // texel. The core as a ramp about its half height (hw), its slope r = 1 / (edge + 1.5 w), so
    // 0.75 w r = (1 - edge r) / 2; spread wider than the line it dims by as much, its height
    // falling as 1 / width: the same 2 hw / edge. One division.
    "  float perDepth = max(max(vFoot.x, vFoot.y), uGridMean.w * gl_FragCoord.w);\n"
    "  float r = gl_FragCoord.w / (uGridShape.z * gl_FragCoord.w + 1.5 * perDepth);\n"
    "  float hr = uGridShape.y * r;\n"
    "  float core = clamp(max(hr, 0.5 - 0.5 * uGridShape.z * r) - d * r + 0.5, 0.0, 1.0) * min(2.0 * hr, 1.0);\n"
    // exp(-t) as (1 - t/8)^8, the glow's width and its 0.75 folded into uGridShape.w.
    "  float t = max(d - uGridFill.w, 0.0) * uGridShape.w * vFoot.z;\n"
    "  float e = max(1.0 - t * t, 0.0);\n"
    "  e *= e; e *= e; e *= e;\n"
    "  float k = 1.0 - core;\n"
    // Glow hidden under the core as much as the core is there (as mixing the glow in, then the line).
    "  vec3 grid = uGridLine.rgb * core + uGridGlow.rgb * (0.8 * vFoot.z * e * k * k);\n"
    "  fragColour = vec4(vBase + vLit * grid, uColour.a);\n"
    "}\n";

// Unlit: texture × colour + emission, with the fog folded into a per-vertex scale and offset of
// the texel as for the tunnel. Additive surfaces fade to nothing in the fog instead of to its colour.
constexpr std::string_view kUnlitVertex = KR_VS_HEADER KR_FOG KR_FOG_TARGET
    "out vec2 vUv;\n"
    "out vec4 vScale;\n"
    "out vec3 vOffset;\n"
    "out vec2 vPad;\n"
    "uniform vec4 uColour;\n"
    "uniform vec4 uEmission;\n"
    "uniform vec4 uTexST;\n"
    "uniform vec4 uSurface;\n"  // shininess, rim power, fog on, additive
    "void main() {\n"
    "  vec4 world = uModel * vec4(aPosition, 1.0);\n"
    "  if (uBendOn > 0.5) world.xyz += tunnelBend(world.z);\n"
    "  gl_Position = uViewProj * world;\n"
    "  vUv = aUv * uTexST.xy + uTexST.zw;\n"
    "  float viewDepth = -dot(vec4(uView[0][2], uView[1][2], uView[2][2], uView[3][2]), world);\n"
    "  float fog = uSurface.z > 0.5 ? fogVisibility(viewDepth) : 1.0;\n"
    "  vec4 c = uColour * aColour;\n"
    "  vScale = vec4((c.rgb + uEmission.rgb) * fog, c.a);\n"
    "  vOffset = uSurface.w > 0.5 ? vec3(0.0) : fogTarget(world.xyz) * (1.0 - fog);\n"
    "  vPad = world.xy;\n"
    "}\n";

// Lit solids (obstacles, gates): diffuse and specular from both lights, a rim glow, and glowing
// face edges so shapes read clearly against the wall.
constexpr std::string_view kLitFragment = KR_FS_HEADER KR_FOG_TARGET KR_VARYINGS("in")
    "void main() {\n"
    "  vec4 tex = texture(uMainTex, vUv * uTexST.xy + uTexST.zw);\n"
    "  vec4 c = tex * uColour * vColour;\n"
    "  vec3 n = normalize(vNormal);\n"
    "  vec3 v = normalize(uCameraPos.xyz - vWorld);\n"
    "  if (dot(n, v) < 0.0) n = -n;\n"
    "  vec3 h = normalize(uLightDir.xyz + v);\n"
    "  vec3 light = uAmbient.rgb + uLightColour.rgb * max(dot(n, uLightDir.xyz), 0.0);\n"
    "  float spec = pow(max(dot(n, h), 0.0), uSurface.x) * 0.5;\n"
    "  if (uPointLight.w > 0.0) {\n"
    "    vec3 l = uPointLight.xyz - vWorld;\n"
    "    float d = length(l);\n"
    "    float att = 1.0 / (1.0 + 4.0 * (d * d) / (uPointLight.w * uPointLight.w));\n"
    "    light += uPointColour.rgb * att * max(dot(n, l / max(d, 1e-4)), 0.0);\n"
    "  }\n"
    "  float rim = pow(1.0 - max(dot(n, v), 0.0), uSurface.y);\n"
    "  vec2 e = min(vUv, 1.0 - vUv);\n"
    // The glowing edge fades over at least a pixel and a half (fwidth: the UV step to the next
    // pixel), so a far or slanted face keeps a smooth line instead of a stair of bright pixels,
    // and an edge thinner than a pixel dims instead of flickering.
    "  float m = min(e.x, e.y);\n"
    "  float px = 1.5 * fwidth(m);\n"
    "  float w = uEmission.w;\n"
    "  float edge = w > 0.0 ? (1.0 - smoothstep(w * 0.5 - px, w + px, m)) * clamp(w / max(px, 1e-5), 0.25, 1.0) : 0.0;\n"
    "  vec3 colour = c.rgb * light + uLightColour.rgb * spec + uEmission.rgb * (0.35 + rim * 0.6 + edge * 2.0);\n"
    "  float fog = uSurface.z > 0.5 ? fogVisibility(vViewDepth) : 1.0;\n"
    "  vec3 fogColour = uSurface.w > 0.5 ? vec3(0.0) : fogTarget(vWorld);\n"
    "  fragColour = vec4(mix(fogColour, colour, fog), c.a);\n"
    "}\n";

// The ball: a glossy sphere with a sharp shine, a reflection of the tunnel's glow, and a rim. It
// reads every input the lit solids read (the vertex colour, and the view depth for fog where its
// material asks for it), so a software renderer sets up its triangles with their code.
constexpr std::string_view kBallFragment = KR_FS_HEADER KR_FOG_TARGET KR_VARYINGS("in")
    "void main() {\n"
    "  vec4 tex = texture(uMainTex, vUv * uTexST.xy + uTexST.zw);\n"
    "  vec3 base = tex.rgb * uColour.rgb * vColour.rgb;\n"
    "  vec3 n = normalize(vNormal);\n"
    "  vec3 v = normalize(uCameraPos.xyz - vWorld);\n"
    "  vec3 h = normalize(uLightDir.xyz + v);\n"
    "  float ndl = max(dot(n, uLightDir.xyz), 0.0);\n"
    "  vec3 light = uAmbient.rgb + uLightColour.rgb * ndl;\n"
    "  float spec = pow(max(dot(n, h), 0.0), uSurface.x);\n"
    "  float fres = pow(1.0 - max(dot(n, v), 0.0), uSurface.y);\n"
    "  vec3 r = reflect(-v, n);\n"
    // The tunnel around the ball, as the fog and its glow down the tunnel: what the ball mirrors.
    "  vec3 env = uFogColour.rgb + uFogGlow.rgb * (0.35 + 0.65 * smoothstep(-0.3, 1.0, r.z));\n"
    "  vec3 colour = base * light + env * (0.2 + 0.8 * fres) + vec3(1.0) * spec * 1.4 + uEmission.rgb * (0.25 + fres);\n"
    "  float fog = uSurface.z > 0.5 ? fogVisibility(vViewDepth) : 1.0;\n"
    "  fragColour = vec4(mix(fogTarget(vWorld), colour, fog), uColour.a * vColour.a);\n"
    "}\n";

constexpr std::string_view kFallbackVertex =
    "#version 300 es\n"
    "precision highp float;\n" KR_FRAME_BLOCK
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 2) in vec2 aUv;\n"
    "uniform mat4 uModel;\n"
    "out vec2 vUv;\n"
    "void main() { vUv = aUv; gl_Position = uViewProj * (uModel * vec4(aPosition, 1.0)); }\n";

constexpr std::string_view kFallbackFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform sampler2D uMainTex;\n"
    "uniform vec4 uColour;\n"
    "in vec2 vUv;\n"
    "out vec4 fragColour;\n"
    "void main() { fragColour = texture(uMainTex, vUv) * uColour; }\n";

// Particles: camera-facing quads built in the vertex shader from the particle's centre, corner and
// size; a soft round sprite. Bent onto the tunnel where asked.
constexpr std::string_view kParticleVertex =
    "#version 300 es\n"
    "precision highp float;\n" KR_FRAME_BLOCK KR_BEND
    "layout(location = 0) in vec3 aCentre;\n"
    "layout(location = 1) in vec4 aCorner;\n"  // corner xy in [-1, 1], size, rotation (radians)
    "layout(location = 2) in vec4 aColour;\n"
    "uniform float uBendOn;\n"
    "out vec2 vCorner;\n"
    "out vec4 vColour;\n"
    "out float vViewDepth;\n"
    "out vec3 vPadA;\n"
    "flat out vec4 vPadC;\n"
    "flat out vec4 vPadD;\n"
    "void main() {\n"
    "  vec3 centre = aCentre;\n"
    "  if (uBendOn > 0.5) centre += tunnelBend(centre.z);\n"
    "  vec3 right = vec3(uView[0][0], uView[1][0], uView[2][0]);\n"
    "  vec3 up = vec3(uView[0][1], uView[1][1], uView[2][1]);\n"
    "  float c = cos(aCorner.w), s = sin(aCorner.w);\n"
    "  vec2 k = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y) * 0.5 * aCorner.z;\n"
    "  vec3 world = centre + right * k.x + up * k.y;\n"
    "  vCorner = aCorner.xy;\n"
    "  vColour = aColour;\n"
    "  vViewDepth = -(uView * vec4(world, 1.0)).z;\n"
    "  gl_Position = uViewProj * vec4(world, 1.0);\n"
    "  vPadA = world;\n"
    "  vPadC = vec4(aCentre, aCorner.w);\n"
    "  vPadD = aColour * aCorner.z;\n"
    "}\n";

constexpr std::string_view kParticleFragment =
    "#version 300 es\n"
    "precision highp float;\n" KR_FRAME_BLOCK KR_FOG
    "uniform sampler2D uMainTex;\n"
    "uniform vec4 uColour;\n"
    "uniform float uTextured;\n"
    "uniform float uHalo;\n"  // > 0: a glow ring around a ball whose silhouette has this radius
    "uniform float uPad;\n"
    "in vec2 vCorner;\n"
    "in vec4 vColour;\n"
    "in float vViewDepth;\n"
    "in vec3 vPadA;\n"
    "flat in vec4 vPadC;\n"
    "flat in vec4 vPadD;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  float r2 = dot(vCorner, vCorner);\n"
    "  float a;\n"
    "  if (uHalo > 0.0) {\n"
    "    float r = sqrt(r2);\n"
    "    float t = max(r - uHalo, 0.0) / (1.0 - uHalo);\n"
    "    a = smoothstep(uHalo * 0.9, uHalo, r) * exp(-t * 4.0) * (1.0 - smoothstep(0.85, 1.0, r));\n"
    "  } else {\n"
    "    a = uTextured > 0.5 ? texture(uMainTex, vCorner * 0.5 + 0.5).a : exp(-r2 * 3.5) * (1.0 - smoothstep(0.8, 1.0, r2));\n"
    "  }\n"
    "  vec4 c = vColour * uColour;\n"
    "  float fog = fogVisibility(vViewDepth);\n"
    "  fragColour = vec4(c.rgb * a * c.a * fog, c.a * a * fog) + uPad * (vec4(vPadA, 0.0) + vPadC + vPadD);\n"
    "}\n";

// UI: quads already in canvas space, seen through the canvas's camera. Rounded corners, inner
// borders and one-pixel edge antialiasing come from the rectangle's distance field.
constexpr std::string_view kUiVertex =
    "#version 300 es\n"
    "precision highp float;\n"
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec2 aUv;\n"
    "layout(location = 2) in vec4 aColour;\n"
    "layout(location = 3) in vec4 aRect;\n"     // offset from the rectangle's centre, half size
    "layout(location = 4) in vec4 aParams;\n"   // corner radius, outline width, mode, square
    "layout(location = 5) in vec4 aOutline;\n"
    "uniform mat4 uTransform;\n"
    "out vec2 vUv;\n"
    "out vec4 vColour;\n"
    "out vec4 vRect;\n"
    "flat out vec4 vParams;\n"
    "flat out vec4 vOutline;\n"
    "void main() {\n"
    "  vUv = aUv;\n"
    "  vColour = aColour;\n"
    "  vRect = aRect;\n"
    "  vParams = aParams;\n"
    "  vOutline = aOutline;\n"
    "  gl_Position = uTransform * vec4(aPosition, 1.0);\n"
    "}\n";

constexpr std::string_view kUiFragment =
    "#version 300 es\n"
    "precision highp float;\n"
    "uniform sampler2D uMainTex;\n"
    "in vec2 vUv;\n"
    "in vec4 vColour;\n"
    "in vec4 vRect;\n"
    "flat in vec4 vParams;\n"
    "flat in vec4 vOutline;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  vec4 c = vColour;\n"
    "  if (vParams.z > 1.5) {\n"
    "    c.a *= texture(uMainTex, vUv).r;\n"
    "    fragColour = c;\n"
    "    return;\n"
    "  }\n"
    "  if (vParams.z > 0.5) c *= texture(uMainTex, vUv);\n"
    "  if (vParams.w > 0.5) {\n"  // square and borderless: nothing to shape (full-screen backdrops)
    "    fragColour = c;\n"
    "    return;\n"
    "  }\n"
    "  float r = min(vParams.x, min(vRect.z, vRect.w));\n"
    "  vec2 q = abs(vRect.xy) - vRect.zw + r;\n"
    "  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;\n"
    "  float aa = max(fwidth(d), 1e-4);\n"
    "  if (vParams.y > 0.0) c = mix(vOutline, c, clamp(0.5 - (d + vParams.y) / aa, 0.0, 1.0));\n"
    "  c.a *= clamp(0.5 - d / aa, 0.0, 1.0);\n"
    "  fragColour = c;\n"
    "}\n";

// The sky: the fog's colour with its glow down the tunnel, one triangle over the screen drawn after
// the solids at the far plane, so the depth test turns it away wherever a solid covers it (most of
// the screen inside the tunnel) before it is shaded. The view ray is linear across the screen, so
// it is interpolated unnormalised and only its direction is worked out per pixel.
constexpr std::string_view kSkyVertex =
    "#version 300 es\n"
    "precision highp float;\n"
    "layout(location = 0) in vec2 aPosition;\n"
    "uniform mat4 uTransform;\n"  // clip space back to world positions
    "out vec3 vRay;\n"
    "void main() {\n"
    "  vec4 far = uTransform * vec4(aPosition, 1.0, 1.0);\n"
    "  vec4 near = uTransform * vec4(aPosition, -1.0, 1.0);\n"
    "  vRay = far.xyz / far.w - near.xyz / near.w;\n"
    "  gl_Position = vec4(aPosition, 1.0, 1.0);\n"
    "}\n";

constexpr std::string_view kSkyFragment =
    "#version 300 es\n"
    "precision highp float;\n" KR_FRAME_BLOCK
    "in vec3 vRay;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  float g = max(normalize(vRay).z, 0.0);\n"
    "  float g2 = g * g; float g8 = g2 * g2; g8 *= g8;\n"
    "  fragColour = vec4(uFogColour.rgb * (0.55 + 0.45 * g2) + uFogGlow.rgb * (g8 + 0.25 * g2 * g2), 1.0);\n"
    "}\n";

// Faint stars: small soft sprites at the far plane in fixed directions, added after the solids
// so the depth test leaves them only where the sky shows.
constexpr std::string_view kStarVertex =
    "#version 300 es\n"
    "precision highp float;\n" KR_FRAME_BLOCK
    "layout(location = 0) in vec4 aStar;\n"    // direction; w: angular radius (radians)
    "layout(location = 1) in vec3 aCorner;\n"  // corner xy in [-1, 1]; z: brightness
    "out vec3 vCorner;\n"
    "void main() {\n"
    "  vec3 right = vec3(uView[0][0], uView[1][0], uView[2][0]);\n"
    "  vec3 up = vec3(uView[0][1], uView[1][1], uView[2][1]);\n"
    "  vec3 world = uCameraPos.xyz + aStar.xyz + (right * aCorner.x + up * aCorner.y) * aStar.w;\n"
    "  gl_Position = uViewProj * vec4(world, 1.0);\n"
    "  gl_Position.z = gl_Position.w * 0.99999;\n"  // just inside the far plane, behind every solid
    "  vCorner = aCorner;\n"
    "}\n";

constexpr std::string_view kStarFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "in vec3 vCorner;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  float a = max(0.0, 1.0 - dot(vCorner.xy, vCorner.xy)) * vCorner.z * 0.8;\n"
    "  fragColour = vec4(vec3(a), 1.0);\n"
    "}\n";

}  // namespace

ShaderSource shaderSource(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Tunnel: return {"tunnel", kTunnelVertex, kTunnelFragment};
    case ShaderKind::Lit: return {"lit", kSceneVertex, kLitFragment};
    case ShaderKind::Ball: return {"ball", kSceneVertex, kBallFragment};
    case ShaderKind::Particle: return particleShaderSource();
    case ShaderKind::UI: return uiShaderSource();
    case ShaderKind::Unlit: break;
  }
  return {"unlit", kUnlitVertex, kScaledTexelFragment};
}

ShaderSource fallbackShaderSource() { return {"fallback", kFallbackVertex, kFallbackFragment}; }
ShaderSource particleShaderSource() { return {"particle", kParticleVertex, kParticleFragment}; }
ShaderSource uiShaderSource() { return {"ui", kUiVertex, kUiFragment}; }
ShaderSource texturedTunnelShaderSource() { return {"tunnel (textured)", kTexturedTunnelVertex, kScaledTexelFragment}; }
ShaderSource skyShaderSource() { return {"sky", kSkyVertex, kSkyFragment}; }
ShaderSource starShaderSource() { return {"stars", kStarVertex, kStarFragment}; }

}  // namespace engine::render::gl
