#pragma once
// Helpers shared by the list and queue tests.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/array.h"
#include "platform/core/errors.h"

namespace Net::System::testing {

// What an operation is expected to raise.
enum class Raises { Nothing, Null, Range, Arg, Index, Overflow, InvalidOp, NotSupported };

// Runs `op` and checks the exact kind raised, with its parameter name (Null,
// Range) or message (Arg, InvalidOp, NotSupported).
inline void ExpectRaises(const std::function<void()>& op, Raises kind, const std::string& text = {}) {
  try {
    op();
  } catch (const ArgumentNullError& e) {
    EXPECT_EQ(kind, Raises::Null) << e.FullText();
    EXPECT_EQ(e.ParamName(), text);
    return;
  } catch (const ArgumentOutOfRangeError& e) {
    EXPECT_EQ(kind, Raises::Range) << e.FullText();
    EXPECT_EQ(e.ParamName(), text);
    return;
  } catch (const ArgumentError& e) {
    EXPECT_EQ(kind, Raises::Arg) << e.FullText();
    EXPECT_EQ(e.Message(), text);
    return;
  } catch (const IndexOutOfRangeError& e) {
    EXPECT_EQ(kind, Raises::Index) << e.FullText();
    return;
  } catch (const OverflowError& e) {
    EXPECT_EQ(kind, Raises::Overflow) << e.FullText();
    return;
  } catch (const InvalidOperationError& e) {
    EXPECT_EQ(kind, Raises::InvalidOp) << e.FullText();
    EXPECT_EQ(e.Message(), text);
    return;
  } catch (const NotSupportedError& e) {
    EXPECT_EQ(kind, Raises::NotSupported) << e.FullText();
    EXPECT_EQ(e.Message(), text);
    return;
  }
  EXPECT_EQ(kind, Raises::Nothing) << "nothing was raised";
}

// The elements of any list, by its indexer.
template <class List>
std::vector<typename List::value_type> Elements(const List& list) {
  std::vector<typename List::value_type> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

template <class T>
std::vector<T> ToVector(const Net::Array<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}

}  // namespace Net::System::testing
