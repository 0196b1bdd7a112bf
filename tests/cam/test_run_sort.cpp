// The engine's filing by key and its short-run sort: the order a stable sort by the same keys
// gives, for runs on either side of the short-run limit and with many equal keys.
#include "cam/run_sort.h"

#include <gtest/gtest.h>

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

TEST(RunSort, FilesByKeyKeepingTheOrderFound) {
  const std::vector<Item> items = random_items(200, 3, 5);
  std::vector<int32_t> begin;
  std::vector<Item> filed;
  file_by_key(items, 3, 5, [](const Item& item) { return item.key; }, &begin, &filed);
  std::vector<Item> expected = items;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Item& a, const Item& b) { return a.key < b.key; });
  EXPECT_EQ(positions(filed), positions(expected));
  ASSERT_EQ(begin.size(), 6u);
  for (int32_t k = 0; k < 5; ++k) {
    for (int32_t at = begin[static_cast<size_t>(k)]; at < begin[static_cast<size_t>(k) + 1]; ++at) {
      EXPECT_EQ(filed[static_cast<size_t>(at)].key, 3 + k);
    }
  }
  EXPECT_EQ(begin.back(), 200);
}

}  // namespace
