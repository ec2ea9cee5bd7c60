// The count of live rows in a range, taken a word of bits at a time,
// against stepping from one live row to the next.
#include "engine/tables/pass_level.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace growth::pass {
namespace {

TEST(LevelCellsTest, CountLiveAgreesWithSteppingThroughTheRows) {
  std::mt19937 random(11);
  for (const size_t rows : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}}) {
    std::vector<uint64_t> live(LevelCells::Words(rows));
    std::vector<RowSpan> spans(rows);
    LevelCells here{nullptr, spans.data(), live.data(), rows};
    for (size_t r = 0; r < rows; ++r) {
      if (random() % 3 == 0) here.MarkLive(r);
    }
    for (int i = 0; i < 300; ++i) {
      size_t lo = random() % (rows + 1);
      size_t hi = random() % (rows + 1);
      if (lo > hi) std::swap(lo, hi);
      size_t stepped = 0;
      for (size_t r = here.NextLive(lo); r < hi; r = here.NextLive(r + 1)) ++stepped;
      ASSERT_EQ(here.CountLive(lo, hi), stepped) << rows << " rows, [" << lo << ", " << hi << ")";
    }
  }
}

}  // namespace
}  // namespace growth::pass
