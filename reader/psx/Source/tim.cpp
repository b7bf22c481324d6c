/*
 * Turns a PlayStation TIM image into a record that the accessors can query. Tim_Load reads a file
 * and Tim_Parse takes bytes the record already holds; both end in Parse, which runs ParseCluts,
 * then ParseImages, then FormatFault, because the image block's place is known only once the
 * colour-table block has been walked. Image blocks keep pointers into fileData, while colour
 * tables get arrays of converted entries, so the file bytes must live as long as the record. A
 * parse that fails empties the record through Tim_Free, which copes with one that is only partly
 * built.
 */
#include "tim.h"

#include <cstdio>
#include <cstring>

#include "Dbug.h"
#include "platform/system/FileNames.h"

namespace {

// The top byte is made unsigned before its shift, since 128 or more shifted by 24 does not fit a
// signed int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// One sub-block header and where its data lies.
struct SubBlock {
  uint16_t x, y, width, height;
  const uint8_t* data;
};

// The sub-blocks of the block whose length field is at offset; false unless the block lies
// inside the data and its sub-blocks fill it exactly. count receives their number, and
// when out is given, the sub-blocks themselves.
bool WalkBlock(const uint8_t* data, uint32_t size, uint32_t offset, uint32_t* length, uint32_t* count,
               SubBlock* out) {
  // The bounds are compared by subtraction, as offset + 4 could wrap past 32 bits.
  if (offset > size || size - offset < 4) return false;
  const uint32_t blockLength = ReadU32(data + offset);
  // The length counts its own four bytes, so a length of 4 is an empty block, which succeeds with
  // a count of 0.
  if (blockLength < 4 || blockLength > size - offset) return false;
  uint32_t at = offset + 4, left = blockLength - 4, n = 0;
  while (left > 0) {
    if (left < 8) return false;
    const uint16_t width = ReadU16(data + at + 4), height = ReadU16(data + at + 6);
    // Header plus one 16-bit word per cell: a 16 x 1 table takes 8 + 32 = 40 bytes, in a block of
    // length 44. The sum is 64-bit because 65535 x 65535 words overflow 32 bits, and a wrapped
    // size could pass the next test.
    const uint64_t bytes = 8 + 2ull * width * height;
    if (bytes > left) return false;
    if (out) out[n] = {ReadU16(data + at), ReadU16(data + at + 2), width, height, data + at + 8};
    ++n;
    at += static_cast<uint32_t>(bytes);
    left -= static_cast<uint32_t>(bytes);
  }
  *length = blockLength;
  *count = n;
  return true;
}

// Sets *imageOffset to where the image block starts: 8 without a colour table, else 8 plus that
// block's length. On failure, whatever was allocated stays in the record for Parse to free.
bool ParseCluts(TimImage* image, uint32_t* imageOffset) {
  *imageOffset = 8;
  if (!(image->flags & TIM_FLAG_CLUT)) return true;
  uint32_t length = 0, count = 0;
  // The first walk only validates and counts; the second, below, fills an array of exactly that
  // size.
  if (!WalkBlock(image->fileData, image->fileSize, 8, &length, &count, nullptr)) return false;
  *imageOffset = 8 + length;
  if (count == 0) return true;
  SubBlock* blocks = static_cast<SubBlock*>(LIBMEM_ALLOC(sizeof(SubBlock) * count));
  image->cluts = static_cast<TimClutBlock*>(LIBMEM_ALLOC_CLEARED(sizeof(TimClutBlock) * count));
  bool ok = blocks && image->cluts;
  if (ok) WalkBlock(image->fileData, image->fileSize, 8, &length, &count, blocks);
  for (uint32_t i = 0; ok && i < count; ++i) {
    TimClutBlock& c = image->cluts[i];
    c = {blocks[i].x, blocks[i].y, blocks[i].width, blocks[i].height, nullptr};
    // Counted block by block, so that after a failed allocation Tim_Free visits just the blocks
    // reached so far.
    image->clutCount = i + 1;
    const uint32_t entries = static_cast<uint32_t>(c.width) * c.height;
    // An empty table keeps null entries here and is refused later by FormatFault.
    if (entries == 0) continue;
    c.entries = static_cast<uint32_t*>(LIBMEM_ALLOC(sizeof(uint32_t) * entries));
    if (!c.entries) {
      ok = false;
      break;
    }
    for (uint32_t e = 0; e < entries; ++e) c.entries[e] = Tim_ConvertColour(ReadU16(blocks[i].data + 2 * e));
  }
  if (blocks) LIBMEM_FREE(blocks);
  return ok;
}

bool ParseImages(TimImage* image, uint32_t offset) {
  uint32_t length = 0, count = 0;
  if (!WalkBlock(image->fileData, image->fileSize, offset, &length, &count, nullptr)) return false;
  if (count == 0) return true;
  SubBlock* blocks = static_cast<SubBlock*>(LIBMEM_ALLOC(sizeof(SubBlock) * count));
  image->images = static_cast<TimImageBlock*>(LIBMEM_ALLOC_CLEARED(sizeof(TimImageBlock) * count));
  const bool ok = blocks && image->images;
  if (ok) {
    WalkBlock(image->fileData, image->fileSize, offset, &length, &count, blocks);
    // TimImageBlock holds width before y, unlike SubBlock, so the initialiser has to keep this
    // order.
    for (uint32_t i = 0; i < count; ++i)
      image->images[i] = {blocks[i].data, blocks[i].x, blocks[i].width, blocks[i].y, blocks[i].height};
    image->imageCount = count;
  }
  if (blocks) LIBMEM_FREE(blocks);
  return ok;
}

const TimImageBlock* ImageBlock(const TimImage* image, uint32_t block) {
  return image && block < image->imageCount ? &image->images[block] : nullptr;
}

const TimClutBlock* ClutBlock(const TimImage* image, uint32_t block) {
  return image && block < image->clutCount ? &image->cluts[block] : nullptr;
}

// Answers 0 for anything absent, which a caller cannot tell from a black entry with STP clear.
uint32_t ClutEntry(const TimImage* image, uint32_t block, uint32_t entry) {
  const TimClutBlock* c = ClutBlock(image, block);
  if (!c || !c->entries || entry >= static_cast<uint32_t>(c->width) * c->height) return 0;
  return c->entries[entry];
}

}  // namespace

