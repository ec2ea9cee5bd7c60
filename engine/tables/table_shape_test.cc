// The offsets of a cell, worked out by multiplying by each divisor's
// inverse where the flat index allows it, against plain division, on
// shapes small and past 2^32 cells.
#include "engine/tables/table_shape.h"

#include <gtest/gtest.h>

#include <random>

namespace growth {
namespace {

TEST(AxisOffsetsTest, AgreeWithDivisionAtEveryScale) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const int32_t type = static_cast<int32_t>(random() % 24);
    StatArray ends{};
    // Small ends for most shapes; some wide enough to pass 2^32 cells.
    const int32_t widest = round % 4 == 0 ? 600 : 40;
    for (int k = 0; k < kStatCount; ++k) {
      ends[k] = random() % 3 == 0 ? 0 : static_cast<int32_t>(random() % widest);
    }
    const TableShape shape(type, ends);
    if (shape.cells == SIZE_MAX) continue;
    std::vector<size_t> cells = {0, shape.cells - 1};
    for (int i = 0; i < 50; ++i) cells.push_back(random() % shape.cells);
    if (shape.cells > UINT32_MAX) {
      for (size_t near : {size_t{UINT32_MAX} - 1, size_t{UINT32_MAX}, size_t{UINT32_MAX} + 1}) {
        cells.push_back(near);
      }
    }
    for (const size_t cell : cells) {
      for (int first : {0, 1}) {
        const AxisOffsets offset(shape, first, cell);
        for (int i = first; i < shape.axis_count; ++i) {
          const size_t extent = static_cast<size_t>(shape.axes[i].last) + 1;
          ASSERT_EQ(static_cast<size_t>(offset[i]), cell / shape.axes[i].stride % extent)
              << "cell " << cell << " axis " << i << " of " << shape.axis_count;
        }
      }
    }
  }
}

}  // namespace
}  // namespace growth
