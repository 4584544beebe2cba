#pragma once

// The end-to-end tests' sites: those of the test tools.

#include "tests/tools/site_tools.h"

namespace e2e {

using test_tools::ErrorShown;
using test_tools::Fill;
using test_tools::Lines;
using test_tools::ListFile;
using test_tools::ListSection;
using test_tools::Page;
using test_tools::Record;
using test_tools::RunTallyup;

}  // namespace e2e
