#pragma once
// PageHistory, the settings window's list view ListView1: the page shown
// before and the page shown now, as (page, subpage slot) in decimal text.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shared {

struct HistoryItem {
  std::wstring caption;  // the page
  std::wstring subitem;  // the subpage slot
};

class PageHistory {
 public:
  // The viewer's append: a blank item is added, ListView1Insert runs with the
  // viewer's current state, then the item gets its caption and sub-item.
  void Append(int current_page, int current_subpage);

  const std::vector<HistoryItem>& Items() const { return m_items; }
  // Item 0 as numbers, the older of the two, if there is one.
  std::optional<std::pair<int, int>> Oldest() const;

 private:
  void ListView1Insert(int current_page, int current_subpage);

  std::vector<HistoryItem> m_items;
};

}  // namespace shared
