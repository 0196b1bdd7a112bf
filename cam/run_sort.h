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
// The arrays may be of any allocator (the engine's scratch block or the heap). The filling
// needs no array of its own: each key's end, filled from the last item back, comes down to its
// beginning.
template <typename Items, typename Key, typename Begin, typename Filed>
void file_by_key(const Items& items, int32_t first, int32_t count, Key key, Begin* begin,
                 Filed* filed) {
  begin->assign(static_cast<size_t>(std::max(count, 0)) + 1, 0);
  for (const auto& item : items) ++(*begin)[static_cast<size_t>(key(item) - first) + 1];
  for (size_t k = 1; k < begin->size(); ++k) (*begin)[k] += (*begin)[k - 1];
  // (*begin)[k + 1] is where key first + k ends.
  filed->resize(items.size());
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    int32_t& end = (*begin)[static_cast<size_t>(key(*it) - first) + 1];
    (*filed)[static_cast<size_t>(--end)] = *it;
  }
  // (*begin)[k + 1] is now where key first + k begins.
  begin->erase(begin->begin());
  begin->push_back(static_cast<int32_t>(items.size()));
}
