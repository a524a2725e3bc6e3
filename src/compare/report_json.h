// The report as one JSON document, with the same content as the text form.
// Its schema is described in the README.
#pragma once

#include <string>

#include "compare/report.h"

// The number of the document's schema, its first member: it changes
// whenever a member is added, renamed or changes its meaning.
constexpr int kReportSchema = 2;

std::string report_json(const ComparisonReport& report);
