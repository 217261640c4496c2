// The animation over libwebp's WebPAnimEncoder, one thread, lossless.
#include "platform/headless/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstring>

namespace {

bool encodeFrame(WebpAnimation* animation, int timestampMs, const uint8_t* rgbaTopDown) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
  config.lossless = 1;
  config.quality = 75;  // for lossless: the effort, not the fidelity
  config.method = 4;
  config.thread_level = 0;
  picture.use_argb = 1;
  picture.width = animation->width;
  picture.height = animation->height;
  bool added = rgbaTopDown &&
               WebPPictureImportRGBX(&picture, rgbaTopDown, animation->width * 4) &&
               WebPAnimEncoderAdd(animation->encoder, &picture, timestampMs, &config);
  WebPPictureFree(&picture);
  return added;
}

}  // namespace

bool beginWebp(WebpAnimation* animation, int width, int height) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) return false;
  options.anim_params.loop_count = 0;  // forever
  options.anim_params.bgcolor = 0xff000000;
  options.allow_mixed = 0;
  animation->width = width;
  animation->height = height;
  animation->timestampMs = 0;
  animation->rows.assign(static_cast<size_t>(width) * height * 4, 0);
  animation->encoder = WebPAnimEncoderNew(width, height, &options);
  return animation->encoder != nullptr;
}

bool addWebpFrame(WebpAnimation* animation, const uint8_t* rgbaBottomUp, int durationMs) {
  size_t row = static_cast<size_t>(animation->width) * 4;
  for (int y = 0; y < animation->height; ++y)
    std::memcpy(&animation->rows[y * row], rgbaBottomUp + (animation->height - 1 - y) * row, row);
  if (!encodeFrame(animation, animation->timestampMs, animation->rows.data())) return false;
  animation->timestampMs += durationMs;
  return true;
}

bool finishWebp(WebpAnimation* animation, FILE* file, int* writeError) {
  *writeError = 0;
  // A last, empty add gives the last frame its duration.
  if (!WebPAnimEncoderAdd(animation->encoder, nullptr, animation->timestampMs, nullptr))
    return false;
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(animation->encoder, &data)) return false;
  errno = 0;
  bool written = std::fwrite(data.bytes, 1, data.size, file) == data.size && std::fflush(file) == 0;
  if (!written) *writeError = errno ? errno : EIO;
  WebPDataClear(&data);
  return written;
}

void endWebp(WebpAnimation* animation) {
  if (animation->encoder) WebPAnimEncoderDelete(animation->encoder);
  animation->encoder = nullptr;
}
