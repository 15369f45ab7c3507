// The continuous day line: days since 1899-12-30 00:00 that run backwards
// below zero without the DATE scale's fold (DATE -1.25, 1899-12-29 06:00,
// is -0.75 on the line). All arithmetic on dates takes place here.
#pragma once

#include <platform/system_types.h>

[[nodiscard]] double LinearDaysFromDate(DATE date);
[[nodiscard]] DATE DateFromLinearDays(double linearDays);
