#pragma once

#include <cstdint>

// Whether a date value or a span may be used.
enum class DateStatus : std::int32_t { Valid = 0, Invalid = 1 };