// In effect a 16-bit rotate left by one: STP drops from bit 15 to bit 0 and each colour moves up a
// bit. 0x801F (STP and full red) becomes 0x003F.
uint32_t Tim_ConvertColour(uint16_t colour) {
  const uint32_t red = colour & 31, green = (colour >> 5) & 31, blue = (colour >> 10) & 31, stp = colour >> 15;
  return stp | (red << 1) | (green << 6) | (blue << 11);
}

namespace {

// What makes a parsed image one the export cannot place, or null when nothing does: a pixel
// mode the format does not know, a colour table beside direct-colour pixels, or a table whose
// size is no whole number of palettes for the pixel mode (16 entries for 4-bit and mixed
// pixels, 256 for 8-bit).
const char* FormatFault(const TimImage* image) {
  const uint32_t mode = image->flags & TIM_PIXEL_MODE_MASK;
  if (mode > 4) return "an unknown pixel mode";
  if (!(image->flags & TIM_FLAG_CLUT)) return nullptr;
  if (mode == 2 || mode == 3) return "a colour table beside direct-colour pixels";
  // A table of 16 x 2 = 32 entries is two palettes for 4-bit pixels but is refused for 8-bit ones,
  // as 32 % 256 is not 0.
  const uint32_t palette = mode == 1 ? 256 : 16;
  for (uint32_t i = 0; i < image->clutCount; ++i) {
    const uint32_t entries = static_cast<uint32_t>(image->cluts[i].width) * image->cluts[i].height;
    // Zero needs its own test because 0 % palette is 0 and would pass.
    if (entries == 0 || entries % palette != 0) return "a colour table of a size no pixel can use";
  }
  return nullptr;
}

// Expects the block pointers and counts to be empty, since they are overwritten without being
// freed. *fault ends null on success, else at a string literal that stays readable after the
// record is emptied.
bool Parse(TimImage* image, const char** fault) {
  *fault = "blocks that do not fit the file";
  if (!image || !image->fileData || image->fileSize < 8) {
    Tim_Free(image);
    return false;
  }
  image->id = ReadU32(image->fileData);
  image->flags = ReadU32(image->fileData + 4);
  uint32_t imageOffset = 8;
  const bool parsed = ParseCluts(image, &imageOffset) && ParseImages(image, imageOffset);
  if (parsed) *fault = FormatFault(image);
  if (!parsed || *fault) {
    Tim_Free(image);
    return false;
  }
  return true;
}

}  // namespace

bool Tim_Parse(TimImage* image) {
  const char* fault = nullptr;
  return Parse(image, &fault);
}

// Frees the old contents first, so the record must be zeroed or hold an earlier load, not be
// uninitialised. A file that cannot be opened or read gives false without a warning; only a
// refused parse reports one.
bool Tim_Load(TimImage* image, const char* path) {
  if (!image) return false;
  Tim_Free(image);
  // Texture names come from data: '\' and any letter case.
  FILE* file = path ? std::fopen(platform::ResolveFileName(path, true).c_str(), "rb") : nullptr;
  if (!file) return false;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  // A failed seek or tell leaves -1 and fails here; the upper limit keeps the size within
  // fileSize.
  bool ok = size >= 0 && size <= 0x7FFFFFFF && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    image->fileSize = static_cast<uint32_t>(size);
    // At least one byte is requested so that an empty file does not look like a failed allocation;
    // Parse then refuses it for being under 8 bytes.
    image->fileData = static_cast<uint8_t*>(LIBMEM_ALLOC(size > 0 ? static_cast<size_t>(size) : 1));
    ok = image->fileData && std::fread(image->fileData, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
  }
  std::fclose(file);
  if (!ok) {
    Tim_Free(image);
    return false;
  }
  const char* fault = nullptr;
  if (Parse(image, &fault)) return true;
  DBUG_WARNING(Dbug_Format("%s is no TIM image that can be exported: it has %s", path, fault));
  return false;
}

