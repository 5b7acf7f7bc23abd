// The error number an operation stops the program with; 0 when it returns.
#pragma once

#include <utility>

#include "core/failure.h"

namespace lbc::testing {

template <typename Call>
int errorOf(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const ProgramStop& stop) {
    return stop.errorNumber();
  }
  return 0;
}

}  // namespace lbc::testing
