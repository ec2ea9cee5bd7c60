// A pass whose levels are shared out between two threads against the same
// pass on one: every level's rows, shown as they settle, and the answer
// must be the same, whatever the pass asks.
#include "engine/tables/reach_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "engine/search/level_schedule.h"
#include "engine/tables/table_shape.h"
#include "engine/tables/viability.h"

namespace growth {
namespace {

// Folds every row shown into one hash, in the order shown.
class RowHash : public PassLevels {
 public:
  bool OnRow(int32_t level, size_t row, uint16_t begin, uint16_t end,
             const int16_t* cells) override {
    // Spans may differ at their ends by cells no plan reaches.
    bool any = false;
    for (uint16_t o = begin; o < end; ++o) {
      if (cells[o - begin] < 0) continue;
      Mix(static_cast<uint64_t>(level) << 48 | static_cast<uint64_t>(row) << 16 | o);
      Mix(static_cast<uint64_t>(cells[o - begin]));
      any = true;
    }
    rows_ += any ? 1 : 0;
    return true;
  }
  uint64_t hash() const { return hash_; }
  size_t rows() const { return rows_; }

 private:
  void Mix(uint64_t value) { hash_ = (hash_ ^ value) * 0x100000001b3u; }
  uint64_t hash_ = 0xcbf29ce484222325u;
  size_t rows_ = 0;
};

TEST(ReachPassTest, TwoThreadsGiveWhatOneGives) {
  std::mt19937 random(11);
  int large = 0;
  for (int trial = 0; trial < 8; ++trial) {
    PlanSettings settings;
    settings.type = static_cast<int32_t>(random() % kTypeCount);
    settings.level_cap = 25 + static_cast<int32_t>(random() % 12);
    settings.bonus_rate = static_cast<int32_t>(random() % 120);
    const auto schedule = std::make_unique<LevelSchedule>(settings.level_cap, settings.bonus_rate);
    const StatArray& start = TypeRecordOf(settings.type).start_values;
    for (int t = 0; t < 4; ++t) {
      const int k = static_cast<int>(random() % kStatCount);
      settings.targets[k] = start[k] + 2 + static_cast<int32_t>(random() % settings.level_cap);
    }
    StatArray ends{};
    if (!TargetEnds(settings, *schedule, &ends)) continue;
    const int stat = static_cast<int>(random() % kStatCount);
    StatArray widened = ends;
    widened[stat] = std::min(ValueCeiling(settings, *schedule, stat), ends[stat] + 12);
    const bool targeted = settings.targets[stat] > start[stat];
    MemoryBudget room(size_t{1} << 28);
    const Viability viable(settings, *schedule, room);
    struct Asked {
      StatArray ends;
      int stat;
      PassOptions options;
    };
    const Asked asked[] = {
        {widened, stat, {.unbought = !targeted}},
        {widened, stat, {.unbought = !targeted, .least = true}},
        {widened, stat, {.viable = &viable}},
        {ends, -1, {.first_met = true}},
        {ends, -1, {}},
    };
    for (const Asked& ask : asked) {
      const TableShape shape(settings.type, ask.ends, -1, ask.options.unbought ? ask.stat : -1);
      if (shape.cells / shape.RowWidth() >= 4096) ++large;
      int32_t answers[2] = {0, 0};
      RowHash hashes[2];
      for (int both = 0; both < 2; ++both) {
        PassOptions options = ask.options;
        options.both_cores = both == 1;
        ASSERT_TRUE(
            HighestOnTheCap(settings, *schedule, ask.ends, ask.stat, room, answers[both], options));
        options.levels = &hashes[both];
        int32_t shown = 0;
        ASSERT_TRUE(HighestOnTheCap(settings, *schedule, ask.ends, ask.stat, room, shown, options));
      }
      EXPECT_EQ(answers[0], answers[1]) << "trial " << trial << " stat " << ask.stat;
      EXPECT_EQ(hashes[0].rows(), hashes[1].rows()) << "trial " << trial;
      EXPECT_EQ(hashes[0].hash(), hashes[1].hash()) << "trial " << trial << " stat " << ask.stat;
    }
  }
  // Tables large enough to be shared out were among those asked.
  EXPECT_GT(large, 5);
}

}  // namespace
}  // namespace growth
