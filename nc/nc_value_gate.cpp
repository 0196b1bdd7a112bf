#include "nc/nc_value_gate.h"

#include <cmath>
#include <cstdio>

namespace {

// The decimals a length is written with, so that the largest length compares as written.
int length_decimals(bool inch) { return inch ? 4 : 3; }

bool is_length(NcValueKind kind) { return kind == NC_VALUE_LENGTH || kind == NC_VALUE_SIZE; }

std::string most_text(NcValueKind kind, bool inch) {
  char text[32];
  if (is_length(kind))
    std::snprintf(text, sizeof text, "%.*f", length_decimals(inch), nc_value_most(kind, inch));
  else
    std::snprintf(text, sizeof text, "%.0f", nc_value_most(kind, inch));
  return text;
}

}  // namespace

double nc_value_most(NcValueKind kind, bool inch) {
  switch (kind) {
    case NC_VALUE_LENGTH:
    case NC_VALUE_SIZE: return inch ? NC_MOST_LENGTH_INCH : NC_MOST_LENGTH_MM;
    case NC_VALUE_FEED: return NC_MOST_FEED;
    case NC_VALUE_SPEED:
    case NC_VALUE_WRITTEN_SPEED: return NC_MOST_SPEED;
  }
  return 0.0;
}

std::string nc_value_problem(double value, NcValueKind kind, bool inch) {
  if (std::isnan(value)) return "is not a number";
  if (std::isinf(value)) return "is infinite";
  if (kind == NC_VALUE_FEED && value <= 0.0) return "is 0 or less: the tool would not move";
  // Where the program writes a speed, the spindle would stand still in the cut at 0; a format
  // with no speed word writes none, and 0 there is a block without one.
  if (kind == NC_VALUE_WRITTEN_SPEED && value <= 0.0) return "is 0 or less: the spindle would not turn";
  if (kind == NC_VALUE_SPEED && value < 0.0) return "is below 0";
  // A tool of no size cuts nothing: its number would stand for a tool no machine holds.
  if (kind == NC_VALUE_SIZE && value <= 0.0) return "is 0 or less: no tool has it";
  double size = std::fabs(value);
  const double most = nc_value_most(kind, inch);
  // A length counts as it is written, rounded to its decimals: a float a hair above the
  // largest value prints as the largest value.
  if (is_length(kind)) {
    const double scale = std::pow(10.0, length_decimals(inch));
    size = std::round(size * scale) / scale;
  }
  if (size > most)
    return std::string(value < 0.0 ? "is below -" : "is above ") + most_text(kind, inch) +
           ", beyond what an NC program can carry";
  return "";
}

std::string nc_value_text(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}
