// The animation as RIFF chunks written one frame at a time: the header
// first with its sizes left open, then each frame's ANMF chunk (the first
// whole, each later one only the rectangle that changed, blended, the
// pixels it keeps transparent), and at the end the sizes and flags filled
// in. A frame equal to the one before only makes that one last longer; a
// single frame ends as a still picture. libwebp encodes each rectangle,
// lossless, on one thread. These are the choices libwebp's own animation
// encoder makes for opaque frames, so the bytes are the ones it gives.
#include "platform/headless/webp_writer.h"

#include <webp/encode.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const uint32_t kLongestDurationMs = 0xffffff;  // the 24 bits a frame has for it
const uint64_t kLongestFile = 0xffffffffull;   // the RIFF size is 32 bits
const size_t kHeaderBytes = 12 + 18 + 14;      // RIFF, VP8X and ANIM
const uint8_t kAnimationFlag = 0x02, kAlphaFlag = 0x10;
const uint8_t kDoNotBlend = 0x02;  // an ANMF flag: the rectangle replaces what was there

struct Rect {
  int x, y, width, height;
};

void put24(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
}

void put32(uint8_t* at, uint32_t value) {
  put24(at, value);
  at[3] = static_cast<uint8_t>(value >> 24);
}

bool writeAt(int fd, const uint8_t* data, size_t length, uint64_t offset, int* writeError) {
  while (length > 0) {
    ssize_t written = pwrite(fd, data, length, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *writeError = written < 0 ? errno : ENOSPC;
      return false;
    }
    data += written, length -= static_cast<size_t>(written), offset += static_cast<uint64_t>(written);
  }
  return true;
}

int appendCoded(const uint8_t* data, size_t size, const WebPPicture* picture) {
  auto* into = static_cast<std::vector<uint8_t>*>(picture->custom_ptr);
  into->insert(into->end(), data, data + size);
  return 1;
}

// Encodes `patch` (width x height, ARGB) as a lossless still: a RIFF header
// and one VP8L chunk, which is what an ANMF chunk carries. `hardest` spends
// libwebp's greatest effort (on a pixel: it costs nothing).
bool encodePatch(std::vector<uint32_t>* patch, int width, int height, bool hardest,
                 std::vector<uint8_t>* coded) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
  config.lossless = 1;
  config.quality = hardest ? 100 : 75;  // for lossless: the effort, not the fidelity
  config.method = hardest ? 6 : 4;
  config.thread_level = 0;
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  picture.argb = patch->data();
  picture.argb_stride = width;
  picture.writer = appendCoded;
  picture.custom_ptr = coded;
  coded->clear();
  bool encoded = WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  return encoded && coded->size() > 25 && std::memcmp(coded->data() + 12, "VP8L", 4) == 0;
}

// The smallest rectangle, its corner on even coordinates (as ANMF stores
// them), holding every pixel where `next` differs from `shown`.
Rect changedRect(const WebpAnimation& a) {
  int left = a.width, right = -1, top = a.height, bottom = -1;
  for (int y = 0; y < a.height; ++y) {
    const uint32_t* was = &a.shown[static_cast<size_t>(y) * a.width];
    const uint32_t* now = &a.next[static_cast<size_t>(y) * a.width];
    int first = 0;
    while (first < a.width && was[first] == now[first]) ++first;
    if (first == a.width) continue;
    int last = a.width - 1;
    while (was[last] == now[last]) --last;
    if (first < left) left = first;
    if (last > right) right = last;
    if (top > y) top = y;
    bottom = y;
  }
  if (right < 0) return Rect{0, 0, 0, 0};
  left &= ~1, top &= ~1;
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

// The rectangle's pixels of `next`; with `keepSame`, those equal to what is
// shown become transparent, so that blending keeps them.
void cutPatch(WebpAnimation* a, const Rect& r, bool keepSame) {
  a->patch.resize(static_cast<size_t>(r.width) * r.height);
  for (int y = 0; y < r.height; ++y) {
    size_t from = static_cast<size_t>(r.y + y) * a->width + r.x;
    uint32_t* into = &a->patch[static_cast<size_t>(y) * r.width];
    for (int x = 0; x < r.width; ++x) {
      uint32_t now = a->next[from + x];
      into[x] = keepSame && now == a->shown[from + x] ? 0u : now;
    }
  }
}

// Whether an encoded VP8L bitstream says it carries alpha.
bool carriesAlpha(const std::vector<uint8_t>& coded) {
  return (coded[20 + 4] & 0x10) != 0;  // bit 28 of the word after the signature byte
}

WebpEnd writeFrame(WebpAnimation* a, const Rect& r, uint8_t flags, uint32_t durationMs, int* writeError) {
  const size_t image = a->coded.size() - 12;  // the VP8L chunk, padded to even
  uint8_t head[24];
  std::memcpy(head, "ANMF", 4);
  put32(head + 4, static_cast<uint32_t>(16 + image));
  put24(head + 8, static_cast<uint32_t>(r.x / 2));
  put24(head + 11, static_cast<uint32_t>(r.y / 2));
  put24(head + 14, static_cast<uint32_t>(r.width - 1));
  put24(head + 17, static_cast<uint32_t>(r.height - 1));
  put24(head + 20, durationMs);
  head[23] = flags;
  if (a->size + sizeof head + image > kLongestFile) return WebpEnd::TooLarge;
  if (!writeAt(a->fd, head, sizeof head, a->size, writeError) ||
      !writeAt(a->fd, a->coded.data() + 12, image, a->size + sizeof head, writeError))
    return WebpEnd::WriteFailed;
  a->durationAt = a->size + 20;
  a->size += sizeof head + image;
  a->lastDurationMs = durationMs;
  ++a->frames;
  if (carriesAlpha(a->coded)) a->alpha = true;
  for (int y = 0; y < r.height; ++y) {
    size_t at = static_cast<size_t>(r.y + y) * a->width + r.x;
    std::memcpy(&a->shown[at], &a->next[at], static_cast<size_t>(r.width) * 4);
  }
  return WebpEnd::Done;
}

}  // namespace

