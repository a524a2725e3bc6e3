// The report as one JSON document, with the same content as the text form.
// Its schema is described in the README.
#pragma once

#include <string>

#include "compare/report.h"

std::string report_json(const ComparisonReport& report);
