// The engine's filing by key and its short-run sort: the order a stable sort by the same keys
// gives, for runs on either side of the short-run limit and with many equal keys.
#include "cam/run_sort.h"

#include <gtest/gtest.h>

#include "cam/engine_scratch.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Item {
  int32_t key = 0;
  int32_t rank = 0;      // what the sort orders by: few values, so ties abound
  int32_t position = 0;  // where the item stood at first
};

std::vector<Item> random_items(int n, int32_t first_key, int32_t key_count) {
  std::mt19937 rng(static_cast<unsigned>(n) * 7919u + 1u);
  std::vector<Item> items(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    items[static_cast<size_t>(i)] = {first_key + static_cast<int32_t>(rng() % key_count),
                                     static_cast<int32_t>(rng() % 4), i};
  }
  return items;
}

std::vector<int32_t> positions(const std::vector<Item>& items) {
  std::vector<int32_t> p;
  for (const Item& item : items) p.push_back(item.position);
  return p;
}

TEST(RunSort, PutsShortAndLongRunsInTheOrderOfAStableSort) {
  const auto by_rank = [](const Item& a, const Item& b) { return a.rank < b.rank; };
  for (const int n : {0, 1, 5, static_cast<int>(SHORT_RUN), static_cast<int>(SHORT_RUN) + 1, 300}) {
    std::vector<Item> items = random_items(n, 0, 1);
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(), by_rank);
    sort_run_stably(items.data(), items.data() + items.size(), by_rank);
    EXPECT_EQ(positions(items), positions(expected)) << n << " items";
  }
}

// The filing of a run's arrays in the engine's scratch block works as on the heap: each case
// is filed into arrays of both kinds. Keys with no item, no items at all and one key are
// among the cases.
template <typename Begin, typename Filed>
void expect_filed_in_order(const std::vector<Item>& items, int32_t first, int32_t count) {
  Begin begin;
  Filed filed;
  file_by_key(items, first, count, [](const Item& item) { return item.key; }, &begin, &filed);
  std::vector<Item> expected = items;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Item& a, const Item& b) { return a.key < b.key; });
  EXPECT_EQ(positions(std::vector<Item>(filed.begin(), filed.end())), positions(expected));
  ASSERT_EQ(begin.size(), static_cast<size_t>(count) + 1);
  EXPECT_EQ(begin.front(), 0);
  for (int32_t k = 0; k < count; ++k) {
    for (int32_t at = begin[static_cast<size_t>(k)]; at < begin[static_cast<size_t>(k) + 1]; ++at) {
      EXPECT_EQ(filed[static_cast<size_t>(at)].key, first + k);
    }
  }
  EXPECT_EQ(begin.back(), static_cast<int32_t>(items.size()));
}

TEST(RunSort, FilesByKeyKeepingTheOrderFound) {
  struct Case {
    int items;
    int32_t first, count;
  };
  const Case cases[] = {{200, 3, 5}, {0, 0, 4}, {1, 7, 1}, {50, 0, 80}, {300, -20, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.items << " items, keys " << c.first << " + "
                                      << c.count);
    const std::vector<Item> items = random_items(c.items, c.first, c.count);
    expect_filed_in_order<std::vector<int32_t>, std::vector<Item>>(items, c.first, c.count);
    expect_filed_in_order<ScratchVector<int32_t>, ScratchVector<Item>>(items, c.first, c.count);
  }
  EXPECT_EQ(engine_scratch().pieces_out(), 0u);
}

}  // namespace
