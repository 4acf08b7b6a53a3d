#include "shared/page_history.h"

namespace shared {

void PageHistory::Append(int current_page, int current_subpage) {
  m_items.push_back({});
  ListView1Insert(current_page, current_subpage);
  m_items.back() = {std::to_wstring(current_page), std::to_wstring(current_subpage)};
}

void PageHistory::ListView1Insert(int current_page, int current_subpage) {
  const std::wstring page = std::to_wstring(current_page);
  const std::wstring subpage = std::to_wstring(current_subpage);
  // The new, still blank item is the last one and is not examined. The index
  // moves on after a deletion too, so the item that took its place is skipped.
  const size_t count = m_items.size();
  for (size_t i = 0; i + 1 < count && i + 1 < m_items.size(); ++i) {
    if (m_items[i].caption == page && m_items[i].subitem == subpage) {
      m_items.erase(m_items.begin() + static_cast<long>(i));
    }
  }
  if (m_items.size() > 2) m_items.erase(m_items.begin());
}

std::optional<std::pair<int, int>> PageHistory::Oldest() const {
  if (m_items.empty()) return std::nullopt;
  try {
    return std::pair{std::stoi(m_items[0].caption), std::stoi(m_items[0].subitem)};
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace shared
