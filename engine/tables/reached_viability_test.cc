// The filter over the cells plans reach against the exact viability table,
// on every state a search under it asks about: with no steering tables
// (every reached cell kept), with a few small ones, and with room for them
// all; at small caps with tight targets and at larger ones with loose ones.
#include "engine/tables/reached_viability.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "engine/search/level_schedule.h"
#include "engine/search/search.h"
#include "engine/tables/reach.h"
#include "engine/tables/viability.h"
#include "tests/run_settings.h"
#include "tests/state_enumeration.h"

namespace growth {
namespace {

// Asks both filters, expects the same answer, and steers by the exact one.
class BothFilters final : public StateFilter {
 public:
  BothFilters(const StateFilter& exact, const StateFilter& reached)
      : exact_(exact), reached_(reached) {}
  bool Viable(const PlanState& state) const override {
    const bool viable = exact_.Viable(state);
    if (reached_.Viable(state) != viable) ++disagreements_;
    ++asked_;
    return viable;
  }
  int64_t asked() const { return asked_; }
  int64_t disagreements() const { return disagreements_; }

 private:
  const StateFilter& exact_;
  const StateFilter& reached_;
  mutable int64_t asked_ = 0;
  mutable int64_t disagreements_ = 0;
};

// Ends the search after a number of records.
class FirstRecords final : public EndStateSink {
 public:
  explicit FirstRecords(int64_t most) : left_(most) {}
  bool OnEndState(const PlanState&, const PlanView&) override { return --left_ > 0; }

 private:
  int64_t left_;
};

void ExpectSameAnswers(const PlanSettings& settings, int64_t records, int32_t points_kept = 0) {
  const auto schedule = std::make_unique<LevelSchedule>(settings.level_cap, settings.bonus_rate);
  MemoryBudget budget(size_t{1} << 29);
  const Viability exact(settings, *schedule, budget, points_kept);
  ASSERT_TRUE(exact.exact());
  for (const size_t steering : {size_t{0}, size_t{1} << 12, size_t{1} << 26}) {
    ReachedViability reached(settings, *schedule, budget, points_kept, steering);
    ASSERT_TRUE(reached.Build());
    BothFilters both(exact, reached);
    FirstRecords sink(records);
    PlanSearch(settings, SearchOptions{.filter = &both}).Run(sink);
    EXPECT_GT(both.asked(), 0);
    EXPECT_EQ(both.disagreements(), 0)
        << "type " << settings.type << " cap " << settings.level_cap << " steering " << steering
        << " points kept " << points_kept;
  }
}

TEST(ReachedViabilityTest, AgreesWithTheExactTableOnEveryStateAsked) {
  for (const PlanSettings& settings : testing::RandomRuns(11, 1, 2, 9, 4)) {
    ExpectSameAnswers(settings, 5000);
  }
  // Tables large enough for the pass to share its levels between two
  // threads.
  for (const PlanSettings& settings :
       {testing::SettingsFor(0, 40, {20, 18, 0, 0, 0, 16, 14}),
        testing::SettingsFor(8, 36, {14, 0, 12, 0, 13, 15, 0})}) {
    ExpectSameAnswers(settings, 2000);
  }
  std::mt19937 random(5);
  for (int trial = 0; trial < 8; ++trial) {
    PlanSettings settings;
    settings.type = static_cast<int32_t>(random() % kTypeCount);
    settings.level_cap = 15 + static_cast<int32_t>(random() % 20);
    settings.bonus_rate = static_cast<int32_t>(random() % 120);
    const int32_t most = settings.level_cap / 2;
    for (int t = 0; t < 4; ++t) {
      const int k = static_cast<int>(random() % kStatCount);
      settings.targets[k] = TypeRecordOf(settings.type).start_values[k] + 1 +
                            static_cast<int32_t>(random() % static_cast<uint32_t>(most));
    }
    ExpectSameAnswers(settings, 2000);
    // With points to keep on the cap as well: as many as some plan keeps,
    // and half as many.
    MemoryBudget budget(size_t{1} << 28);
    const LevelSchedule schedule(settings.level_cap, settings.bonus_rate);
    int32_t kept = -1;
    ASSERT_TRUE(MostPointsKept(settings, schedule, budget, &kept));
    if (kept > 0) {
      ExpectSameAnswers(settings, 2000, kept);
      ExpectSameAnswers(settings, 2000, kept / 2);
    }
  }
}

}  // namespace
}  // namespace growth