bool beginWebp(WebpAnimation* a, int fd, int width, int height, int* writeError) {
  a->fd = fd;
  a->width = width;
  a->height = height;
  a->frames = 0;
  a->alpha = false;
  a->shown.assign(static_cast<size_t>(width) * height, 0);
  a->next.assign(a->shown.size(), 0);
  a->patch.reserve(a->shown.size());
  uint8_t head[kHeaderBytes] = {};
  std::memcpy(head, "RIFF", 4);  // the size follows at the end
  std::memcpy(head + 8, "WEBPVP8X", 8);
  put32(head + 16, 10);
  head[20] = kAnimationFlag;
  put24(head + 24, static_cast<uint32_t>(width - 1));
  put24(head + 27, static_cast<uint32_t>(height - 1));
  std::memcpy(head + 30, "ANIM", 4);
  put32(head + 34, 6);
  put32(head + 38, 0xff000000u);  // the background: opaque black, stored B, G, R, A
  head[42] = head[43] = 0;         // loop count: forever
  a->size = 0;
  if (!writeAt(fd, head, sizeof head, 0, writeError)) return false;
  a->size = sizeof head;
  return true;
}

WebpEnd addWebpFrame(WebpAnimation* a, const uint8_t* rgbaBottomUp, int durationMs, int* writeError) {
  *writeError = 0;
  for (int y = 0; y < a->height; ++y) {
    const uint8_t* from = rgbaBottomUp + static_cast<size_t>(a->height - 1 - y) * a->width * 4;
    uint32_t* into = &a->next[static_cast<size_t>(y) * a->width];
    for (int x = 0; x < a->width; ++x, from += 4)
      into[x] = 0xff000000u | static_cast<uint32_t>(from[0]) << 16 | static_cast<uint32_t>(from[1]) << 8 | from[2];
  }
  const uint32_t duration = static_cast<uint32_t>(durationMs);
  Rect r{0, 0, a->width, a->height};
  bool unchanged = false;
  if (a->frames > 0) {
    r = changedRect(*a);
    if (r.width == 0) {
      if (a->lastDurationMs + duration <= kLongestDurationMs) {
        uint8_t stored[3];
        put24(stored, a->lastDurationMs + duration);
        if (!writeAt(a->fd, stored, sizeof stored, a->durationAt, writeError)) return WebpEnd::WriteFailed;
        a->lastDurationMs += duration;
        return WebpEnd::Done;
      }
      // The last frame is as long as a frame can be: one more, a single
      // transparent pixel that changes nothing.
      r = Rect{0, 0, 1, 1};
      unchanged = true;
    }
  }
  // After the first, a frame is blended over the one before, the pixels it
  // keeps transparent: the saver's frames are opaque, so nothing shows
  // through but what stays the same.
  const bool blend = a->frames > 0;
  cutPatch(a, r, blend);
  if (!encodePatch(&a->patch, r.width, r.height, unchanged, &a->coded)) return WebpEnd::EncodeFailed;
  const uint8_t flags = blend ? 0 : kDoNotBlend;
  return writeFrame(a, r, flags, duration, writeError);
}

namespace {

// One frame is all there is: the file becomes that frame's picture alone,
// its image chunk moved up behind the RIFF header.
bool makeStill(WebpAnimation* a, int* writeError) {
  const uint64_t from = kHeaderBytes + 24, to = 12;
  uint8_t chunk[1 << 16];
  for (uint64_t done = 0; from + done < a->size;) {
    ssize_t got = pread(a->fd, chunk, sizeof chunk, static_cast<off_t>(from + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *writeError = got < 0 ? errno : EIO;
      return false;
    }
    if (!writeAt(a->fd, chunk, static_cast<size_t>(got), to + done, writeError)) return false;
    done += static_cast<uint64_t>(got);
  }
  a->size -= from - to;
  if (ftruncate(a->fd, static_cast<off_t>(a->size)) != 0) {
    *writeError = errno;
    return false;
  }
  uint8_t riffSize[4];
  put32(riffSize, static_cast<uint32_t>(a->size - 8));
  return writeAt(a->fd, riffSize, sizeof riffSize, 4, writeError);
}

}  // namespace

bool finishWebp(WebpAnimation* a, int* writeError) {
  *writeError = 0;
  if (a->frames == 1) return makeStill(a, writeError);
  uint8_t riffSize[4], flags = static_cast<uint8_t>(kAnimationFlag | (a->alpha ? kAlphaFlag : 0));
  put32(riffSize, static_cast<uint32_t>(a->size - 8));
  return writeAt(a->fd, riffSize, sizeof riffSize, 4, writeError) &&
         writeAt(a->fd, &flags, 1, 20, writeError);
}

void endWebp(WebpAnimation* a) {
  a->fd = -1;
  a->shown = {};
  a->next = {};
  a->patch = {};
  a->coded = {};
}
