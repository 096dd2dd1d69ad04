#include "vek/types/panic.hpp"

#include <gtest/gtest.h>

TEST(Panic, CarriesItsMessageAndIsNoStdException) {
  try {
    vek::panic("CellArray::new: invalid shape");
    FAIL() << "panic returned";
  } catch (const std::exception&) {
    FAIL() << "Panic must not be a std::exception";
  } catch (const vek::Panic& p) {
    EXPECT_EQ(p.message(), "CellArray::new: invalid shape");
  }
}
