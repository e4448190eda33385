// Element access for what a run produced (trace lines, their fields): a run that came out short
// fails the running test at the caller's line and gives an empty value, where .back() or [i]
// would be undefined behaviour that can take the whole suite down.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <source_location>

namespace loftan::test {

template <typename Container>
typename Container::value_type At(const Container& items, std::size_t i,
                                  std::source_location where = std::source_location::current()) {
  if (i < items.size()) return items[i];
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "there is no element " << i << ": only " << items.size();
  return {};
}

template <typename Container>
typename Container::value_type Front(const Container& items,
                                     std::source_location where = std::source_location::current()) {
  return At(items, 0, where);
}

template <typename Container>
typename Container::value_type Last(const Container& items,
                                    std::source_location where = std::source_location::current()) {
  if (!items.empty()) return items.back();
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "there is no last element: it is empty";
  return {};
}

}  // namespace loftan::test
