// After creation, a frame allocates nothing: every preset's swirls moved and
// their draw arrays filled for 1,000 frames (no OpenGL, whose driver keeps
// its own heap) ask neither the saver's allocator nor operator new.
#include "base/allocation.h"
#include "base/clock.h"
#include "base/random.h"
#include "platform/common/virtual_clock.h"
#include "render/puff_drawing.h"
#include "shell/preset_table.h"
#include "shell/scene.h"
#include "sim/swirl.h"
#include "shell/saver_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Counts for the whole test program, from whatever thread, so the test compares two readings and
// never the total.
std::atomic<long> newCalls{0};
}

// Every form that a delete below may be handed, the nothrow ones too
// (GoogleTest 1.16 allocates with them): left to the sanitizer's allocator,
// one freed here would be a mismatch.
void* operator new(std::size_t size) {
  ++newCalls;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++newCalls;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
// NOTE: not inlined: GCC 14, inlining one into GoogleTest's code, sees free()
// of what an operator new returned and warns of a mismatch (-Wmismatched-new-delete)
// that these replacements make none.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
[[gnu::noinline]] void operator delete[](void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

namespace {

TEST(FrameAllocation, AThousandFramesOfEveryPresetAllocateNothing) {
  for (const char* preset : {"water", "fire", "psychedelic", "rgb", "binary", "classic", "insane"}) {
    SCOPED_TRACE(preset);
    startTime = 1000.0;
    uint64_t clockMs = 1000000;
    setVirtualClock(clockMs);
    seedRand15(5);
    PresetRow row = presetRow(presetSelector(preset));
    Swirl* swirls[16] = {};
    int count = 0;
    for (int i = 0; i < row.swirlCount && count < 16; ++i) {
      const SwirlValues& v = row.swirls[i];
      swirls[count++] = createSwirl(v.emitterCount, v.colourMode, v.puffGrowthRate,
                                    v.attractorSpeed, v.brightness);
    }
    SceneState scene{nullptr, nullptr, 640, 360, nullptr};
    // Read after the swirls are made, so what creation allocates isn't counted.
    long asked = allocationsAsked(), news = newCalls.load();
    for (int frame = 0; frame < 1000; ++frame) {
      // 20 ms a frame makes 20 s of saver time over the loop.
      clockMs += 20;
      setVirtualClock(clockMs);
      for (int i = 0; i < count; ++i) {
        moveSwirl(swirls[i]);
        fillPuffArrays(PuffViewport{scene.width, scene.height}, swirls[i], swirls[i]->puffs, 1.0f);
      }
    }
    EXPECT_EQ(allocationsAsked() - asked, 0) << "records asked for during the frames";
    EXPECT_EQ(newCalls.load() - news, 0) << "operator new during the frames";
    for (int i = 0; i < count; ++i) {
      // destroySwirl still needs the record, so releasing it comes second.
      destroySwirl(swirls[i]);
      releaseRecord(swirls[i]);
    }
  }
}

}  // namespace
