/*
 * Turns the capability words of a DeviceDesc or PrimitiveCaps into readable text by testing them
 * against tables that pair a flag with a sentence. A builder wipes the file-wide buffer before it
 * looks at its arguments, so a section without data leaves no text of the previous one behind. It
 * then appends lines through Line, which advances the builder's own counter, and that counter
 * becomes the answer. Triangle and line sections share their code and differ in the validity bit
 * that is tested. Callers have to read the lines with CapsLine before they call another builder,
 * because the sections share one storage.
 */
#include "DeviceCaps.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace reader {

namespace d = platform::display;

namespace {

// 500 rows of 1024 bytes, 512,000 in all, in static storage. CapsLine hands out pointers straight
// into a row, so they stay valid for the whole run, but their text changes with the next builder
// call; copy a text that must last longer.
char gLines[CAPS_LINES][CAPS_LINE_SIZE];

// One table row: when the flag is set in a capability word, the text becomes one line of the
// section.
struct CapsText {
  // Tested with a bitwise and, so a value of several bits would match as soon as one of them is
  // set.
  uint32_t flag;
  // Points at a string literal in the tables below, so nothing has to free it.
  const char* text;
};

// Wipes every row and not just those in use, so that a row past the new count reads as an empty
// text instead of a line left from a longer section.
void Clear() { std::memset(gLines, 0, sizeof(gLines)); }

// The prototype stands apart because GCC takes the format attribute on a declaration, not on a
// definition. With it the compiler checks each call's arguments against the format, which is
// parameter 2, with its values from parameter 3 on.
void Line(int* count, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats one line into row *count and moves the count on. The count is thus both the next free
// row and the number of lines written, which is why builders can return it as it is.
void Line(int* count, const char* format, ...) {
  // Lines past the 500th are dropped without notice and the count stays at 500, so the count never
  // exceeds the rows that exist.
  if (*count >= CAPS_LINES) return;
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the text at 1023 characters and adds the terminator, so a long text can't run
  // into the next row.
  std::vsnprintf(gLines[*count], CAPS_LINE_SIZE, format, args);
  va_end(args);
  ++*count;
}

// Appends the text of each row whose flag is set in word, in table order and not in bit order. N
// is deduced from the array, so a row added to a table is picked up with no count to update. For
// example, a kMisc word with just the CULLNONE and MASKZ flags gives the CULLNONE text first and
// the MASKZ text second. Bits without a row in the table produce nothing.
template <size_t N>
void Flags(int* count, uint32_t word, const CapsText (&table)[N]) {
  for (const CapsText& entry : table)
    if (word & entry.flag) Line(count, "%s", entry.text);
}

// Tells whether the descriptor marks its line or its triangle capabilities as present. The two
// bits are separate, so one device can answer true for triangles and false for lines.
bool PrimitiveValid(uint32_t descFlags, bool line) {
  return (descFlags & (line ? d::DEVICEDESC_LINECAPS : d::DEVICEDESC_TRICAPS)) != 0;
}

// Shared body of the primitive sections that are a plain list of flags. The pointer to member
// selects which word of caps is decoded, so a public builder only has to name a word and its
// table.
template <size_t N>
int PrimitiveSection(const PrimitiveCaps* caps, uint32_t descFlags, bool line, uint32_t PrimitiveCaps::*word,
                     const CapsText (&table)[N]) {
  Clear();
  // Null has to be ruled out before caps is dereferenced below. A zero answer can mean missing
  // data or a word without a listed flag, and callers can't tell the two apart.
  if (!caps || !PrimitiveValid(descFlags, line)) return 0;
  int count = 0;
  Flags(&count, caps->*word, table);
  return count;
}

// Each table is in alphabetical order of its flag names.
const CapsText kLightTypes[] = {
    {d::LIGHTCAPS_DIRECTIONAL, "D3DLIGHTCAPS_DIRECTIONAL : Supports directional lights."},
    {d::LIGHTCAPS_PARALLELPOINT, "D3DLIGHTCAPS_PARALLELPOINT : Supports parallel point lights."},
    {d::LIGHTCAPS_POINT, "D3DLIGHTCAPS_POINT : Supports point lights."},
    {d::LIGHTCAPS_SPOT, "D3DLIGHTCAPS_SPOT : Supports spotlights."},
};
// Matched against lightingModel, a separate word from the light types, though both end up in the
// same lighting section.
const CapsText kLightingModels[] = {
    {d::LIGHTINGMODEL_MONO, "D3DLIGHTINGMODEL_MONO : Lights in the monochromatic model."},
    {d::LIGHTINGMODEL_RGB, "D3DLIGHTINGMODEL_RGB : Lights in the RGB model."},
};
// Not every row is an ability: the three SORT rows state what the device needs from its caller, so
// a set flag can also be a restriction.
const CapsText kDeviceCaps[] = {
    {d::DEVCAPS_CANRENDERAFTERFLIP, "D3DDEVCAPS_CANRENDERAFTERFLIP : Can queue rendering commands after a page flip."},
    {d::DEVCAPS_DRAWPRIMTLVERTEX, "D3DDEVCAPS_DRAWPRIMTLVERTEX : Exports a DrawPrimitive-aware layer."},
    {d::DEVCAPS_EXECUTESYSTEMMEMORY, "D3DDEVCAPS_EXECUTESYSTEMMEMORY : Can use execute buffers in system memory."},
    {d::DEVCAPS_EXECUTEVIDEOMEMORY, "D3DDEVCAPS_EXECUTEVIDEOMEMORY : Can use execute buffers in video memory."},
    {d::DEVCAPS_FLOATTLVERTEX, "D3DDEVCAPS_FLOATTLVERTEX : Accepts floating-point transformed vertices."},
    {d::DEVCAPS_SORTDECREASINGZ, "D3DDEVCAPS_SORTDECREASINGZ : Needs data sorted by decreasing depth."},
    {d::DEVCAPS_SORTEXACT, "D3DDEVCAPS_SORTEXACT : Needs data sorted exactly."},
    {d::DEVCAPS_SORTINCREASINGZ, "D3DDEVCAPS_SORTINCREASINGZ : Needs data sorted by increasing depth."},
    {d::DEVCAPS_TEXTURENONLOCALVIDMEM, "D3DDEVCAPS_TEXTURENONLOCALVIDMEM : Can take textures from non-local video memory."},
    {d::DEVCAPS_TEXTURESYSTEMMEMORY, "D3DDEVCAPS_TEXTURESYSTEMMEMORY : Can take textures from system memory."},
    {d::DEVCAPS_TEXTUREVIDEOMEMORY, "D3DDEVCAPS_TEXTUREVIDEOMEMORY : Can take textures from video memory."},
    {d::DEVCAPS_TLVERTEXSYSTEMMEMORY, "D3DDEVCAPS_TLVERTEXSYSTEMMEMORY : Can use transformed vertices in system memory."},
    {d::DEVCAPS_TLVERTEXVIDEOMEMORY, "D3DDEVCAPS_TLVERTEXVIDEOMEMORY : Can use transformed vertices in video memory."},
};
// One table serves the triangle and the line section; the PrimitiveCaps block passed in decides
// whose word is read.
const CapsText kMisc[] = {
    {d::PMISCCAPS_CONFORMANT, "D3DPMISCCAPS_CONFORMANT : Conforms to the reference rasteriser."},
    {d::PMISCCAPS_CULLCCW, "D3DPMISCCAPS_CULLCCW : Culls counter-clockwise triangles."},
    {d::PMISCCAPS_CULLCW, "D3DPMISCCAPS_CULLCW : Culls clockwise triangles."},
    {d::PMISCCAPS_CULLNONE, "D3DPMISCCAPS_CULLNONE : Can draw without culling."},
    {d::PMISCCAPS_LINEPATTERNREP, "D3DPMISCCAPS_LINEPATTERNREP : Repeats line patterns."},
    {d::PMISCCAPS_MASKPLANES, "D3DPMISCCAPS_MASKPLANES : Can mask bit planes."},
    {d::PMISCCAPS_MASKZ, "D3DPMISCCAPS_MASKZ : Can turn off depth-buffer writes."},
};
// Related flags such as SUBPIXEL and SUBPIXELX are tested independently, so each one that is set
// gets its own line.
const CapsText kRaster[] = {
    {d::PRASTERCAPS_ANISOTROPY, "D3DPRASTERCAPS_ANISOTROPY : Supports anisotropic filtering."},
    {d::PRASTERCAPS_ANTIALIASEDGES, "D3DPRASTERCAPS_ANTIALIASEDGES : Antialiases edges."},
    {d::PRASTERCAPS_ANTIALIASSORTDEPENDENT, "D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT : Antialiases with sorted polygons."},
    {d::PRASTERCAPS_ANTIALIASSORTINDEPENDENT, "D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT : Antialiases in any order."},
    {d::PRASTERCAPS_DITHER, "D3DPRASTERCAPS_DITHER : Dithers colours."},
    {d::PRASTERCAPS_FOGRANGE, "D3DPRASTERCAPS_FOGRANGE : Fogs by range."},
    {d::PRASTERCAPS_FOGTABLE, "D3DPRASTERCAPS_FOGTABLE : Fogs per pixel from a table."},
    {d::PRASTERCAPS_FOGVERTEX, "D3DPRASTERCAPS_FOGVERTEX : Fogs per vertex."},
    {d::PRASTERCAPS_MIPMAPLODBIAS, "D3DPRASTERCAPS_MIPMAPLODBIAS : Biases the mip-map level."},
    {d::PRASTERCAPS_PAT, "D3DPRASTERCAPS_PAT : Draws patterned lines."},
    {d::PRASTERCAPS_ROP2, "D3DPRASTERCAPS_ROP2 : Supports raster operations other than copy."},
    {d::PRASTERCAPS_STIPPLE, "D3DPRASTERCAPS_STIPPLE : Stipples polygons."},
    {d::PRASTERCAPS_SUBPIXEL, "D3DPRASTERCAPS_SUBPIXEL : Interpolates with subpixel accuracy."},
    {d::PRASTERCAPS_SUBPIXELX, "D3DPRASTERCAPS_SUBPIXELX : Interpolates with subpixel accuracy along x."},
    {d::PRASTERCAPS_XOR, "D3DPRASTERCAPS_XOR : Supports exclusive-or drawing."},
    {d::PRASTERCAPS_ZBIAS, "D3DPRASTERCAPS_ZBIAS : Biases depth values."},
    {d::PRASTERCAPS_ZBUFFERLESSHSR, "D3DPRASTERCAPS_ZBUFFERLESSHSR : Removes hidden surfaces without a depth buffer."},
    {d::PRASTERCAPS_ZTEST, "D3DPRASTERCAPS_ZTEST : Tests depth."},
};
// Each comparison has its own flag, so a word with LESS and LESSEQUAL set yields two lines.
const CapsText kCompare[] = {
    {d::PCMPCAPS_ALWAYS, "D3DPCMPCAPS_ALWAYS : Always pass the z test."},
    {d::PCMPCAPS_EQUAL, "D3DPCMPCAPS_EQUAL : Pass the z test when the new z equals the current z."},
    {d::PCMPCAPS_GREATER, "D3DPCMPCAPS_GREATER : Pass the z test when the new z is greater than the current z."},
    {d::PCMPCAPS_GREATEREQUAL, "D3DPCMPCAPS_GREATEREQUAL : Pass the z test when the new z is greater than or equal to the current z."},
    {d::PCMPCAPS_LESS, "D3DPCMPCAPS_LESS : Pass the z test when the new z is less than the current z."},
    {d::PCMPCAPS_LESSEQUAL, "D3DPCMPCAPS_LESSEQUAL : Pass the z test when the new z is less than or equal to the current z."},
    {d::PCMPCAPS_NEVER, "D3DPCMPCAPS_NEVER : Never pass the z test."},
    {d::PCMPCAPS_NOTEQUAL, "D3DPCMPCAPS_NOTEQUAL : Pass the z test when the new z differs from the current z."},
};
// Shared by the source and the destination blend sections, which pass different words to
// CapsLinesBlend.
const CapsText kBlend[] = {
    {d::PBLENDCAPS_BOTHINVSRCALPHA, "D3DPBLENDCAPS_BOTHINVSRCALPHA : Inverse source alpha for source and destination."},
    {d::PBLENDCAPS_BOTHSRCALPHA, "D3DPBLENDCAPS_BOTHSRCALPHA : Source alpha for source and destination."},
    {d::PBLENDCAPS_DESTALPHA, "D3DPBLENDCAPS_DESTALPHA : Blend factor is the destination alpha."},
    {d::PBLENDCAPS_DESTCOLOR, "D3DPBLENDCAPS_DESTCOLOR : Blend factor is the destination colour."},
    {d::PBLENDCAPS_INVDESTALPHA, "D3DPBLENDCAPS_INVDESTALPHA : Blend factor is one minus the destination alpha."},
    {d::PBLENDCAPS_INVDESTCOLOR, "D3DPBLENDCAPS_INVDESTCOLOR : Blend factor is one minus the destination colour."},
    {d::PBLENDCAPS_INVSRCALPHA, "D3DPBLENDCAPS_INVSRCALPHA : Blend factor is one minus the source alpha."},
    {d::PBLENDCAPS_INVSRCCOLOR, "D3DPBLENDCAPS_INVSRCCOLOR : Blend factor is one minus the source colour."},
    {d::PBLENDCAPS_ONE, "D3DPBLENDCAPS_ONE : Blend factor is one."},
    {d::PBLENDCAPS_SRCALPHA, "D3DPBLENDCAPS_SRCALPHA : Blend factor is the source alpha."},
    {d::PBLENDCAPS_SRCALPHASAT, "D3DPBLENDCAPS_SRCALPHASAT : Blend factor is the saturated source alpha."},
    {d::PBLENDCAPS_SRCCOLOR, "D3DPBLENDCAPS_SRCCOLOR : Blend factor is the source colour."},
    {d::PBLENDCAPS_ZERO, "D3DPBLENDCAPS_ZERO : Blend factor is zero."},
};
// At 21 rows this is the longest table, so a section made from one table stays far below the limit
// of 500 lines.
const CapsText kShade[] = {
    {d::PSHADECAPS_ALPHAFLATBLEND, "D3DPSHADECAPS_ALPHAFLATBLEND : Blends alpha in flat shading."},
    {d::PSHADECAPS_ALPHAFLATSTIPPLED, "D3DPSHADECAPS_ALPHAFLATSTIPPLED : Stipples alpha in flat shading."},
    {d::PSHADECAPS_ALPHAGOURAUDBLEND, "D3DPSHADECAPS_ALPHAGOURAUDBLEND : Blends alpha in Gouraud shading."},
    {d::PSHADECAPS_ALPHAGOURAUDSTIPPLED, "D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED : Stipples alpha in Gouraud shading."},
    {d::PSHADECAPS_ALPHAPHONGBLEND, "D3DPSHADECAPS_ALPHAPHONGBLEND : Blends alpha in Phong shading."},
    {d::PSHADECAPS_ALPHAPHONGSTIPPLED, "D3DPSHADECAPS_ALPHAPHONGSTIPPLED : Stipples alpha in Phong shading."},
    {d::PSHADECAPS_COLORFLATMONO, "D3DPSHADECAPS_COLORFLATMONO : Flat shading in the mono model."},
    {d::PSHADECAPS_COLORFLATRGB, "D3DPSHADECAPS_COLORFLATRGB : Flat shading in the RGB model."},
    {d::PSHADECAPS_COLORGOURAUDMONO, "D3DPSHADECAPS_COLORGOURAUDMONO : Gouraud shading in the mono model."},
    {d::PSHADECAPS_COLORGOURAUDRGB, "D3DPSHADECAPS_COLORGOURAUDRGB : Gouraud shading in the RGB model."},
    {d::PSHADECAPS_COLORPHONGMONO, "D3DPSHADECAPS_COLORPHONGMONO : Phong shading in the mono model."},
    {d::PSHADECAPS_COLORPHONGRGB, "D3DPSHADECAPS_COLORPHONGRGB : Phong shading in the RGB model."},
    {d::PSHADECAPS_FOGFLAT, "D3DPSHADECAPS_FOGFLAT : Fogs in flat shading."},
    {d::PSHADECAPS_FOGGOURAUD, "D3DPSHADECAPS_FOGGOURAUD : Fogs in Gouraud shading."},
    {d::PSHADECAPS_FOGPHONG, "D3DPSHADECAPS_FOGPHONG : Fogs in Phong shading."},
    {d::PSHADECAPS_SPECULARFLATMONO, "D3DPSHADECAPS_SPECULARFLATMONO : Specular highlights in flat mono shading."},
    {d::PSHADECAPS_SPECULARFLATRGB, "D3DPSHADECAPS_SPECULARFLATRGB : Specular highlights in flat RGB shading."},
    {d::PSHADECAPS_SPECULARGOURAUDMONO, "D3DPSHADECAPS_SPECULARGOURAUDMONO : Specular highlights in Gouraud mono shading."},
    {d::PSHADECAPS_SPECULARGOURAUDRGB, "D3DPSHADECAPS_SPECULARGOURAUDRGB : Specular highlights in Gouraud RGB shading."},
    {d::PSHADECAPS_SPECULARPHONGMONO, "D3DPSHADECAPS_SPECULARPHONGMONO : Specular highlights in Phong mono shading."},
    {d::PSHADECAPS_SPECULARPHONGRGB, "D3DPSHADECAPS_SPECULARPHONGRGB : Specular highlights in Phong RGB shading."},
};
// POW2 and SQUAREONLY are limits that a texture must meet, while the other rows name features.
const CapsText kTexture[] = {
    {d::PTEXTURECAPS_ALPHA, "D3DPTEXTURECAPS_ALPHA : Supports alpha in texture pixels."},
    {d::PTEXTURECAPS_BORDER, "D3DPTEXTURECAPS_BORDER : Supports texture border colours."},
    {d::PTEXTURECAPS_PERSPECTIVE, "D3DPTEXTURECAPS_PERSPECTIVE : Corrects textures for perspective."},
    {d::PTEXTURECAPS_POW2, "D3DPTEXTURECAPS_POW2 : Needs texture sides that are powers of two."},
    {d::PTEXTURECAPS_SQUAREONLY, "D3DPTEXTURECAPS_SQUAREONLY : Needs square textures."},
    {d::PTEXTURECAPS_TRANSPARENCY, "D3DPTEXTURECAPS_TRANSPARENCY : Supports texture transparency."},
};
const CapsText kTextureFilter[] = {
    {d::PTFILTERCAPS_LINEAR, "D3DPTFILTERCAPS_LINEAR : Filters linearly."},
    {d::PTFILTERCAPS_LINEARMIPLINEAR, "D3DPTFILTERCAPS_LINEARMIPLINEAR : Filters linearly between linear mip-maps."},
    {d::PTFILTERCAPS_LINEARMIPNEAREST, "D3DPTFILTERCAPS_LINEARMIPNEAREST : Filters linearly between nearest mip-maps."},
    {d::PTFILTERCAPS_MIPLINEAR, "D3DPTFILTERCAPS_MIPLINEAR : Filters linearly in the nearest mip-map."},
    {d::PTFILTERCAPS_MIPNEAREST, "D3DPTFILTERCAPS_MIPNEAREST : Takes the nearest texel of the nearest mip-map."},
    {d::PTFILTERCAPS_NEAREST, "D3DPTFILTERCAPS_NEAREST : Takes the nearest texel."},
};
const CapsText kTextureBlend[] = {
    {d::PTBLENDCAPS_ADD, "D3DPTBLENDCAPS_ADD : Adds texture and polygon colours."},
    {d::PTBLENDCAPS_COPY, "D3DPTBLENDCAPS_COPY : Copies the texture."},
    {d::PTBLENDCAPS_DECAL, "D3DPTBLENDCAPS_DECAL : Decals the texture."},
    {d::PTBLENDCAPS_DECALALPHA, "D3DPTBLENDCAPS_DECALALPHA : Decals the texture with alpha."},
    {d::PTBLENDCAPS_DECALMASK, "D3DPTBLENDCAPS_DECALMASK : Decals the texture with a mask."},
    {d::PTBLENDCAPS_MODULATE, "D3DPTBLENDCAPS_MODULATE : Modulates the polygon colour by the texture."},
    {d::PTBLENDCAPS_MODULATEALPHA, "D3DPTBLENDCAPS_MODULATEALPHA : Modulates colour and alpha by the texture."},
    {d::PTBLENDCAPS_MODULATEMASK, "D3DPTBLENDCAPS_MODULATEMASK : Modulates with a mask."},
};
// INDEPENDENTUV is not an addressing mode of its own: it says that u and v may use different
// modes.
const CapsText kTextureAddress[] = {
    {d::PTADDRESSCAPS_BORDER, "D3DPTADDRESSCAPS_BORDER : Uses the border colour outside the texture."},
    {d::PTADDRESSCAPS_CLAMP, "D3DPTADDRESSCAPS_CLAMP : Clamps texture coordinates."},
    {d::PTADDRESSCAPS_INDEPENDENTUV, "D3DPTADDRESSCAPS_INDEPENDENTUV : Addresses u and v independently."},
    {d::PTADDRESSCAPS_MIRROR, "D3DPTADDRESSCAPS_MIRROR : Mirrors the texture at each whole coordinate."},
    {d::PTADDRESSCAPS_WRAP, "D3DPTADDRESSCAPS_WRAP : Wraps the texture at each whole coordinate."},
};

}  // namespace

// Takes any index: -1 or 500 gives an empty text and not null. An index from the last section's
// count up to 499 gives an empty text too, because Clear zeroed that row.
const char* CapsLine(int index) { return index >= 0 && index < CAPS_LINES ? gLines[index] : ""; }

// The tests run from the shallowest depth up and the first hit wins, so their order is what makes
// the answer the smallest: a mask with the 16 and 32 flags gives 16. Flags for other depths are
// ignored, so a mask of just those gives 0.
int CapsBitDepth(uint32_t depths) {
  if (depths & d::BITDEPTH_8) return 8;
  if (depths & d::BITDEPTH_16) return 16;
  if (depths & d::BITDEPTH_24) return 24;
  if (depths & d::BITDEPTH_32) return 32;
  return 0;
}

int CapsLinesGeneral(const DeviceDesc* desc) {
  Clear();
  if (!desc) return 0;
  int n = 0;
  // A missing flag leaves the line out altogether, which keeps "not reported" apart from a
  // reported "No".
  if (desc->flags & d::DEVICEDESC_BCLIPPING) Line(&n, "%s%s", "Clip in 3D : ", desc->clipping ? "Yes" : "No");
  // The field is a mask of depths, of which just the smallest is shown; 0 appears when none of the
  // four known depths is present.
  if (desc->flags & d::DEVICEDESC_DEVICERENDERBITDEPTH)
    Line(&n, "%s%i", "Render bit depth : ", CapsBitDepth(desc->renderBitDepths));
  if (desc->flags & d::DEVICEDESC_DEVICEZBUFFERBITDEPTH)
    Line(&n, "%s%i", "Z Buffer bit depth : ", CapsBitDepth(desc->zBufferBitDepths));
  if (desc->flags & d::DEVICEDESC_MAXBUFFERSIZE)
    Line(&n, "%s%i", "Max execute buffer : ", static_cast<int>(desc->maxBufferSize));
  if (desc->flags & d::DEVICEDESC_MAXVERTEXCOUNT)
    Line(&n, "%s%i", "Max vertex count : ", static_cast<int>(desc->maxVertexCount));
  // No descriptor flag guards these four ranges, so a pair left at zero is shown as "0 -> 0".
  Line(&n, "%s%i -> %i", "Min/Max texture width : ", static_cast<int>(desc->minTextureWidth),
       static_cast<int>(desc->maxTextureWidth));
  Line(&n, "%s%i -> %i", "Min/Max texture height : ", static_cast<int>(desc->minTextureHeight),
       static_cast<int>(desc->maxTextureHeight));
  Line(&n, "%s%i -> %i", "Min/Max stipple width : ", static_cast<int>(desc->minStippleWidth),
       static_cast<int>(desc->maxStippleWidth));
  Line(&n, "%s%i -> %i", "Min/Max stipple height : ", static_cast<int>(desc->minStippleHeight),
       static_cast<int>(desc->maxStippleHeight));
  return n;
}

int CapsLinesColourModel(const DeviceDesc* desc) {
  Clear();
  if (!desc || !(desc->flags & d::DEVICEDESC_COLORMODEL)) return 0;
  int n = 0;
  if (desc->colourModel & d::COLOURMODEL_RGB) Line(&n, "RGB");
  if (desc->colourModel & d::COLOURMODEL_MONO) Line(&n, "Mono");
  return n;
}

int CapsLinesTransform(const DeviceDesc* desc) {
  Clear();
  if (!desc || !(desc->flags & d::DEVICEDESC_TRANSFORMCAPS)) return 0;
  int n = 0;
  if (desc->transformCaps == d::TRANSFORMCAPS_CLIP) Line(&n, "D3DTRANSFORMCAPS_CLIP : Clips while transforming");
  return n;
}

// Joins two flag words and a number under one validity flag: light types first, then models, then
// the light count. A device with point lights and the RGB model gives three lines.
int CapsLinesLighting(const DeviceDesc* desc) {
  Clear();
  if (!desc || !(desc->flags & d::DEVICEDESC_LIGHTINGCAPS)) return 0;
  int n = 0;
  Flags(&n, desc->lightingCaps, kLightTypes);
  Flags(&n, desc->lightingModel, kLightingModels);
  // Written without a further condition, so a light count of 0 is shown too and a valid section
  // has at least one line.
  Line(&n, "%s%i", "Number of lights handled : ", static_cast<int>(desc->lightCount));
  return n;
}

// These flags belong to the whole device and not to a primitive, so their own descriptor flag is
// tested here instead of going through PrimitiveValid.
int CapsLinesDevice(const DeviceDesc* desc) {
  Clear();
  if (!desc || !(desc->flags & d::DEVICEDESC_DEVCAPS)) return 0;
  int n = 0;
  Flags(&n, desc->deviceCaps, kDeviceCaps);
  return n;
}

// The line argument only selects the validity bit. The caller has to pass the matching block,
// lineCaps with true or triangleCaps with false, or the check would vouch for the wrong data. The
// same holds for the other builders that take caps.
int CapsLinesMisc(const PrimitiveCaps* caps, uint32_t flags, bool line) {
  return PrimitiveSection(caps, flags, line, &PrimitiveCaps::miscCaps, kMisc);
}
int CapsLinesRaster(const PrimitiveCaps* caps, uint32_t flags, bool line) {
  return PrimitiveSection(caps, flags, line, &PrimitiveCaps::rasterCaps, kRaster);
}
int CapsLinesShade(const PrimitiveCaps* caps, uint32_t flags, bool line) {
  return PrimitiveSection(caps, flags, line, &PrimitiveCaps::shadeCaps, kShade);
}
// Covers only the general texture word; filtering, blending and addressing have words of their own
// in the same struct and are separate sections.
int CapsLinesTexture(const PrimitiveCaps* caps, uint32_t flags, bool line) {
  return PrimitiveSection(caps, flags, line, &PrimitiveCaps::textureCaps, kTexture);
}
int CapsLinesTextureFilter(const PrimitiveCaps* caps, uint32_t flags, bool line) {
  return PrimitiveSection(caps, flags, line, &PrimitiveCaps::textureFilterCaps, kTextureFilter);
}
int CapsLinesTextureBlend(const PrimitiveCaps* caps, uint32_t flags, bool line) {
  return PrimitiveSection(caps, flags, line, &PrimitiveCaps::textureBlendCaps, kTextureBlend);
}
int CapsLinesTextureAddress(const PrimitiveCaps* caps, uint32_t flags, bool line) {
  return PrimitiveSection(caps, flags, line, &PrimitiveCaps::textureAddressCaps, kTextureAddress);
}

// Takes the bare word and not the struct, because a PrimitiveCaps holds two words of this kind,
// for depth and for alpha. The caller therefore has to rule out a null struct before it reads the
// word.
int CapsLinesCompare(uint32_t word, uint32_t flags, bool line) {
  Clear();
  // A zero word would match no row anyway, so this test saves the table walk without changing the
  // answer.
  if (!word || !PrimitiveValid(flags, line)) return 0;
  int n = 0;
  Flags(&n, word, kCompare);
  return n;
}

// Works like CapsLinesCompare, for source and destination factors. The lines don't say which of
// the two was decoded, so the caller has to label them.
int CapsLinesBlend(uint32_t word, uint32_t flags, bool line) {
  Clear();
  if (!word || !PrimitiveValid(flags, line)) return 0;
  int n = 0;
  Flags(&n, word, kBlend);
  return n;
}

// Shows two numbers and no flags, so it needs neither a table nor PrimitiveSection. A valid
// section answers 2, even when both sizes are 0.
int CapsLinesStipple(const PrimitiveCaps* caps, uint32_t flags, bool line) {
  Clear();
  if (!caps || !PrimitiveValid(flags, line)) return 0;
  int n = 0;
  Line(&n, "%s : %i", "Min stipple width", static_cast<int>(caps->stippleWidth));
  Line(&n, "%s : %i", "min stipple height", static_cast<int>(caps->stippleHeight));
  return n;
}

}  // namespace reader
