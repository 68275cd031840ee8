// Readable names for the per-level test cases ("4x6" rather than raw bytes).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "layout.h"

namespace layoutgen {

inline void PrintTo(const LevelSize& level, std::ostream* os) {
  *os << level.columns << "x" << level.rows;
}

inline std::string levelName(const testing::TestParamInfo<LevelSize>& info) {
  return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
}

}  // namespace layoutgen
