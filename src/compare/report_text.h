// The report as text: a heading, the eight categories in order, the
// unexplained differences, and a closing summary line.
#pragma once

#include <string>

#include "compare/report.h"

std::string report_text(const ComparisonReport& report);
std::string summary_line(const ComparisonReport& report);