// Entries go before the array that points to them. The final clearing nulls the pointers and
// counts, so a second call finds nothing to free and the accessors answer 0.
void Tim_Free(TimImage* image) {
  if (!image) return;
  for (uint32_t i = 0; i < image->clutCount; ++i)
    if (image->cluts[i].entries) LIBMEM_FREE(image->cluts[i].entries);
  if (image->cluts) LIBMEM_FREE(image->cluts);
  if (image->images) LIBMEM_FREE(image->images);
  if (image->fileData) LIBMEM_FREE(image->fileData);
  std::memset(image, 0, sizeof(*image));
}

uint32_t Tim_GetImageX(const TimImage* image, uint32_t block) {
  const TimImageBlock* b = ImageBlock(image, block);
  return b ? b->x : 0;
}
uint32_t Tim_GetImageY(const TimImage* image, uint32_t block) {
  const TimImageBlock* b = ImageBlock(image, block);
  return b ? b->y : 0;
}
uint32_t Tim_GetImageWidth(const TimImage* image, uint32_t block) {
  const TimImageBlock* b = ImageBlock(image, block);
  return b ? b->width : 0;
}
uint32_t Tim_GetImageHeight(const TimImage* image, uint32_t block) {
  const TimImageBlock* b = ImageBlock(image, block);
  return b ? b->height : 0;
}
const uint8_t* Tim_GetImageData(const TimImage* image, uint32_t block) {
  const TimImageBlock* b = ImageBlock(image, block);
  return b ? b->data : nullptr;
}
uint32_t Tim_GetClutX(const TimImage* image, uint32_t block) {
  const TimClutBlock* c = ClutBlock(image, block);
  return c ? c->x : 0;
}
uint32_t Tim_GetClutY(const TimImage* image, uint32_t block) {
  const TimClutBlock* c = ClutBlock(image, block);
  return c ? c->y : 0;
}
uint32_t Tim_GetClutWidth(const TimImage* image, uint32_t block) {
  const TimClutBlock* c = ClutBlock(image, block);
  return c ? c->width : 0;
}
uint32_t Tim_GetClutHeight(const TimImage* image, uint32_t block) {
  const TimClutBlock* c = ClutBlock(image, block);
  return c ? c->height : 0;
}
// The shifts here and in the next three match the layout made by Tim_ConvertColour: 0x003F reads
// as red 31, green 0, blue 0, STP 1.
uint32_t Tim_GetClutRed(const TimImage* image, uint32_t block, uint32_t entry) {
  return (ClutEntry(image, block, entry) >> 1) & 31;
}
uint32_t Tim_GetClutGreen(const TimImage* image, uint32_t block, uint32_t entry) {
  return (ClutEntry(image, block, entry) >> 6) & 31;
}
uint32_t Tim_GetClutBlue(const TimImage* image, uint32_t block, uint32_t entry) {
  return (ClutEntry(image, block, entry) >> 11) & 31;
}
uint32_t Tim_GetClutStp(const TimImage* image, uint32_t block, uint32_t entry) {
  return ClutEntry(image, block, entry) & 1;
}
uint32_t Tim_GetImageCount(const TimImage* image) { return image ? image->imageCount : 0; }
uint32_t Tim_GetClutCount(const TimImage* image) { return image ? image->clutCount : 0; }

int32_t Tim_GetBitDepth(const TimImage* image, uint32_t clutBlock) {
  if (!image) return -1;
  // With a colour table the pixel mode is not consulted: 16 entries answer 4 even for mixed
  // pixels, and any other size but 256, or a missing block (0 x 0), answers -1.
  if (image->flags & TIM_FLAG_CLUT) {
    const uint32_t entries = Tim_GetClutWidth(image, clutBlock) * Tim_GetClutHeight(image, clutBlock);
    return entries == 16 ? 4 : entries == 256 ? 8 : -1;
  }
  switch (image->flags & TIM_PIXEL_MODE_MASK) {
    case 0: return 4;
    case 1: return 8;
    case 2: return 15;
    case 3: return 24;
    case 4: return 0;
    default: return -1;
  }
}

bool Tim_CopyFromSurface(TimImage* image, uint32_t block, platform::display::Surface* surface, uint32_t x, uint32_t y,
                         const platform::display::Rect& rectangle) {
  // Reversed edges are refused first, since a negative difference would become a huge unsigned
  // size.
  if (!surface || rectangle.right < rectangle.left || rectangle.bottom < rectangle.top) return false;
  const uint64_t width = static_cast<uint64_t>(rectangle.right - rectangle.left);
  const uint64_t height = static_cast<uint64_t>(rectangle.bottom - rectangle.top);
  // The sums are 64-bit, so a large x or y cannot wrap back into range. A missing block measures 0
  // x 0 and admits only an empty rectangle at (0, 0).
  if (x + width > Tim_GetImageWidth(image, block) || y + height > Tim_GetImageHeight(image, block)) return false;
  platform::display::LockedArea area = {};
  if (surface->Lock(&rectangle, platform::display::LOCK_WAIT, &area) != platform::Result::Ok) return false;
  surface->Unlock();
  return true;
}
