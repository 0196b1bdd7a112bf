// Puts a run in order, stably: most runs the engine's filings leave are a few items long, and
// insertion orders those faster than a general sort; the rare long ones get the library's
// stable sort, so that no input makes a filing quadratic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::ptrdiff_t SHORT_RUN = 24;

template <typename T, typename Before>
void sort_run_stably(T* first, T* last, Before before) {
  if (last - first > SHORT_RUN) {
    std::stable_sort(first, last, before);
    return;
  }
  for (T* at = first; at != last; ++at) {
    const T v = *at;
    T* to = at;
    for (; to != first && before(v, *(to - 1)); --to) *to = *(to - 1);
    *to = v;
  }
}

// Files the items by a small whole key, keeping their order within a key (a counting sort):
// the items of key first + k end up in (*filed)[(*begin)[k]] up to (*filed)[(*begin)[k + 1]].
// Every key lies in first..first + count - 1.
template <typename T, typename Key>
void file_by_key(const std::vector<T>& items, int32_t first, int32_t count, Key key,
                 std::vector<int32_t>* begin, std::vector<T>* filed) {
  begin->assign(static_cast<size_t>(std::max(count, 0)) + 1, 0);
  for (const T& item : items) ++(*begin)[static_cast<size_t>(key(item) - first) + 1];
  for (size_t k = 1; k < begin->size(); ++k) (*begin)[k] += (*begin)[k - 1];
  filed->resize(items.size());
  std::vector<int32_t> fill(begin->begin(), begin->end() - 1);
  for (const T& item : items) {
    (*filed)[static_cast<size_t>(fill[static_cast<size_t>(key(item) - first)]++)] = item;
  }
}
