/*
 * Opens a resource image held in memory and hands out its screens and strings.
 * SM_InitResourcePtrSize checks the image, copies its tables into the shared Resource state and
 * loads language 0; screen blocks are copied out later, on first use or all at once when
 * preloading. A copied block has its file offsets turned into addresses, then its instance nodes
 * are tied to the screens they show, which may bring in more screens. Use counts decide when a
 * block is freed or restored. Resource owns the image until SM_KillResource, which releases the
 * tables before the image goes.
 */
#include "ui/resource.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "platform/kernel/bus.h"
#include "ui/progress_bar.h"
#include "ui/resource_check.h"
#include "ui/resource_state.h"

SmResourceState Resource;

void* smAllocZeroed(uint32_t bytes) {
  // A request for nothing still gets a real block, so an empty table does not look like a failed
  // allocation.
  if (bytes == 0) bytes = 16;
  void* p = x_fn_malloc(static_cast<int>(bytes), "", 0);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

namespace {

template <typename T>
T readAt(const uint8_t* file, uint64_t offset) {
  T v;
  std::memcpy(&v, file + offset, sizeof v);
  return v;
}

uint32_t word(int w) { return Resource.header.word[w]; }

void step(_progressBar* bar, int32_t steps) {
  if (bar != nullptr) SM_StepProgressBar(bar, steps);
}

// --- Languages ---

void loadLanguage(int language) {
  const _sm_language_row& row = Resource.languages[language];
  const uint32_t sectionSize = word(kSmStringDataSize);
  // A language's strings run up to the next language's offset, or to the end of the section for
  // the last one: with offsets 0 and 400 in a 900-byte section the blocks are 400 and 500 bytes.
  // Offsets out of order give an empty block.
  const uint32_t end =
      language + 1 < Resource.nLanguages ? uint32_t(Resource.languages[language + 1].offset) : sectionSize;
  const uint32_t start = uint32_t(row.offset);
  const uint32_t bytes = end > start ? end - start : 0;
  // One zero byte more than the block, so the last string ends even when the file's does not.
  Resource.strings = static_cast<char*>(smAllocZeroed(bytes + 1));
  // The file's count is only an upper bound: every string takes at least its
  // zero byte, so the block cannot hold more than `bytes` of them. Sizing the
  // table by the count alone let a damaged file wrap the size or exhaust the heap.
  const uint32_t count = uint32_t(std::clamp<int64_t>(row.count, 0, bytes));
  Resource.stringAt = static_cast<const char**>(smAllocZeroed(uint32_t(sizeof(char*)) * std::max(count, 1u)));
  // Stays 0 until the split below is done, so after a failed allocation SM_GetStringByID returns
  // null.
  Resource.nStrings = 0;
  if (Resource.strings == nullptr || Resource.stringAt == nullptr) return;
  std::memcpy(Resource.strings, Resource.file + word(kSmStringData) + start, bytes);
  uint32_t n = 0;
  uint32_t at = 0;
  // Both limits are needed, as the count may claim more strings than the bytes hold. The bytes
  // "ab", 0, "c", 0 give starts 0 and 3, then at reaches 5 and the loop ends.
  while (n < count && at < bytes) {
    Resource.stringAt[n++] = Resource.strings + at;
    at += uint32_t(std::strlen(Resource.strings + at)) + 1;
  }
  Resource.nStrings = int32_t(n);
}

// --- Screens ---

// The block's offset from the first screen's block: what its stored references are relative to.
int64_t screenBase(int id) {
  return int64_t{Resource.screens[id].row.offset} - int64_t{Resource.screens[0].row.offset};
}

uint32_t relocated(uint32_t ref, uint32_t delta) { return ref != 0 ? ref + delta : 0; }

// Turns the stored references of a copied block into console addresses (instance looks later).
void relocateBlock(int id, uint8_t* block) {
  const int64_t base = screenBase(id);
  // Adding delta to a stored reference equals block + (ref - base), and unsigned wrap-around keeps
  // that right even when base exceeds the block's address. With base 1024 and the block at 0x5000,
  // reference 1100 becomes 0x5000 + 76 = 0x504C.
  const uint32_t delta = busAddr(block) - static_cast<uint32_t>(base);
  // The checker proved the block a tree: walk it by the stored offsets.
  std::vector<uint32_t> stack{0};
  while (!stack.empty()) {
    const uint32_t at = stack.back();
    stack.pop_back();
    auto* n = reinterpret_cast<_smdlhdr*>(block + at);
    // The stored values are kept before being overwritten, since the walk goes on by file offset,
    // not by address.
    const uint32_t next = n->pNext, children = n->pChildren;
    n->pParent = relocated(n->pParent, delta);
    n->pNext = relocated(n->pNext, delta);
    n->pChildren = relocated(n->pChildren, delta);
    if (n->Type == kSmScreen || n->Type >= kSmButton) {
      auto* lb = reinterpret_cast<_sm_link_block*>(block + at + sizeof(_smdlhdr));
      if (n->Flags & kSmLinkable) {
        lb->up = relocated(lb->up, delta);
        lb->down = relocated(lb->down, delta);
        lb->left = relocated(lb->left, delta);
        lb->right = relocated(lb->right, delta);
      }
      if (n->Type == kSmScreen) {
        lb->savedFocus = relocated(lb->savedFocus, delta);
        n->Flags |= kSmBoundScaled;
      }
    } else if (n->Type == kSmSprite) {
      auto* body = reinterpret_cast<_sm_sprite_body*>(block + at + sizeof(_smdlhdr));
      if (body->sprite < 0 || body->sprite >= Resource.nSprites) body->sprite = 0;
    } else if (n->Type == kSmText) {
      reinterpret_cast<_sm_text_body*>(block + at + sizeof(_smdlhdr))->text = 0;
    }
    for (uint32_t ref : {next, children})
      if (ref != 0) stack.push_back(static_cast<uint32_t>(int64_t{ref} - base));
  }
}

bool makeResident(int id);

// Points the instance looks of a block at their nodes, making those screens resident.
void resolveInstances(int id) {
  uint8_t* block = Resource.screens[id].block;
  std::vector<uint32_t> stack{busAddr(block)};
  while (!stack.empty()) {
    auto* n = static_cast<_smdlhdr*>(busPtr(stack.back()));
    stack.pop_back();
    if (n->Type == kSmInstance) {
      auto* body = reinterpret_cast<_sm_instance_body*>(reinterpret_cast<uint8_t*>(n) + sizeof(_smdlhdr));
      for (uint32_t* look : {&body->normal, &body->highlighted, &body->skipped}) {
        if (*look == 0) continue;
        // A look is stored as a screen number in the upper 16 bits and an offset into its block in
        // the lower 16: 0x00030040 means screen 3, offset 0x40. It is replaced by an address, so
        // this must run just once for each copied block.
        const int screen = int(*look >> 16);
        const uint32_t offset = *look & 0xFFFF;
        if (!makeResident(screen)) {
          *look = 0;
          continue;
        }
        // Marks the screen as pointed into, so SM_ReleaseScreen will not free the block under this
        // node.
        Resource.screens[screen].forInstance = 1;
        *look = busAddr(Resource.screens[screen].block + offset);
      }
    }
    for (uint32_t ref : {n->pNext, n->pChildren})
      if (ref != 0) stack.push_back(ref);
  }
}

// Copies a screen's block out of the image and relocates it; true when resident.
bool makeResident(int id) {
  SmScreenRecord& s = Resource.screens[id];
  // This also ends the recursion when two screens show each other: the block is set before its
  // instances are resolved, so the second visit returns here.
  if (s.block != nullptr) return true;
  const uint32_t size = uint32_t(s.row.size);
  s.block = static_cast<uint8_t*>(x_fn_malloc(int(size), "", 0));
  if (s.block == nullptr) return false;
  std::memcpy(s.block, Resource.file + word(kSmScreenData) + uint32_t(s.row.offset), size);
  relocateBlock(id, s.block);
  resolveInstances(id);  // after the block counts as resident, so looks back into it resolve
  return true;
}

void freeScreen(SmScreenRecord& s) {
  x_free(s.pristine);
  s.pristine = nullptr;
  x_free(s.block);
  s.block = nullptr;
  s.uses = 0;
}

void closeQuietly() {
  // The image and the module's own flag are saved across the clearing. Tables are not freed here,
  // so they must be gone already or not yet exist. The image is freed after refused opens too, and
  // a preload request is dropped with the rest.
  uint8_t* image = Resource.image;
  const bool up = Resource.up;
  std::memset(static_cast<void*>(&Resource), 0, sizeof Resource);
  Resource.up = up;
  x_free(image);
}

}  // namespace

void SM_InitResourceModule() {
  std::memset(static_cast<void*>(&Resource), 0, sizeof Resource);
  Resource.up = true;
}

void SM_KillResourceModule() {
  // A resource still open is released here, so nothing outlives the module.
  SM_KillResource();
  std::memset(static_cast<void*>(&Resource), 0, sizeof Resource);
}

void SM_PrepSetResourcePreload(int32_t size) {
  // The request waits in Resource for the next open, and closing a resource clears it, so make it
  // after any earlier resource has been closed.
  Resource.preload = true;
  Resource.preloadSize = size;
}

int32_t SM_InitResourcePtr(void* image, int32_t offset, _progressBar* bar) {
  const int blockSize = x_MemBlockSize(image);
  if (blockSize < 0 || offset < 0 || offset > blockSize) {
    x_printf("SM_InitResourcePtr: the image is not an engine heap block holding offset %d\n", offset);
    x_free(blockSize >= 0 ? image : nullptr);
    return 0;
  }
  return SM_InitResourcePtrSize(image, offset, uint32_t(blockSize - offset), bar);
}

int32_t SM_InitResourcePtrSize(void* image, int32_t offset, uint32_t size, _progressBar* bar) {
  // From here the image belongs to this module: each refusal below frees it, so the caller must
  // not use or free it after a 0.
  if (Resource.open) SM_KillResource();
  const bool preload = Resource.preload;
  const int32_t preloadSize = Resource.preloadSize;
  Resource.image = static_cast<uint8_t*>(image);
  if (image == nullptr || offset < 0) {
    x_printf("SM_InitResourcePtr: no image\n");
    closeQuietly();
    return 0;
  }
  // An empty file reads into the heap's zero-size marker, which is no address to check.
  if (size == 0) {
    x_printf("SM_InitResourcePtr: the file is empty\n");
    closeQuietly();
    return 0;
  }
  const uint8_t* file = static_cast<uint8_t*>(image) + offset;
  SmCheckReport report{};
  if ((busAddr(file) & 15u) != 0) {
    x_printf("SM_InitResourcePtr: the file does not start 16-byte aligned\n");
    closeQuietly();
    return 0;
  }
  if (!SM_CheckResource(file, size, &report)) {
    x_printf("SM_InitResourcePtr: %s\n", report.count > 0 ? report.issues[0].reason : "refused");
    closeQuietly();
    return 0;
  }
  Resource.file = file;
  Resource.size = size;
  std::memcpy(&Resource.header, file, sizeof Resource.header);
  Resource.version = Resource.header.version;
  Resource.preload = preload;
  Resource.preloadSize = preloadSize;
  const uint32_t fontRow =
      Resource.version == kSmVersionEngineFonts ? sizeof(_sm_font_row_named) : sizeof(_sm_font_row);
  Resource.nSprites = int32_t(word(kSmSpriteTableSize) / sizeof(_sm_sprite_row));
  Resource.nLanguages = int32_t(word(kSmLanguageTableSize) / sizeof(_sm_language_row));
  Resource.nScreens = int32_t(word(kSmScreenTableSize) / sizeof(_sm_screen_row));
  Resource.nFonts = int32_t(word(kSmFontTableSize) / fontRow);

  if (bar != nullptr) {
    // Max grows by one for each item plus 2, to match the steps taken below: 10 sprites, 2
    // languages, 5 screens and 3 fonts add 22. The 5 screen steps are taken only when preloading.
    bar->max += Resource.nSprites + Resource.nLanguages + Resource.nScreens + Resource.nFonts + 2;
    step(bar, 2);
  }

  // Languages: language 0 is loaded.
  if (Resource.nLanguages > 0) {
    Resource.languages = static_cast<_sm_language_row*>(
        smAllocZeroed(uint32_t(sizeof(_sm_language_row)) * uint32_t(Resource.nLanguages)));
    std::memcpy(Resource.languages, file + word(kSmLanguageTable),
                sizeof(_sm_language_row) * size_t(Resource.nLanguages));
    loadLanguage(0);
  }
  step(bar, Resource.nLanguages);

  // Screens.
  Resource.screens =
      static_cast<SmScreenRecord*>(smAllocZeroed(uint32_t(sizeof(SmScreenRecord)) * uint32_t(Resource.nScreens)));
  for (int i = 0; i < Resource.nScreens; ++i) {
    Resource.screens[i].row = readAt<_sm_screen_row>(file, word(kSmScreenTable) + sizeof(_sm_screen_row) * size_t(i));
    Resource.screens[i].row.resident = 0;
  }

  // Fonts, then sprites.
  smOpenFonts();
  step(bar, Resource.nFonts);
  Resource.sprites =
      static_cast<SmSpriteRecord*>(smAllocZeroed(uint32_t(sizeof(SmSpriteRecord)) * uint32_t(Resource.nSprites)));
  for (int i = 0; i < Resource.nSprites; ++i) {
    SmSpriteRecord& s = Resource.sprites[i];
    s.row = readAt<_sm_sprite_row>(file, word(kSmSpriteTable) + sizeof(_sm_sprite_row) * size_t(i));
    VRAM_InitInstance(&s.image);
    s.row.state = 0;
    s.row.zeroed = 0;
  }
  if (Resource.preload) smBuildPreloadedSprites();
  step(bar, Resource.nSprites);

  Resource.open = true;
  if (Resource.preload) {
    for (int i = 0; i < Resource.nScreens; ++i) {
      // These blocks become resident with a use count of 0, so SM_LoadScreen later finds them
      // present and only has to take a pristine copy and count the use.
      makeResident(i);
      step(bar, 1);
    }
  }
  return 1;
}

void SM_KillResource() {
  if (!Resource.open) return;
  for (int i = 0; i < Resource.nSprites; ++i) {
    const SmSpriteRecord& s = Resource.sprites[i];
    if (s.expire != -1 && s.locks == 0) SM_ReleaseSprite(i);
  }
  ReleaseNormalFonts();
  // A block that has a pristine copy is restored here rather than freed, so the loop after this
  // call is what frees it.
  SM_ReleaseAllScreens(1);
  for (int i = 0; i < Resource.nScreens; ++i) freeScreen(Resource.screens[i]);  // those still in use too
  SM_ReleaseAllSprites(1);
  SM_ReleaseAllFonts();
  smFreeFontTables();
  x_free(Resource.sprites);
  x_free(Resource.screens);
  x_free(Resource.languages);
  x_free(Resource.strings);
  x_free(static_cast<void*>(Resource.stringAt));
  closeQuietly();
}

bool SM_ResourceOpen() { return Resource.open; }
uint32_t SM_ResourceVersion() { return Resource.open ? Resource.version : 0; }

int32_t SM_GetScreenCount() { return Resource.open ? Resource.nScreens : 0; }

int32_t SM_IsValidScreen(int32_t id) { return Resource.open && id >= 0 && id < Resource.nScreens ? 1 : 0; }

_smdlhdr* SM_GetScreen(int32_t id) {
  if (!SM_IsValidScreen(id)) return nullptr;
  return reinterpret_cast<_smdlhdr*>(Resource.screens[id].block);
}

int32_t SM_GetScreenUseCount(int32_t id) { return SM_IsValidScreen(id) ? Resource.screens[id].uses : 0; }

void SM_LoadScreen(int32_t id) {
  if (!SM_IsValidScreen(id)) return;
  SmScreenRecord& s = Resource.screens[id];
  const uint32_t size = uint32_t(s.row.size);
  if (s.block == nullptr) {
    if (!makeResident(id)) return;
    // When preloading, a copy is taken before the screen is first used but after its references
    // became addresses. The last release can then copy it back as it stands, without relocating
    // again.
    if (Resource.preload && s.pristine == nullptr) {
      s.pristine = static_cast<uint8_t*>(x_fn_malloc(int(size), "", 0));
      if (s.pristine != nullptr) std::memcpy(s.pristine, s.block, size);
    }
  } else if (s.uses == 0 && Resource.preload && s.pristine == nullptr) {
    s.pristine = static_cast<uint8_t*>(x_fn_malloc(int(size), "", 0));
    if (s.pristine != nullptr) std::memcpy(s.pristine, s.block, size);
  }
  s.uses += 1;
}

void SM_ReleaseScreen(int32_t id) {
  if (!SM_IsValidScreen(id)) return;
  SmScreenRecord& s = Resource.screens[id];
  if (s.uses <= 0) return;
  if (--s.uses > 0) return;
  // Restoring in place keeps the block's address, so instance nodes that point into it stay valid.
  if (s.pristine != nullptr) {
    std::memcpy(s.block, s.pristine, size_t(s.row.size));
    x_free(s.pristine);
    s.pristine = nullptr;
  } else if (!s.forInstance) {
    // Instance nodes elsewhere point into a screen loaded for them: it stays.
    freeScreen(s);
  }
}

void SM_ReleaseAllScreens(int32_t all) {
  if (!Resource.open) return;
  for (int i = 0; i < Resource.nScreens; ++i) {
    SmScreenRecord& s = Resource.screens[i];
    if (s.block == nullptr) continue;
    if (!all && s.forInstance) continue;
    // Makes the release below count as the last one, whatever the real number of users. Clearing
    // forInstance lets the block go even if instance nodes point into it.
    s.uses = 1;
    if (all) s.forInstance = 0;
    SM_ReleaseScreen(i);
  }
}

const char* SM_GetStringByID(int32_t id) {
  if (!Resource.open || Resource.nLanguages == 0 || Resource.nStrings == 0) return nullptr;
  if (id < 0 || id >= Resource.nStrings) return nullptr;
  // Points into the loaded language block, so the string is valid no longer than the resource
  // stays open.
  return Resource.stringAt[id];
}
