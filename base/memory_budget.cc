/*
 * Describes byte amounts for messages and does the raw allocation behind budgeted arrays. Blocks
 * under 1 MiB come from the C allocator, and larger ones from anonymous mappings sized in whole
 * pages. Footprint, Regrow and Release all split at that same threshold, since the budget charges
 * and refunds by Footprint.
 */
#include "base/memory_budget.h"

#include <sys/mman.h>

#include <cstdlib>
#include <iterator>

namespace growth {

std::string DescribeBytes(size_t bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  // Divides only while the division is exact, so 1536 stays "1536 bytes" while 3072 becomes "3
  // KiB".
  while (unit + 1 < std::size(kUnits) && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + kUnits[unit];
}

}  // namespace growth

namespace growth::memory_detail {
namespace {

// Below this, the C allocator; above it, a mapping of its own.
constexpr size_t kMapped = size_t{1} << 20;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPage = 4096;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

size_t Footprint(size_t bytes) {
  // For example, 100 bytes count as 112 + 16 = 128, and 1 MiB + 1 counts as 1 MiB + 4096.
  return bytes < kMapped ? RoundUp(bytes, 16) + 16 : RoundUp(bytes, kPage);
}

bool RegrowsWithoutCopy(size_t old_bytes) { return old_bytes >= kMapped; }

void* Regrow(void* old, size_t old_bytes, size_t bytes) {
  if (bytes < kMapped) {
    void* grown = std::realloc(old, bytes);
    if (grown == nullptr) return nullptr;
    // Only the added tail needs zeroing here; anonymous mappings below come zeroed from the
    // kernel.
    std::memset(static_cast<char*>(grown) + old_bytes, 0, bytes - old_bytes);
    return grown;
  }
  void* grown;
  if (old != nullptr && old_bytes >= kMapped) {
    // Pages move to the new place without being copied.
    grown = mremap(old, RoundUp(old_bytes, kPage), RoundUp(bytes, kPage), MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return nullptr;
  } else {
    grown = mmap(nullptr, RoundUp(bytes, kPage), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (grown == MAP_FAILED) return nullptr;
    if (old != nullptr) {
      // A heap block crossing 1 MiB is copied, so both blocks exist at once, which Reserve charges
      // for.
      std::memcpy(grown, old, old_bytes);
      std::free(old);
    }
  }
  if (bytes >= kHugePage) madvise(grown, RoundUp(bytes, kPage), MADV_HUGEPAGE);
  return grown;
}

void Release(void* memory, size_t bytes) {
  if (bytes < kMapped) {
    std::free(memory);
  } else {
    munmap(memory, RoundUp(bytes, kPage));
  }
}

}  // namespace growth::memory_detail
